/*
 * Computes where two white bands lie at a given progress and paints them, with a widget layer that
 * plays the movement by repainting on a timer. Elapsed time is the driving state: paintEvent turns
 * the clock into a progress value, GlassSweepFrame turns that into band positions, and
 * PaintGlassSweep draws them, so a late or lost tick costs smoothness but not timing. The frame
 * functions hold no state and can be called for any time and area.
 */
#include "U_GlassSweep.h"

#include <QEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <cmath>
#include <numbers>

namespace {

constexpr double Duration = 1.8;  // seconds of movement
constexpr int TickMs = 10;
constexpr float StartDelay = 0.4f;
constexpr double DesignWidth = 450;
constexpr double AngleDegrees = 28;
constexpr double Angle = AngleDegrees * std::numbers::pi / 180;
constexpr double MainHalfWidth = 70, EdgeOffset = 95, EdgeHalfWidth = 16;
// Opacities are kept in single precision and widened before scaling, so that
// 0.3 gives the alpha 77 (255 x 0.3f = 76.500003) and 0.22 gives 56.
constexpr float MainOpacity = 0.3f, EdgeOpacity = 0.22f;

// Under the default rounding mode ties go to even, so a double 0.3 would give 76.5 and round to 76
// instead of 77.
int BandAlpha(float opacity) { return static_cast<int>(std::nearbyint(255.0 * static_cast<double>(opacity))); }

// Transform calls apply in reverse to the drawn shape: the shift by Centre happens along the
// already tilted x axis, which points right and down because Qt's y axis grows downwards.
void PaintBand(QPainter& painter, const QTransform& base, const TSweepFrame& frame, const TSweepBand& band) {
  const double s = frame.Scale, half = band.HalfWidth * s, height = frame.Area.height();
  painter.setTransform(base);
  painter.translate(frame.Area.center());
  painter.rotate(AngleDegrees);
  painter.translate(band.Centre * s, 0);
  QLinearGradient gradient(QPointF(-half, 0), QPointF(half, 0));
  gradient.setColorAt(0, QColor(255, 255, 255, 0));
  gradient.setColorAt(0.5, QColor(255, 255, 255, band.Alpha));
  gradient.setColorAt(1, QColor(255, 255, 255, 0));
  painter.fillRect(QRectF(QPointF(-half, -height), QPointF(half, height)), gradient);
}

}  // namespace

TSweepFrame GlassSweepFrame(double t, const QRectF& area) {
  TSweepFrame frame;
  frame.Area = area;
  frame.Visible = t >= 0 && t <= 1;
  frame.Scale = area.width() / DesignWidth;
  frame.Extent = (area.width() / 2 * std::cos(Angle) + area.height() / 2 * std::sin(Angle)) / frame.Scale;
  // A quarter of the time covers about 0.16 of the way, half the time exactly half.
  const double u = t * t * (3 - 2 * t);  // smooth start and stop
  // At u = 0 the edge band's front, pos + 95 + 16, lies at -Extent; at u = 1 the main band's back,
  // pos - 70, lies at +Extent. Hence 111, and 181 = 111 + 70: both bands start and finish just
  // outside the area.
  const double pos = (2 * frame.Extent + 181) * u - (frame.Extent + 111);
  frame.Bands = {TSweepBand{pos, MainHalfWidth, BandAlpha(MainOpacity)},
                 TSweepBand{pos + EdgeOffset, EdgeHalfWidth, BandAlpha(EdgeOpacity)}};
  return frame;
}

void PaintGlassSweep(QPainter& painter, const TSweepFrame& frame) {
  if (!frame.Visible || frame.Area.isEmpty()) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setClipRect(frame.Area);
  // The clip is set before any tilt, so it stays upright. PaintBand resets to this base, otherwise
  // the second band would inherit the first one's rotation and shift.
  const QTransform base = painter.transform();
  for (const TSweepBand& band : frame.Bands) PaintBand(painter, base, frame, band);
  painter.restore();
}

QRectF FitPicture(const QSizeF& picture, const QRectF& bounds) {
  if (picture.isEmpty()) return bounds;
  const QSizeF fitted = picture.scaled(bounds.size(), Qt::KeepAspectRatio);
  QRectF area(QPointF(), fitted);
  area.moveCenter(bounds.center());
  return area;
}

TGlassSweep::TGlassSweep(QWidget* parent) : QWidget(parent), FTimer(new QTimer(this)), FDelay(StartDelay) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  if (parent) {
    setGeometry(parent->rect());
    parent->installEventFilter(this);
  }
  raise();
  FClock.start();
  FTimer->setInterval(TickMs);
  connect(FTimer, &QTimer::timeout, this, &TGlassSweep::TimerTick);
  FTimer->start();
}

double TGlassSweep::Progress() const { return (FClock.elapsed() / 1000.0 - FDelay) / Duration; }

bool TGlassSweep::IsRunning() const { return FTimer->isActive(); }

QRectF TGlassSweep::PictureArea() const {
  const QRectF local = rect();
  const auto* label = qobject_cast<const QLabel*>(parentWidget());
  if (!label) return local;
  const QPixmap picture = label->pixmap();
  // The device independent size keeps the fit right for high-density pixmaps.
  return picture.isNull() ? local : FitPicture(picture.deviceIndependentSize(), local);
}

void TGlassSweep::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  PaintGlassSweep(painter, GlassSweepFrame(Progress(), PictureArea()));
}

void TGlassSweep::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Click();
  QWidget::mouseReleaseEvent(event);
}

bool TGlassSweep::eventFilter(QObject* watched, QEvent* event) {
  // The parent already has its new size when this event arrives; the base call then lets the event
  // go on to the parent.
  if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
  return QWidget::eventFilter(watched, event);
}

// Dropping the delay makes progress 0 right now, also in the middle of a running sweep.
void TGlassSweep::Click() {
  FDelay = 0;
  FClock.restart();
  FTimer->start();
}

void TGlassSweep::TimerTick() {
  // The update after stopping is needed: it paints once more with progress above 1, which removes
  // the last trace of the shine.
  if (FClock.elapsed() / 1000.0 > Duration + FDelay) FTimer->stop();
  update();
}
