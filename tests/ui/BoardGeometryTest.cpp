/*
 * Checks the pure board geometry with fixed numbers, so no window is needed. Squares count from 0
 * at a1 along each rank to 63 at h8, and rectangles start at the board's top left. Square lookup
 * is tested as the inverse of the square rectangles, and the layout tests follow the window size
 * through margins, tray and device pixels. The later tests cover labels, promotion, tray counts
 * and animation timing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "U_TutorialBoard_Geometry.h"

namespace {

TEST(BoardGeometryTest, SquareRectFollowsTheOrientation) {
  // A square is rank x 8 + file. Square 28 is file 4, rank 3; inverted it lies in column 7 - 4 = 3
  // and row 3, hence 150, 150.
  const struct {
    int Square;
    bool Inverted;
    QRectF Rect;
  } cases[] = {
      {0, false, {0, 350, 50, 50}}, {63, false, {350, 0, 50, 50}}, {7, false, {350, 350, 50, 50}},
      {0, true, {350, 0, 50, 50}},  {63, true, {0, 350, 50, 50}},  {28, true, {150, 150, 50, 50}},
  };
  for (const auto& c : cases) EXPECT_EQ(BoardSquareRect(c.Square, 50, c.Inverted), c.Rect) << c.Square;
}

TEST(BoardGeometryTest, SquareAtPointIsTheInverseOfSquareRectAndMinusOneOutside) {
  for (bool inverted : {false, true})
    for (int s = 0; s < 64; ++s) {
      const QRectF r = BoardSquareRect(s, 50, inverted);
      EXPECT_EQ(BoardSquareAt(r.topLeft(), 50, inverted), s);
      // The far corner itself already belongs to the next cell or lies off the board, so the probe
      // steps back by 0.01.
      EXPECT_EQ(BoardSquareAt(r.bottomRight() - QPointF(0.01, 0.01), 50, inverted), s);
    }
  // The near edges are inclusive and the far edges at 8 x 50 = 400 exclusive. A cell size of 0
  // must also give -1.
  const struct {
    QPointF Point;
    double Cell;
  } outside[] = {{{-0.01, 10}, 50}, {{10, -0.01}, 50}, {{400, 10}, 50}, {{10, 400}, 50}, {{10, 10}, 0}};
  for (const auto& c : outside) EXPECT_EQ(BoardSquareAt(c.Point, c.Cell, false), -1) << c.Point.x();
}

TEST(BoardGeometryTest, LayoutCentresTheBoardAndLeavesRoomForTheTray) {
  // A margin of 24 on each side leaves 560 - 48 = 512, which is 8 cells of 64.
  const TBoardLayout plain = LayoutBoard(560, 560, 1, 0);
  EXPECT_EQ(plain.Pixels, 512);
  EXPECT_EQ(plain.Board, QRectF(24, 24, 512, 512));
  EXPECT_DOUBLE_EQ(plain.Cell, 64);
  EXPECT_TRUE(plain.TraySlots.empty());

  // The tray band takes 0.12 of the board: 512 / 1.12 = 457.1, down to 456. Slots are 0.12 x 456 =
  // 54.72 wide and centred on 280, so two of them start at 280 - 54.72.
  const TBoardLayout tray = LayoutBoard(560, 560, 1, 2);
  EXPECT_EQ(tray.Pixels, 456);
  EXPECT_EQ(tray.Board, QRectF(52, 24, 456, 456));
  ASSERT_EQ(tray.TraySlots.size(), 2u);
  EXPECT_NEAR(tray.TraySlots[0].left(), 225.28, 1e-9);
  EXPECT_NEAR(tray.TraySlots[0].width(), 54.72, 1e-9);
  EXPECT_NEAR(tray.TraySlots[1].left(), 280.0, 1e-9);
  EXPECT_DOUBLE_EQ(tray.TraySlots[0].top(), 504);
  EXPECT_NEAR(tray.TraySlots[0].height(), 54.72, 1e-9);

  // Many tray share the board's width instead of the band's height.
  const TBoardLayout wide = LayoutBoard(560, 560, 1, 12);
  // Twelve slots of 54.72 would be wider than the board, so each gets 456 / 12 = 38 and the row
  // starts at the board's left edge.
  EXPECT_NEAR(wide.TraySlots[0].width(), 38, 1e-9);
  EXPECT_NEAR(wide.TraySlots[0].left(), 52, 1e-9);
}

TEST(BoardGeometryTest, LayoutFallsOnWholeDevicePixels) {
  const TBoardLayout layout = LayoutBoard(701, 655, 1.5, 0);
  EXPECT_EQ(layout.Pixels, 904);  // 607 x 1.5 = 910.5, down to a multiple of 8
  EXPECT_NEAR(layout.Board.width() * 1.5, 904, 1e-9);
  EXPECT_NEAR(layout.Board.left() * 1.5, std::round(layout.Board.left() * 1.5), 1e-9);
  EXPECT_NEAR(layout.Board.top() * 1.5, std::round(layout.Board.top() * 1.5), 1e-9);
  EXPECT_EQ(LayoutBoard(560, 560, 0, 0).Pixels, 512);  // no scale given counts as 1
}

TEST(BoardGeometryTest, NothingIsLaidOutBelowSixtyFourPixels) {
  // 112 - 48 is exactly 64, the smallest board; one unit less gives none.
  EXPECT_EQ(LayoutBoard(112, 112, 1, 0).Pixels, 64);
  EXPECT_EQ(LayoutBoard(111, 500, 1, 0).Pixels, 0);
  EXPECT_EQ(LayoutBoard(120, 119, 1, 1).Pixels, 0);    // (119 - 48) / 1.12 is below 64
  EXPECT_EQ(LayoutBoard(112, 112, 0.9, 0).Pixels, 0);  // 64 units but 57 device pixels
}

TEST(BoardGeometryTest, CoordinateLabelsReadFromTheTopLeft) {
  std::string files, ranks, filesInverted, ranksInverted;
  for (int i = 0; i < 8; ++i) {
    files += FileLabel(i, false);
    ranks += RankLabel(i, false);
    filesInverted += FileLabel(i, true);
    ranksInverted += RankLabel(i, true);
  }
  EXPECT_EQ(files, "abcdefgh");
  EXPECT_EQ(ranks, "87654321");
  EXPECT_EQ(filesInverted, "hgfedcba");
  EXPECT_EQ(ranksInverted, "12345678");
}

TEST(BoardGeometryTest, PromotionPickerOpensOnlyForListedLastRankTargets) {
  // The list starts at the promotion square and runs back toward the pawn's own side, in steps of
  // -8 for White and +8 for Black.
  EXPECT_EQ(PickerSquares(60, Pawn), (std::array<int, 4>{60, 52, 44, 36}));
  EXPECT_EQ(PickerSquares(3, -Pawn), (std::array<int, 4>{3, 11, 19, 27}));
  const uint64_t e8 = uint64_t{1} << 60, e1 = uint64_t{1} << 4;
  const struct {
    int Piece, To;
    uint64_t Targets;
    bool Opens;
  } cases[] = {
      {Pawn, 60, e8, true},
      {Pawn, 60, 0, false},
      {-Pawn, 4, e1, true},
      {-Pawn, 60, e8, false},
      {Pawn, 4, e1, false},
      {Queen, 60, e8, false},
      {Pawn, 64, ~uint64_t{0}, false},
  };
  // Square 64 is refused even with all target bits set; the range has to be checked before
  // shifting, as a 64-bit shift by 64 is undefined.
  for (const auto& c : cases) EXPECT_EQ(OpensPromotionPicker(c.Piece, c.To, c.Targets), c.Opens) << c.Piece << c.To;
}

TEST(BoardGeometryTest, TrayCountsKindsInTheFixedOrder) {
  const auto tray = CountTray({-Pawn, Pawn, King, -Pawn, Queen, -King, Pawn, -Pawn});
  // Fatal on a wrong size, because the loop indexes the two five-element arrays by it.
  ASSERT_EQ(tray.size(), 5u);
  const int8_t pieces[] = {King, Queen, Pawn, -King, -Pawn};
  const int counts[] = {1, 1, 2, 1, 3};
  for (size_t i = 0; i < tray.size(); ++i) {
    EXPECT_EQ(tray[i].Piece, pieces[i]);
    EXPECT_EQ(tray[i].Count, counts[i]);
  }
  EXPECT_TRUE(CountTray({}).empty());
}

TEST(BoardGeometryTest, EasingAndPulse) {
  EXPECT_DOUBLE_EQ(SlideEase(0), 0);
  EXPECT_DOUBLE_EQ(SlideEase(0.5), 0.75);
  EXPECT_DOUBLE_EQ(SlideEase(1), 1);
  // The pulse repeats after 1400 ms and falls as it rose. At 350 ms it is halfway to the peak in
  // time but only at 1 - cos(45 degrees), about 0.29.
  const double quarter = 1 - std::cos(std::numbers::pi / 4);
  const struct {
    int64_t Ms;
    double Phase;
  } cases[] = {{0, 0}, {350, quarter}, {700, 1}, {1050, quarter}, {1400, 0}, {2100, 1}};
  for (const auto& c : cases) EXPECT_NEAR(PulsePhaseAt(c.Ms), c.Phase, 1e-6) << c.Ms;
}

}  // namespace
