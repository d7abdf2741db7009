#include <gtest/gtest.h>

#include "EngineBoardSupport.h"
#include "EngineTestAccess.h"
#include "U_Platform.h"
#include "U_TimeControl.h"

using A = TEngineTestAccess;

namespace {

class EngineTime : public ::testing::Test {
 protected:
  TChessTimeControl& Clock = GlobalTimeControl();
  std::vector<std::string> Lines;

  std::unique_ptr<TEngine> GlobalEngineWith(std::vector<std::string> arguments) {
    TCommandLineScope scope(std::move(arguments));
    auto engine = std::make_unique<TEngine>(false);
    engine->OnSearchDebug = [this](const std::string& line) { Lines.push_back(line); };
    return engine;
  }

  // White's turn on a clock of Ms that stands still while the test runs: the
  // turn starts a minute from now, so the figures do not depend on how long
  // the test takes to reach the search.
  void SuddenDeath(int64_t ms) {
    Clock.ConfigureSuddenDeath(ms);
    Clock.StartGame(White);
    Clock.Stop();
    Clock.SetRemainingTime(White, ms);
    Clock.StartTurnAtTick(White, static_cast<uint64_t>(NowMs()) + 60'000);
  }
};

}  // namespace

TEST_F(EngineTime, FixedTimePerMove) {
  auto engine = GlobalEngineWith({});
  Clock.ConfigureFixedPerMove(1000);
  engine->PrepareSearchTime(White);
  EXPECT_EQ(engine->TimePerMove, 900);
  EXPECT_EQ(engine.get()->*A::SoftSearchDuration, 720);
  EXPECT_EQ(engine.get()->*A::EmergencyExtraMs, 0);
  EXPECT_FALSE(engine.get()->*A::AdaptiveTimeManagement);
  EXPECT_EQ(engine.get()->*A::SearchesSinceBookMove, 0) << "only timed searches count";
  EXPECT_TRUE(Lines.empty());
}

// Sudden death of five minutes, no move made: the first search after the book
// gets a priority of 130.
TEST_F(EngineTime, FirstSearchOnTheClock) {
  auto engine = GlobalEngineWith({});
  SuddenDeath(300000);
  engine->PrepareSearchTime(White);
  EXPECT_EQ(engine.get()->*A::SoftSearchDuration, 6240);
  EXPECT_EQ(engine->TimePerMove, 18720);
  EXPECT_EQ(engine.get()->*A::EmergencyExtraMs, 37440 - 18720);
  EXPECT_EQ(engine.get()->*A::PreparedTimePriorityPercent, 130);
  EXPECT_FALSE(engine.get()->*A::PreparedTacticalPosition);
  EXPECT_EQ(engine.get()->*A::SearchesSinceBookMove, 1);
  ASSERT_EQ(Lines.size(), 1u);
  EXPECT_EQ(Lines[0],
            "Time allocation: soft 6240 ms, hard 18720 ms, priority 130%, surplus share 0 ms, tactical=False, "
            "behindPace=False, postBookSearch=1, postBookBonus=30%, clockDebt=0 ms");
  engine->Init();
  EXPECT_EQ(engine.get()->*A::SearchesSinceBookMove, 0);
  EXPECT_EQ(engine.get()->*A::PreparedTimePriorityPercent, 100);
}

TEST_F(EngineTime, PositionAndSurpriseRaiseThePriority) {
  auto engine = GlobalEngineWith({});
  SuddenDeath(300000);
  // Two captures for White (exd5, Nxd5): +20; first search: +30.
  SetEnginePosition(*engine, "4k3/8/8/3p4/4P3/2N5/8/4K3 w - - 0 1");
  engine.get()->*A::PredictedReply = TMove{52, 36, -1, 0};
  engine.get()->*A::PredictedReplyValid = true;
  engine->PrepareSearchTime(White);  // the last move given to MakeMove is none: a surprise, +20
  EXPECT_EQ(engine.get()->*A::PreparedTimePriorityPercent, 170);
  EXPECT_TRUE(engine.get()->*A::PreparedTacticalPosition);
  EXPECT_FALSE(engine.get()->*A::PredictedReplyValid) << "the prediction is used once";

  // As predicted: no bonus for the reply.
  engine->MakeMove(TMove{52, 36, -1, 0});
  engine.get()->*A::PredictedReply = TMove{52, 36, -1, 0};
  engine.get()->*A::PredictedReplyValid = true;
  engine->PrepareSearchTime(White);
  EXPECT_EQ(engine.get()->*A::PreparedTimePriorityPercent, 25 + 100 + 20) << "second search: post-book bonus 25";
}

TEST_F(EngineTime, TimeScaleSwitchScalesThePriority) {
  auto engine = GlobalEngineWith({"--tm-scale=50"});
  SuddenDeath(300000);
  engine->PrepareSearchTime(White);
  EXPECT_EQ(engine.get()->*A::PreparedTimePriorityPercent, 65);
}

// Only the global engine reads and writes the global clock.
TEST_F(EngineTime, OtherEnginesLeaveTheirLimitsAlone) {
  auto detached = TEngine::CreateDetached(1);
  SuddenDeath(300000);
  detached->TimePerMove = 1234;
  detached->PrepareSearchTime(White);
  EXPECT_EQ(detached->TimePerMove, 1234);
  EXPECT_EQ(detached.get()->*A::SearchesSinceBookMove, 0);
}
