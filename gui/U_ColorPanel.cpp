/*
 * Mouse input and SetColor both end in a stored colour, a repaint and the OnChange callback. The
 * hue, saturation and value in FHsv place the marks, while FColor is what callers read. A press
 * chooses the area in FDrag, and PickAt then changes only that area's part of FHsv and derives
 * FColor from it. SetColor works the other way round and keeps parts of FHsv that the colour
 * cannot determine.
 */
#include "U_ColorPanel.h"

#include <QColor>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

QColor Opaque(TAlphaColor color) { return QColor::fromRgb(color | 0xFF000000u); }

// Dividing by length - 1 lets the last pixel reach 1: in a width of 168, x = 167 gives exactly 1.
// Positions outside are clamped, so a drag may leave the area.
double Fraction(int at, int start, int length) {
  return std::clamp(static_cast<double>(at - start) / std::max(1, length - 1), 0.0, 1.0);
}

}  // namespace

THsv ColorToHsv(TAlphaColor color) {
  float h = 0, s = 0, v = 0;
  Opaque(color).getHsvF(&h, &s, &v);
  // Qt reports a grey's hue as -1, which becomes 0 here.
  return {std::max(0.0f, h), s, v};
}

TAlphaColor HsvToColor(const THsv& hsv) {
  const double hue = std::clamp(hsv.Hue, 0.0, 1.0);
  return QColor::fromHsvF(static_cast<float>(hue >= 1 ? 0 : hue),
                          static_cast<float>(std::clamp(hsv.Saturation, 0.0, 1.0)),
                          static_cast<float>(std::clamp(hsv.Value, 0.0, 1.0)))
      .rgb();
}

TColorPanel::TColorPanel(QWidget* parent) : QWidget(parent) {
  resize(PanelWidth, PanelHeight);
  setCursor(Qt::CrossCursor);
}

void TColorPanel::SetColor(TAlphaColor color) {
  FColor = color | 0xFF000000u;
  const THsv hsv = ColorToHsv(FColor);
  if (hsv.Value > 0 && hsv.Saturation > 0) FHsv.Hue = hsv.Hue;
  if (hsv.Value > 0) FHsv.Saturation = hsv.Saturation;
  FHsv.Value = hsv.Value;
  Changed();
}

void TColorPanel::Changed() {
  update();
  if (OnChange) OnChange();
}

void TColorPanel::PickAt(QPoint at) {
  if (FDrag == TDrag::Square) {
    const QRect area = SquareArea();
    FHsv.Saturation = Fraction(at.x(), area.left(), area.width());
    FHsv.Value = 1 - Fraction(at.y(), area.top(), area.height());
  } else if (FDrag == TDrag::Hue) {
    const QRect area = HueArea();
    // Scaling by 359/360 stops the bar's right end at 359 degrees, short of 1, which HsvToColor
    // would wrap to red. paintEvent multiplies by 360/359, so the marker stands under the mouse.
    FHsv.Hue = Fraction(at.x(), area.left(), area.width()) * 359 / 360;
  } else {
    return;
  }
  FColor = HsvToColor(FHsv);
  Changed();
}

const QImage& TColorPanel::SquareImage() {
  // The square depends on the hue alone, so dragging within it reuses the image.
  if (FSquareHue == FHsv.Hue && !FSquare.isNull()) return FSquare;
  FSquareHue = FHsv.Hue;
  const QRect area = SquareArea();
  FSquare = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
  QPainter p(&FSquare);
  // The layers must keep this order: pure hue, white fading to the right, then black growing
  // downwards, so the bottom edge goes dark at every saturation.
  p.fillRect(FSquare.rect(), Opaque(HsvToColor({FHsv.Hue, 1, 1})));
  QLinearGradient white(0, 0, area.width(), 0);
  white.setColorAt(0, Qt::white);
  white.setColorAt(1, QColor(255, 255, 255, 0));
  p.fillRect(FSquare.rect(), white);
  QLinearGradient black(0, 0, 0, area.height());
  black.setColorAt(0, QColor(0, 0, 0, 0));
  black.setColorAt(1, Qt::black);
  p.fillRect(FSquare.rect(), black);
  return FSquare;
}

void TColorPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRect square = SquareArea(), hue = HueArea(), swatch = SwatchArea();
  p.drawImage(square.topLeft(), SquareImage());
  const QPointF mark(square.left() + FHsv.Saturation * (square.width() - 1),
                     square.top() + (1 - FHsv.Value) * (square.height() - 1));
  p.setBrush(Qt::NoBrush);
  // A black ring around a white one keeps the mark visible on light and dark colours.
  p.setPen(QPen(Qt::black, 1.5));
  p.drawEllipse(mark, 6, 6);
  p.setPen(QPen(Qt::white, 1.5));
  p.drawEllipse(mark, 4.5, 4.5);

  QLinearGradient hues(hue.left(), 0, hue.right(), 0);
  for (int step = 0; step <= 6; ++step) hues.setColorAt(step / 6.0, Opaque(HsvToColor({step / 6.0, 1, 1})));
  p.fillRect(hue, hues);
  const double x = hue.left() + FHsv.Hue * 360 / 359 * (hue.width() - 1);
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(x - 2.5, hue.top() - 2, 5, hue.height() + 4), 1.5, 1.5);

  p.setPen(QPen(QColor(0, 0, 0, 90), 1));
  p.setBrush(Opaque(FColor));
  p.drawRoundedRect(QRectF(swatch).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
}

void TColorPanel::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint at = event->position().toPoint();
  // FDrag is set before PickAt, which reads it, and holds until release; a drag begun in the
  // square cannot switch to the hue bar.
  FDrag = SquareArea().contains(at) ? TDrag::Square : HueArea().contains(at) ? TDrag::Hue : TDrag::None;
  PickAt(at);
}

void TColorPanel::mouseMoveEvent(QMouseEvent* event) { PickAt(event->position().toPoint()); }

void TColorPanel::mouseReleaseEvent(QMouseEvent* event) {
  PickAt(event->position().toPoint());
  FDrag = TDrag::None;
}
