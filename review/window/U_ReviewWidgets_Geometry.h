// The arithmetic of the review widgets, apart from the widgets: where an
// icon's shapes go, the move list's rows, cells, hit test and scrolling, the
// key map, the graph's points and caption box, the evaluation bar's glide,
// the legend's height and the tier button's bars. Pure functions.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Key codes of the review's navigation keys, as the panel and the move list
// take them.
enum TReviewKey : uint16_t {
  rkPageUp = 33,
  rkPageDown = 34,
  rkEnd = 35,
  rkHome = 36,
  rkLeft = 37,
  rkUp = 38,
  rkRight = 39,
  rkDown = 40,
};

// The review key code of a Qt key, 0 for a key the review does not use.
uint16_t ReviewKeyCode(int qtKey);

// An icon's frame: the centre of its rectangle, R half the smaller side and
// the line width T = max(1.2, 0.26 R).
struct TIconMetrics {
  QPointF Centre;
  double R = 0;
  double T = 0;
  // The point (a, b) in units of R from the centre, y growing downwards.
  QPointF At(double a, double b) const { return {Centre.x() + a * R, Centre.y() + b * R}; }
};
TIconMetrics IconMetrics(const QRectF& rect);
// The star's ten points, the first straight up, alternately at R and 0.45 R.
std::vector<QPointF> StarPoints(const TIconMetrics& metrics);
// The warning triangle's glyph sits in the icon's rectangle lowered by 0.3 of
// its height at the top and 0.06 at the bottom.
QRectF TriangleGlyphRect(const QRectF& rect);
// The glyph's font size in a rectangle: max(7, 0.62 x its height).
double GlyphFontSize(const QRectF& rect);

// The move list's layout: one row per full move, number column 44 wide, then
// White's and Black's cells. Top is the scroll offset in pixels.
struct TMoveListGeometry {
  int Count = 0;
  bool BlackFirst = false;
  double Width = 0;
  double Height = 0;
  double Top = 0;
  double RowHeight = 24;

  int Offset() const { return BlackFirst ? 1 : 0; }
  int RowCount() const { return (Count + Offset() + 1) / 2; }
  double ContentHeight() const { return RowCount() * RowHeight + 8; }
  int RowOf(int move) const { return (move + Offset()) / 2; }
  // The move in a row's column 1 (White) or 2 (Black), -1 when there is none.
  int MoveAt(int row, int column) const;
  QRectF RowRect(int row) const;
  double ColumnWidth() const;
  // Column 0 the number, 1 White, 2 Black, spanning the row's height.
  QRectF CellRect(const QRectF& row, int column) const;
  // The move under a point, -1 for none.
  int HitTest(double x, double y) const;
  // An offset limited to 0..max(0, content height - Height).
  double ClampTop(double top) const;
  // The offset that brings the selected move's row into view, 4 px inside
  // the edges; the offset unchanged for no selection (-1).
  double TopShowing(int selected) const;
  // The first and last rows painted.
  std::pair<int, int> VisibleRows() const;
};

// A selection limited to -1..count - 1; -1 for an empty list.
int ClampSelection(int ply, int count);
// The selection a navigation key asks for, limited; nothing for another key.
std::optional<int> MoveListKeySelection(uint16_t key, int selected, int count);

// The graph's plot: the control inset by 5 pixels, one column per move.
struct TGraphGeometry {
  double Width = 0;
  double Height = 0;
  int Count = 0;

  QRectF Plot() const { return {5, 5, Width - 10, Height - 10}; }
  double PointX(int move) const;
  // y of White's expected score in percent: 100 at the top, 0 at the bottom.
  double PointY(double whiteExpected) const;
  QPointF Point(int move, double whiteExpected) const { return {PointX(move), PointY(whiteExpected)}; }
  // The move whose column holds x, limited to the moves; -1 without moves.
  int MoveAt(double x) const;
};

// White's expected score after a move: the mover's own for White, its
// complement for Black, 50 for a move not analysed yet.
double WhiteExpected(int side, float expected, bool analysed);
// "12. Nf3  Mistake" or "12... Nc6  Best" (two spaces before the class).
std::string GraphCaptionText(int moveNumber, int side, const std::string& san, const std::string& title);
// The caption box for a text of that width, centred over x where the
// control's width allows and moved inward at its edges; 2 to 22 high.
QRectF GraphCaptionBox(double controlWidth, double textWidth, double x);

// One tick of the evaluation bar's glide: a quarter of the remaining way,
// or the target itself (and the timer stops) once within 0.4.
struct TGlideStep {
  float Shown = 0;
  bool Done = false;
};
TGlideStep GlideStep(float shown, float target);
// White's part of the evaluation bar, from the bottom, or from the top when
// the board is turned.
QRectF EvalBarWhiteRect(double width, double height, float shown, bool inverted);

// The legend's height: 0 without classes, 26 folded, else 19 per class + 28.
double LegendPreferredHeight(int classes, bool collapsed);
// Rows that fit whole in a legend of that height.
int LegendRowsThatFit(int classes, double height);
// Bar i (0..2) of the tier button, 3 wide and 4, 7, 10 high on a common base.
QRectF TierBarRect(double width, double height, int bar);

// The move card: its body is max(40, W - 38) wide at (19, 38); the title
// starts at x 43 after a class icon, else at 19; the card is 61 higher than
// its body (38 above, 12 below, 11 of shadow).
double CardBodyWidth(double width);
double CardTitleX(bool hasIcon);
double CardHeight(double bodyHeight);

// The summary card: a title column at least max(96, W - 351) wide, wider for
// a title that needs it (6 px beside the title's width) as long as one column
// of chips still fits, then chips 31 x 24, as many a row as fit.
double SummaryNameWidth(double width, double titleWidth);
int SummaryColumns(double width, double nameW);
QRectF SummaryChipRect(double width, double nameW, int chip);
// Rows of chips for that many classes (at least one row) x 24 + 6.
double SummaryPreferredHeight(double width, double nameW, int chips);
// "88 %": the figure rounded to a whole number, whatever the user's locale.
std::string AccuracyText(float accuracy);
// The text shortened from its end until it, followed by "...", fits; the text
// itself when it fits already.
QString ElideToWidth(const QString& text, double maxWidth, const std::function<double(const QString&)>& widthOf);
