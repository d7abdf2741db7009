// An opaque colour picker: a square of saturation (left to right) and value
// (top to bottom) for the hue chosen on the bar below it, and a swatch of the
// colour. 168 x 214.
#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

#include "U_ColorSchemes.h"

// A colour as hue (0 up to 1, not reaching it), saturation and value (0..1).
struct THsv {
  double Hue = 0;
  double Saturation = 0;
  double Value = 0;
};

THsv ColorToHsv(TAlphaColor color);
// Opaque.
TAlphaColor HsvToColor(const THsv& hsv);

class TColorPanel : public QWidget {
 public:
  static constexpr int PanelWidth = 168, PanelHeight = 214;

  explicit TColorPanel(QWidget* parent);

  TAlphaColor Color() const { return FColor; }
  // Takes the colour made opaque. A grey keeps the hue shown, black also the
  // saturation, so the square does not jump. Runs OnChange.
  void SetColor(TAlphaColor color);
  // Runs whenever the colour is set, by code or by the mouse.
  std::function<void()> OnChange;

  QRect SquareArea() const { return {0, 0, PanelWidth, 168}; }
  QRect HueArea() const { return {0, 176, PanelWidth, 16}; }
  QRect SwatchArea() const { return {0, 198, PanelWidth, 16}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  enum class TDrag { None, Square, Hue };
  void PickAt(QPoint at);
  void Changed();
  const QImage& SquareImage();

  THsv FHsv;
  TAlphaColor FColor = 0xFF000000;
  TDrag FDrag = TDrag::None;
  QImage FSquare;
  double FSquareHue = -1;
};
