/*
 * Draws the pieces the review's controls share on a caller's painter, and holds the colours of
 * both looks. A class icon is built in two passes: a shape in the class's colour, then a white
 * glyph over it where the class has one. Colours carry their alpha in the top byte, and it
 * matters, since row tints and borders are translucent. Pen and brush carry over from one drawing
 * step to the next, so the order of calls inside a routine counts.
 */
#include "U_ReviewWidgets.h"

#include <QPainter>
#include <QPainterPath>
#include <exception>

#include "U_BoardRender.h"
#include "U_Dialogs.h"

namespace {

constexpr TAlphaColor IconWhite = 0xFFFFFFFF;

// fromRgba keeps the alpha; the QColor constructor that takes the same number would drop it and
// paint the translucent theme colours opaque.
QColor Colour(TAlphaColor color) { return QColor::fromRgba(color); }

void SetPen(QPainter& painter, TAlphaColor color, double width) {
  QPen pen(Colour(color), width);
  // Flat ends stop exactly at the end points; Qt's default square cap would lengthen every stroke
  // by half its width at each end.
  pen.setCapStyle(Qt::FlatCap);
  painter.setPen(pen);
}

void FillDisc(QPainter& painter, const QPointF& centre, double radius, TAlphaColor color) {
  painter.setPen(Qt::NoPen);
  painter.setBrush(Colour(color));
  painter.drawEllipse(centre, radius, radius);
}

void DrawIconShape(QPainter& painter, const TIconMetrics& m, TMoveClass kind, TAlphaColor c) {
  // Keeps the book's frame and the ring of a good move hollow, whatever brush the caller left
  // behind.
  painter.setBrush(Qt::NoBrush);
  switch (kind) {
    case mcBook:
      SetPen(painter, c, std::max(1.0, 0.9 * m.T));
      painter.drawRect(QRectF(m.At(-0.84, -0.72), m.At(0.84, 0.72)));
      painter.drawLine(QLineF(m.At(0, -0.72), m.At(0, 0.72)));
      break;
    case mcForced:
      SetPen(painter, c, m.T);
      painter.drawLine(QLineF(m.At(-0.34, -0.62), m.At(0.42, 0)));
      painter.drawLine(QLineF(m.At(0.42, 0), m.At(-0.34, 0.62)));
      break;
    case mcBrilliant: FillPolygon(painter, StarPoints(m), c); break;
    case mcGreat: FillPolygon(painter, {m.At(0, -1), m.At(1, 0), m.At(0, 1), m.At(-1, 0)}, c); break;
    case mcBest:
      FillDisc(painter, m.Centre, m.R, c);
      // FillDisc has just switched the pen off, so the tick needs a new one; it must come after
      // the disc to lie on top.
      SetPen(painter, IconWhite, m.T);
      painter.setBrush(Qt::NoBrush);
      painter.drawLine(QLineF(m.At(-0.42, 0), m.At(-0.08, 0.38)));
      painter.drawLine(QLineF(m.At(-0.08, 0.38), m.At(0.46, -0.40)));
      break;
    case mcExcellent: FillDisc(painter, m.Centre, m.R, c); break;
    case mcGood:
      SetPen(painter, c, m.T);
      painter.drawEllipse(m.Centre, 0.82 * m.R, 0.82 * m.R);
      break;
    case mcInaccuracy:
    case mcMistake:
    // The three faulty classes share one triangle and differ only by colour and by the glyph
    // DrawClassIcon adds.
    case mcBlunder: FillPolygon(painter, {m.At(0, -1), m.At(1, 0.8), m.At(-1, 0.8)}, c); break;
    case mcUnclassified: break;
  }
}

}  // namespace

TReviewTheme LightReviewTheme() {
  // The values go by position in the field order of TReviewTheme. Most fields have the same type,
  // so reordering them there would swap colours here without an error.
  return {false, 0xFF1A1A1A, 0xFF6A6A6A, 0xFFF6F2E8, 0x14000000, 0xFFD8C89A, 0x33000000, 0xFFE8E2D2, 0xFF4A4A4A};
}

TReviewTheme DarkReviewTheme() {
  // The row tint and lines are translucent white instead of black, so they lighten the dark panel;
  // 0x33 is 51 of 255, a fifth opaque.
  return {true, 0xFFF0EDE6, 0xFFA8A29A, 0xFF2A2722, 0x18FFFFFF, 0xFF6B5E3A, 0x33FFFFFF, 0xFFD8D2C2, 0xFF1E1C18};
}

