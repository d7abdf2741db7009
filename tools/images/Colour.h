// Colour and pixel helpers shared by the art generators.
#pragma once

#include <QColor>
#include <QImage>
#include <algorithm>
#include <cmath>

// Channels are on the 0..255 scale but unclamped, so sums and scalings may run outside it until
// ToQRgb.
struct Rgb {
  double R, G, B;
};

inline Rgb Mix(Rgb a, Rgb b, double t) { return {a.R + (b.R - a.R) * t, a.G + (b.G - a.G) * t, a.B + (b.B - a.B) * t}; }

inline Rgb Scale(Rgb c, double f) { return {c.R * f, c.G * f, c.B * f}; }

inline Rgb Add(Rgb c, double d) { return {c.R + d, c.G + d, c.B + d}; }

// Rounds before clamping: 254.6 gives 255, 300 gives 255 and -3.2 gives 0.
inline int Channel(double v) { return std::clamp(static_cast<int>(std::lround(v)), 0, 255); }

inline QRgb ToQRgb(Rgb c, int alpha = 255) { return qRgba(Channel(c.R), Channel(c.G), Channel(c.B), alpha); }

// The edges must differ, as their distance is the divisor. With edges 0.12 and 0.3, x = 0.21 gives
// t = 0.5 and a result of 0.5.
inline double SmoothStep(double edge0, double edge1, double x) {
  const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

// A square opaque image whose every pixel is shade(x, y).
template <typename Shade>
QImage Paint(int size, Shade shade) {
  QImage image(size, size, QImage::Format_RGB32);
  for (int y = 0; y < size; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < size; ++x) line[x] = ToQRgb(shade(x, y));
  }
  return image;
}
