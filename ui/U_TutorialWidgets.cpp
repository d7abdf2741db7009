/*
 * Paints three display-only widgets: a row of stars, a round badge and a block of marked-up text.
 * Stars and badge take their proportions from free geometry functions of the widget's size, so
 * they scale with it, and their setters only store a value and ask for a repaint. The text view
 * also has to size itself: a new text, font size or width leads to a remeasure, which fixes the
 * height and tells the owner. Measuring and painting share one layout routine, so the lines are
 * drawn where they were measured.
 */
#include "U_TutorialWidgets.h"

#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

#include "U_TutorialOverlay.h"
#include "U_TutorialShapes.h"
#include "U_TutorialStyle.h"

namespace {

constexpr TAlphaColor StarFill = 0xFFFFC933;
constexpr TAlphaColor StarEdge = 0xC0503A00;
constexpr TAlphaColor MarkWhite = 0xFFFFFFFF;

void Quiet(QWidget& widget) {
  widget.setAttribute(Qt::WA_TransparentForMouseEvents);
  widget.setFocusPolicy(Qt::NoFocus);
}

TAlphaColor BadgeColour(TBadgeMark mark) {
  switch (mark) {
    case bmGood: return StyleColor(osGood);
    case bmBad: return StyleColor(osDanger);
    default: return StyleColor(osMotif);
  }
}

}  // namespace

// The smaller of cell width and height limits the star. At 60 x 20 the cell is 20, the radius 8.8,
// the centres are x = 10, 30 and 50 at y = 10, and the outline is 1.056.
TStarsGeometry StarsGeometry(double width, double height) {
  TStarsGeometry g;
  g.Cell = width / 3;
  g.Radius = 0.44 * std::min(g.Cell, height);
  for (int i = 0; i < 3; ++i) g.Centres[i] = QPointF((i + 0.5) * g.Cell, height / 2);
  g.Outline = std::max(1.0, 0.12 * g.Radius);
  return g;
}

TStarsView::TStarsView(QWidget* parent) : QWidget(parent) {
  Quiet(*this);
  setGeometry(0, 0, 60, 20);
}

void TStarsView::SetStars(int value) {
  FStars = std::clamp(value, 0, 3);
  update();
}

