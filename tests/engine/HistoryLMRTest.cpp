/*
 * Checks the arithmetic behind move history and late move reductions as pure functions, with no
 * engine or board. The size functions turn a depth into a bonus or malus, the After functions fold
 * that size into an old score, and BuildLMRTables fills a whole-number table and a finer one in
 * 1/1024 steps. Expected values are spelled out as sums so that each term of a formula can be
 * seen.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "U_HistoryLMR.h"

TEST(HistoryLMR, BonusAndMalusSizesGrowWithDepthUpToTheirCaps) {
  struct Case {
    int Depth, Bonus, Malus;
  };
  // The bonus is 16 * depth squared and the malus half of that: depth 11 gives 16 * 121 = 1936,
  // while depth 12 would give 2304 and is held at 2000. Depth 0 is raised to 1.
  for (const Case c : {Case{0, 1, 1}, Case{1, 16, 8}, Case{5, 400, 200}, Case{11, 1936, 968}, Case{12, 2000, 1000},
                       Case{40, 2000, 1000}}) {
    EXPECT_EQ(HistoryBonusSize(c.Depth), c.Bonus) << c.Depth;
    EXPECT_EQ(HistoryMalusSize(c.Depth), c.Malus) << c.Depth;
  }
}

TEST(HistoryLMR, UpdatesFollowTheSaturatingFormulas) {
  EXPECT_EQ(HistoryAfterBonus(0, 2000), 2000);
  // The old score gives back its share of the limit: 15000 * 2000 / 30000 = 1000. At the limit
  // this share equals the bonus, so the two cancel and the score cannot pass it.
  EXPECT_EQ(HistoryAfterBonus(15000, 2000), 15000 + 2000 - 1000);
  EXPECT_EQ(HistoryAfterBonus(HistoryLimit, 2000), HistoryLimit) << "a saturated entry stays put";
  EXPECT_EQ(HistoryAfterMalus(15000, 1000), 15000 - 1000 - 500);
  EXPECT_EQ(HistoryAfterMalus(-HistoryLimit, 1000), -HistoryLimit);
  EXPECT_EQ(HistoryAfterMalus(-20000, 1000), -20000 - 1000 + 666) << "the share truncates toward zero";
  EXPECT_EQ(ContinuationAfterBonus(8000, 2000), 8000 + 2000 - 1000);
  EXPECT_EQ(ContinuationAfterBonus(ContinuationLimit, 2000), ContinuationLimit);
  EXPECT_EQ(ContinuationAfterMalus(-8000, 1000), -8000 - 1000 + 500);
  EXPECT_EQ(CaptureHistoryAfterBonus(3000, 400), 3000 + 400 - 40);
  EXPECT_EQ(CaptureHistoryAfterMalus(3000, 400), 3000 - (40 + 400));
}

TEST(HistoryLMR, RepeatedUpdatesStayWithinBounds) {
  int history = 0, continuation = 0, malusHistory = 0, malusContinuation = 0;
  for (int i = 0; i < 500; ++i) {
    // Depth 20 lies beyond both caps, so each round applies the largest step, 2000 or 1000.
    history = HistoryAfterBonus(history, HistoryBonusSize(20));
    continuation = ContinuationAfterBonus(continuation, HistoryBonusSize(20));
    malusHistory = HistoryAfterMalus(malusHistory, HistoryMalusSize(20));
    malusContinuation = ContinuationAfterMalus(malusContinuation, HistoryMalusSize(20));
    ASSERT_LE(history, HistoryLimit);
    ASSERT_LE(continuation, ContinuationLimit);
    ASSERT_GE(malusHistory, -HistoryLimit);
    ASSERT_GE(malusContinuation, -ContinuationLimit);
  }
  EXPECT_GT(history, 29000);
  EXPECT_LT(malusContinuation, -15000);
}

TEST(HistoryLMR, ReductionTablesHoldTheFormulaValues) {
  auto whole = std::make_unique<TLMRReductions>();
  auto frac = std::make_unique<TLMRReductionsFrac>();
  BuildLMRTables(*whole, *frac, 91, 274);
  // The parameters are hundredths: 0.91 + ln 10 * ln 30 / 2.74 = 3.768. The whole table truncates
  // this to 3, the fine one rounds 3.768 * 1024 to 3859.
  EXPECT_EQ((*whole)[10][30], 3);
  EXPECT_EQ((*frac)[10][30], static_cast<int>(std::nearbyint((0.91 + std::log(10.0) * std::log(30.0) / 2.74) * 1024)));
  EXPECT_EQ((*whole)[1][1], 1) << "depth and move number 1 read as 2";
  EXPECT_EQ((*frac)[1][1], (*frac)[2][2]);
  EXPECT_EQ((*frac)[1][7], (*frac)[2][7]) << "depth 1 uses ln 2";
  EXPECT_EQ((*frac)[6][4], static_cast<int>(std::nearbyint((0.91 + std::log(6.0) * std::log(4.0) / 2.74) * 1024)));
  // The formula gives about 9.29 here; both tables stop at 4, which is 4096 in 1/1024 steps.
  EXPECT_EQ((*whole)[63][255], 4);
  EXPECT_EQ((*frac)[63][255], 4096) << "clamped";
  EXPECT_EQ((*whole)[0][40], 0);
  EXPECT_EQ((*frac)[40][0], 0);

  BuildLMRTables(*whole, *frac, 0, 600);
  EXPECT_EQ((*whole)[2][2], 0) << "0 + ln2 * ln2 / 6 truncates to 0";
  EXPECT_EQ((*frac)[2][2], static_cast<int>(std::nearbyint(std::log(2.0) * std::log(2.0) / 6.0 * 1024)));
}
