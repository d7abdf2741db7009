/*
 * Checks how the engine divides its thinking time: the estimate of moves left, the plan made from
 * a clock reading and the position, and the log line that reports it. A plan combines a priority
 * percentage, built from additive bonuses, with a surplus share taken from a lead on the clock.
 * Most planning tests set the searches since the last book move to 8, where the post-book bonus
 * has run out, so that only the factor under test shows.
 */
#include <gtest/gtest.h>

#include "U_ChessTypes.h"
#include "U_TimeAllocation.h"

namespace {

TEST(EstimateMovesRemaining, FollowsTheMaterialLeft) {
  struct Case {
    TMaterialCount material;
    int moves;
  };
  // Pieces count 3, 3, 5 and 9 points, so the initial position has 62 and gives 62 x 20 / 62 + 12
  // = 32. In the third case integer division makes 200 / 62 = 3, and ten pawns add 5, for 20 in
  // all. The fourth has 500 / 62 = 8 and also reaches 20, without pawns. Two pawns alone would
  // give 13, which is raised to 16.
  const Case cases[] = {
      {{4, 4, 4, 2, 16}, 32},  // the initial position
      {{4, 4, 4, 9, 0}, 32},   // material is capped
      {{0, 0, 2, 0, 10}, 20},  // 10 x 20 div 62 + 12 + 5 pawns
      {{3, 2, 2, 0, 16}, 20},  // 25 points: pawns no longer count
      {{0, 0, 0, 0, 2}, 16},   // kings and two pawns: the lower bound
      {{0, 0, 0, 0, 0}, 16},
  };
  for (const Case& c : cases) {
    const TMaterialCount& m = c.material;
    EXPECT_EQ(EstimateMovesRemaining(m), c.moves) << m.Knights << m.Bishops << m.Rooks << m.Queens << " " << m.Pawns;
  }
}

// Fields not set here keep their defaults, so tests that need an increment or a pace set it
// afterwards.
TSearchClockReading Clock(TTimeControlMode mode, int64_t mine, int64_t theirs) {
  TSearchClockReading reading;
  reading.Mode = mode;
  reading.RemainingMs = mine;
  reading.OpponentRemainingMs = theirs;
  return reading;
}

TEST(PlanSearchTime, FixedTimePerMoveIgnoresEverything) {
  TSearchPositionFactors position;
  position.InCheck = true;
  position.CaptureCount = 9;
  position.TimeScalePercent = 50;
  // In other modes the check and the captures would raise the priority and the scale would halve
  // it; here the plan stays neutral.
  const TSearchTimePlan plan = PlanSearchTime(Clock(tcFixedPerMove, 1000, 1000), position);
  EXPECT_EQ(plan.PriorityPercent, 100);
  EXPECT_EQ(plan.SurplusMs, 0);
  EXPECT_FALSE(plan.Tactical);
}

TEST(PlanSearchTime, PostBookBonusFadesOverTheFirstSearches) {
  struct Case {
    int64_t left;
    int64_t increment;
    int searches;
    int bonus;
  };
  // The bonus drops 5 points per search: 30 - 5 x 5 = 5 after five. After seven, 30 - 35 would be
  // negative but 5 remains, and at eight the bonus ends. Longer clocks and a large increment start
  // higher.
  const Case cases[] = {
      {300000, 0, 0, 30}, {300000, 0, 5, 5},  {600000, 0, 6, 15},    {300000, 0, 7, 5},
      {300000, 0, 8, 0},  {600001, 0, 0, 75}, {500000, 2501, 2, 55},
  };
  for (const Case& c : cases) {
    TSearchClockReading clock = Clock(tcSuddenDeath, c.left, c.left);
    clock.IncrementMs = c.increment;
    TSearchPositionFactors position;
    position.SearchesSinceBookMove = c.searches;
    const TSearchTimePlan plan = PlanSearchTime(clock, position);
    EXPECT_EQ(plan.PostBookBonusPercent, c.bonus) << c.left << " " << c.searches;
    EXPECT_EQ(plan.PriorityPercent, 100 + c.bonus);
  }
}

TEST(PlanSearchTime, SharpPositionsRaiseThePriority) {
  struct Case {
    bool inCheck;
    int captures;
    int kingPressure;
    bool surprised;
    int priority;
    bool tactical;
    bool severe;
  };
  // The bonuses add up: a check gives 40, two captures 20, five 30, king pressure 20 from 35 and
  // 40 at 55, and a surprising reply 20. The last case is 100 + 40 + 30 + 40 + 20 = 230. A
  // surprise alone raises the priority without making the position tactical.
  const Case cases[] = {
      {false, 1, 34, false, 100, false, false}, {true, 0, 0, false, 140, true, true},
      {false, 2, 0, false, 120, true, false},   {false, 5, 0, false, 130, true, false},
      {false, 0, 35, false, 120, true, false},  {false, 0, 55, false, 140, true, true},
      {false, 0, 0, true, 120, false, false},   {true, 6, 60, true, 230, true, true},
  };
  for (const Case& c : cases) {
    TSearchPositionFactors position;
    position.SearchesSinceBookMove = 8;
    position.InCheck = c.inCheck;
    position.CaptureCount = c.captures;
    position.KingPressure = c.kingPressure;
    position.ReplySurprised = c.surprised;
    const TSearchTimePlan plan = PlanSearchTime(Clock(tcFischer, 60000, 60000), position);
    EXPECT_EQ(plan.PriorityPercent, c.priority) << c.captures << " " << c.kingPressure;
    EXPECT_EQ(plan.Tactical, c.tactical) << c.captures << " " << c.kingPressure;
    EXPECT_EQ(plan.SevereKingDanger, c.severe) << c.captures << " " << c.kingPressure;
  }
}

TEST(PlanSearchTime, ALeadOnTheClockGivesASurplusShare) {
  struct Case {
    TTimeControlMode mode;
    int64_t mine, theirs;
    int movesUntilControl;
    int64_t surplus;
  };
  // The share is the lead divided by the moves until the control: 30000 / 30 = 1000, and 751 / 30
  // = 25. A lead of 750 gives nothing, nor does an opponent's clock of 0. With two moves left,
  // 8000 / 2 would be 4000, but the share is held to 1000.
  const Case cases[] = {
      {tcFischer, 60000, 30000, 30, 1000},      {tcSuddenDeath, 2751, 2000, 30, 25},
      {tcFischer, 2750, 2000, 30, 0},           {tcFischer, 2000, 0, 30, 0},
      {tcBronsteinDelay, 12000, 4000, 2, 1000}, {tcMovesInTime, 60000, 30000, 30, 0},
  };
  for (const Case& c : cases) {
    TSearchClockReading clock = Clock(c.mode, c.mine, c.theirs);
    clock.MovesUntilControl = c.movesUntilControl;
    TSearchPositionFactors position;
    position.SearchesSinceBookMove = 8;
    EXPECT_EQ(PlanSearchTime(clock, position).SurplusMs, c.surplus) << c.mine << " " << c.theirs;
  }
}

TEST(PlanSearchTime, BehindPaceOnlyATacticalPositionWithABigLeadKeepsSpending) {
  TSearchClockReading clock = Clock(tcSuddenDeath, 90000, 30000);
  clock.BehindPace = true;
  clock.PacePriorityPercent = 110;
  TSearchPositionFactors quiet;
  quiet.SearchesSinceBookMove = 8;
  quiet.ReplySurprised = true;
  // The pace priority of 110 replaces the normal sum, so the surprise bonus is lost, and the large
  // lead yields no surplus.
  TSearchTimePlan plan = PlanSearchTime(clock, quiet);
  EXPECT_TRUE(plan.BehindPace);
  EXPECT_EQ(plan.PriorityPercent, 110);
  EXPECT_EQ(plan.SurplusMs, 0);

  TSearchPositionFactors sharp = quiet;
  sharp.CaptureCount = 2;
  // Two captures make the position tactical, so the normal sum returns: 100 + 20 + 20 = 140.
  plan = PlanSearchTime(clock, sharp);
  EXPECT_EQ(plan.PriorityPercent, 140);
  EXPECT_EQ(plan.SurplusMs, 2000);

  // The lead shrinks from 60000 to 29999 ms, and the pace priority takes over again even though
  // the position is still sharp.
  clock.OpponentRemainingMs = 60001;  // no longer a big lead
  plan = PlanSearchTime(clock, sharp);
  EXPECT_EQ(plan.PriorityPercent, 110);
  EXPECT_EQ(plan.SurplusMs, 0);

  clock = Clock(tcFischer, 20000, 20000);
  clock.BehindPace = true;
  clock.PacePriorityPercent = 75;  // read only in sudden death
  // Neither the 140 of the sharp position nor the pace value of 75 applies.
  EXPECT_EQ(PlanSearchTime(clock, sharp).PriorityPercent, 100);
}

TEST(PlanSearchTime, TimeScaleScalesPriorityAndSurplus) {
  TSearchPositionFactors position;
  position.SearchesSinceBookMove = 8;
  position.InCheck = true;
  position.TimeScalePercent = 50;
  // A check makes the priority 140 and the lead gives a share of 1000; half of each is 70 and 500,
  // and four times each is 560 and 4000.
  const TSearchTimePlan half = PlanSearchTime(Clock(tcFischer, 60000, 30000), position);
  EXPECT_EQ(half.PriorityPercent, 70);
  EXPECT_EQ(half.SurplusMs, 500);
  position.TimeScalePercent = 400;
  const TSearchTimePlan quadruple = PlanSearchTime(Clock(tcFischer, 60000, 30000), position);
  EXPECT_EQ(quadruple.PriorityPercent, 560);
  EXPECT_EQ(quadruple.SurplusMs, 4000);
}

TEST(PlanSearchTime, ReadsTheClockOfTheSideToSearch) {
  uint64_t now = 0;
  TChessTimeControl clock([&] { return now; });
  clock.ConfigureFischer(60000, 1000);
  clock.StartGame(Black);
  // The clock reads now by reference, so this passes five seconds without waiting. They are
  // charged to Black, whose clock is running, and no increment is added because the move is not
  // finished.
  now += 5000;
  const TSearchClockReading reading = ReadSearchClock(clock, Black, 30);
  EXPECT_EQ(reading.Mode, tcFischer);
  EXPECT_EQ(reading.RemainingMs, 55000);
  EXPECT_EQ(reading.OpponentRemainingMs, 60000);
  EXPECT_EQ(reading.IncrementMs, 1000);
  EXPECT_EQ(reading.MovesUntilControl, 30);
  EXPECT_FALSE(reading.BehindPace);
}

TEST(TimeAllocationLine, ReportsTheAllocation) {
  // The first two numbers are the soft and hard limits in the line; the third does not appear in
  // it.
  TSearchTimeBudget budget{6240, 18720, 37440};
  TSearchTimePlan plan;
  plan.PriorityPercent = 130;
  plan.PostBookBonusPercent = 30;
  plan.SurplusMs = 12;
  plan.Tactical = true;
  EXPECT_EQ(TimeAllocationLine(budget, plan, 1, 850),
            "Time allocation: soft 6240 ms, hard 18720 ms, priority 130%, surplus share 12 ms, tactical=True, "
            "behindPace=False, postBookSearch=1, postBookBonus=30%, clockDebt=850 ms");
}

}  // namespace
