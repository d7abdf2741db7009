// Board art: wood, blue and marble squares by noise; the ballpoint-pen board
// by hatching drawn stroke by stroke.
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <numbers>

#include "Art.h"
#include "Colour.h"
#include "Noise.h"

namespace {

// Where a pixel lies on the board: its square and its position inside it in
// thousandths of a square, so that every size draws the same pattern.
struct SquarePoint {
  int Index;  // 0..63, row by row from the top left
  bool Dark;
  double U, V;  // 0..1000 across the square
  double Edge;  // distance to the nearest square edge, in thousandths
};

SquarePoint Locate(int x, int y, int size) {
  const double sx = x * 8.0 / size, sy = y * 8.0 / size;
  const int col = std::min(7, static_cast<int>(sx)), row = std::min(7, static_cast<int>(sy));
  const double u = (sx - col) * 1000, v = (sy - row) * 1000;
  return {row * 8 + col, (row + col) % 2 == 1, u, v, std::min({u, v, 1000 - u, 1000 - v})};
}

// Fine per-pixel grain of +-amount/2 levels, so that flat areas do not band.
double Grain(int x, int y, std::uint32_t seed, double amount) { return (HashUnit(x, y, seed) - 0.5) * amount; }

// Wood seen along the grain: u runs with the fibres, v across them (both in
// thousandths of a square). Answers 0 for early wood and 1 for the dark
// late-wood bands.
double WoodBands(double u, double v, std::uint32_t seed) {
  const double warp = FractalNoise(u * 0.0007, v * 0.004, seed, 4) * 5;
  const double rings = v * 0.02 + warp + FractalNoise(u * 0.0004, v * 0.0009, seed + 7, 3) * 3;
  const double band = std::pow(0.5 + 0.5 * std::sin(2 * std::numbers::pi * rings), 2.2);
  const double fibre = FractalNoise(u * 0.012, v * 0.35, seed + 13, 3) - 0.5;
  return std::clamp(band * 0.55 + fibre * 0.6 + 0.2, 0.0, 1.0);
}

// A thin groove between squares, darkening the last thousandths of each.
double Groove(double edge) { return 0.82 + 0.18 * SmoothStep(0, 5, edge); }

}  // namespace

QImage MakeWoodBoard(int size) {
  const Rgb maple{230, 196, 146}, mapleLate{196, 150, 96};
  const Rgb walnut{128, 80, 46}, walnutLate{84, 48, 26};
  return Paint(size, [&](int x, int y) {
    const SquarePoint p = Locate(x, y, size);
    // Each square is cut from its own stretch of the plank.
    const std::uint32_t seed = p.Dark ? 11 : 29;
    const double offset = p.Index * 1731.0;
    const double bands = WoodBands(p.U + offset, p.V + p.Index * 613.0, seed);
    const Rgb wood = p.Dark ? Mix(walnut, walnutLate, bands) : Mix(maple, mapleLate, bands);
    const double tone = 0.96 + 0.08 * HashUnit(p.Index, 0, 5);
    return Add(Scale(wood, tone * Groove(p.Edge)), Grain(x, y, 3, 6));
  });
}

QImage MakeBlueBoard(int size) {
  const Rgb light{216, 226, 236}, dark{96, 124, 160};
  return Paint(size, [&](int x, int y) {
    const SquarePoint p = Locate(x, y, size);
    const double cloud = FractalNoise(p.U * 0.004 + p.Index * 3.1, p.V * 0.004, 17, 4) - 0.5;
    const double weave = FractalNoise(p.U * 0.25, p.V * 0.02, 19, 2) - 0.5;
    const Rgb base = p.Dark ? dark : light;
    return Add(Scale(Add(base, cloud * 16 + weave * 5), Groove(p.Edge) * 0.3 + 0.7), Grain(x, y, 23, 5));
  });
}

QImage MakeMarbleBoard(int size) {
  const Rgb white{238, 236, 230}, whiteVein{150, 148, 144};
  const Rgb grey{112, 110, 102}, greyVein{196, 192, 182};
  return Paint(size, [&](int x, int y) {
    const SquarePoint p = Locate(x, y, size);
    const double sx = p.U * 0.0025 + p.Index * 2.7, sy = p.V * 0.0025 + p.Index * 1.3;
    const double veins = MarbleVeins(sx, sy, p.Dark ? 41 : 43, 3);
    const double fine = MarbleVeins(sx * 1.7 + 5, sy * 1.3, 47, 14);
    const double cloud = FractalNoise(sx * 2, sy * 2, 53, 5) - 0.5;
    const Rgb base = p.Dark ? Add(grey, cloud * 22) : Add(white, cloud * 10);
    const Rgb vein = p.Dark ? greyVein : whiteVein;
    const Rgb stone = Mix(base, vein, std::min(1.0, veins * 0.35 + fine * 0.55));
    return Add(Scale(stone, Groove(p.Edge) * 0.4 + 0.6), Grain(x, y, 59, 4));
  });
}

QImage MakeBallpointPenBoard(int size) {
  const Rgb paper{245, 245, 242};
  QImage image = Paint(size, [&](int x, int y) {
    const double blot = FractalNoise(x * 0.01, y * 0.01, 61, 3) - 0.5;
    return Add(paper, blot * 4 + Grain(x, y, 67, 4));
  });
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  const double cell = size / 8.0;
  const double width = size / 640.0;
  // One slightly wavering stroke from a to b, as a hand draws a line.
  auto stroke = [&](QPointF a, QPointF b, int alpha, std::uint32_t seed) {
    QPainterPath path(a);
    const QPointF d = b - a;
    const QPointF normal(-d.y(), d.x());
    const double bend = (HashUnit(seed, 1, 71) - 0.5) * 0.012;
    path.quadTo(a + d * 0.5 + normal * bend, b);
    QPen pen(QColor(56, 85, 143, alpha), width * (0.85 + 0.3 * HashUnit(seed, 2, 73)));
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.drawPath(path);
  };
  std::uint32_t seed = 0;
  for (int row = 0; row < 8; ++row)
    for (int col = 0; col < 8; ++col) {
      if ((row + col) % 2 == 0) continue;
      const QRectF square(col * cell, row * cell, cell, cell);
      painter.save();
      painter.setClipRect(square.adjusted(cell * 0.02, cell * 0.02, -cell * 0.02, -cell * 0.02));
      // Dense strokes one way, lighter ones across: the hatching of a pen.
      for (int layer = 0; layer < 2; ++layer) {
        const double gap = cell / (layer == 0 ? 28.0 : 15.0);
        const int alpha = layer == 0 ? 225 : 150;
        for (double t = -cell; t < cell; t += gap) {
          const double jitter = (HashUnit(seed, 3, 79) - 0.5) * gap * 0.35;
          const double s = t + jitter;
          const QPointF a = layer == 0 ? QPointF(square.left() + s, square.bottom() + 4)
                                       : QPointF(square.left() + s, square.top() - 4);
          const QPointF b = layer == 0 ? QPointF(square.left() + s + cell + 8, square.top() - 4)
                                       : QPointF(square.left() + s + cell + 8, square.bottom() + 4);
          stroke(a, b, alpha, seed++);
        }
      }
      painter.restore();
    }
  // The grid, ruled by hand.
  for (int i = 1; i < 8; ++i) {
    stroke(QPointF(i * cell, 0), QPointF(i * cell, size), 150, seed++);
    stroke(QPointF(0, i * cell), QPointF(size, i * cell), 150, seed++);
  }
  return image;
}
