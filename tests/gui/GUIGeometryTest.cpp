#include <gtest/gtest.h>

#include "U_BoardRender.h"
#include "U_GUI_Geometry.h"
#include "U_GUI_Settings.h"

TEST(GUIGeometryTest, BoardFitsInWholeMultiplesOfEightDevicePixelsCentredOnWholePixels) {
  struct TCase {
    double Width, Height, Scale;
    int Pixels;
    TRectF Image;
  };
  const TCase cases[] = {
      {774, 766, 1.0, 712, {31, 27, 712, 712}},
      {774, 766, 2.0, 1432, {29, 25, 716, 716}},
      {774, 766, 1.5, 1072, {44 / 1.5, 38 / 1.5, 1072 / 1.5, 1072 / 1.5}},
      {112, 300, 1.0, 64, {24, 118, 64, 64}},
      {0, 0, 0.0, 0, {}},  // a scale that is not positive counts as 1; too small anyway
  };
  for (const TCase& c : cases) {
    const auto placement = PlaceBoard(c.Width, c.Height, c.Scale);
    if (c.Pixels == 0) {
      EXPECT_FALSE(placement) << c.Width;
      continue;
    }
    ASSERT_TRUE(placement) << c.Width << " at " << c.Scale;
    EXPECT_EQ(placement->Pixels, c.Pixels);
    EXPECT_EQ(placement->Pixels % 8, 0);
    EXPECT_DOUBLE_EQ(placement->Image.Width, c.Image.Width) << c.Scale;
    // Whole device pixels: the place times the scale is an integer.
    EXPECT_DOUBLE_EQ(placement->Image.Left * c.Scale, std::trunc(placement->Image.Left * c.Scale + 1e-9));
    EXPECT_DOUBLE_EQ(placement->Image.Top * c.Scale, std::trunc(placement->Image.Top * c.Scale + 1e-9));
    EXPECT_NEAR(placement->Image.Left, c.Image.Left, 1e-9);
    EXPECT_NEAR(placement->Image.Top, c.Image.Top, 1e-9);
  }
  // Just below 64 + 48 units nothing changes.
  EXPECT_FALSE(PlaceBoard(111, 500, 1.0));
}

TEST(GUIGeometryTest, CellsAndCoordinatesFollowTheBoardsOrientation) {
  EXPECT_EQ(SquareToCell(0, false), (TCell{7, 0}));   // a1 bottom left
  EXPECT_EQ(SquareToCell(63, false), (TCell{0, 7}));  // h8 top right
  EXPECT_EQ(SquareToCell(7, true), (TCell{0, 0}));    // flipped: h1 top left
  EXPECT_EQ(SquareToCell(56, true), (TCell{7, 7}));   // flipped: a8 bottom right
  for (bool flipped : {false, true})
    for (int square = 0; square < 64; ++square) {
      const TCell cell = SquareToCell(square, flipped);
      EXPECT_EQ(SquareAt(cell.Row, cell.Col, flipped), square);
    }
  std::string ranks, files, flippedRanks, flippedFiles;
  for (int i = 1; i <= 8; ++i) {
    ranks += CoordinateRank(i, false);
    files += CoordinateFile(i, false);
    flippedRanks += CoordinateRank(i, true);
    flippedFiles += CoordinateFile(i, true);
  }
  EXPECT_EQ(ranks, "87654321");
  EXPECT_EQ(files, "ABCDEFGH");
  EXPECT_EQ(flippedRanks, "12345678");
  EXPECT_EQ(flippedFiles, "HGFEDCBA");
  // A press outside the cells is clamped to the nearest one.
  EXPECT_EQ(CellAt(-5, 900, 90), (TCell{7, 0}));
  EXPECT_EQ(CellAt(135, 45, 90), (TCell{0, 1}));
  EXPECT_DOUBLE_EQ(CoordinateFontSize(790), 13);
}

TEST(GUIGeometryTest, EaseOutStartsFastAndStopsAtTheEnd) {
  EXPECT_DOUBLE_EQ(EaseOut(0, 120), 0);
  EXPECT_DOUBLE_EQ(EaseOut(60, 120), 0.75);
  EXPECT_DOUBLE_EQ(EaseOut(120, 120), 1);
  EXPECT_DOUBLE_EQ(EaseOut(500, 120), 1);
}

