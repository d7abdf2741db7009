/*
 * Checks how a chess clock turns its state into the soft, hard and emergency limits of one search.
 * A table of cases goes through Configure and compares all three limits exactly. Further tests run
 * up a clock debt, bound the emergency limit on low clocks, and play whole games in which each
 * search spends all of that limit. The time source is passed in as a function, so time stands
 * still unless a test moves it forward.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

#include "U_ChessTypes.h"
#include "U_TimeControl.h"

namespace {

// Adding anything positive to this overflows int64_t, so the cases that use it show that the
// calculation caps its inputs or sums and ends at 3600000.
constexpr int64_t Huge = std::numeric_limits<int64_t>::max();

// One clock state, one request and the limits expected for it. Fields that Configure does not read
// in a mode, such as movesPerControl outside moves-in-time, are 0 in the table.
struct LimitCase {
  const char* name;
  TTimeControlMode mode;
  int64_t base;    // the time per move in fixed mode, the period in moves-in-time
  int64_t second;  // increment or delay
  int movesPerControl;
  int64_t left;  // White's time, unused in fixed mode
  int movesMade;
  int estimated;
  int priority;
  int64_t extra;
  // In every case of the table soft <= hard <= emergency holds.
  int32_t soft, hard, emergency;
};

// The test framework finds this by argument-dependent lookup, so it must stay in the namespace of
// LimitCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

void Configure(TChessTimeControl& clock, const LimitCase& c) {
  switch (c.mode) {
    case tcFixedPerMove: clock.ConfigureFixedPerMove(c.base); break;
    case tcSuddenDeath: clock.ConfigureSuddenDeath(c.base); break;
    case tcMovesInTime: clock.ConfigureMovesInTime(c.movesPerControl, c.base, c.second); break;
    case tcFischer: clock.ConfigureFischer(c.base, c.second); break;
    case tcBronsteinDelay: clock.ConfigureBronstein(c.base, c.second); break;
  }
  clock.StartGame(0);
  for (int move = 0; move < c.movesMade; ++move) clock.CompleteMoveFromExternalClock(White);
  // Comes after the completed moves, so that it overrides whatever they did to the time left.
  if (c.mode != tcFixedPerMove) clock.SetRemainingTime(White, c.left);
}

// A fixed second gives hard 1000 - 100 = 900 and soft 80 percent of that, 720. On the other
// clocks, where no cap or low-clock rule steps in, hard is 3 times soft, 2.5 times between 30 and
// 60 seconds, and 2 or 1.5 times below 30; emergency is twice hard. Priority scales soft in
// percent: 1826 at 100 becomes 3652 at 200 and 913 at 50.
const LimitCase LimitCases[] = {
    {"fixed second", tcFixedPerMove, 1000, 0, 0, 0, 0, 30, 100, 0, 720, 900, 900},
    {"fixed margin eats the time", tcFixedPerMove, 100, 0, 0, 0, 0, 30, 100, 0, 1, 1, 1},
    {"fixed margin capped at 250", tcFixedPerMove, 10000, 0, 0, 0, 0, 30, 100, 0, 7800, 9750, 9750},
    {"fixed huge", tcFixedPerMove, Huge, 0, 0, 0, 0, 30, 100, 0, 3600000, 3600000, 3600000},
    {"sudden death first search", tcSuddenDeath, 300000, 0, 0, 300000, 0, 32, 130, 0, 6240, 18720, 37440},
    {"sudden death one ms left", tcSuddenDeath, 300000, 0, 0, 1, 0, 32, 100, 0, 1, 1, 1},
    {"sudden death hard and emergency caps", tcSuddenDeath, 130000, 0, 0, 120000, 68, 8, 200, 0, 8846, 20000, 30000},
    {"short sudden death caps priority at 140", tcSuddenDeath, 60000, 0, 0, 60000, 0, 30, 200, 0, 1232, 3696, 7392},
    {"behind pace below the reserve: priority 100", tcSuddenDeath, 300000, 0, 0, 60000, 68, 8, 200, 0, 2161, 6483,
     12966},
    {"behind pace scales the extra", tcSuddenDeath, 300000, 0, 0, 90250, 1, 30, 200, 1000, 2537, 7611, 15222},
    {"Fischer mid game", tcFischer, 60000, 1000, 0, 60000, 20, 30, 100, 0, 1826, 5478, 10956},
    {"priority above 200 clamped", tcFischer, 60000, 1000, 0, 60000, 20, 30, 1000, 0, 3652, 10956, 21912},
    {"priority below 50 clamped", tcFischer, 60000, 1000, 0, 60000, 20, 30, -5, 0, 913, 2739, 5478},
    {"between 30 and 60 seconds", tcFischer, 120000, 0, 0, 45000, 0, 30, 100, 0, 633, 1582, 3164},
    {"below 30 seconds, high priority", tcFischer, 120000, 0, 0, 20000, 0, 30, 150, 0, 324, 648, 1296},
    {"below 30 seconds, normal priority", tcFischer, 120000, 0, 0, 20000, 0, 30, 100, 0, 216, 324, 648},
    {"below 10 seconds", tcFischer, 120000, 0, 0, 9000, 0, 30, 150, 0, 63, 94, 188},
    {"moves in time with increment", tcMovesInTime, 5400000, 30000, 40, 5400000, 0, 30, 100, 0, 157025, 471075, 942150},
    {"blitz period: priority 120, no extra", tcMovesInTime, 5000, 0, 10, 5000, 0, 30, 200, 1000, 450, 675, 1350},
    {"delay covers a clock below the reserve", tcBronsteinDelay, 60000, 3000, 0, 200, 0, 30, 100, 0, 2401, 2401, 2401},
    {"base spent: the increment less the overhead and part of the rest", tcFischer, 10000, 100, 0, 1500, 150, 16, 200,
     0, 120, 170, 270},
    {"below the cushion: less than the increment", tcFischer, 10000, 100, 0, 1000, 150, 16, 200, 0, 58, 58, 58},
    {"far below the cushion: half the increment less the overhead", tcFischer, 10000, 100, 0, 400, 150, 16, 200, 0, 35,
     35, 35},
    {"increment beyond the time left: half of it", tcFischer, 60000, 1000, 0, 1000, 100, 16, 100, 0, 485, 485, 485},
    {"huge clock", tcFischer, Huge, Huge, 0, Huge, 0, 30, 200, Huge, 3600000, 3600000, 3600000},
};

class SearchLimits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(SearchLimits, FromTheClock) {
  const LimitCase& c = GetParam();
  // The time source returns a constant, so no time passes between the setup and the calculation.
  TChessTimeControl clock([] { return uint64_t{5000}; });
  Configure(clock, c);
  const TSearchTimeBudget budget = clock.CalculateSearchLimits(White, c.estimated, c.priority, c.extra);
  EXPECT_EQ(budget.SoftLimitMs, c.soft);
  EXPECT_EQ(budget.HardLimitMs, c.hard);
  EXPECT_EQ(budget.EmergencyLimitMs, c.emergency);
}

// Test names may hold only letters, digits and underscores and must be unique within the suite.
// Two case names that differ only in spaces or punctuation would therefore collide.
INSTANTIATE_TEST_SUITE_P(Cases, SearchLimits, ::testing::ValuesIn(LimitCases), [](const auto& info) {
  std::string name;
  for (const char* p = info.param.name; *p; ++p) {
    // The cast is needed because isalnum is undefined for negative char values.
    if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
  }
  return name;
});

TEST(SearchLimitsDebt, DebtAboveTheLimitCapsPriorityAndDropsTheExtra) {
  uint64_t now = 0;
  TChessTimeControl clock([&] { return now; });
  clock.ConfigureSuddenDeath(300000);  // debt limit 30000
  clock.StartGame(White);
  clock.CalculateSearchLimits(White, 32, 100, 0);
  now += 60000;
  clock.CompleteMove(White);
  ASSERT_GT(clock.ClockDebtMilliseconds(White), 30000);

  // Asks for double priority and 50 seconds extra, and must still get no more than the plain
  // request below.
  const TSearchTimeBudget eager = clock.CalculateSearchLimits(White, 32, 200, 50000);
  const TSearchTimeBudget plain = clock.CalculateSearchLimits(White, 32, 100, 0);
  EXPECT_EQ(eager.SoftLimitMs, plain.SoftLimitMs);
  EXPECT_EQ(eager.HardLimitMs, plain.HardLimitMs);

  // The counterpart: with the same time left and one move completed, the same eager request does
  // get more, so the equality above comes from the debt and not from some other cap.
  TChessTimeControl fresh([&] { return now; });  // the same time left without debt
  fresh.ConfigureSuddenDeath(300000);
  fresh.StartGame(0);
  fresh.CompleteMoveFromExternalClock(White);
  fresh.SetRemainingTime(White, clock.RemainingMilliseconds(White));
  EXPECT_GT(fresh.CalculateSearchLimits(White, 32, 200, 50000).SoftLimitMs, plain.SoftLimitMs);
}

// The most a search may take on a clock with `left` ms and this much delay:
// the move leaves at least half of what the overhead leaves.
int64_t LastSafeMs(int64_t left, int64_t delay, int64_t overhead) {
  // With 400 ms left, an overhead of 200 and no delay this gives 100. With 100 ms left the half is
  // negative and the floor of 1 applies.
  return std::max<int64_t>((left - overhead) / 2 + delay, 1);
}

TEST(SearchLimitsLowClock, NoMoveTakesMoreThanHalfOfWhatIsLeft) {
  struct Clock {
    const char* name;
    TTimeControlMode mode;
    int64_t base, second;
    int movesPerControl;
  };
  const Clock clocks[] = {
      {"10+0.1", tcFischer, 10000, 100, 0},
      {"2+0.05", tcFischer, 2000, 50, 0},
      {"1+1", tcFischer, 60000, 1000, 0},
      {"5+3 delay", tcBronsteinDelay, 300000, 3000, 0},
      {"1 min", tcSuddenDeath, 60000, 0, 0},
      {"40 in 1 min", tcMovesInTime, 60000, 0, 40},
      {"10 in 5 s + 1 s", tcMovesInTime, 5000, 1000, 10},
  };
  // The values 2 and 100 lie below the larger overhead, where a clock without delay has nothing
  // but the floor of 1 ms.
  const int64_t lefts[] = {2, 100, 251, 300, 400, 600, 1000, 1500, 2500, 5000, 20000};
  for (const Clock& c : clocks) {
    for (const int64_t overhead : {int64_t{-1}, int64_t{200}}) {  // none measured, or 200 ms
      for (const int movesMade : {0, 39, 150}) {
        for (const int64_t left : lefts) {
          for (const int priority : {50, 100, 200}) {
            TChessTimeControl clock([] { return uint64_t{5000}; });
            // Configure reads only the setup fields, so the expected limits at the end can stay 0.
            Configure(clock,
                      {c.name, c.mode, c.base, c.second, c.movesPerControl, left, movesMade, 30, priority, 0, 0, 0, 0});
            // This completes one move more than movesMade, which takes the clock of 40 moves a
            // minute from 39 moves to the end of its control.
            if (overhead >= 0) {
              clock.CompleteMoveFromExternalClock(White);
              clock.SetRemainingTime(White, left - overhead);  // the outside clock charged a move of 0 ms this much
              clock.SetRemainingTime(White, left);
            }
            const int64_t delay = c.mode == tcBronsteinDelay ? c.second : 0;
            // The extra of 60 seconds is larger than every time in the list, so letting it through
            // would break the bound at once.
            const TSearchTimeBudget budget = clock.CalculateSearchLimits(White, 30, priority, 60000);
            EXPECT_LE(budget.EmergencyLimitMs, LastSafeMs(left, delay, std::max(overhead, MinMoveOverheadMs)))
                << c.name << " left " << left << " moves " << movesMade << " priority " << priority << " overhead "
                << overhead;
          }
        }
      }
    }
  }
}

// A game played to the end on a clock that gains time every move, with
// every search spending its whole emergency limit, and the outside clock
// charging the overhead on top and reporting its time before every move as
// a match runner does.
struct LongGame {
  int64_t lowestLeft = MaxClockMs;  // on the outside clock, after a move and before its gain
  int immediateMoves = 0;
  int64_t lastSpent = 0;
  int64_t finalLeft = 0;
};

// Keeps two clocks: the engine's own, which moves on by what the search spends, and outside, which
// also pays the overhead and the stalls. The engine learns of that difference only through the
// time reported before each move. Only Fischer and Bronstein are configured here, so mode must be
// one of these.
LongGame PlayLongGame(TTimeControlMode mode, int64_t base, int64_t gain, int64_t overhead, int64_t stall, int moves) {
  uint64_t now = 0;
  TChessTimeControl clock([&] { return now; });
  if (mode == tcFischer) clock.ConfigureFischer(base, gain);
  if (mode == tcBronsteinDelay) clock.ConfigureBronstein(base, gain);
  clock.StartGame(White);
  LongGame game;
  int64_t outside = base;
  for (int move = 0; move < moves; ++move) {
    // Integer division drops up to 9 ms, so 1234 is reported as 1230.
    clock.SetRemainingTime(White, outside / 10 * 10);  // reported in centiseconds
    clock.StartTurn(White);
    int64_t spent = 0;
    // An immediate move spends nothing but still pays the overhead below.
    if (clock.RequiresImmediateMove(White)) {
      ++game.immediateMoves;
    } else {
      spent = clock.CalculateSearchLimits(White, 16, 200, 0).EmergencyLimitMs;
    }
    now += static_cast<uint64_t>(spent);
    clock.CompleteMove(White);
    // Now and then the loaded machine holds the move back for a while.
    const int64_t taken = spent + overhead + (move % 50 == 25 ? stall : 0);
    // With a delay the first gain ms of a move are free and unused ones are lost: at a gain of
    // 200, a move of 150 costs 0 and one of 260 costs 60.
    const int64_t charged = mode == tcBronsteinDelay ? std::max<int64_t>(taken - gain, 0) : taken;
    outside -= charged;
    game.lowestLeft = std::min(game.lowestLeft, outside);
    // Checked before the increment is added, because a flag that has fallen is not saved by the
    // gain of the same move.
    if (outside <= 0) break;
    if (mode == tcFischer) outside += gain;
    game.lastSpent = spent;
  }
  game.finalLeft = outside;
  return game;
}

TEST(SearchLimitsLowClock, ALongGameLivesOnWhatEachMoveGains) {
  struct Case {
    const char* name;
    TTimeControlMode mode;
    int64_t base, gain, overhead, stall;
  };
  // A delay never gives back what a stall took, so the delay's game has none.
  const Case cases[] = {
      {"10+0.1, quick pipe", tcFischer, 10000, 100, 5, 300},
      {"10+0.1, slow pipe", tcFischer, 10000, 100, 60, 300},
      {"2+0.05", tcFischer, 2000, 50, 20, 300},
      {"1+1", tcFischer, 60000, 1000, 40, 300},
      {"1 min + 0.2 s delay", tcBronsteinDelay, 60000, 200, 40, 0},
  };
  for (const Case& c : cases) {
    const LongGame game = PlayLongGame(c.mode, c.base, c.gain, c.overhead, c.stall, 400);
    // Never flagged, never forced to move without a search, still searching
    // at the end on about what each move gains, and the clock settled near
    // the cushion.
    EXPECT_GT(game.lowestLeft, 0) << c.name;
    EXPECT_EQ(game.immediateMoves, 0) << c.name;
    // For the slow pipe this asks for at least (100 - 60) / 2 = 20 ms, and the next line allows at
    // most the gain of 100.
    EXPECT_GE(game.lastSpent, (c.gain - c.overhead) / 2) << c.name;
    EXPECT_LE(game.lastSpent, c.gain) << c.name;
    EXPECT_GE(game.finalLeft, LowClockCushionMs / 2) << c.name;
  }
}

}  // namespace
