// Helpers shared by the renderer's files.
#pragma once

#include <QColor>
#include <QImage>

#include <algorithm>

#include "U_BoardRender.h"

// Sub-samples per pixel and axis of sprites built on a resize and refined ones.
inline constexpr int FastQuality = 2;
inline constexpr int RefinedQuality = 6;

// Named art gets the full light, custom art a weaker and darker one.
inline constexpr int NamedLightAmount = 100;
inline constexpr int NamedLightOffset = 0;
inline constexpr int CustomLightAmount = 65;
inline constexpr int CustomLightOffset = 17;

// Adds the light to art at the base size.
void LightBoardArt(TRGBArray& Base, int Amount, int Offset);

inline uint8_t Clamp255(int value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }

// clamp(Round(value)) for a filter sum.
inline uint8_t RoundClamp255(double value) { return static_cast<uint8_t>(std::clamp(RoundEven(value), 0.0, 255.0)); }

// Gives Target Size x Size pixels when it has another size, keeping its pixel
// format (premultiplied ARGB for an image without one). False when the image
// has no pixels to write to.
bool SizeTarget(QImage& Target, int Size);

// Writes PixelAt(x, y), a premultiplied QRgb, into every pixel of Target:
// 32 bits at a time for the usual formats, through QColor for any other.
template <class F>
void WritePremultiplied(QImage& Target, F PixelAt) {
  const int w = Target.width();
  const int h = Target.height();
  const QImage::Format format = Target.format();
  for (int y = 0; y < h; ++y) {
    uchar* line = Target.scanLine(y);
    switch (format) {
      case QImage::Format_ARGB32_Premultiplied:
      case QImage::Format_ARGB32: {
        auto* row = reinterpret_cast<QRgb*>(line);
        const bool straight = format == QImage::Format_ARGB32;
        for (int x = 0; x < w; ++x) row[x] = straight ? qUnpremultiply(PixelAt(x, y)) : PixelAt(x, y);
        break;
      }
      case QImage::Format_RGBA8888_Premultiplied:
      case QImage::Format_RGBA8888: {
        const bool straight = format == QImage::Format_RGBA8888;
        for (int x = 0; x < w; ++x) {
          const QRgb p = straight ? qUnpremultiply(PixelAt(x, y)) : PixelAt(x, y);
          uchar* px = line + 4 * x;
          px[0] = static_cast<uchar>(qRed(p));
          px[1] = static_cast<uchar>(qGreen(p));
          px[2] = static_cast<uchar>(qBlue(p));
          px[3] = static_cast<uchar>(qAlpha(p));
        }
        break;
      }
      default:
        for (int x = 0; x < w; ++x) Target.setPixelColor(x, y, QColor::fromRgba(qUnpremultiply(PixelAt(x, y))));
        break;
    }
  }
}