TEST(GUIGeometryTest, IntroFliesInFromTheBottomRowOnBothSidesAndSkipsEmptySquares) {
  TBoard board = StartPositionBoard();
  board[0] = 0;  // a1 empty but still pending
  TSquareSet pending = 0;
  for (int s = 0; s < 64; ++s) pending |= TSquareSet{1} << s;
  EXPECT_EQ(NextIntroSquare(pending, board, false, false), 1);  // b1: a1 dropped on the way
  EXPECT_FALSE(pending & 1);
  EXPECT_EQ(NextIntroSquare(pending, board, false, true), 63);  // far side mirrored: h8
  // Flipped, the near side's bottom row is the eighth rank from h8.
  EXPECT_EQ(NextIntroSquare(pending, board, true, false), 63);
  TSquareSet none = 0;
  EXPECT_EQ(NextIntroSquare(none, board, false, false), -1);
  // The start lies beyond the corners on the ray from the centre.
  const TPointF from = IntroStart({45, 45}, {360, 360}, 90);
  EXPECT_LT(from.X, 0);
  EXPECT_NEAR(from.X, from.Y, 1e-9);
  EXPECT_NEAR(std::hypot(from.X - 360, from.Y - 360), 360 * std::sqrt(2.0) + 90, 1e-9);
}

TEST(GUIGeometryTest, MatchPlatesNameTheOpponentAsWhiteInGamesOfEvenIndex) {
  const TRectF image{30, 30, 720, 720};
  const TPlates first = PlaceMatchPlates(image, 760, "Peer", "+0.20", "", 1);
  EXPECT_EQ(first.WhiteText, "White: The Vessick Tarvel  (+0.20)");
  EXPECT_EQ(first.BlackText, "Black: Peer");
  const TPlates second = PlaceMatchPlates(image, 760, "Peer", "", "-0.10", 2);
  EXPECT_EQ(second.WhiteText, "White: Peer  (-0.10)");
  EXPECT_EQ(second.BlackText, "Black: The Vessick Tarvel");
  EXPECT_EQ(second.Black, (TRectF{27, 8, 726, 20}));
  EXPECT_EQ(second.White, (TRectF{27, 740, 726, 20}));  // kept inside the area
  // Below the file letters, which take the 24 units under the board.
  EXPECT_EQ(PlaceMatchPlates(image, 900, "Peer", "", "", 1).White, (TRectF{27, 774, 726, 20}));
  // The board leaves room for that plate.
  const auto room = PlaceBoard(1000, 860, 1.0, MatchPlateRoom);
  ASSERT_TRUE(room);
  EXPECT_EQ(room->Image, (TRectF{108, 27, 784, 784}));  // centred in the 838 units above that room
  EXPECT_EQ(PlaceMatchPlates(image, 760, "Peer", "", "", 0).WhiteText, "White: The Vessick Tarvel");
}

TEST(GUISettingsTest, StoredChoicesFallBackWhenTheyDoNotParse) {
  struct TColourCase {
    const char* Text;
    std::optional<TAlphaColor> Colour;
  };
  const TColourCase colours[] = {{"FF112233", 0xFF112233},   {"ff769656", 0xFF769656},   {"12", std::nullopt},
                                 {"", std::nullopt},         {"FF11223G", std::nullopt}, {"FF1122334", std::nullopt},
                                 {" FF11223", std::nullopt}, {"-F112233", std::nullopt}};
  for (const TColourCase& c : colours) EXPECT_EQ(ParseColourSetting(c.Text), c.Colour) << c.Text;
  EXPECT_EQ(ColourSettingText(0xFF0A0B0C), "FF0A0B0C");
  const int styles[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 0}, {7, 0}, {-1, 0}};
  for (const auto& s : styles) EXPECT_EQ(BoardStyleFromSetting(s[0]), s[1]) << s[0];
  EXPECT_EQ(PieceSetFromSetting(5), 5);
  EXPECT_EQ(PieceSetFromSetting(7), 7);
  EXPECT_FALSE(PieceSetFromSetting(0));
  EXPECT_FALSE(PieceSetFromSetting(8));
}