// Classes with a colour of their own look the same in both looks; only the default case follows
// the theme.
TAlphaColor ClassColour(TMoveClass kind, const TReviewTheme& theme) {
  switch (kind) {
    case mcBrilliant: return 0xFF27B5C4;
    case mcGreat: return 0xFF3A8FD8;
    case mcBest: return 0xFF2FA84F;
    case mcExcellent: return 0xFF6FB84A;
    case mcGood: return 0xFF9BA84A;
    case mcInaccuracy: return 0xFFE0A63A;
    case mcMistake: return 0xFFE0703A;
    case mcBlunder: return 0xFFD8382F;
    default: return theme.DimText;
  }
}

void DrawClassIcon(QPainter& painter, const QRectF& rect, TMoveClass kind, const TReviewTheme& theme) {
  if (kind == mcUnclassified) return;
  DrawIconShape(painter, IconMetrics(rect), kind, ClassColour(kind, theme));
  // The glyph table is indexed by the class value, so its order must follow the enum. The size is
  // passed because a string_view need not end in a zero.
  const QString glyph = QString::fromUtf8(MoveClassGlyphs[kind].data(), MoveClassGlyphs[kind].size());
  const bool triangle = kind == mcInaccuracy || kind == mcMistake || kind == mcBlunder;
  DrawIconGlyph(painter, triangle ? TriangleGlyphRect(rect) : rect, glyph, IconWhite);
}

void FillPolygon(QPainter& painter, const std::vector<QPointF>& points, TAlphaColor color) {
  QPainterPath path(points.front());
  for (size_t i = 1; i < points.size(); ++i) path.lineTo(points[i]);
  path.closeSubpath();
  painter.setPen(Qt::NoPen);
  painter.setBrush(Colour(color));
  painter.drawPath(path);
}

void DrawIconGlyph(QPainter& painter, const QRectF& rect, const QString& text, TAlphaColor color) {
  if (text.isEmpty()) return;
  const QFont before = painter.font();
  SetFontSize(painter, GlyphFontSize(rect), true);
  painter.setPen(Colour(color));
  painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, text);
  QFont after = before;
  // Bold is cleared even if the caller's font had it, so a caller drawing bold text must set that
  // again after an icon.
  after.setBold(false);
  painter.setFont(after);
}

void DrawFoldChevron(QPainter& painter, const QPointF& centre, bool folded, TAlphaColor color) {
  SetPen(painter, color, 1.5);
  const double x = centre.x(), y = centre.y();
  if (folded) {
    painter.drawLine(QLineF(x - 2, y - 4, x + 2, y));
    painter.drawLine(QLineF(x + 2, y, x - 2, y + 4));
  } else {
    painter.drawLine(QLineF(x - 4, y - 2, x, y + 2));
    painter.drawLine(QLineF(x, y + 2, x + 4, y - 2));
  }
}

void SetFontSize(QPainter& painter, double size, bool bold) {
  QFont font = painter.font();
  // Qt takes whole pixel sizes and ignores those of 0 or less, which would leave the previous size
  // in force; hence the minimum of 1.
  font.setPixelSize(std::max(1, static_cast<int>(RoundEven(size))));
  font.setBold(bold);
  painter.setFont(font);
}

void FillRoundRect(QPainter& painter, const QRectF& rect, double radius, TAlphaColor color) {
  painter.setPen(Qt::NoPen);
  painter.setBrush(Colour(color));
  painter.drawRoundedRect(rect, radius, radius);
}

void StrokeRoundRect(QPainter& painter, const QRectF& rect, double radius, TAlphaColor color) {
  SetPen(painter, color, 1);
  // Without this the brush of a preceding fill would paint over the card's inside.
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(rect, radius, radius);
}

void PaintCard(QPainter& painter, const QRectF& rect, const TReviewTheme& theme) {
  FillRoundRect(painter, rect, 6, theme.Panel);
  // The border comes second: its pen is centred on the edge, so the fill would otherwise cover the
  // inner half.
  StrokeRoundRect(painter, rect, 6, theme.Line);
}

void DrawTextIn(QPainter& painter, const QRectF& rect, const QString& text, int flags, TAlphaColor color) {
  painter.setPen(Colour(color));
  painter.drawText(rect, flags | Qt::TextSingleLine, text);
}

void RunGuarded(QWidget* owner, const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& e) {
    ShowInfo(owner ? owner->window() : nullptr, QString::fromUtf8(e.what()));
  }
}
