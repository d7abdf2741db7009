// The plain widgets the main window is built of: each paints what the form
// gives it and forwards its input; none holds game state.
#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

// Paints an image tiled over the whole widget.
class TTiledBackground : public QWidget {
 public:
  explicit TTiledBackground(QWidget* parent) : QWidget(parent) {}
  void SetTile(const QImage& tile);
  std::function<void()> OnResize;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QImage FTile;
};

// The area that holds the board: it paints what OnPaint draws (the frame and
// the coordinates around the board) below its children.
class TPaintArea : public QWidget {
 public:
  explicit TPaintArea(QWidget* parent) : QWidget(parent) {}
  std::function<void(QPainter&)> OnPaint;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// Shows an image stretched over the widget; mouse input goes to the three
// handlers in the widget's own coordinates.
class TImageView : public QWidget {
 public:
  // Transparent images let the mouse through.
  TImageView(QWidget* parent, bool takesMouse);
  QImage Bitmap;
  std::function<void(Qt::MouseButton, QPointF)> OnMouseDown;
  std::function<void(QPointF)> OnMouseMove;
  std::function<void(Qt::MouseButton, QPointF)> OnMouseUp;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
};

// The distraction-free button: two diagonal arrows, outward (expand) or
// inward (collapse), faint until the pointer is over it.
class TFocusButton : public QWidget {
 public:
  explicit TFocusButton(QWidget* parent);
  void SetCollapse(bool collapse);
  bool Collapse() const { return FCollapse; }
  double Opacity() const { return FOpacity; }
  std::function<void()> OnClick;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool FCollapse = false;
  double FOpacity = 0.35;
};
