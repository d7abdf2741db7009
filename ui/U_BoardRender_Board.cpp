// Board art: named art decoded to the base size, generated two-colour art,
// the lighting pass and bringing everything to the shown size.
#include <fmt/format.h>

#include "U_BoardRender_Pixels.h"

namespace {

constexpr int SquareOfBase = BaseBoardSize / 8;

// Named art gets the full light, custom art a weaker and darker one.
constexpr int NamedLightAmount = 100;
constexpr int NamedLightOffset = 0;
constexpr int CustomLightAmount = 65;
constexpr int CustomLightOffset = 17;

}  // namespace

TBoardRenderer::TBoardRenderer() : TBoardRenderer(ResourceImageSource()) {}

TBoardRenderer::TBoardRenderer(std::shared_ptr<const IBoardImageSource> images)
    : FImages(std::move(images)), FBoardResource(DefaultBoardArt), FPieceResource(PieceSheetNames[0]) {}

// Decodes before touching anything, so a failed load leaves the art as it was.
void TBoardRenderer::LoadBoardArt(const std::string& ResourceName) {
  TRGBArray pixels;
  TByteArray alpha;
  const QImage bitmap = LoadResourceBitmap(ResourceName, *FImages);
  ReadBitmapPixels(bitmap, pixels, alpha);
  const int w = bitmap.width();
  const int h = bitmap.height();
  if (ResourceName == PenBoardArt) {
    FNativePenBoard = std::move(pixels);
    FPenWidth = w;
    FPenHeight = h;
    FBase.clear();
    return;
  }
  FBase.resize(static_cast<size_t>(BaseBoardSize) * BaseBoardSize);
  for (int y = 0; y < BaseBoardSize; ++y) {
    const TRGB* row = pixels.data() + static_cast<int64_t>(y) * h / BaseBoardSize * w;
    for (int x = 0; x < BaseBoardSize; ++x)
      FBase[y * BaseBoardSize + x] = row[static_cast<int64_t>(x) * w / BaseBoardSize];
  }
  FNativePenBoard.clear();
  FPenWidth = 0;
  FPenHeight = 0;
}

void TBoardRenderer::SetBoardArt(const std::string& ResourceName) {
  if (ResourceName == FBoardResource) return;
  LoadBoardArt(ResourceName);
  FBoardResource = ResourceName;
  FBoardArtPending = false;
  if (ResourceName != PenBoardArt) ApplyLighting(NamedLightAmount, NamedLightOffset);
  FBoardDirty = true;
}

void TBoardRenderer::SetCustomBoardArt(TAlphaColor Light, TAlphaColor Dark) {
  std::string key = fmt::format("CUSTOM:{:08X}{:08X}", Light, Dark);
  if (key == FBoardResource) return;
  FBoardResource = std::move(key);
  FBoardArtPending = false;
  FNativePenBoard.clear();
  FPenWidth = 0;
  FPenHeight = 0;
  const TRGB light = ColorToRGB(Light);
  const TRGB dark = ColorToRGB(Dark);
  FBase.resize(static_cast<size_t>(BaseBoardSize) * BaseBoardSize);
  for (int y = 0; y < BaseBoardSize; ++y)
    for (int x = 0; x < BaseBoardSize; ++x) {
      const bool isDark = (x / SquareOfBase + y / SquareOfBase) % 2 == 1;
      FBase[y * BaseBoardSize + x] = NoisyColor(isDark ? dark : light, x, y, 6);
    }
  ApplyLighting(CustomLightAmount, CustomLightOffset);
  FBoardDirty = true;
}

// A soft glow and a bright spot around (206, 132), a vignette outside the
// centre and a slope darkening toward the lower right, in 1/1024 of the side.
int LightingDelta(int X, int Y, int Amount, int Offset) {
  const int dx = (X - 206) * 1024 / BaseBoardSize;
  const int dy = (Y - 132) * 1024 / BaseBoardSize;
  const int d2 = dx * dx + dy * dy;
  const int glow = std::max(0, 18 - 18 * d2 / 810000);
  const int spot = std::max(0, 34 - 34 * d2 / 160000);
  const int ex = (X - 368) * 1024 / BaseBoardSize;
  const int ey = (Y - 368) * 1024 / BaseBoardSize;
  const int e2 = ex * ex + ey * ey;
  const int vignette = e2 <= 220000 ? 0 : std::min(8, (8 * e2 - 1760000) / 304288);
  const int slope = 12 * X * Y / 541696;
  return (glow + spot - vignette - slope) * Amount / 100 - Offset;
}

void TBoardRenderer::ApplyLighting(int Amount, int Offset) {
  for (int y = 0; y < BaseBoardSize; ++y)
    for (int x = 0; x < BaseBoardSize; ++x) {
      TRGB& p = FBase[y * BaseBoardSize + x];
      const int delta = LightingDelta(x, y, Amount, Offset);
      p = {Clamp255(p.R + delta), Clamp255(p.G + delta), Clamp255(p.B + delta)};
    }
}

void TBoardRenderer::SetBoardSize(int PixelSize) {
  const int cell = PixelSize / 8;
  if (cell < 1) return;
  if (FBoardArtPending) {
    LoadBoardArt(FBoardResource);
    ApplyLighting(NamedLightAmount, NamedLightOffset);
    FBoardArtPending = false;
    FBoardDirty = true;
  }
  if (FPieceArtPending) {
    LoadPieceArt(FPieceResource);
    FPieceArtPending = false;
    FSpritesDirty = true;
  }
  if (cell != FCellSize) {
    FCellSize = cell;
    FBoardSize = 8 * cell;
    FBoardDirty = true;
    FSpritesDirty = true;
  }
  if (FBoardDirty) {
    FBoardDirty = false;
    FScaled = FBoardResource == PenBoardArt ? ResampleLanczos(FNativePenBoard, FPenWidth, FPenHeight, FBoardSize)
                                            : ResampleBilinear(FBase, FBoardSize);
    FCanvas = FScaled;
  }
  if (FSpritesDirty) {
    FSpritesDirty = false;
    for (int i = 0; i < 12; ++i) BuildSprite(i, FastQuality);
    FRefineIndex = 0;
  }
}
