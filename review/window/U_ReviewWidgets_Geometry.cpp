/*
 * Turns sizes, offsets and scores into rectangles, points, indices and texts for the widgets to
 * paint or to answer the mouse with. Nothing is stored between calls: each result follows from the
 * arguments or the geometry struct's fields. Layout and hit testing are inverse pairs that share
 * constants, so a margin or column width changed in one has to change in the other. Empty lists
 * and tiny sizes are caught by lower limits, which also keep the divisors above zero.
 */
#include "U_ReviewWidgets_Geometry.h"

#include <fmt/format.h>

#include <Qt>
#include <algorithm>
#include <cmath>
#include <numbers>

uint16_t ReviewKeyCode(int qtKey) {
  switch (qtKey) {
    case Qt::Key_PageUp: return rkPageUp;
    case Qt::Key_PageDown: return rkPageDown;
    case Qt::Key_End: return rkEnd;
    case Qt::Key_Home: return rkHome;
    case Qt::Key_Left: return rkLeft;
    case Qt::Key_Up: return rkUp;
    case Qt::Key_Right: return rkRight;
    case Qt::Key_Down: return rkDown;
    default: return 0;
  }
}

// A 20 x 16 rectangle gives R = 8 and T = 2.08; the minimum width of 1.2 takes over once R falls
// below about 4.6.
TIconMetrics IconMetrics(const QRectF& rect) {
  TIconMetrics metrics;
  metrics.Centre = rect.center();
  metrics.R = std::min(rect.width(), rect.height()) / 2;
  metrics.T = std::max(1.2, 0.26 * metrics.R);
  return metrics;
}

std::vector<QPointF> StarPoints(const TIconMetrics& metrics) {
  std::vector<QPointF> points;
  for (int i = 0; i < 10; ++i) {
    // Steps of 36 degrees from -90, which points up because y grows downwards. Even i are the
    // tips, odd i the inner corners.
    const double angle = (-90.0 + 36.0 * i) * std::numbers::pi / 180;
    const double distance = i % 2 == 0 ? 1.0 : 0.45;
    points.push_back(metrics.At(distance * std::cos(angle), distance * std::sin(angle)));
  }
  return points;
}

QRectF TriangleGlyphRect(const QRectF& rect) { return rect.adjusted(0, 0.3 * rect.height(), 0, 0.06 * rect.height()); }

double GlyphFontSize(const QRectF& rect) { return std::max(7.0, 0.62 * rect.height()); }

int TMoveListGeometry::MoveAt(int row, int column) const {
  // When Black moves first, row 0 gives -1 for column 1, an empty White cell, and 0 for column 2.
  // Column 0 is not a valid argument: it would yield the move before the row's first.
  const int move = 2 * row - Offset() + (column - 1);
  return move >= 0 && move < Count ? move : -1;
}

QRectF TMoveListGeometry::RowRect(int row) const {
  return QRectF(QPointF(4, row * RowHeight - Top + 4), QPointF(Width - 4, (row + 1) * RowHeight - Top + 4));
}

// The minimum of 40 keeps cells usable in a narrow list and HitTest's divisor positive.
double TMoveListGeometry::ColumnWidth() const { return std::max(40.0, (Width - 44) / 2); }

QRectF TMoveListGeometry::CellRect(const QRectF& row, int column) const {
  const double left = row.left();
  if (column == 0) return QRectF(QPointF(left, row.top()), QPointF(left + 44, row.bottom()));
  const double colW = ColumnWidth();
  return QRectF(QPointF(left + 44 + (column - 1) * colW, row.top()), QPointF(left + 44 + column * colW, row.bottom()));
}

