// Three small self-painted widgets of the tutorial, also used by the review:
// a row of three stars for a grade of 0 to 3, a round badge with a tick, a
// cross or an information sign, and a view of marked-up text (bold runs,
// square names in an accent colour, paragraphs) whose height follows its
// width. None of them takes the mouse.
#pragma once

#include <QFont>
#include <QPointF>
#include <QWidget>

#include <array>
#include <functional>
#include <cstdint>
#include <string>
#include <vector>

#include "U_TutorialText.h"

class QPainter;
class QTextLayout;

// A colour as 32-bit $AARRGGBB.
using TAlphaColor = std::uint32_t;

// Where the three stars of a Width x Height view go.
struct TStarsGeometry {
  double Cell = 0;    // width of each star's cell
  double Radius = 0;  // outer radius
  std::array<QPointF, 3> Centres;
  double Outline = 0;  // width of the outline
};
TStarsGeometry StarsGeometry(double width, double height);

class TStarsView : public QWidget {
  Q_OBJECT

 public:
  explicit TStarsView(QWidget* parent = nullptr);
  int Stars() const { return FStars; }
  // Clamped to 0..3.
  void SetStars(int value);
  // Outline of an unfilled star; shown at the next repaint.
  TAlphaColor EmptyColor = 0x90FFFFFF;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int FStars = 0;
};

enum TBadgeMark { bmNone, bmGood, bmBad, bmInfo };

// The disc and stroke of a Width x Height badge.
struct TBadgeGeometry {
  QPointF Centre;
  double Radius = 0;
  double Stroke = 0;
};
TBadgeGeometry BadgeGeometry(double width, double height);

class TBadgeView : public QWidget {
  Q_OBJECT

 public:
  explicit TBadgeView(QWidget* parent = nullptr);
  TBadgeMark Mark() const { return FMark; }
  void SetMark(TBadgeMark value);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TBadgeMark FMark = bmNone;
};

class TMarkupView : public QWidget {
  Q_OBJECT

 public:
  explicit TMarkupView(QWidget* parent = nullptr);

  // Shows the text in the lesson markup; a text that does not parse is shown
  // as it stands, as one plain paragraph.
  void SetMarkup(const std::string& text);
  const std::vector<TTextParagraph>& Paragraphs() const { return FParagraphs; }

  float FontSize() const { return FFontSize; }
  void SetFontSize(float value);
  TAlphaColor Color() const { return FColor; }
  void SetColor(TAlphaColor value);
  // Colour of square names; shown at the next repaint.
  TAlphaColor Accent = 0xFFF0C060;

  // The height the text needs at the current width; the widget's height is
  // this, rounded up to whole units.
  double MeasuredHeight() const { return FMeasuredHeight; }
  // Raised after the widget took a new height, so that owners can fit around it.
  std::function<void()> OnHeightChanged;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Remeasure();
  // Lays one paragraph out at top Y; answers its text height.
  double LayoutParagraph(QTextLayout& layout, const TTextParagraph& paragraph, double y) const;

  std::vector<TTextParagraph> FParagraphs;
  float FFontSize = 15;
  TAlphaColor FColor = 0xFFEEEEEE;
  QFont FPlain;
  QFont FBold;
  double FMeasuredWidth = -1;
  double FMeasuredHeight = 0;
};
