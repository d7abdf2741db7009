// A real match: the match command starts the real cutechess-cli between the
// own console engine and fairymax, and the monitor follows it to the end.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <thread>

#include "MatchFixtures.h"
#include "U_Settings.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* Fairymax = "/usr/games/fairymax";

std::string CuteChessCli() {
  // weakly_canonical also resolves ".." when the file does not exist, so a missing tool leads to a
  // skipped test with a readable path and not to an exception.
  return fs::weakly_canonical(fs::path(VESSICK_SOURCE_DIR) / ".." / "shared" / "tools" / "cutechess-cli").string();
}

// The tool answers --version with exit code 0 (it needs its Qt 5 library).
bool ToolRuns(const std::string& tool, const std::string& log) {
  int pid = 0, code = -1;
  TProcessHandle handle = 0;
  // A missing file or a failed start returns false before anything is polled.
  if (!fs::exists(tool) || !SpawnProcess(tool, {"--version"}, "", log, pid, handle)) return false;
  while (PollProcess(handle, code)) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return code == 0;
}

// The own engine's wins, draws and losses as the PGN's tags tell them.
std::string RecapFromTags(const std::string& pgn) {
  // Matches only where the White, Black and Result tags follow each other with nothing but white
  // space between them, as in the usual PGN tag order.
  const std::regex game(R"re(\[White "([^"]*)"\]\s*\[Black "([^"]*)"\]\s*\[Result "([^"]*)"\])re");
  int wins = 0, draws = 0, losses = 0;
  for (std::sregex_iterator it(pgn.begin(), pgn.end(), game), end; it != end; ++it) {
    const int own = (*it)[1] == OwnEngineName ? 1 : -1;
    const std::string result = (*it)[3];
    if (result == "1/2-1/2") ++draws;
    // The result is told from White's side. With fairymax as White, own is -1, so "1-0" counts as
    // a loss and "0-1" as a win. An unfinished "*" counts nowhere.
    if (result == "1-0") ++(own == 1 ? wins : losses);
    if (result == "0-1") ++(own == 1 ? losses : wins);
  }
  // Doubled braces print as single ones, which makes the recap a PGN comment.
  return fmt::format("{{Match recap for The Vessick Tarvel: Wins {}, Draws {}, Losses {}.}}", wins, draws, losses);
}

using MatchToolTest = MatchMonitorFixture;

TEST_F(MatchToolTest, PlaysTwoGamesAgainstFairymaxShownLiveAndRecapped) {
  const std::string tool = CuteChessCli();
  if (!ToolRuns(tool, folder + "/version.log")) GTEST_SKIP() << "cutechess-cli does not run here: " << tool;
  if (!fs::exists(Fairymax)) GTEST_SKIP() << "fairymax is not installed";

  TScriptedRunnerHost runner;
  runner.Folder = folder + "/CuteChess Matches";
  WriteStringSetting("CuteChessCliPath", tool);
  runner.Executables.push_back(Fairymax);
  // Answers the protocol question, which is asked for fairymax.
  runner.Answers.push_back(TMatchAnswer::No);
  runner.Integers.push_back(2);
  runner.Texts.push_back("2+0.05");
  CuteChess1Click(runner, *monitor);
  ASSERT_EQ(runner.StartedCount, 1) << (runner.Infos.empty() ? "" : runner.Infos.back());

  int movesWhileRunning = 0;
  bool platesNamed = false;
  for (int tick = 0; !host.Ended && tick < 3000; ++tick) {  // 300 s only catches a hang
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    monitor->Tick();
    if (monitor->Process().Held()) {
      // Taken only while the process is held, so moves first shown after the match had ended would
      // not count as shown live.
      movesWhileRunning = host.Moves;
      platesNamed = platesNamed || monitor->State().OpponentName == "fairymax";
    }
  }
  ASSERT_TRUE(host.Ended) << "the match did not end";
  EXPECT_GT(movesWhileRunning, 0);
  EXPECT_TRUE(platesNamed);
  EXPECT_GT(host.Clocks, 0);
  EXPECT_GT(host.Boards, movesWhileRunning);
  EXPECT_EQ(monitor->State().LastGameIndex, 2);
  EXPECT_TRUE(monitor->State().Finished);
  EXPECT_FALSE(engine.Searching);

  const std::string pgnFile = monitor->State().Files.Pgn;
  ASSERT_EQ(host.Infos.size(), 1u);
  EXPECT_EQ(host.Infos[0],
            "CuteChess match finished.\nPGN:\n" + pgnFile + "\nDiagnostic log:\n" + monitor->State().Files.Log);
  AppendMatchRecap(pgnFile);
  const std::string pgn = ReadWholeFile(pgnFile);
  const std::regex event(R"(\[Event )");
  // Each game in a PGN file has one Event tag, so this counts the games.
  EXPECT_EQ(std::distance(std::sregex_iterator(pgn.begin(), pgn.end(), event), std::sregex_iterator()), 2);
  const std::string recap = RecapFromTags(pgn);
  EXPECT_TRUE(pgn.ends_with("\n" + recap + "\n")) << pgn;
  // The first and the last place agree only if the recap stands in the file once. That it is there
  // at all was checked just above.
  EXPECT_EQ(pgn.find("{Match recap"), pgn.rfind("{Match recap"));
}

}  // namespace