// Undoes RowRect and CellRect. With Top 48, Width 244 and White first, the point (150, 30) gives
// row trunc(74 / 24) = 3 and column trunc(102 / 100) = 1, so move 7. The column here is 0 or 1,
// not the 1 or 2 of MoveAt, and a point right of the cells counts as Black's. The number column
// gives -1.
int TMoveListGeometry::HitTest(double x, double y) const {
  const int row = static_cast<int>(std::trunc((y - 4 + Top) / RowHeight));
  if (row < 0 || row >= RowCount() || x - 4 < 44) return -1;
  const int column = std::clamp(static_cast<int>(std::trunc((x - 4 - 44) / ColumnWidth())), 0, 1);
  const int move = 2 * row + column - Offset();
  return move >= 0 && move < Count ? move : -1;
}

double TMoveListGeometry::ClampTop(double top) const {
  // The inner max keeps the upper limit from falling below 0 when the content is shorter than the
  // view; std::clamp needs its limits in order.
  return std::clamp(top, 0.0, std::max(0.0, ContentHeight() - Height));
}

// Scrolls no further than needed. With Height 200, Top 0 and row 10 (240 to 264), the bottom
// exceeds 192, so the result is 72; RowRect then ends that row at 196, 4 px above the edge.
double TMoveListGeometry::TopShowing(int selected) const {
  if (selected == -1) return Top;
  const double rowTop = RowOf(selected) * RowHeight;
  const double rowBottom = rowTop + RowHeight;
  double top = Top;
  if (top > rowTop)
    top = rowTop;
  else if (rowBottom > top + Height - 8)
    top = rowBottom - (Height - 8);
  return ClampTop(top);
}

// Both ends are inclusive. Without rows the pair is {0, -1}, so a loop from first to last does
// nothing.
std::pair<int, int> TMoveListGeometry::VisibleRows() const {
  return {std::max(0, static_cast<int>(std::trunc(Top / RowHeight))),
          std::min(RowCount() - 1, static_cast<int>(std::ceil((Top + Height) / RowHeight)))};
}

int ClampSelection(int ply, int count) { return count == 0 ? -1 : std::clamp(ply, -1, count - 1); }

// Left and Right step one move, Up and Down two, which keeps the colour and changes the row; a
// page is ten moves, or five rows. From -1, Right selects move 0 and Down move 1. Targets may
// overshoot, since the final clamp limits them: PageDown from 3 in a list of 5 gives 13, then 4.
std::optional<int> MoveListKeySelection(uint16_t key, int selected, int count) {
  int target;
  switch (key) {
    case rkPageUp: target = std::max(-1, selected - 10); break;
    case rkPageDown: target = selected + 10; break;
    case rkEnd: target = count - 1; break;
    case rkHome: target = -1; break;
    case rkLeft: target = selected - 1; break;
    case rkUp: target = std::max(-1, selected - 2); break;
    case rkRight: target = selected + 1; break;
    case rkDown: target = selected + 2; break;
    default: return std::nullopt;
  }
  return ClampSelection(target, count);
}

// The 0.5 puts the point in the middle of its column: with Width 210 and 4 moves, move 0 lies at 5
// + 0.125 * 200 = 30.
double TGraphGeometry::PointX(int move) const {
  const QRectF plot = Plot();
  return plot.left() + ((move + 0.5) / std::max(1, Count)) * plot.width();
}

double TGraphGeometry::PointY(double whiteExpected) const {
  const QRectF plot = Plot();
  return plot.top() + (1 - whiteExpected / 100) * plot.height();
}

int TGraphGeometry::MoveAt(double x) const {
  if (Count == 0) return -1;
  const QRectF plot = Plot();
  const double column = (x - plot.left()) / std::max(1.0, plot.width()) * Count;
  // Clamped before the cast, so an x outside the plot gives the first or last move. With Width 210
  // and 4 moves, x 60 gives 1.1, so move 1.
  return static_cast<int>(std::clamp(std::trunc(column), 0.0, static_cast<double>(Count - 1)));
}

double WhiteExpected(int side, float expected, bool analysed) {
  if (!analysed) return 50;
  return side > 0 ? expected : 100 - expected;
}

std::string GraphCaptionText(int moveNumber, int side, const std::string& san, const std::string& title) {
  return fmt::format("{}{} {}  {}", moveNumber, side > 0 ? "." : "...", san, title);
}