void TStarsView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, true);
  const TStarsGeometry g = StarsGeometry(width(), height());
  for (int i = 0; i < 3; ++i) {
    const bool filled = i < FStars;
    p.setPen(QPen(Colour(filled ? StarEdge : EmptyColor), g.Outline, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(filled ? QBrush(Colour(StarFill)) : QBrush(Qt::NoBrush));
    p.drawPolygon(StarPolygon(g.Centres[i], g.Radius, 0.44 * g.Radius));
  }
}

// The radius stops one unit short of the nearer edge. A 24 x 24 badge gets radius 11 and stroke
// 2.86; the 1.5 minimum keeps the mark visible on small ones.
TBadgeGeometry BadgeGeometry(double width, double height) {
  TBadgeGeometry g;
  g.Centre = QPointF(width / 2, height / 2);
  g.Radius = std::min(width, height) / 2 - 1;
  g.Stroke = std::max(1.5, 0.26 * g.Radius);
  return g;
}

TBadgeView::TBadgeView(QWidget* parent) : QWidget(parent) {
  Quiet(*this);
  resize(24, 24);
}

void TBadgeView::SetMark(TBadgeMark value) {
  FMark = value;
  update();
}

void TBadgeView::paintEvent(QPaintEvent*) {
  if (FMark == bmNone) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, true);
  const TBadgeGeometry g = BadgeGeometry(width(), height());
  const QPointF c = g.Centre;
  const double r = g.Radius;
  p.setPen(Qt::NoPen);
  p.setBrush(Colour(BadgeColour(FMark)));
  p.drawEllipse(c, r, r);
  p.setPen(QPen(Colour(MarkWhite), g.Stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  // The stem is a stroked line but the dot a filled ellipse, so the pen is switched off before the
  // dot, or the wide stroke would swell it into the stem.
  if (FMark == bmInfo) {
    p.drawLine(c + QPointF(0, -0.05 * r), c + QPointF(0, 0.45 * r));
    p.setPen(Qt::NoPen);
    p.setBrush(Colour(MarkWhite));
    p.drawEllipse(QRectF(c + QPointF(-0.15 * r, -0.55 * r), c + QPointF(0.15 * r, -0.25 * r)));
    return;
  }
  const auto lines = FMark == bmGood ? TickLines(c, r) : CrossLines(c, r);
  p.drawLines(lines.data(), int(lines.size()));
}

TMarkupView::TMarkupView(QWidget* parent)
    : QWidget(parent), FPlain(PixelFont(FFontSize, false)), FBold(PixelFont(FFontSize, true)) {
  Quiet(*this);
  setFixedHeight(0);
}

void TMarkupView::SetMarkup(const std::string& text) {
  std::string error;
  if (!ParseMarkup(text, FParagraphs, error)) FParagraphs = {{TTextRun{text, false, -1}}};
  // No width equals -1, so this gets Remeasure past its unchanged-width check.
  FMeasuredWidth = -1;
  Remeasure();
  update();
}

void TMarkupView::SetFontSize(float value) {
  FFontSize = value;
  FPlain = PixelFont(value, false);
  FBold = PixelFont(value, true);
  FMeasuredWidth = -1;
  Remeasure();
  update();
}

void TMarkupView::SetColor(TAlphaColor value) {
  FColor = value;
  update();
}

void TMarkupView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Remeasure();
}

double TMarkupView::LayoutParagraph(QTextLayout& layout, const TTextParagraph& paragraph, double y) const {
  QString text;
  QList<QTextLayout::FormatRange> ranges;
  for (const TTextRun& run : paragraph) {
    const QString part = QString::fromStdString(run.Text);
    if (run.Bold || run.Square >= 0) {
      QTextLayout::FormatRange range;
      // Start and length count QString's UTF-16 units, not the bytes of the std::string, as
      // QTextLayout expects.
      range.start = int(text.size());
      range.length = int(part.size());
      range.format.setFont(FBold);
      range.format.setForeground(Colour(run.Square >= 0 ? Accent : FColor));
      ranges.append(range);
    }
    text += part;
  }
  layout.setText(text);
  layout.setFont(FPlain);
  layout.setFormats(ranges);
  QTextOption option(Qt::AlignLeft | Qt::AlignTop);
  option.setWrapMode(QTextOption::WordWrap);
  layout.setTextOption(option);
  const double lineWidth = std::max(10, width());
  double height = 0;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(lineWidth);
    // The paragraph's top is built into each line position, which is why paintEvent draws every
    // layout at the origin.
    line.setPosition(QPointF(0, y + height));
    height += line.height();
  }
  layout.endLayout();
  return height;
}

void TMarkupView::Remeasure() {
  if (width() <= 0 || width() == FMeasuredWidth) return;
  // Stored before setFixedHeight, whose resize event calls Remeasure again; the matching width
  // ends that nested call.
  FMeasuredWidth = width();
  const double gap = FFontSize * 0.5;
  double total = 0;
  for (const TTextParagraph& paragraph : FParagraphs) {
    QTextLayout layout;
    total += LayoutParagraph(layout, paragraph, total) + gap;
  }
  // The gap belongs between paragraphs only. At font size 15, heights 20 and 40 add up to 75 with
  // two gaps of 7.5, leaving 67.5 and a widget height of 68.
  if (total > 0) total -= gap;
  FMeasuredHeight = total;
  const int wanted = int(std::ceil(total));
  if (height() == wanted) return;
  setFixedHeight(wanted);
  if (OnHeightChanged) OnHeightChanged();
}

void TMarkupView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  p.setPen(Colour(FColor));
  double y = 0;
  for (const TTextParagraph& paragraph : FParagraphs) {
    QTextLayout layout;
    // The spacing must match the gap in Remeasure, or the text would outgrow or underfill the
    // fixed height.
    y += LayoutParagraph(layout, paragraph, y) + FFontSize * 0.5;
    layout.draw(&p, QPointF(0, 0));
  }
}
