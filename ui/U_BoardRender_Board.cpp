// Board art: named art decoded to the base size, generated two-colour art,
// the lighting pass and bringing everything to the shown size.
#include <fmt/format.h>

#include "U_BoardArtCache.h"
#include "U_BoardRender_Pixels.h"

namespace {

// Board art arrives by two routes, read by name through the image source or computed and lit here
// from two colours, and both end in FArt with the board marked dirty. Nothing is scaled until
// SetBoardSize runs, which also carries out pending loads and rebuilds the sprites. For deferred
// pen art it shows a bilinear picture first; PenBoardWanted then hands out an order, and
// TakePenBoard accepts the finished picture only while that order still fits.
constexpr int SquareOfBase = BaseBoardSize / 8;

}  // namespace

TBoardRenderer::TBoardRenderer() : TBoardRenderer(ResourceImageSource()) {}

// Reads no image: the names are only recorded, and SetBoardSize loads whatever the pending flags
// still ask for.
TBoardRenderer::TBoardRenderer(std::shared_ptr<const IBoardImageSource> images)
    : FImages(std::move(images)), FBoardResource(DefaultBoardArt), FPieceResource(PieceSheetNames[0]) {}

// Prepares before touching anything, so a failed load leaves the art as it
// was. Art another renderer prepared is taken as it is.
void TBoardRenderer::LoadBoardArt(const std::string& ResourceName) { FArt = BoardArtOf(ResourceName, *FImages); }

void TBoardRenderer::SetBoardArt(const std::string& ResourceName) {
  if (ResourceName == FBoardResource) return;
  LoadBoardArt(ResourceName);
  // Recorded after the load, so if that throws, name and art still match and the same request can
  // be repeated.
  FBoardResource = ResourceName;
  FBoardArtPending = false;
  FBoardDirty = true;
}

void TBoardRenderer::SetCustomBoardArt(TAlphaColor Light, TAlphaColor Dark) {
  std::string key = fmt::format("CUSTOM:{:08X}{:08X}", Light, Dark);
  if (key == FBoardResource) return;
  FBoardResource = std::move(key);
  // Without this SetBoardSize would try to load the colour key as an image name.
  FBoardArtPending = false;
  const TRGB light = ColorToRGB(Light);
  const TRGB dark = ColorToRGB(Dark);
  TPreparedBoardArt art;
  art.Base.resize(static_cast<size_t>(BaseBoardSize) * BaseBoardSize);
  for (int y = 0; y < BaseBoardSize; ++y)
    for (int x = 0; x < BaseBoardSize; ++x) {
      const bool isDark = (x / SquareOfBase + y / SquareOfBase) % 2 == 1;
      art.Base[y * BaseBoardSize + x] = NoisyColor(isDark ? dark : light, x, y, 6);
    }
  LightBoardArt(art.Base, CustomLightAmount, CustomLightOffset);
  FArt = std::make_shared<const TPreparedBoardArt>(std::move(art));
  FBoardDirty = true;
}

// A soft glow and a bright spot around (206, 132), a vignette outside the
// centre and a slope darkening toward the lower right, in 1/1024 of the side.
int LightingDelta(int X, int Y, int Amount, int Offset) {
  const int dx = (X - 206) * 1024 / BaseBoardSize;
  const int dy = (Y - 132) * 1024 / BaseBoardSize;
  const int d2 = dx * dx + dy * dy;
  // The glow falls from 18 to 0 at a distance of 900/1024 of the side, the spot from 34 to 0 at
  // 400/1024.
  const int glow = std::max(0, 18 - 18 * d2 / 810000);
  const int spot = std::max(0, 34 - 34 * d2 / 160000);
  const int ex = (X - 368) * 1024 / BaseBoardSize;
  const int ey = (Y - 368) * 1024 / BaseBoardSize;
  const int e2 = ex * ex + ey * ey;
  // Starts from 0 at e2 = 220000, since 8 * 220000 = 1760000, and reaches its limit of 8 at e2 =
  // 524288.
  const int vignette = e2 <= 220000 ? 0 : std::min(8, (8 * e2 - 1760000) / 304288);
  const int slope = 12 * X * Y / 541696;
  // A sum of 20 gives 20 for named art, but 20 * 65 / 100 - 17 = -4 for custom art.
  return (glow + spot - vignette - slope) * Amount / 100 - Offset;
}

void LightBoardArt(TRGBArray& Base, int Amount, int Offset) {
  for (int y = 0; y < BaseBoardSize; ++y)
    for (int x = 0; x < BaseBoardSize; ++x) {
      TRGB& p = Base[y * BaseBoardSize + x];
      const int delta = LightingDelta(x, y, Amount, Offset);
      p = {Clamp255(p.R + delta), Clamp255(p.G + delta), Clamp255(p.B + delta)};
    }
}

void TBoardRenderer::SetBoardSize(int PixelSize) {
  // The side is cut to whole cells: 500 gives cells of 62 and a board of 496.
  const int cell = PixelSize / 8;
  if (cell < 1) return;
  // Loads come before the dirty checks, so the flags they set are served in this same call.
  if (FBoardArtPending) {
    LoadBoardArt(FBoardResource);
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
    const bool pen = FBoardResource == PenBoardArt;
    FPenBoardWanted = pen && FDeferPenBoard;
    FScaled = pen && !FDeferPenBoard ? ResampleLanczos(FArt->NativePen, FArt->PenWidth, FArt->PenHeight, FBoardSize)
                                     : ResampleBilinear(FArt->Base, FBoardSize);
    // This wipes the drawn pieces, so the position has to be drawn again afterwards.
    FCanvas = FScaled;
  }
  if (FSpritesDirty) {
    FSpritesDirty = false;
    for (int i = 0; i < 12; ++i) BuildSprite(i, FastQuality);
    FRefineIndex = 0;
  }
}

TBoardRenderer::TPenBoardOrder TBoardRenderer::PenBoardWanted() const {
  if (!FPenBoardWanted) return {};
  return {FArt, FBoardSize};
}

bool TBoardRenderer::TakePenBoard(const TPenBoardOrder& Order, TRGBArray Picture) {
  if (!FPenBoardWanted || Order.Art != FArt || Order.Size != FBoardSize) return false;
  FPenBoardWanted = false;
  // Only the bare board changes; the canvas shows it once its cells are redrawn. Picture must hold
  // Size x Size pixels.
  FScaled = std::move(Picture);
  return true;
}
