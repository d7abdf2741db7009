/*
 * Small widgets that draw themselves and report to their owner through callbacks such as OnPaint,
 * OnMouseDown and OnClick. An unset callback is skipped, so an owner assigns just those it needs.
 */
#include "U_GUI_Widgets.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

void TTiledBackground::SetTile(const QImage& tile) {
  FTile = tile;
  update();
}

void TTiledBackground::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (FTile.isNull())
    p.fillRect(rect(), Qt::black);
  else
    p.drawTiledPixmap(rect(), QPixmap::fromImage(FTile));
}

void TTiledBackground::resizeEvent(QResizeEvent*) {
  if (OnResize) OnResize();
}

void TPaintArea::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (OnPaint) OnPaint(p);
}

TImageView::TImageView(QWidget* parent, bool takesMouse) : QWidget(parent) {
  // A view that takes no mouse lets events through to the widget beneath it.
  setAttribute(Qt::WA_TransparentForMouseEvents, !takesMouse);
}

void TImageView::paintEvent(QPaintEvent*) {
  // Without a picture nothing is painted, so what lies behind shows through. Otherwise the picture
  // is stretched to the widget, whatever its proportions.
  if (Bitmap.isNull()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(QRectF(rect()), Bitmap);
}

void TImageView::mousePressEvent(QMouseEvent* event) {
  if (OnMouseDown) OnMouseDown(event->button(), event->position());
}

void TImageView::mouseMoveEvent(QMouseEvent* event) {
  if (OnMouseMove) OnMouseMove(event->position());
}

void TImageView::mouseReleaseEvent(QMouseEvent* event) {
  if (OnMouseUp) OnMouseUp(event->button(), event->position());
}

TFocusButton::TFocusButton(QWidget* parent) : QWidget(parent) {
  setCursor(Qt::PointingHandCursor);
  setToolTip(QStringLiteral("Distraction-free board (F11)"));
  resize(24, 24);
}

void TFocusButton::SetCollapse(bool collapse) {
  FCollapse = collapse;
  setToolTip(collapse ? QStringLiteral("Leave distraction-free (F11)")
                      : QStringLiteral("Distraction-free board (F11)"));
  update();
}

// Two arrows along the diagonal of a 256-unit box, each a shaft with a head;
// the heads point at the corners to expand and at the centre to collapse.
void TFocusButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setOpacity(FOpacity);
  // Leaves a margin of 3 pixels on each side: at 24 pixels wide, 18 remain for the 256 units.
  const double inner = width() - 6;
  p.translate(3, 3);
  p.scale(inner / 256, inner / 256);
  QPainterPath path;
  const auto arrow = [&path](QPointF tail, QPointF tip) {
    path.moveTo(tail);
    path.lineTo(tip);
    // A step of 70 units from the tip back towards the tail. From (24,24) to (108,108) it is about
    // (-49.5,-49.5), so the head's ends lie near (58.5,108) and (108,58.5).
    const QPointF d = (tail - tip) / std::hypot(tail.x() - tip.x(), tail.y() - tip.y()) * 70;
    path.moveTo(tip + QPointF(d.x(), 0));
    path.lineTo(tip);
    path.lineTo(tip + QPointF(0, d.y()));
  };
  if (FCollapse) {
    arrow({24, 24}, {108, 108});
    arrow({232, 232}, {148, 148});
  } else {
    arrow({108, 108}, {24, 24});
    arrow({148, 148}, {232, 232});
  }
  p.setPen(QPen(Qt::white, 22, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(path);
}

void TFocusButton::enterEvent(QEnterEvent*) {
  FOpacity = 1.0;
  update();
}

void TFocusButton::leaveEvent(QEvent*) {
  FOpacity = 0.35;
  update();
}

void TFocusButton::mouseReleaseEvent(QMouseEvent* event) {
  // Qt sends the release to the widget that was pressed, even when the pointer has left it, so
  // letting go outside the button cancels the click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && OnClick) OnClick();
}