// The 12 is padding, 6 on each side. For a control 200 wide and a text of 88, w is 100: x 10 gives
// 0 to 100, and x 190 gives 100 to 200. A box wider than the control keeps its right edge and
// starts at a negative x.
QRectF GraphCaptionBox(double controlWidth, double textWidth, double x) {
  const double w = textWidth + 12;
  const double left = std::min(controlWidth - w, std::max(0.0, x - w / 2));
  const double right = std::min(controlWidth, std::max(w, x + w / 2));
  return QRectF(QPointF(left, 2), QPointF(right, 22));
}

TGlideStep GlideStep(float shown, float target) {
  // Quarter steps alone would only creep closer, so the last bit is jumped. From 50 to 90 the
  // first ticks show 60 and 67.5.
  if (std::fabs(shown - target) < 0.4f) return {target, true};
  return {shown + (target - shown) * 0.25f, false};
}

QRectF EvalBarWhiteRect(double width, double height, float shown, bool inverted) {
  if (inverted) return QRectF(0, 0, width, height * shown / 100);
  return QRectF(QPointF(0, (1 - shown / 100.0) * height), QPointF(width, height));
}

double LegendPreferredHeight(int classes, bool collapsed) {
  if (classes == 0) return 0;
  return collapsed ? 26 : 19.0 * classes + 28;
}

// A height of 100 holds 4 rows, as the fourth ends at 20 + 57 + 19 = 96.
int LegendRowsThatFit(int classes, double height) {
  int rows = 0;
  while (rows < classes && 20 + 19.0 * rows + 19 <= height) ++rows;
  return rows;
}

QRectF TierBarRect(double width, double height, int bar) {
  // 13 is three bars of 3 and two gaps of 2, so the group is centred.
  const double x0 = (width - 13) / 2 + 5 * bar;
  const double base = height - 4;
  return QRectF(QPointF(x0, base - 4 - 3 * bar), QPointF(x0 + 3, base));
}

double CardBodyWidth(double width) { return std::max(40.0, width - 38); }

double CardTitleX(bool hasIcon) { return hasIcon ? 43 : 19; }

double CardHeight(double bodyHeight) { return bodyHeight + 61; }

// At width 500 the base is 149; a title of 200 raises it to 206, leaving room for 7 chips a row.
// The cap of width - 107 leaves exactly the 31 one chip needs.
double SummaryNameWidth(double width, double titleWidth) {
  return std::max(std::max(96.0, width - 351), std::min(titleWidth + 6, width - 24 - 52 - 31));
}

int SummaryColumns(double width, double nameW) {
  // At least 1, because the chip functions divide by it.
  return std::max(1, static_cast<int>(std::trunc((width - 24 - nameW - 52) / 31)));
}

QRectF SummaryChipRect(double width, double nameW, int chip) {
  const int columns = SummaryColumns(width, nameW);
  return QRectF(nameW + 10 + (chip % columns) * 31, (chip / columns) * 24 + 3, 31, 24);
}

double SummaryPreferredHeight(double width, double nameW, int chips) {
  const int columns = SummaryColumns(width, nameW);
  // Division rounded up: 9 chips in 7 columns need 2 rows, so 54.
  return std::max(1, (chips + columns - 1) / columns) * 24 + 6;
}

std::string AccuracyText(float accuracy) { return fmt::format("{:.0f} %", accuracy); }

// Measures again after each cut, so the cost grows with the number of characters removed. When not
// even the dots fit, they are returned all the same.
QString ElideToWidth(const QString& text, double maxWidth, const std::function<double(const QString&)>& widthOf) {
  if (widthOf(text) <= maxWidth) return text;
  QString shortened = text;
  while (!shortened.isEmpty() && widthOf(shortened + "...") > maxWidth) {
    shortened.chop(1);
    // Removing the low half of a surrogate pair leaves a lone high half, which is no valid
    // character, so it goes too.
    if (!shortened.isEmpty() && shortened.back().isHighSurrogate()) shortened.chop(1);
  }
  return shortened + "...";
}
