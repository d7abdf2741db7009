// Named images, pixel reading, hash noise and the generated window background.
#include <QString>

#include <fmt/format.h>

#include "U_BoardArtCache.h"
#include "U_BoardRender_Pixels.h"

namespace {

// Reads named images from the application's resources and turns them into colour and alpha arrays,
// and makes noisy colours for generated pictures. LoadResourceBitmap asks an image source for a
// name and throws when nothing usable comes back; ReadBitmapPixels then takes such an image apart.
// The noise depends on the coordinates alone, so a picture comes out the same each time it is
// made.
class TResourceImageSource final : public IBoardImageSource {
 public:
  QImage Image(const std::string& name) const override {
    return QImage(QStringLiteral(":/") + QString::fromStdString(name));
  }
  TBoardArtCache* ArtCache() const override { return &FCache; }

 private:
  // Mutable because the source is handed out as const while its cache has to fill up.
  mutable TBoardArtCache FCache;
};

constexpr int BackgroundSize = 512;

}  // namespace

std::shared_ptr<const IBoardImageSource> ResourceImageSource() {
  // One instance serves every caller, so renderers using this source also share its art cache.
  static const auto source = std::make_shared<const TResourceImageSource>();
  return source;
}

QImage LoadResourceBitmap(const std::string& Name, const IBoardImageSource& Images) {
  QImage image = Images.Image(Name);
  if (image.isNull() || image.width() < 1 || image.height() < 1)
    throw EBoardResourceError(fmt::format("Image resource \"{}\" is missing or cannot be decoded", Name));
  return image;
}

void ReadBitmapPixels(const QImage& Bitmap, TRGBArray& Color, TByteArray& Alpha) {
  const int w = Bitmap.width();
  const int h = Bitmap.height();
  // Both arrays get their full size first, so a failed conversion leaves zeros rather than arrays
  // that are too short.
  Color.assign(static_cast<size_t>(w) * h, TRGB{});
  Alpha.assign(static_cast<size_t>(w) * h, 0);
  const QImage premultiplied = Bitmap.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (premultiplied.isNull()) return;
  // Stored channels are premultiplied; partly transparent ones are divided back.
  auto straight = [](int c, int a) { return a == 0 || a == 255 ? static_cast<uint8_t>(c) : Clamp255(c * 255 / a); };
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(premultiplied.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      const QRgb p = row[x];
      const int a = qAlpha(p);
      const size_t i = static_cast<size_t>(y) * w + x;
      Alpha[i] = static_cast<uint8_t>(a);
      // A stored 60 at alpha 120 becomes 60 * 255 / 120 = 127. Alpha 0 is kept out of the
      // division.
      Color[i] = {straight(qRed(p), a), straight(qGreen(p), a), straight(qBlue(p), a)};
    }
  }
}

bool SizeTarget(QImage& Target, int Size) {
  // An image that already has the right size is kept with its old pixels, so the caller must
  // overwrite all of them.
  if (Target.width() != Size || Target.height() != Size) {
    const QImage::Format format =
        Target.format() == QImage::Format_Invalid ? QImage::Format_ARGB32_Premultiplied : Target.format();
    Target = QImage(Size, Size, format);
  }
  return !Target.isNull();
}

std::string MiniBackgroundName(int Style, bool Inverted) {
  static constexpr const char* names[] = {"MINIWOOD", "MINIBLUE", "MINIMARBLE"};
  // Styles out of range take the nearest name: -1 gives the first, 7 the last.
  std::string name = names[std::clamp(Style, 0, 2)];
  if (Inverted) name += "INV";
  return name;
}

int CellNoise(int X, int Y) {
  // Unsigned arithmetic makes the overflow wrap in a defined way; with int it would be undefined.
  uint32_t h = (static_cast<uint32_t>(X) * 73856093u) ^ (static_cast<uint32_t>(Y) * 19349663u);
  h ^= h >> 13;
  h *= 1274126177u;
  h ^= h >> 16;
  // The low four bits, 0 to 15, become -8 to 7.
  return static_cast<int>(h & 15u) - 8;
}

TRGB NoisyColor(TRGB Color, int X, int Y, int Amount) {
  // Amount 6 gives shifts from -6 to 5. All channels get the same shift, so the noise changes
  // brightness and hardly the tint.
  const int n = CellNoise(X, Y) * Amount / 8;
  return {Clamp255(Color.R + n), Clamp255(Color.G + n), Clamp255(Color.B + n)};
}

TRGB ColorToRGB(TAlphaColor Color) {
  return {static_cast<uint8_t>(Color >> 16), static_cast<uint8_t>(Color >> 8), static_cast<uint8_t>(Color)};
}

QImage MakeBackgroundBitmap(TAlphaColor Color) {
  TRGB dark = ColorToRGB(Color);
  // Darkened to 45 percent before the noise is added, so the grain keeps its full strength: 200
  // becomes 90, then varies by -5 to 4.
  dark = {static_cast<uint8_t>(dark.R * 45 / 100), static_cast<uint8_t>(dark.G * 45 / 100),
          static_cast<uint8_t>(dark.B * 45 / 100)};
  QImage bitmap(BackgroundSize, BackgroundSize, QImage::Format_ARGB32_Premultiplied);
  if (bitmap.isNull()) return bitmap;
  WritePremultiplied(bitmap, [dark](int x, int y) {
    const TRGB c = NoisyColor(dark, x, y, 5);
    return qRgb(c.R, c.G, c.B);
  });
  return bitmap;
}
