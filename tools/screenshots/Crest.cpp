/*
 * Paints a shield with a checkered band and an ivory rook, centred on a plain ground, at whatever
 * size is asked for. Both outlines are fixed paths in a small unit system, and the painter is
 * scaled once so that all later coordinates are in those units. Layers go from back to front:
 * field, squares and glow, gold border, then the rook.
 */
#include "Crest.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace {

// A heater shield in a 100 x 120 box.
QPainterPath Shield() {
  QPainterPath path;
  path.moveTo(0, 0);
  path.lineTo(100, 0);
  path.lineTo(100, 52);
  path.cubicTo(100, 88, 74, 108, 50, 120);
  path.cubicTo(26, 108, 0, 88, 0, 52);
  path.closeSubpath();
  return path;
}

// A rook standing on y = 0, 30 wide and 46 high, centred on x = 0.
QPainterPath Rook() {
  QPainterPath path;
  path.moveTo(-15, 0);
  path.lineTo(15, 0);
  path.lineTo(15, -5);
  path.lineTo(11, -8);
  path.lineTo(9, -32);
  path.lineTo(13, -35);
  path.lineTo(13, -46);
  path.lineTo(8, -46);
  path.lineTo(8, -41);
  path.lineTo(3, -41);
  path.lineTo(3, -46);
  path.lineTo(-3, -46);
  path.lineTo(-3, -41);
  path.lineTo(-8, -41);
  path.lineTo(-8, -46);
  path.lineTo(-13, -46);
  path.lineTo(-13, -35);
  path.lineTo(-9, -32);
  path.lineTo(-11, -8);
  path.lineTo(-15, -5);
  path.closeSubpath();
  return path;
}

}  // namespace

QImage DrawCrest(int width, int height, QColor ground) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(ground);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // The box of 112 x 132 leaves at least 6 units around the 100 x 120 shield. An image of 224 x
  // 264 gives unit 2 and puts the shield's corner at (12, 12).
  const double unit = std::min(width / 112.0, height / 132.0);
  p.translate(width / 2.0 - 50 * unit, height / 2.0 - 60 * unit);
  p.scale(unit, unit);

  const QPainterPath shield = Shield();
  QLinearGradient field(0, 0, 0, 120);
  field.setColorAt(0, QColor(0x6e, 0x1f, 0x2a));
  field.setColorAt(1, QColor(0x2e, 0x0c, 0x14));
  p.fillPath(shield, field);

  // The chief: two rows of squares, clipped to the shield.
  p.save();
  // The squares and the glow are plain rectangles that overrun the shield's curved sides, so the
  // clip cuts them to shape.
  p.setClipPath(shield);
  const double side = 100.0 / 8;
  for (int row = 0; row < 2; ++row)
    for (int col = 0; col < 8; ++col)
      p.fillRect(QRectF(col * side, row * side, side, side),
                 (row + col) % 2 == 0 ? QColor(0xee, 0xe4, 0xcc) : QColor(0x4a, 0x35, 0x26));
  QRadialGradient glow(50, 75, 45);
  glow.setColorAt(0, QColor(255, 255, 255, 40));
  glow.setColorAt(1, QColor(255, 255, 255, 0));
  p.fillRect(QRectF(0, 2 * side, 100, 120), glow);
  // Drops the clip before the border is drawn; otherwise the outer half of its 3.2 unit stroke
  // would be cut off.
  p.restore();

  QLinearGradient gold(0, 0, 100, 120);
  gold.setColorAt(0, QColor(0xf3, 0xd9, 0x8b));
  gold.setColorAt(0.5, QColor(0xb8, 0x8a, 0x2e));
  gold.setColorAt(1, QColor(0xf0, 0xcf, 0x75));
  p.setPen(QPen(QBrush(gold), 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(shield);
  p.setPen(QPen(QBrush(gold), 1.2));
  p.drawLine(QPointF(0, 2 * side), QPointF(100, 2 * side));

  QPainterPath rook = Rook();
  // Puts the foot at y = 96 and, with a height of 46, the top at y = 50, the span the ivory
  // gradient covers.
  rook.translate(50, 96);
  QLinearGradient ivory(0, 50, 0, 96);
  ivory.setColorAt(0, QColor(0xfb, 0xf6, 0xea));
  ivory.setColorAt(1, QColor(0xd6, 0xc8, 0xa8));
  p.fillPath(rook, ivory);
  p.setPen(QPen(QBrush(gold), 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(rook);
  return image;
}
