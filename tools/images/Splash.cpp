// The start-up picture: a night-blue card with the program's name above a
// crest, a shield holding a board and a rook, all drawn with the painter.
// Everything is placed in design units of the 450 x 600 picture, so the
// double-resolution picture is the same drawing at twice the scale.
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include "Art.h"

namespace {

// The picture's size and corner radius in design units; MakeSplash turns them into pixels through
// the painter's scale.
constexpr double Width = 450, Height = 600, Corner = 22;
const QColor Gold(217, 180, 106), PaleGold(240, 215, 160), Cream(244, 236, 218);
const QColor Night(10, 22, 40), DeepNight(4, 9, 18);

QPainterPath Card() {
  QPainterPath card;
  card.addRoundedRect(QRectF(0, 0, Width, Height), Corner, Corner);
  return card;
}

// A faint board laid over the whole card, fading out toward the top.
void PaintBackdrop(QPainter& p) {
  QLinearGradient sky(0, 0, 0, Height);
  sky.setColorAt(0, Night);
  sky.setColorAt(1, DeepNight);
  p.fillPath(Card(), sky);
  // Both stops share one colour and differ only in alpha, so the glow fades out without a change
  // of hue.
  QRadialGradient glow(Width / 2, 300, 260);
  glow.setColorAt(0, QColor(60, 90, 140, 90));
  glow.setColorAt(1, QColor(60, 90, 140, 0));
  p.fillPath(Card(), glow);
  // Nine columns of 50 units, and twelve rows to fill the height of 600.
  const double cell = Width / 9;
  for (int row = 0; row * cell < Height; ++row) {
    // Row 0 gets alpha 0 and the last row, 11, gets 12 (12.83 cut to an integer), so the board
    // grows clearer downward.
    const int alpha = static_cast<int>(14.0 * row * cell / Height);
    for (int col = 0; col < 9; ++col)
      if ((row + col) % 2 == 0) p.fillRect(QRectF(col * cell, row * cell, cell, cell), QColor(255, 255, 255, alpha));
  }
}

// Straight sides run down to 42% of the height, then two mirrored curves meet in a point at the
// bottom centre. All control points are shares of the box, so a smaller box gives a matching inner
// outline.
QPainterPath Shield(const QRectF& box) {
  const double l = box.left(), r = box.right(), t = box.top(), b = box.bottom(), cx = box.center().x();
  const double shoulder = t + box.height() * 0.42;
  QPainterPath shield;
  shield.moveTo(l, t);
  shield.lineTo(r, t);
  shield.lineTo(r, shoulder);
  shield.cubicTo(r, shoulder + box.height() * 0.33, cx + box.width() * 0.22, b - box.height() * 0.08, cx, b);
  shield.cubicTo(cx - box.width() * 0.22, b - box.height() * 0.08, l, shoulder + box.height() * 0.33, l, shoulder);
  shield.closeSubpath();
  return shield;
}

// A rook standing on its base line at baseY, centred on cx.
QPainterPath Rook(double cx, double baseY, double size) {
  // The outline is given in hundredths of size, with heights counted upward from the base although
  // the painter's y grows downward. At size 120 a height of 100 lies 120 units above baseY.
  const double u = size / 100;
  const auto x = [&](double v) { return cx + v * u; };
  const auto y = [&](double v) { return baseY - v * u; };
  QPainterPath rook;
  rook.moveTo(x(-34), y(0));
  rook.lineTo(x(34), y(0));
  rook.lineTo(x(34), y(10));
  rook.lineTo(x(26), y(16));
  rook.lineTo(x(20), y(70));
  rook.lineTo(x(30), y(78));
  // The battlements: three merlons with two notches between them.
  for (const double edge : {30.0, 18.0, 6.0, -6.0, -18.0}) {
    // Each edge is a vertical stroke between heights 88 and 100. Going right to left, the outline
    // rises at 30, falls at 18, rises at 6, falls at -6 and rises at -18, which leaves the notches
    // at 18..6 and -6..-18.
    const bool notch = edge == 18.0 || edge == -6.0;
    rook.lineTo(x(edge), y(notch ? 100 : 88));
    rook.lineTo(x(edge), y(notch ? 88 : 100));
  }
  rook.lineTo(x(-30), y(100));
  rook.lineTo(x(-30), y(78));
  rook.lineTo(x(-20), y(70));
  rook.lineTo(x(-26), y(16));
  rook.lineTo(x(-34), y(10));
  rook.closeSubpath();
  return rook;
}

// Relies on the painter having no brush yet, so that drawPath only strokes outlines. PaintTitle
// leaves a gold brush behind and therefore has to run later.
void PaintCrest(QPainter& p) {
  const QRectF box(115, 170, 220, 262);
  const QPainterPath shield = Shield(box);
  p.save();
  p.setClipPath(shield);
  // Six cells across make each about 36.7 units, so the eight rows reach 293 units, past the
  // shield's height of 262; the clip trims the rest.
  const double cell = box.width() / 6;
  for (int row = 0; row < 8; ++row)
    for (int col = 0; col < 6; ++col)
      p.fillRect(QRectF(box.left() + col * cell, box.top() + row * cell, cell, cell),
                 (row + col) % 2 == 0 ? QColor(38, 58, 92) : QColor(22, 36, 60));
  QLinearGradient sheen(box.topLeft(), box.bottomRight());
  sheen.setColorAt(0, QColor(255, 255, 255, 40));
  sheen.setColorAt(0.6, QColor(255, 255, 255, 0));
  p.fillPath(shield, sheen);
  // Brings back the card's clip before the border is stroked. Under the shield's clip the outer
  // half of the 5-unit line would be cut away.
  p.restore();
  p.setPen(QPen(Gold, 5));
  p.drawPath(shield);
  p.setPen(QPen(QColor(217, 180, 106, 120), 1.5));
  const QRectF inner = box.adjusted(11, 11, -11, -11);
  p.drawPath(Shield(inner));
  const QPainterPath rook = Rook(box.center().x(), 382, 120);
  // The shadow goes first, so the rook covers all of it but the rim left by the offset.
  p.fillPath(rook.translated(3, 4), QColor(0, 0, 0, 90));
  // The gradient spans exactly the rook's height, from 382 - 120 = 262 to its base at 382, and
  // must move with it.
  QLinearGradient stone(0, 262, 0, 382);
  stone.setColorAt(0, Cream);
  stone.setColorAt(1, PaleGold);
  p.fillPath(rook, stone);
  p.setPen(QPen(QColor(120, 92, 44), 2));
  p.drawPath(rook);
}

// Draws the text twice, first as a dark shadow 2 units lower, then in its colour. It sets its own
// font and pen, so it doesn't depend on what was drawn before, and leaves both set.
void PaintText(QPainter& p, const QString& text, const QRectF& box, int pixelSize, QFont::Weight weight, double spacing,
               const QColor& colour) {
  QFont font(QStringLiteral("DejaVu Serif"));
  // A pixel size follows the painter's scale but not the screen's resolution, which keeps the text
  // in step with the design units.
  font.setPixelSize(pixelSize);
  font.setWeight(weight);
  font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
  p.setFont(font);
  p.setPen(QColor(0, 0, 0, 110));
  p.drawText(box.translated(0, 2), Qt::AlignCenter, text);
  p.setPen(colour);
  p.drawText(box, Qt::AlignCenter, text);
}

void PaintTitle(QPainter& p) {
  PaintText(p, QStringLiteral("The Vessick"), QRectF(0, 64, Width, 64), 50, QFont::DemiBold, 1, PaleGold);
  PaintText(p, QStringLiteral("CHESS"), QRectF(0, 126, Width, 22), 14, QFont::Normal, 9, Cream);
  p.setPen(QPen(Gold, 1.5));
  p.drawLine(QPointF(135, 470), QPointF(315, 470));
  p.setBrush(Gold);
  p.setPen(Qt::NoPen);
  // Centred on (225, 470), the middle of the line, which it covers.
  QPainterPath diamond;
  diamond.moveTo(225, 463);
  diamond.lineTo(232, 470);
  diamond.lineTo(225, 477);
  diamond.lineTo(218, 470);
  diamond.closeSubpath();
  p.drawPath(diamond);
  PaintText(p, QStringLiteral("play \u00b7 learn \u00b7 review"), QRectF(0, 490, Width, 24), 15, QFont::Normal, 2,
            QColor(Cream.red(), Cream.green(), Cream.blue(), 200));
}

}  // namespace

QImage MakeSplash(int scale) {
  QImage image(static_cast<int>(Width) * scale, static_cast<int>(Height) * scale, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  // Set before any drawing, so the painting functions can work in design units at every scale.
  p.scale(scale, scale);
  // Keeps the pixels outside the rounded corners transparent. The backdrop must be painted first,
  // as it covers the whole card.
  p.setClipPath(Card());
  PaintBackdrop(p);
  PaintCrest(p);
  PaintTitle(p);
  // The border is drawn unclipped so that its smoothed outer edge isn't cut a second time.
  p.setClipping(false);
  p.setPen(QPen(QColor(217, 180, 106, 150), 2));
  // PaintTitle left a gold brush, which would otherwise fill the whole card.
  p.setBrush(Qt::NoBrush);
  // Inset by half the pen's width of 2, so the stroke reaches just to the picture's edge, and the
  // radius of 21 puts its outer rim on the card's radius of 22.
  p.drawRoundedRect(QRectF(1, 1, Width - 2, Height - 2), Corner - 1, Corner - 1);
  return image;
}
