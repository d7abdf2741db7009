/*
 * Checks the score and move arithmetic of a game review as plain functions of their arguments.
 * BoardOf turns FEN text into a board for the test that needs material; the others feed in tables
 * of inputs with expected results, or make single calls. The table loops print the input on a
 * mismatch, since the line number alone would not tell which case failed.
 */
#include <gtest/gtest.h>

#include "U_ExpectedScore.h"
#include "U_FEN.h"
#include "U_ReviewTypes.h"

namespace {

TBoard BoardOf(const char* fen) {
  TBoard board{};
  int side = White;
  // EXPECT_TRUE records a failed parse but does not stop, so a bad FEN still returns a board and
  // the calling test goes on.
  EXPECT_TRUE(ParseFEN(fen, board, side));
  return board;
}

TEST(ReviewTypes, ScoreBandBoundaries) {
  // The bands mirror around 0: a magnitude of 99000 or more is mate, 85000 to 98999 is tablebase,
  // anything smaller is evaluation.
  const std::pair<int32_t, TReviewScoreBand> cases[] = {
      {99000, sbMateFor},        {98999, sbTablebaseWin}, {85000, sbTablebaseWin},
      {84999, sbEvaluation},     {-84999, sbEvaluation},  {-85000, sbTablebaseLoss},
      {-98999, sbTablebaseLoss}, {-99000, sbMateAgainst}, {0, sbEvaluation},
  };
  for (auto [score, band] : cases) EXPECT_EQ(ScoreBand(score), band) << score;
}

TEST(ReviewTypes, MatePlies) {
  // Plies count back from 100000, less one: 99998 gives 100000 - 99998 - 1 = 1. At 100000 the
  // result is held at 0, because -1 means that the score is no mate.
  const std::pair<int32_t, int32_t> cases[] = {{99998, 1}, {-99990, 9}, {98999, -1},  {99000, 999},
                                               {99999, 0}, {100000, 0}, {-100000, 0}, {0, -1}};
  for (auto [score, plies] : cases) EXPECT_EQ(MatePlies(score), plies) << score;
}

TEST(ReviewTypes, ScoreExpectedPercentUsesTheBoardsMaterial) {
  const TBoard start = BoardOf(StartPositionFEN);
  const TBoard kings = BoardOf("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
  EXPECT_EQ(BoardMaterialIndex(start), 7360);
  EXPECT_EQ(BoardMaterialIndex(kings), 0);
  EXPECT_FLOAT_EQ(ScoreExpectedPercent(100, start), ExpectedPercent(100, 7360));
  EXPECT_FLOAT_EQ(ScoreExpectedPercent(100, kings), ExpectedPercent(100, 0));
  // Mate and tablebase scores give exactly 100 or 0 instead of a value from the curve, hence the
  // exact compare.
  EXPECT_EQ(ScoreExpectedPercent(99000, kings), 100.0f);
  EXPECT_EQ(ScoreExpectedPercent(90000, kings), 100.0f);
  EXPECT_EQ(ScoreExpectedPercent(-99990, start), 0.0f);
  EXPECT_EQ(ScoreExpectedPercent(-85000, start), 0.0f);
}

TEST(ReviewTypes, MoveNumbersFromPlySideAndStart) {
  struct Case {
    int32_t Ply;
    int8_t Side;
    int32_t StartNumber;
    int32_t Number;
    int32_t Absolute;
  };
  // Number adds half the plies to the start number, rounded up if Black began: ply 1 from Black's
  // move 10 gives 10 + (1 + 1) / 2 = 11. Absolute is 2 * (Number - 1), plus 1 for Black, so
  // Black's move 10 is 19.
  const Case cases[] = {
      // A game that White starts at move 1.
      {0, White, 1, 1, 0},
      {1, Black, 1, 1, 1},
      {2, White, 1, 2, 2},
      {3, Black, 1, 2, 3},
      // A game that Black starts at move 10.
      {0, Black, 10, 10, 19},
      {1, White, 10, 11, 20},
      {2, Black, 10, 11, 21},
      {3, White, 10, 12, 22},
      // A start number of 0 or less counts from 1.
      {0, White, 0, 1, 0},
      {3, Black, -4, 2, 3},
  };
  for (const Case& c : cases) {
    TReviewMove move;
    move.Ply = c.Ply;
    move.Side = c.Side;
    move.StartNumber = c.StartNumber;
    EXPECT_EQ(MoveNumberOf(move), c.Number) << c.Ply << "/" << int(c.Side) << "/" << c.StartNumber;
    EXPECT_EQ(AbsolutePly(move), c.Absolute) << c.Ply << "/" << int(c.Side) << "/" << c.StartNumber;
  }
}

TEST(ReviewTypes, BlackMovesFirst) {
  std::vector<TReviewMove> moves;
  EXPECT_FALSE(BlackMovesFirst(moves));
  moves.push_back(TReviewMove{});
  EXPECT_FALSE(BlackMovesFirst(moves));
  moves[0].Side = Black;
  EXPECT_TRUE(BlackMovesFirst(moves));
}

TEST(ReviewTypes, SameMoveIgnoresTheGeneratorByte) {
  const TMove queen{52, 60, 5, 0};
  EXPECT_TRUE(SameMove(queen, TMove{52, 60, 5, 17}));
  EXPECT_FALSE(SameMove(queen, TMove{52, 60, 2, 0}));
  EXPECT_FALSE(SameMove(queen, TMove{52, 61, 5, 0}));
  EXPECT_TRUE(IsNoMove(NoMove));
  // A second field of -1 is enough to mark no move, whatever the others hold.
  EXPECT_TRUE(IsNoMove(TMove{12, -1, 1, 0}));
  EXPECT_FALSE(IsNoMove(queen));
}

TEST(ReviewTypes, RoundHalfEven) {
  // Ties go to the even neighbour, so 3.5 and 4.5 both give 4.
  const std::pair<double, int32_t> cases[] = {{3.5, 4}, {4.5, 4}, {2.5, 2}, {-2.5, -2}, {2.4, 2}, {2.6, 3}, {-0.5, 0}};
  for (auto [value, rounded] : cases) EXPECT_EQ(RoundHalfEven(value), rounded) << value;
}

TEST(ReviewTypes, AMoveStartsWithTheUnknownClock) {
  const TReviewMove move;
  EXPECT_FALSE(move.Clock.Known);
  EXPECT_EQ(move.Clock.LeftMs, -1);
  EXPECT_EQ(move.Clock.UsedMs, -1);
}

}  // namespace
