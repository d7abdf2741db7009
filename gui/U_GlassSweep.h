// A shine that glides once across a picture: two soft, tilted white bands
// moving from the upper left to the lower right, like light over glass.
#pragma once

#include <QElapsedTimer>
#include <QRectF>
#include <QWidget>
#include <array>

class QPainter;
class QTimer;

// One band of the shine, in design units (450 across the picture).
struct TSweepBand {
  double Centre = 0;  // offset of the band's middle from the picture's centre
  double HalfWidth = 0;
  int Alpha = 0;  // peak opacity along the band's middle, 0..255
};

// Where the shine lies at one moment of the sweep.
struct TSweepFrame {
  bool Visible = false;  // false before the start and after the end
  QRectF Area;           // the picture's area; nothing is drawn outside it
  double Scale = 0;      // pixels per design unit
  double Extent = 0;     // half the extent of Area along the sweep, in design units
  std::array<TSweepBand, 2> Bands;
};

// The shine at progress t (0 start, 1 end) over Area.
TSweepFrame GlassSweepFrame(double t, const QRectF& area);

// Draws the frame's bands, clipped to its area.
void PaintGlassSweep(QPainter& painter, const TSweepFrame& frame);

// A picture of the given size scaled to fit bounds, aspect kept, centred.
QRectF FitPicture(const QSizeF& picture, const QRectF& bounds);

// The shine as a transparent layer over its parent, which it covers. It runs
// once, 0.4 s after creation; it lets clicks through unless the owner clears
// Qt::WA_TransparentForMouseEvents, and then a click replays it at once.
class TGlassSweep : public QWidget {
  Q_OBJECT

 public:
  explicit TGlassSweep(QWidget* parent);

  // Progress of the sweep now: below 0 while waiting, above 1 once done.
  double Progress() const;
  // Whether it still repaints: true until the sweep is over.
  bool IsRunning() const;
  // Where the shine is drawn: the parent's picture when the parent is a label
  // showing one (its pixmap fitted into this layer), else the whole layer.
  QRectF PictureArea() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Click();
  void TimerTick();

  QElapsedTimer FClock;
  QTimer* FTimer;
  float FDelay;
};
