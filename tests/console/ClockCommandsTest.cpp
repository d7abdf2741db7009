#include <gtest/gtest.h>

#include <cstdlib>

#include "EngineProcess.h"
#include "U_CECP.h"
#include "U_TimeControl.h"

namespace {

struct TClockReading {
  int64_t White = -1;
  int64_t Black = -1;
  int Active = 0;
};

TClockReading ParseClockRecord(const std::string& record) {
  TClockReading reading;
  EXPECT_EQ(std::sscanf(record.c_str(), "CLOCK|%ld|%ld|%d", &reading.White, &reading.Black, &reading.Active), 3)
      << record;
  return reading;
}

// The running side's clock has lost the time since its turn began; the other
// shows exactly what it was set to. The slack only has to tell apart the
// values a case sets.
void ExpectClock(int64_t shown, int64_t expected, int64_t slack = 2000) {
  EXPECT_LE(shown, expected);
  EXPECT_GE(shown, expected - slack);
}

}  // namespace

TEST(ClockCommands, LevelChoosesTheModeFromItsFields) {
  const struct {
    const char* Args;
    TTimeControlMode Mode;
    const char* Description;
    int64_t Remaining;
  } cases[] = {
      {"40 5 0", tcMovesInTime, "40 moves / 5 min", 300000},
      {"0 2 12", tcFischer, "2 min + 12 sec Fischer", 120000},
      {"0 0:30 0", tcSuddenDeath, "0.5 min sudden death", 30000},
      {"0 1.5 0.5", tcFischer, "1.5 min + 0.5 sec Fischer", 90000},
      {"0 0 0", tcSuddenDeath, "1.66667e-05 min sudden death", 1},
      {"40", tcMovesInTime, "40 moves / 1.66667e-05 min", 1},
      {"  40   2:30  ", tcMovesInTime, "40 moves / 2.5 min", 150000},
      {"40x 5 1", tcMovesInTime, "40 moves / 5 min + 1 sec", 300000},
      {"x 5 abc", tcSuddenDeath, "5 min sudden death", 300000},
      {"0 5 -3", tcSuddenDeath, "5 min sudden death", 300000},
      {"0 -1 2", tcFischer, "0 min + 2 sec Fischer", 2000},
      {"0 1e3 0", tcSuddenDeath, "1.66667e-05 min sudden death", 1},
      {"0 99999999999999999999 0", tcSuddenDeath, "1.66667e+07 min sudden death", MaxClockMs},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args);
    TChessTimeControl clock([] { return uint64_t{0}; });
    ConfigureLevel(clock, c.Args);
    clock.StartGame(White);
    EXPECT_EQ(clock.Mode(), c.Mode);
    EXPECT_EQ(clock.Description(), c.Description);
    EXPECT_EQ(clock.RemainingMilliseconds(Black), c.Remaining);
  }
}

TEST(ClockCommands, LevelBaseTimeIsMinutesOrMinutesAndSeconds) {
  const struct {
    const char* Text;
    int64_t Ms;
  } cases[] = {
      {"5", 300000},   {"0:30", 30000}, {"1:30.5", 90500}, {"0.5", 30000}, {"0:0.0025", 2},
      {"0:0.0035", 4}, {"1:", 0},       {":30", 0},        {"1:x", 0},     {"1,5", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(ParseLevelBaseTime(c.Text), c.Ms);
  }
}

TEST(ClockCommands, StAndLevelRestartBothClocks) {
  const TEngineSession session = RunEngineSession({"st 0", "otim 100", "st 7", "otim 100", "level 0 2 12", "otim 100"});
  const std::vector<std::string> clocks = LinesStartingWith(session.Sync, "CLOCK|");
  ASSERT_EQ(clocks.size(), 3u);
  // The engine plays Black; White's clock runs.
  ExpectClock(ParseClockRecord(clocks[0]).White, 1000);
  ExpectClock(ParseClockRecord(clocks[1]).White, 7000);
  ExpectClock(ParseClockRecord(clocks[2]).White, 1000);
  EXPECT_EQ(ParseClockRecord(clocks[2]).Black, 120000);
}

// "time" is always the engine's clock and "otim" the opponent's, whichever
// colour the engine plays, also when the colour is settled only after the
// reports arrive. The two clocks are set 15 s apart, so a busy machine's
// delays cannot make one look like the other.
TEST(ClockCommands, TimeAndOtimFollowTheEnginesColour) {
  const struct {
    const char* Name;
    std::vector<std::string> Input;
    int64_t White, Black;
    int Active;
  } cases[] = {
      {"engine Black after new", {"level 0 10 0", "time 500", "otim 2000"}, 20000, 5000, White},
      // After the engine's move the opponent's clock runs.
      {"engine White through go", {"level 0 10 0", "time 500", "otim 2000", "go"}, 5000, 20000, Black},
      {"force then go", {"level 0 10 0", "force", "time 500", "otim 2000", "go"}, 5000, 20000, Black},
      {"black command", {"level 0 10 0", "black", "time 500", "otim 2000"}, 5000, 20000, White},
      {"white command after reports", {"level 0 10 0", "black", "time 500", "otim 2000", "white"}, 20000, 5000, White},
      {"reports end with a move", {"level 0 10 0", "time 500", "otim 2000", "e2e4", "force", "go"}, 20000, 5000, Black},
      {"negative time", {"level 0 10 0", "time -5", "otim x"}, 600000, 0, White},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TEngineSession session = RunEngineSession(c.Input);
    const std::vector<std::string> clocks = LinesStartingWith(session.Sync, "CLOCK|");
    ASSERT_FALSE(clocks.empty());
    const TClockReading last = ParseClockRecord(clocks.back());
    ExpectClock(last.White, c.White, 10000);
    ExpectClock(last.Black, c.Black, 10000);
    EXPECT_EQ(last.Active, c.Active);
  }
}
