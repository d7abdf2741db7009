#include <gtest/gtest.h>

#include "U_ChessTypes.h"
#include "U_Precompute.h"
#include "U_TimeControl.h"

namespace {

// A clock whose millisecond tick the test advances by hand.
class ClockTest : public ::testing::Test {
 protected:
  uint64_t now = 100000;
  TChessTimeControl clock{[this] { return now; }};

  void Start(int side) { clock.StartGame(side); }
  // The side's turn runs for `ms` and its move completes.
  void Move(int side, uint64_t ms) {
    clock.StartTurn(side);
    now += ms;
    clock.CompleteMove(side);
  }
  // With `left` on its clock the side's flag falls exactly `ms` into its turn
  // and stays down once the move is made.
  void ExpectFlagFallsAfter(int side, int64_t left, uint64_t ms) {
    clock.SetRemainingTime(side, left);
    clock.StartTurn(side);
    now += ms - 1;
    EXPECT_FALSE(clock.HasFlagged(side));
    now += 1;
    EXPECT_TRUE(clock.HasFlagged(side));
    clock.CompleteMove(side);
    EXPECT_TRUE(clock.HasFlagged(side));
  }
};

TEST_F(ClockTest, FixedPerMoveNeverChargesAndFlagsOnlyWhenAskedTo) {
  clock.ConfigureFixedPerMove(3000);
  Start(White);
  now += 2500;
  EXPECT_EQ(clock.RemainingMilliseconds(White), 500);
  EXPECT_EQ(clock.RemainingMilliseconds(Black), 3000);
  EXPECT_FLOAT_EQ(clock.TimePressure(White), 0.0f);  // needs per-move flagging
  now += 10000;
  EXPECT_EQ(clock.RemainingMilliseconds(White), 0);
  EXPECT_FALSE(clock.HasFlagged(White));

  clock.SetPerMoveFlagging(White, true);
  clock.StartGame(White);
  now += 2500;
  EXPECT_FLOAT_EQ(clock.TimePressure(White), 0.5f);  // 500 left of a 1000 threshold
  now += 1500;                                       // exactly a second past the time: still allowed
  EXPECT_FALSE(clock.HasFlagged(White));
  now += 1;
  EXPECT_TRUE(clock.HasFlagged(White));
  clock.Stop();
  EXPECT_TRUE(clock.HasFlagged(White));  // the flag stays after the clock stops
  EXPECT_EQ(clock.ActiveSide(), 0);

  // A time of one second or less never flags.
  clock.ConfigureFixedPerMove(1000);
  clock.StartGame(White);
  now += 60000;
  EXPECT_FALSE(clock.HasFlagged(White));
  clock.CompleteMove(White);
  EXPECT_FALSE(clock.Running());
}

TEST_F(ClockTest, SuddenDeathChargesEachMoverUntilTheFlagFalls) {
  clock.ConfigureSuddenDeath(300000);
  Start(White);
  Move(White, 10000);
  Move(Black, 20000);
  EXPECT_EQ(clock.RemainingMilliseconds(White), 290000);
  EXPECT_EQ(clock.RemainingMilliseconds(Black), 280000);
  EXPECT_EQ(clock.FormatRemaining(White), "4:50");

  clock.StartTurn(White);
  now += 4000;
  EXPECT_EQ(clock.RemainingMilliseconds(White), 286000);  // live while the turn runs
  EXPECT_EQ(clock.ActiveSide(), White);
  clock.Stop();  // stopping charges the running turn
  EXPECT_EQ(clock.RemainingMilliseconds(White), 286000);

  ExpectFlagFallsAfter(Black, 500, 500);
  EXPECT_EQ(clock.RemainingMilliseconds(Black), 0);
  EXPECT_FALSE(clock.HasFlagged(White));

  clock.SetRemainingTime(Black, 7000);  // an outside clock clears the flag
  EXPECT_FALSE(clock.HasFlagged(Black));
}

TEST_F(ClockTest, MovesInTimeAddsThePeriodAtTheControlUnlessFlagged) {
  clock.ConfigureMovesInTime(40, 5400000, 30000);
  Start(White);
  for (int move = 1; move <= 39; ++move) Move(White, 30000);
  EXPECT_EQ(clock.RemainingMilliseconds(White), 5400000);  // each move paid back by the increment
  EXPECT_EQ(clock.MovesUntilControl(White), 1);
  Move(White, 30000);
  EXPECT_EQ(clock.RemainingMilliseconds(White), 5400000 + 5400000);
  EXPECT_EQ(clock.MovesUntilControl(White), 40);

  // Black reaches move 40 with 10 s left and spends them all: no time added.
  for (int move = 1; move <= 39; ++move) Move(Black, 1000);
  clock.SetRemainingTime(Black, 10000);
  Move(Black, 10000);
  EXPECT_TRUE(clock.HasFlagged(Black));
  EXPECT_EQ(clock.RemainingMilliseconds(Black), 0);
  EXPECT_EQ(clock.MovesUntilControl(Black), 40);

  clock.UndoMoveCount(White);
  EXPECT_EQ(clock.MovesUntilControl(White), 40);  // never below zero moves in the period
  Move(White, 1000);
  clock.UndoMoveCount(White);
  EXPECT_EQ(clock.MovesUntilControl(White), 40);
}

TEST_F(ClockTest, FischerAddsTheIncrementAfterEveryMoveInTime) {
  clock.ConfigureFischer(0, 2000);
  Start(White);
  EXPECT_EQ(clock.RemainingMilliseconds(White), 2000);  // no base: one increment each
  EXPECT_EQ(clock.RemainingMilliseconds(Black), 2000);

  clock.ConfigureFischer(180000, 2000);
  Start(White);
  Move(White, 5000);
  EXPECT_EQ(clock.RemainingMilliseconds(White), 177000);
  clock.SetRemainingTime(Black, 3000);
  Move(Black, 3000);
  EXPECT_TRUE(clock.HasFlagged(Black));
  EXPECT_EQ(clock.RemainingMilliseconds(Black), 0);
  EXPECT_EQ(clock.MovesUntilControl(White), 30);
}

TEST_F(ClockTest, BronsteinChargesOnlyTheTimeBeyondTheDelay) {
  clock.ConfigureBronstein(300000, 3000);
  Start(White);
  Move(White, 2000);
  EXPECT_EQ(clock.RemainingMilliseconds(White), 300000);
  Move(Black, 5000);
  EXPECT_EQ(clock.RemainingMilliseconds(Black), 298000);

  clock.StartTurn(White);
  now += 4000;
  EXPECT_EQ(clock.RemainingMilliseconds(White), 299000);
  clock.Stop();
  EXPECT_EQ(clock.RemainingMilliseconds(White), 299000);

  ExpectFlagFallsAfter(Black, 1000, 4000);  // the delay and the time both used up
}

TEST_F(ClockTest, TurnsKeepTheEarliestStartAndNeverChargeTheOtherSide) {
  clock.ConfigureSuddenDeath(60000);
  clock.StartGame(0);
  EXPECT_FALSE(clock.Running());
  clock.StartTurnAtTick(White, now - 2000);
  clock.StartTurnAtTick(White, now);  // the earlier start stands
  EXPECT_EQ(clock.RemainingMilliseconds(White), 58000);
  clock.StartTurn(Black);  // White's running turn is dropped, not charged
  now += 1000;
  EXPECT_EQ(clock.RemainingMilliseconds(White), 60000);
  EXPECT_EQ(clock.RemainingMilliseconds(Black), 59000);
  clock.StartTurnAtTick(Black, now + 5000);  // a later start leaves the turn's start
  EXPECT_EQ(clock.RemainingMilliseconds(Black), 59000);
  clock.SetRemainingTime(Black, 30000);  // restarts the running turn
  now += 500;
  EXPECT_EQ(clock.RemainingMilliseconds(Black), 29500);

  clock.Stop();
  clock.StartTurnAtTick(White, now + 5000);  // a start still to come charges nothing yet
  EXPECT_EQ(clock.RemainingMilliseconds(White), 60000);
  EXPECT_FALSE(clock.HasFlagged(White));
}

TEST_F(ClockTest, ClockDebtGrowsWithOverspendingAndDecays) {
  clock.ConfigureSuddenDeath(300000);
  Start(White);
  clock.CalculateSearchLimits(White, 32, 130, 0);  // flat share 4900
  Move(White, 10000);
  EXPECT_EQ(clock.ClockDebtMilliseconds(White), 5100);
  clock.CalculateSearchLimits(White, 32, 100, 0);  // 290000 left: flat share 4736
  Move(White, 1000);
  EXPECT_EQ(clock.ClockDebtMilliseconds(White), 5100 * 90 / 100 + 1000 - 4736);
  Move(White, 30000);  // no share pending: the debt stands
  EXPECT_EQ(clock.ClockDebtMilliseconds(White), 854);
  clock.CalculateSearchLimits(White, 32, 100, 0);
  Move(White, 0);
  EXPECT_EQ(clock.ClockDebtMilliseconds(White), 0);  // never negative
  EXPECT_EQ(clock.ClockDebtMilliseconds(Black), 0);
}

TEST_F(ClockTest, OutsideClockReportsMeasureTransmissionOverhead) {
  clock.ConfigureSuddenDeath(120000);
  Start(White);
  clock.SetRemainingTime(White, 60000);
  for (int move = 0; move < 3; ++move) clock.CompleteMoveFromExternalClock(White);
  EXPECT_EQ(clock.RemainingMilliseconds(White), 60000);  // moves counted, nothing charged
  clock.SetRemainingTime(White, 59700);                  // first sample: 300 over 3 moves
  EXPECT_FALSE(clock.RequiresImmediateMove(White));
  clock.SetRemainingTime(White, 5350);  // limit 100 + 50 x 100 + 250
  EXPECT_TRUE(clock.RequiresImmediateMove(White));
  clock.SetRemainingTime(White, 5351);
  EXPECT_FALSE(clock.RequiresImmediateMove(White));

  clock.CompleteMoveFromExternalClock(White);
  clock.SetRemainingTime(White, 5351 - 500);  // (3 x 100 + 500) div 4 = 200
  clock.SetRemainingTime(White, 10450);
  EXPECT_TRUE(clock.RequiresImmediateMove(White));  // 200 + 50 x 200 + 250
  clock.CompleteMoveFromExternalClock(White);
  clock.SetRemainingTime(White, 10450 - 1001);  // not overhead: ignored
  clock.CompleteMoveFromExternalClock(White);
  clock.SetRemainingTime(White, 20000);  // time gained: ignored
  clock.SetRemainingTime(White, 10450);
  EXPECT_TRUE(clock.RequiresImmediateMove(White));
  clock.SetRemainingTime(White, 10451);
  EXPECT_FALSE(clock.RequiresImmediateMove(White));
}

TEST_F(ClockTest, ImmediateMoveThresholdsPerMode) {
  struct Case {
    TTimeControlMode mode;
    int64_t left;
    bool immediate;
  };
  const Case cases[] = {
      {tcFixedPerMove, 0, false}, {tcSuddenDeath, 1050, true},   {tcSuddenDeath, 1051, false},
      {tcMovesInTime, 650, true}, {tcMovesInTime, 651, false},   {tcFischer, 250, true},
      {tcFischer, 251, false},    {tcBronsteinDelay, 250, true}, {tcBronsteinDelay, 251, false},
  };
  for (const Case& c : cases) {
    switch (c.mode) {
      case tcFixedPerMove: clock.ConfigureFixedPerMove(100); break;
      case tcSuddenDeath: clock.ConfigureSuddenDeath(60000); break;
      case tcMovesInTime: clock.ConfigureMovesInTime(40, 60000, 0); break;
      case tcFischer: clock.ConfigureFischer(60000, 1000); break;
      case tcBronsteinDelay: clock.ConfigureBronstein(60000, 1000); break;
    }
    clock.StartGame(0);
    clock.SetRemainingTime(White, c.left);
    EXPECT_EQ(clock.RequiresImmediateMove(White), c.immediate) << int(c.mode) << " " << c.left;
  }
  // Close to the control fewer moves need less in hand.
  clock.ConfigureMovesInTime(2, 60000, 0);
  clock.StartGame(0);
  clock.CompleteMoveFromExternalClock(White);
  clock.SetRemainingTime(White, 350);
  EXPECT_TRUE(clock.RequiresImmediateMove(White));
  clock.SetRemainingTime(White, 351);
  EXPECT_FALSE(clock.RequiresImmediateMove(White));
}

TEST_F(ClockTest, SuddenDeathPaceNeedsAMoveAndTwiceTheReserve) {
  // Reserve 300000 x 20 % + 250 = 60250.
  clock.ConfigureSuddenDeath(300000);
  Start(White);
  clock.SetRemainingTime(White, 90250);
  EXPECT_FALSE(clock.IsBehindTimePace(White, 30));  // no move made yet
  EXPECT_EQ(clock.TimePacePriorityPercent(White, 30), 100);
  clock.CompleteMoveFromExternalClock(White);
  EXPECT_TRUE(clock.IsBehindTimePace(White, 30));
  EXPECT_EQ(clock.TimePacePriorityPercent(White, 30), 100 + 30000 * 100 / 60250);
  clock.SetRemainingTime(White, 120500);
  EXPECT_FALSE(clock.IsBehindTimePace(White, 30));
  EXPECT_EQ(clock.TimePacePriorityPercent(White, 30), 100);
  clock.SetRemainingTime(White, 60250);
  EXPECT_TRUE(clock.IsBehindTimePace(White, 30));
  EXPECT_EQ(clock.TimePacePriorityPercent(White, 30), 100);  // at the reserve: no raise

  // Games of two minutes or less raise the priority less: reserve 12250.
  clock.ConfigureSuddenDeath(60000);
  Start(White);
  clock.CompleteMoveFromExternalClock(White);
  clock.SetRemainingTime(White, 18375);
  EXPECT_EQ(clock.TimePacePriorityPercent(White, 30), 120);
}

TEST_F(ClockTest, PeriodPaceComparesTimeLeftWithTheMovesStillDue) {
  // 40 moves in 90 minutes; after 20 moves the pace asks for 45 minutes.
  clock.ConfigureMovesInTime(40, 5400000, 0);
  Start(White);
  for (int move = 0; move < 20; ++move) clock.CompleteMoveFromExternalClock(White);
  struct Case {
    int64_t left;
    bool behind;
    int percent;
  };
  const Case cases[] = {
      {2160000, true, 75},    // 80 % of the pace
      {2349000, true, 86},    // 87 %
      {2538000, true, 98},    // 94 %
      {2565000, false, 100},  // 95 %
  };
  for (const Case& c : cases) {
    clock.SetRemainingTime(White, c.left);
    EXPECT_EQ(clock.IsBehindPeriodPace(White), c.behind) << c.left;
    EXPECT_EQ(clock.IsBehindTimePace(White, 30), c.behind) << c.left;
    EXPECT_EQ(clock.TimePacePriorityPercent(White, 30), c.percent) << c.left;
  }
  // Huge controls do not overflow the pace arithmetic.
  clock.ConfigureMovesInTime(2000000000, MaxClockMs, 0);
  Start(White);
  EXPECT_FALSE(clock.IsBehindPeriodPace(White));
  EXPECT_EQ(clock.TimePacePriorityPercent(White, 30), 100);
}

TEST_F(ClockTest, TimePressureRisesBelowAFifthOfTheBase) {
  clock.ConfigureSuddenDeath(60000);  // threshold 12000
  Start(White);
  clock.SetRemainingTime(White, 6000);
  EXPECT_FLOAT_EQ(clock.TimePressure(White), 0.5f);
  EXPECT_FLOAT_EQ(clock.TimePressure(Black), 0.0f);  // its clock does not run
  clock.SetRemainingTime(White, 12000);
  EXPECT_FLOAT_EQ(clock.TimePressure(White), 0.0f);
  clock.ConfigureSuddenDeath(600000);  // the threshold is capped at 30000
  Start(White);
  clock.SetRemainingTime(White, 15000);
  EXPECT_FLOAT_EQ(clock.TimePressure(White), 0.5f);
}

TEST(TimeControlText, DescriptionNamesEachMode) {
  TChessTimeControl clock;
  EXPECT_EQ(clock.Description(), "fixed 1 sec/move");
  clock.ConfigureFixedPerMove(500);
  EXPECT_EQ(clock.Description(), "fixed 0.5 sec/move");
  clock.ConfigureSuddenDeath(150000);
  EXPECT_EQ(clock.Description(), "2.5 min sudden death");
  clock.ConfigureMovesInTime(40, 7200000, 0);
  EXPECT_EQ(clock.Description(), "40 moves / 120 min");
  clock.ConfigureMovesInTime(40, 5400000, 30000);
  EXPECT_EQ(clock.Description(), "40 moves / 90 min + 30 sec");
  clock.ConfigureFischer(180000, 2000);
  EXPECT_EQ(clock.Description(), "3 min + 2 sec Fischer");
  clock.ConfigureFischer(0, 500);
  EXPECT_EQ(clock.Description(), "0 min + 0.5 sec Fischer");
  clock.ConfigureBronstein(300000, 3000);
  EXPECT_EQ(clock.Description(), "5 min + 3 sec delay");
  clock.ConfigureSuddenDeath(-5);  // clamped to 1 ms
  EXPECT_EQ(clock.Description(), "1.66667e-05 min sudden death");
}

TEST(TimeControlText, FormatRemainingRoundsUpToWholeSeconds) {
  const std::pair<int64_t, const char*> cases[] = {
      {0, "0:00"},        {1, "0:01"},          {59001, "1:00"},      {65000, "1:05"},
      {3599000, "59:59"}, {3599001, "1:00:00"}, {3661000, "1:01:01"}, {36000000, "10:00:00"},
  };
  TChessTimeControl clock;
  clock.ConfigureSuddenDeath(60000);
  clock.StartGame(0);
  for (const auto& [ms, text] : cases) {
    clock.SetRemainingTime(White, ms);
    EXPECT_EQ(clock.FormatRemaining(White), text) << ms;
  }
}

TEST(GlobalTimeControl, CreatedOnce) {
  TChessTimeControl& first = GlobalTimeControl();
  InitEngineUnits();
  EXPECT_EQ(&GlobalTimeControl(), &first);
}

}  // namespace
