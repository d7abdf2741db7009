/*
 * Checks the layout arithmetic of the review widgets with plain numbers, without creating a
 * widget. Most tests run a table of inputs against expected rectangles, indexes or offsets; the
 * move list ones first fill a geometry record through a helper. Moves, rows and columns count from
 * 0, and -1 stands for no move. The expected values have the pixel constants worked in, so
 * changing a margin or row height means recomputing the tables.
 */
#include <gtest/gtest.h>

#include <Qt>

#include "U_ChessTypes.h"
#include "U_ReviewWidgets_Geometry.h"

namespace {

TEST(IconMetricsTest, SizedFromTheSmallerSide) {
  // The line width is 0.13 of the smaller side but at least 1.2, and the glyph 0.62 of it but at
  // least 7. For 14 that gives 1.82 and 8.68; for 10 the glyph's 6.2 is raised to 7. A triangle's
  // glyph area is 0.76 of the side, 10.64 for 14, and its font size follows from that smaller
  // height.
  const struct {
    QRectF Rect;
    double R, T, Glyph, TriangleHeight, TriangleGlyph;
  } cases[] = {
      {QRectF(0, 0, 14, 14), 7, 1.82, 8.68, 10.64, 7},   {QRectF(0, 0, 10, 10), 5, 1.3, 7, 7.6, 7},
      {QRectF(0, 0, 4, 4), 2, 1.2, 7, 3.04, 7},  // the line width's floor
      {QRectF(10, 20, 60, 14), 7, 1.82, 8.68, 10.64, 7}, {QRectF(0, 0, 40, 40), 20, 5.2, 24.8, 30.4, 18.848},
  };
  for (const auto& c : cases) {
    const TIconMetrics m = IconMetrics(c.Rect);
    EXPECT_DOUBLE_EQ(m.R, c.R) << c.Rect.width() << "x" << c.Rect.height();
    EXPECT_NEAR(m.T, c.T, 1e-12);
    EXPECT_EQ(m.Centre, c.Rect.center());
    EXPECT_NEAR(GlyphFontSize(c.Rect), c.Glyph, 1e-12);
    const QRectF glyph = TriangleGlyphRect(c.Rect);
    EXPECT_NEAR(glyph.height(), c.TriangleHeight, 1e-12);
    EXPECT_NEAR(GlyphFontSize(glyph), c.TriangleGlyph, 1e-12);
  }
  // The area is 7.6 high and starts at 3, so it ends at 10.6, slightly below the icon's own edge.
  // Centring it in the square would give 1.2.
  EXPECT_EQ(TriangleGlyphRect(QRectF(0, 0, 10, 10)).top(), 3);
}

TEST(IconMetricsTest, StarAlternatesOuterAndInnerPoints) {
  // Ten points lie 36 degrees apart, so index 5 is half a turn from the top. Even indexes are
  // outer points and odd ones inner, at 0.45 of the radius: 10 * 0.45 = 4.5.
  const TIconMetrics m = IconMetrics(QRectF(0, 0, 20, 20));
  const std::vector<QPointF> star = StarPoints(m);
  ASSERT_EQ(star.size(), 10u);
  EXPECT_NEAR(star[0].x(), 10, 1e-9);
  EXPECT_NEAR(star[0].y(), 0, 1e-9);
  EXPECT_NEAR(star[5].x(), 10, 1e-9);  // straight down, inner
  EXPECT_NEAR(star[5].y(), 10 + 4.5, 1e-9);
  EXPECT_GT(star[1].x(), 10);  // clockwise on screen
  // At takes offsets in radii from the centre with y downwards: (10 - 1 * 10, 10 + 0.8 * 10) = (0,
  // 18).
  EXPECT_EQ(m.At(-1, 0.8), QPointF(0, 18));
}

TMoveListGeometry List(int count, bool blackFirst, double width = 300, double height = 200, double top = 0) {
  TMoveListGeometry g;
  g.Count = count;
  g.BlackFirst = blackFirst;
  g.Width = width;
  g.Height = height;
  g.Top = top;
  return g;
}

// A game that begins with Black leaves the first White cell empty, which shifts the moves by one
// place: 4 moves then take 5 cells and so 3 rows. Rows are 24 high with 4 of padding above and
// below, giving 3 * 24 + 8 = 80.
TEST(MoveListGeometryTest, RowsAndCells) {
  EXPECT_EQ(List(0, false).RowCount(), 0);
  EXPECT_EQ(List(5, false).RowCount(), 3);
  EXPECT_EQ(List(5, true).RowCount(), 3);
  EXPECT_EQ(List(4, true).RowCount(), 3);
  EXPECT_EQ(List(4, true).ContentHeight(), 80);
  const TMoveListGeometry black = List(4, true);
  EXPECT_EQ(black.MoveAt(0, 1), -1) << "empty White cell";
  EXPECT_EQ(black.MoveAt(0, 2), 0);
  EXPECT_EQ(black.MoveAt(1, 1), 1);
  EXPECT_EQ(black.MoveAt(2, 2), -1);
  EXPECT_EQ(black.RowOf(0), 0);
  EXPECT_EQ(black.RowOf(1), 1);

  const TMoveListGeometry g = List(10, false, 300, 200, 30);
  EXPECT_EQ(g.RowRect(2), QRectF(QPointF(4, 48 - 30 + 4), QPointF(296, 72 - 30 + 4)));
  const QRectF row = g.RowRect(0);
  // Column 0 holds the move number, 1 White's move and 2 Black's. The number cell runs from 4 to
  // 48, and the two move columns share the other 256 of the width at 128 each.
  EXPECT_EQ(g.CellRect(row, 0).width(), 44);
  EXPECT_EQ(g.CellRect(row, 1).left(), 48);
  EXPECT_EQ(g.CellRect(row, 2).left(), 48 + 128);
  // This edge is 304, past the row's own right edge of 296, so a cell is not confined to its row's
  // rectangle.
  EXPECT_EQ(g.CellRect(row, 2).right(), 48 + 256);
  // Half of 60 - 44 would be only 8, so the minimum column width of 40 applies.
  EXPECT_EQ(List(1, false, 60).ColumnWidth(), 40);
}

TEST(MoveListGeometryTest, HitTest) {
  const struct {
    int Count;
    bool BlackFirst;
    double Top, X, Y;
    int Move;
  } cases[] = {
      {0, false, 0, 100, 10, -1},                             // empty list
      {5, false, 0, 47, 10, -1},                              // number column
      {5, false, 0, 48, 10, 0},                               // first pixel of White's cell
      {5, false, 0, 200, 10, 1},                              // Black's cell
      {5, false, 0, 2000, 10, 1},                             // far right still Black's
      {5, false, 0, 200, 58, -1},                             // row 2 holds only move 4
      {5, false, 0, 100, 58, 4},   {5, false, 0, 100, 2, 0},  // the strip above row 0 truncates to row 0
      {5, false, 0, 100, -30, -1},                            // above the list
      {5, false, 0, 100, 76, -1},                             // below the last row
      {5, false, 24, 100, 10, 2},                             // scrolled one row
      {4, true, 0, 100, 10, -1},                              // Black first: empty White cell
      {4, true, 0, 200, 10, 0},    {4, true, 0, 100, 30, 1},
  };
  for (const auto& c : cases) {
    // The row is (Y + Top - 4) / 24 cut towards zero. Scrolled by 24, y 10 gives 30 / 24, row 1,
    // whose White move is 2. At y 58 the row is 2, where Black's cell would be move 5, beyond the
    // last of five.
    const TMoveListGeometry g = List(c.Count, c.BlackFirst, 300, 200, c.Top);
    EXPECT_EQ(g.HitTest(c.X, c.Y), c.Move) << c.Count << " " << c.BlackFirst << " " << c.X << "," << c.Y;
  }
}

TEST(MoveListGeometryTest, ScrollingKeepsTheSelectionInView) {
  // 40 moves: 20 rows, content 488 high, in a list 200 high.
  const struct {
    double Top;
    int Selected;
    double NewTop;
  } cases[] = {
      {0, -1, 0},     {0, 0, 0}, {0, 13, 0},  // row 6 fits: unchanged
      {0, 15, 0},                             // row 7 ends at 192 = 200 - 8: still fits
      {0, 16, 24},                            // row 8 then ends 4 px above the bottom edge
      {100, 4, 48},                           // row 2 lies above: it starts at the top
      {0, 39, 288},                           // the last row, limited to the content
      {400, -1, 400},                         // no selection leaves the offset
  };
  for (const auto& c : cases) {
    // The list scrolls only as far as the selected row needs. Row 8 ends at 9 * 24 = 216 and may
    // reach down to 192, so the offset becomes 24. The largest offset is 488 - 200 = 288.
    const TMoveListGeometry g = List(40, false, 300, 200, c.Top);
    EXPECT_DOUBLE_EQ(g.TopShowing(c.Selected), c.NewTop) << c.Top << " " << c.Selected;
  }
  const TMoveListGeometry g = List(40, false, 300, 200);
  EXPECT_EQ(g.ClampTop(-5), 0);
  EXPECT_EQ(g.ClampTop(1000), 288);
  EXPECT_EQ(List(6, false).ClampTop(50), 0) << "a list that fits does not scroll";
  // The pair holds the first and last row, both included. The last may lie just out of sight: row
  // 10 starts at 10 * 24 + 4 - 30 = 214 in a list 200 high.
  EXPECT_EQ(List(40, false, 300, 200, 30).VisibleRows(), std::make_pair(1, 10));
  EXPECT_EQ(List(3, false, 300, 200, 0).VisibleRows(), std::make_pair(0, 1));
}

TEST(MoveListKeysTest, NavigationKeysMoveAndLimitTheSelection) {
  // Up and Down step two moves, one row, while Left and Right step one and the page keys ten.
  // Going back past the first move ends at -1, the position before any move, and going forward
  // stops at the last: Down from 18 of 20 gives 19.
  const struct {
    uint16_t Key;
    int Selected, Count, Result;
  } cases[] = {
      {rkDown, -1, 0, -1},     {rkHome, 7, 20, -1},    {rkEnd, 3, 20, 19},    {rkEnd, -1, 0, -1},
      {rkPageDown, -1, 20, 9}, {rkPageDown, -1, 5, 4}, {rkPageUp, 5, 20, -1}, {rkPageUp, 15, 20, 5},
      {rkUp, 0, 20, -1},       {rkUp, 1, 20, -1},      {rkUp, 5, 20, 3},      {rkLeft, 0, 20, -1},
      {rkLeft, -1, 20, -1},    {rkRight, 19, 20, 19},  {rkRight, -1, 20, 0},  {rkDown, 18, 20, 19},
      {rkDown, 3, 20, 5},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MoveListKeySelection(c.Key, c.Selected, c.Count), c.Result)
        << c.Key << " from " << c.Selected << " of " << c.Count;
  // An empty result means the key is not a navigation key, which differs from -1, a valid
  // selection.
  EXPECT_EQ(MoveListKeySelection(13, 3, 20), std::nullopt);
  EXPECT_EQ(MoveListKeySelection(41, 3, 20), std::nullopt);
  EXPECT_EQ(ReviewKeyCode(Qt::Key_PageUp), 33);
  EXPECT_EQ(ReviewKeyCode(Qt::Key_Down), 40);
  EXPECT_EQ(ReviewKeyCode(Qt::Key_Home), 36);
  EXPECT_EQ(ReviewKeyCode(Qt::Key_F), 0);
  // An empty list has no move to limit the selection to, so even a positive index becomes -1.
  EXPECT_EQ(ClampSelection(7, 0), -1);
  EXPECT_EQ(ClampSelection(-4, 3), -1);
}

TEST(GraphGeometryTest, PointsAndColumns) {
  TGraphGeometry g{210, 110, 1};
  EXPECT_EQ(g.Plot(), QRectF(5, 5, 200, 100));
  EXPECT_DOUBLE_EQ(g.PointX(0), 105) << "one move sits mid-width";
  // Expected values are turned to White's view first, and y grows downwards from 5 over 100
  // pixels. Black's 80 is White's 20, so y is 5 + 80 = 85. A move without analysis counts as 50
  // whatever its value, the middle line at 55.
  const struct {
    int Side;
    float Expected;
    bool Analysed;
    double Y;
  } points[] = {{White, 80, true, 25},   {Black, 80, true, 85}, {White, 0, false, 55},
                {Black, 100, false, 55}, {White, 100, true, 5}, {Black, 100, true, 105}};
  for (const auto& p : points)
    EXPECT_DOUBLE_EQ(g.PointY(WhiteExpected(p.Side, p.Expected, p.Analysed)), p.Y) << p.Side << " " << p.Expected;

  g.Count = 4;  // columns 50 wide from x 5
  // Points sit in the middle of their column: 5 + 3.5 * 50 = 180.
  EXPECT_DOUBLE_EQ(g.PointX(3), 180);
  const struct {
    double X;
    int Move;
  } columns[] = {{-20, 0}, {0, 0}, {54.9, 0}, {55, 1}, {204.9, 3}, {300, 3}};
  // A position left or right of the plot takes the nearest move, so the pointer may leave the plot
  // without losing it.
  for (const auto& c : columns) EXPECT_EQ(g.MoveAt(c.X), c.Move) << c.X;
  g.Count = 0;
  EXPECT_EQ(g.MoveAt(50), -1);
}

TEST(GraphGeometryTest, CaptionTextAndBox) {
  EXPECT_EQ(GraphCaptionText(12, White, "Nf3", "Mistake"), "12. Nf3  Mistake");
  EXPECT_EQ(GraphCaptionText(12, Black, "Nc6", ""), "12... Nc6  ");
  // The box is 80 wide for a text of 68 and centred on X, then pushed back inside the 400 pixels:
  // 395 would span 355 to 435 and becomes 320 to 400.
  const struct { double X, Left, Right; } boxes[] = {{100, 60, 140}, {10, 0, 80}, {395, 320, 400}, {-50, 0, 80}};
  for (const auto& b : boxes) {
    const QRectF box = GraphCaptionBox(400, 68, b.X);
    EXPECT_EQ(box, QRectF(QPointF(b.Left, 2), QPointF(b.Right, 22))) << b.X;
  }
}

TEST(EvalBarGeometryTest, GlidesAQuarterOfTheWayThenSnaps) {
  float shown = 50;
  std::vector<float> steps;
  // The limit of 100 steps ends the loop if the glide never reports that it is done; the checks
  // below then fail instead of the test hanging.
  for (bool done = false; !done && steps.size() < 100;) {
    const TGlideStep step = GlideStep(shown, 90);
    shown = step.Shown;
    done = step.Done;
    steps.push_back(shown);
  }
  ASSERT_GE(steps.size(), 3u);
  EXPECT_FLOAT_EQ(steps[0], 60);
  EXPECT_FLOAT_EQ(steps[1], 67.5);
  EXPECT_FLOAT_EQ(steps[2], 73.125);
  EXPECT_EQ(steps.back(), 90);
  // The value before last is short of the target by less than 0.4, so the final step is a jump and
  // not another quarter. The three steps asserted above keep this index valid.
  EXPECT_GT(90 - steps[steps.size() - 2], 0);
  EXPECT_LT(90 - steps[steps.size() - 2], 0.4);
  EXPECT_EQ(GlideStep(89.7f, 90).Shown, 90);
  EXPECT_TRUE(GlideStep(89.7f, 90).Done);
  EXPECT_FALSE(GlideStep(89.5f, 90).Done);

  // White's share is 80 % of 200, 160 pixels, standing on the bottom edge, or hanging from the top
  // when the flag is set.
  EXPECT_EQ(EvalBarWhiteRect(20, 200, 80, false), QRectF(0, 40, 20, 160));
  EXPECT_EQ(EvalBarWhiteRect(20, 200, 80, true), QRectF(0, 0, 20, 160));
}

TEST(LegendAndTierGeometryTest, HeightsRowsAndBars) {
  EXPECT_EQ(LegendPreferredHeight(0, false), 0);
  EXPECT_EQ(LegendPreferredHeight(0, true), 0);
  EXPECT_EQ(LegendPreferredHeight(10, true), 26);
  EXPECT_EQ(LegendPreferredHeight(10, false), 218);
  EXPECT_EQ(LegendRowsThatFit(10, 218), 10);
  // Rows count from 0, so row 3 is the fourth, and it counts only when it fits completely.
  EXPECT_EQ(LegendRowsThatFit(10, 95), 3);  // row 3 ends at 96
  EXPECT_EQ(LegendRowsThatFit(10, 96), 4);
  EXPECT_EQ(LegendRowsThatFit(2, 500), 2);

  // The bars stand on a common base line at 18 and grow by 3 in height. The group spans x 10 to
  // 23, which leaves 10 on either side of the 33.
  const QRectF bars[] = {TierBarRect(33, 22, 0), TierBarRect(33, 22, 1), TierBarRect(33, 22, 2)};
  EXPECT_EQ(bars[0], QRectF(10, 14, 3, 4));
  EXPECT_EQ(bars[1], QRectF(15, 11, 3, 7));
  EXPECT_EQ(bars[2], QRectF(20, 8, 3, 10));
}

}  // namespace
