/*
 * Pins down how a score in centipawns and the material on the board become chances of win, draw
 * and loss, and from them an expected percentage. The tests cover known values, the limits where a
 * score counts as decided, the edges of the material buckets and the sigmoid's extremes.
 */
#include <gtest/gtest.h>

#include "U_ExpectedScore.h"

namespace {

constexpr int32_t FullBoard = 7360;

TEST(ExpectedScore, StartPositionMaterialIndex) { EXPECT_EQ(MaterialIndex(16, 4, 4, 4, 2), FullBoard); }

TEST(ExpectedScore, WinDrawLossOnAFullBoardAtEvenScore) {
  float win, draw, loss;
  WinDrawLoss(0, FullBoard, win, draw, loss);
  EXPECT_NEAR(win, 0.4077, 0.00005);
  EXPECT_NEAR(loss, 0.4077, 0.00005);
  EXPECT_NEAR(draw, 0.1846, 0.00005);
  WinDrawLoss(100, FullBoard, win, draw, loss);
  EXPECT_NEAR(win, 0.5498, 0.00005);
  EXPECT_NEAR(draw, 0.1707, 0.00005);
  EXPECT_NEAR(loss, 0.2795, 0.00005);
}

TEST(ExpectedScore, PercentDependsOnScoreAndMaterial) {
  struct Case {
    int32_t Score;
    int32_t Index;
    double Percent;
    double Tolerance;
  };
  // The percentage is the win chance plus half the draw chance: for 100 on a full board 0.5498 +
  // 0.1707 / 2 = 0.6352. With less material the same score counts for less here, 54.64 at index
  // 1000.
  const Case cases[] = {
      {0, FullBoard, 50.0, 0.001},     {100, FullBoard, 63.52, 0.005}, {300, FullBoard, 84.2, 0.05},
      {-100, FullBoard, 36.48, 0.005}, {100, 1000, 54.64, 0.005},      {85000, FullBoard, 100.0, 0.0},
      {-85000, 0, 0.0, 0.0},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(ExpectedPercent(c.Score, c.Index), c.Percent, c.Tolerance) << c.Score << " at " << c.Index;
}

TEST(ExpectedScore, ScoresBelowDecidedAreClampedNotDecided) {
  const float justBelow = ExpectedPercent(84999, FullBoard);
  EXPECT_LT(justBelow, 100.0f);
  EXPECT_GT(justBelow, 99.9f);
  // Scores short of 85000 are cut to 2000 first, so they stay below 100.
  EXPECT_EQ(justBelow, ExpectedPercent(2000, FullBoard));
  EXPECT_EQ(ExpectedPercent(-84999, FullBoard), ExpectedPercent(-2000, FullBoard));
}

TEST(ExpectedScore, MaterialBucketBoundaries) {
  // Neighbours such as 1999 and 2000 straddle an edge; a negative index still falls in bucket 0.
  const std::pair<int32_t, int32_t> cases[] = {{-60, 0},  {0, 0},    {1999, 0}, {2000, 1},     {2749, 1},
                                               {2750, 2}, {5999, 6}, {6000, 7}, {FullBoard, 7}};
  for (auto [index, bucket] : cases) EXPECT_EQ(MaterialBucket(index), bucket) << index;
}

TEST(ExpectedScore, SigmoidNeverOverflows) {
  EXPECT_FLOAT_EQ(Sigmoid(0), 0.5f);
  // exp(1000) overflows even a double, yet the result must be a plain 1 or 0, not NaN.
  EXPECT_FLOAT_EQ(Sigmoid(1000), 1.0f);
  EXPECT_FLOAT_EQ(Sigmoid(-1000), 0.0f);
  EXPECT_NEAR(Sigmoid(-2) + Sigmoid(2), 1.0f, 1e-6);
}

}  // namespace
