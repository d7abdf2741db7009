/*
 * Checks how a cutechess-cli match is put together and started. The MatchArguments tests compare
 * the results of plain functions with expected values. The MatchCommandTest tests queue the user's
 * answers in a scripted host, run CuteChess1Click once or more, and then look at the messages, the
 * stored settings and the process held by the monitor. The answers must be queued before the
 * click, in the order the flow asks for them. Where a match starts, the arguments are read back
 * from the log that the tool writes.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "MatchFixtures.h"
#include "TestEnvironment.h"
#include "U_Settings.h"

namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

// The request that the cases start from. Fields not set here keep their defaults, and the "plain"
// case relies on those giving no network, ponder or debug arguments.
TMatchRequest PlainRequest() {
  TMatchRequest request;
  request.OwnEngine = "/opt/vessick/VessickEngine";
  request.SyncFile = "/m/Vessick_match_x.sync";
  request.OpponentPath = "/usr/games/fairymax";
  request.OpponentName = "fairymax";
  request.Protocol = "xboard";
  request.TimeControl = "40/5+0.1";
  request.Games = 2;
  request.PgnFile = "/m/Vessick_match_x.pgn";
  return request;
}

// Stops short of the own engine's "proto=xboard", because the network and ponder arguments go
// between this part and the protocol.
const Args OwnPart = {"-engine",
                      "name=The Vessick Tarvel",
                      "cmd=/opt/vessick/VessickEngine",
                      "dir=/opt/vessick",
                      "arg=-xboard",
                      "arg=-gui-sync=/m/Vessick_match_x.sync"};
// The first five entries describe the opponent. From "-each" on, the entries hold for the whole
// match, and the Stockfish cases reuse that tail by its position, so an entry added to the
// opponent's block moves the split.
const Args Rest = {"-engine",
                   "name=fairymax",
                   "cmd=/usr/games/fairymax",
                   "dir=/usr/games",
                   "proto=xboard",
                   "-each",
                   "tc=40/5+0.1",
                   "-games",
                   "2",
                   "-repeat",
                   "-recover",
                   "-concurrency",
                   "1",
                   "-pgnout",
                   "/m/Vessick_match_x.pgn"};

// Order matters here, since the tests compare whole argument lists and not sets of options.
Args Join(std::initializer_list<Args> parts) {
  Args all;
  for (const Args& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(MatchArguments, FollowTheRequest) {
  struct Case {
    const char* what;
    std::function<void(TMatchRequest&)> change;
    Args expected;
  };
  const Args stockfish = {"-engine", "name=Stockfish 2000", "cmd=/e/stockfish-17", "dir=/e", "proto=uci"};
  // Skips the five entries of the fairymax block and keeps everything from "-each" on.
  const Args stockfishRest(Rest.begin() + 5, Rest.end());
  const auto asStockfish = [](TMatchRequest& r, int elo) {
    r.OpponentPath = "/e/stockfish-17";
    r.OpponentName = "Stockfish 2000";
    r.Protocol = "uci";
    r.Stockfish = true;
    r.Elo = elo;
  };
  // For Stockfish, "-debug all" comes before the first engine. The two strength options follow the
  // opponent's protocol, and an Elo of 0 leaves them out altogether instead of passing a zero.
  const Case cases[] = {
      {"plain", [](TMatchRequest&) {}, Join({OwnPart, {"proto=xboard"}, Rest})},
      {"network and ponder",
       [](TMatchRequest& r) {
         r.NnuePath = "/n/vessick.nnue";
         r.Ponder = true;
       },
       Join({OwnPart, {"arg=--nnue=/n/vessick.nnue", "arg=-ponder", "proto=xboard"}, Rest})},
      {"limited stockfish", [&](TMatchRequest& r) { asStockfish(r, 2000); },
       Join({{"-debug", "all"},
             OwnPart,
             {"proto=xboard"},
             stockfish,
             {"option.UCI_LimitStrength=true", "option.UCI_Elo=2000"},
             stockfishRest})},
      {"unrestricted stockfish", [&](TMatchRequest& r) { asStockfish(r, 0); },
       Join({{"-debug", "all"}, OwnPart, {"proto=xboard"}, stockfish, stockfishRest})},
  };
  for (const Case& c : cases) {
    // Each case changes a fresh request, so no setting carries over from the case before.
    TMatchRequest request = PlainRequest();
    c.change(request);
    EXPECT_EQ(BuildMatchArguments(request), c.expected) << c.what;
  }
}

TEST(MatchArguments, FilesAreNamedAfterTheStartTime) {
  const TMatchFiles files = MatchFileNames("/m", "20261215_081502");
  EXPECT_EQ(files.Pgn, "/m/Vessick_match_20261215_081502.pgn");
  EXPECT_EQ(files.Log, "/m/Vessick_match_20261215_081502.log");
  EXPECT_EQ(files.Sync, "/m/Vessick_match_20261215_081502.sync");
  // The stamp depends on the clock, so only its shape is checked: eight digits for the date, an
  // underscore and six digits for the time.
  EXPECT_TRUE(std::regex_match(MatchStamp(), std::regex("20[0-9]{6}_[0-2][0-9][0-5][0-9][0-5][0-9]")));
}

TEST(MatchArguments, OwnEngineIsTheEngineBesideTheProgram) {
  EXPECT_EQ(OwnEngineCommand(), TestExecutableFolder() + "/VessickEngine");
}

TEST(MatchArguments, StockfishStrengthIsZeroOrWithinTheRange) {
  // Both ends of the range are allowed, 0 stands for full strength, and blanks around the number
  // are ignored.
  const std::pair<const char*, int> good[] = {{"0", 0}, {" 1320 ", 1320}, {"2000", 2000}, {"3190", 3190}};
  for (const auto& [text, value] : good) {
    // Starts at -1 so that the "0" case passes only if the parser really writes the zero.
    int elo = -1;
    EXPECT_TRUE(ParseStockfishElo(text, elo)) << text;
    EXPECT_EQ(elo, value);
  }
  // 1319 and 3191 lie just outside the range. "20x0" and "2000.5" begin with digits, so a parser
  // that stopped at the first odd character would wrongly take them.
  for (const char* text : {"1000", "1319", "3191", "-1", "", "20x0", "2000.5"}) {
    int elo = 0;
    EXPECT_FALSE(ParseStockfishElo(text, elo)) << text;
  }
  EXPECT_EQ(StockfishName(2000), "Stockfish 2000");
  EXPECT_EQ(StockfishName(0), "Stockfish unrestricted");
}

// The match command with the stand-in tool, which lists its arguments in
// the log and ends at once.
class MatchCommandTest : public MatchMonitorFixture {
 protected:
  TScriptedRunnerHost runner;
  std::string engines;

  // The settings are written anew before each test, so a test can tell whether the flow stored
  // something or left the values alone.
  void SetUp() override {
    MatchMonitorFixture::SetUp();
    engines = MakeTempFolder("engines");
    runner.Folder = folder + "/CuteChess Matches";
    WriteStringSetting("CuteChessCliPath", StandInTool());
    WriteStringSetting("CuteChessOpponentPath", "");
    WriteStringSetting("StockfishElo", "1500");
  }

  std::string Engine(const std::string& name) {
    const std::string path = engines + "/" + name;
    WriteFile(path, "");
    return path;
  }

  // Script: opponent, then the answers the flow takes in turn.
  void Answer(const std::string& opponent, int games = 2, const std::string& tc = "1+0.1") {
    // Queues one entry of each kind. No protocol answer is queued, so this suits opponents such as
    // tscp181, for which that question is not asked, or flows that end before it.
    runner.Executables.push_back(opponent);
    runner.Integers.push_back(games);
    runner.Texts.push_back(tc);
  }

  // The tool's arguments, read from its log once it has ended.
  Args ToolArguments() {
    // The log is complete only after the tool has ended, so wait before reading it.
    WaitUntilEnded(monitor->Process().Pid());
    Args args;
    std::ifstream log(monitor->State().Files.Log);
    for (std::string line; std::getline(log, line);) {
      // Each argument has a line of its own, so one with spaces, such as "name=The Vessick
      // Tarvel", stays whole. Lines without the four-character prefix are skipped.
      if (line.starts_with("arg ")) args.push_back(line.substr(4));
    }
    return args;
  }

  // A process that has ended still counts as held until it is released, so this stays true
  // although the tool ends at once.
  bool Started() const { return runner.StartedCount == 1 && monitor->Process().Held(); }
};

TEST_F(MatchCommandTest, StartsTheToolWithTheMatchAndTellsWhereThePgnGoes) {
  const std::string opponent = Engine("tscp181");
  Answer(opponent, 3, "40/5+0.1");
  CuteChess1Click(runner, *monitor);
  ASSERT_TRUE(Started()) << (runner.Infos.empty() ? "" : runner.Infos.back());
  EXPECT_EQ(runner.Asked, (Args{"select Select the opponent chess engine|", "integer",
                                "text CuteChess match|40/5+0.1"}));  // no protocol question for tscp
  const TMatchFiles& files = monitor->State().Files;
  EXPECT_TRUE(fs::path(files.Pgn).parent_path() == runner.Folder);
  EXPECT_TRUE(fs::exists(files.Sync));
  const Args args = ToolArguments();
  // 22 is the six entries of OwnPart, the own "proto=xboard" and the fifteen entries of Rest. The
  // fixed positions below depend on this count, so the test stops here if it differs.
  ASSERT_EQ(args.size(), 22u);
  EXPECT_EQ(args[0], "-engine");
  EXPECT_EQ(args[2], "cmd=" + OwnEngineCommand());
  EXPECT_EQ(args[5], "arg=-gui-sync=" + files.Sync);
  EXPECT_EQ(args[6], "proto=xboard");
  EXPECT_EQ(args[8], "name=tscp181");
  EXPECT_EQ(args[11], "proto=xboard");
  EXPECT_EQ(args[15], "3");
  EXPECT_EQ(runner.Infos, (Args{"CuteChess match started. Moves will be shown on this board.\nProcess ID: " +
                                std::to_string(monitor->Process().Pid()) + "\nPGN output:\n" + files.Pgn}));
  // A match that starts stores both the tool and the opponent, and the later tests check that
  // cancelled or failed ones leave the opponent unstored.
  EXPECT_EQ(ReadStringSetting("CuteChessCliPath", ""), StandInTool());
  EXPECT_EQ(ReadStringSetting("CuteChessOpponentPath", ""), opponent);
  EXPECT_TRUE(engine.Searching);
  EXPECT_EQ(monitor->State().OpponentName, "tscp181");
}

TEST_F(MatchCommandTest, NamesAStockfishOpponentByItsStrength) {
  struct Case {
    const char* elo;
    bool starts;
    const char* name;
    size_t argumentCount;
  };
  // Against the 22 arguments of a plain match, "-debug all" adds two, which gives 24, and a
  // limited strength adds two options more, which gives 26.
  const Case cases[] = {
      {"2000", true, "Stockfish 2000", 26}, {"0", true, "Stockfish unrestricted", 24}, {"1000", false, "", 0}};
  for (const Case& c : cases) {
    // Lets go of the process from the round before, which would otherwise still be held when
    // Started() is checked.
    monitor->Process().Release();
    // Put back to 1500 each round, so that the refused 1000 can be seen to leave the stored value
    // alone.
    WriteStringSetting("StockfishElo", "1500");
    runner = TScriptedRunnerHost{};
    runner.Folder = folder;
    runner.Executables.push_back(Engine("stockfish-17"));
    runner.Answers.push_back(TMatchAnswer::Yes);
    // The strength is asked for before the time control, and both are taken from Texts, so this
    // entry must be queued first.
    runner.Texts.push_back(c.elo);
    runner.Integers.push_back(2);
    runner.Texts.push_back("1+0.1");
    CuteChess1Click(runner, *monitor);
    ASSERT_EQ(Started(), c.starts) << c.elo;
    if (!c.starts) {
      EXPECT_EQ(runner.Infos, (Args{"Enter 0 for full strength, or an Elo between 1320 and 3190."}));
      EXPECT_EQ(ReadStringSetting("StockfishElo", ""), "1500");
      continue;
    }
    const Args args = ToolArguments();
    EXPECT_EQ(args.size(), c.argumentCount) << c.elo;
    EXPECT_EQ(args[0], "-debug");
    EXPECT_NE(std::find(args.begin(), args.end(), std::string("name=") + c.name), args.end());
    EXPECT_EQ(ReadStringSetting("StockfishElo", ""), c.elo);
  }
}

TEST_F(MatchCommandTest, RefusesOpponentsThatAreNoOutsideEngine) {
  const std::string refusalOwn = "Choose another engine executable as the opponent.";
  const std::string refusalTool =
      "cutechess-cli is the tournament manager, not a chess engine.\nChoose TSCP, Stockfish, or another engine "
      "executable.";
  // The third path names the own engine in other words, through ".." and in capitals, so comparing
  // the path texts alone would not refuse it.
  const std::pair<std::string, std::string> cases[] = {
      {OwnEngineCommand(), refusalOwn},
      {RunningExecutable(), refusalOwn},
      {TestExecutableFolder() + "/../bin/VESSICKENGINE", refusalOwn},
      {StandInTool(), refusalTool},
  };
  for (const auto& [opponent, refusal] : cases) {
    runner.Infos.clear();
    Answer(opponent);
    CuteChess1Click(runner, *monitor);
    EXPECT_EQ(runner.Infos, Args{refusal}) << opponent;
    EXPECT_FALSE(monitor->Process().Held());
  }
}

TEST_F(MatchCommandTest, CancelledQuestionsStartNothingAndStoreNothing) {
  const std::string fairymax = Engine("fairymax");
  // Each script gets one question further than the one before: no opponent, no protocol, no number
  // of games, and last a time control of blanks only. A question whose queue is empty counts as
  // cancelled.
  const std::function<void()> scripts[] = {
      [&] { runner.Executables.push_back(std::nullopt); },
      [&] { runner.Executables.push_back(fairymax); },  // the protocol question cancelled
      [&] {
        runner.Executables.push_back(fairymax);
        runner.Answers.push_back(TMatchAnswer::No);
      },
      [&] {
        runner.Executables.push_back(fairymax);
        runner.Answers.push_back(TMatchAnswer::No);
        runner.Integers.push_back(2);
        runner.Texts.push_back("   ");
      },
  };
  for (const auto& script : scripts) {
    // A new host drops answers left over from the script before, which would otherwise answer a
    // question meant to be cancelled.
    runner = TScriptedRunnerHost{};
    runner.Folder = folder;
    script();
    CuteChess1Click(runner, *monitor);
    EXPECT_FALSE(monitor->Process().Held());
    EXPECT_TRUE(runner.Infos.empty());
  }
  EXPECT_EQ(ReadStringSetting("CuteChessOpponentPath", ""), "");
}

TEST_F(MatchCommandTest, AsksForTheToolUntilTheCommandLineToolIsChosen) {
  WriteStringSetting("CuteChessCliPath", folder + "/missing-tool");
  const std::string gui = Engine("cutechess");
  // The queue serves both kinds of selection: first the GUI, which is turned down, then the real
  // tool, then the opponent that Answer adds.
  runner.Executables.push_back(gui);
  runner.Executables.push_back(StandInTool());
  Answer(Engine("tscp181"));
  CuteChess1Click(runner, *monitor);
  ASSERT_TRUE(Started());
  // Only the first message is compared, since the match that starts afterwards adds its own.
  EXPECT_EQ(runner.Infos.front(),
            "This is the CuteChess GUI. Select cutechess-cli (the command-line version) to run a match.");
  EXPECT_EQ(runner.Asked[0], "select Select cutechess-cli|" + folder + "/missing-tool");
  // The second question suggests cutechess-cli in the folder of the GUI that was just chosen, not
  // the missing path from the settings.
  EXPECT_EQ(runner.Asked[1], "select Select cutechess-cli|" + engines + "/cutechess-cli");
  EXPECT_EQ(ReadStringSetting("CuteChessCliPath", ""), StandInTool());
}

TEST_F(MatchCommandTest, RefusesWhileBusyOrWhileAMatchRuns) {
  runner.Busy = true;
  CuteChess1Click(runner, *monitor);
  EXPECT_EQ(runner.Infos, Args{"Please wait until the current search has finished."});

  int pid = 0;
  TProcessHandle handle = 0;
  // A process that sleeps for 30 seconds plays the part of a running match, long enough to still
  // be alive at the next click.
  ASSERT_TRUE(SpawnProcess("/bin/sleep", {"30"}, "", folder + "/sleep.log", pid, handle));
  monitor->Begin(files, handle, pid, "x", false);
  runner.Infos.clear();
  CuteChess1Click(runner, *monitor);
  EXPECT_EQ(runner.Infos, Args{"A CuteChess match is already running."});
  kill(pid, SIGKILL);
  WaitUntilEnded(pid);

  // Its process has ended but is still held: released, and the new match starts.
  runner.Infos.clear();
  Answer(Engine("tscp181"));
  CuteChess1Click(runner, *monitor);
  EXPECT_TRUE(Started());
  EXPECT_NE(monitor->Process().Pid(), pid);
}

TEST_F(MatchCommandTest, ReportsAFolderOrToolThatFails) {
  WriteFile(folder + "/file", "");
  // A folder cannot be made below a plain file, so creating it fails whatever rights the test runs
  // with.
  runner.Folder = folder + "/file/matches";
  Answer(Engine("tscp181"));
  CuteChess1Click(runner, *monitor);
  EXPECT_EQ(runner.Infos, Args{"Unable to create match folder:\n" + runner.Folder});

  const std::string notRunnable = Engine("cutechess-cli");
  // Without any execute bit the file cannot be started, while its name still passes as the
  // command-line tool, so the failure comes at the start itself.
  chmod(notRunnable.c_str(), 0644);
  WriteStringSetting("CuteChessCliPath", notRunnable);
  runner.Folder = folder;
  runner.Infos.clear();
  Answer(Engine("tscp181"));
  CuteChess1Click(runner, *monitor);
  EXPECT_EQ(runner.Infos, Args{"CuteChess could not be started."});
  EXPECT_FALSE(monitor->Process().Held());
  // The same host serves both attempts, so zero covers the failed folder as well as the failed
  // tool.
  EXPECT_EQ(runner.StartedCount, 0);
  EXPECT_EQ(ReadStringSetting("CuteChessOpponentPath", ""), "");
}

}  // namespace
