// The window's side of an engine match as tests play it: a runner host that
// answers the match questions from a script and records what it was asked,
// and a monitor host that records what the window was told to show.
#pragma once

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <sys/wait.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "GameControllerFixture.h"
#include "TestEnvironment.h"
#include "U_MatchMonitor.h"
#include "U_MatchRunner.h"

// A question takes the front entry of its queue. An empty queue counts as a cancel, so a script
// that is too short ends the dialogue instead of blocking the test.
class TScriptedRunnerHost : public TMatchRunnerHost {
 public:
  bool Busy = false;
  bool Ponder = false;
  std::string Folder;
  // Answers in order; nullopt cancels.
  std::deque<std::optional<std::string>> Executables;
  // Not optional like the other queues, because TMatchAnswer has a Cancel value of its own.
  std::deque<TMatchAnswer> Answers;
  std::deque<std::optional<std::string>> Texts;
  std::deque<std::optional<int>> Integers;
  // What was asked: "select TITLE|INITIAL", "ask", "text CAPTION|INITIAL", "integer".
  std::vector<std::string> Asked;
  std::vector<std::string> Infos;
  int StartedCount = 0;

  bool EngineBusy() override { return Busy; }
  void ShowInfo(const std::string& text) override { Infos.push_back(text); }
  bool SelectExecutable(const std::string& title, const std::string& initialPath, const std::string&,
                        std::string& path) override {
    Asked.push_back("select " + title + "|" + initialPath);
    const std::optional<std::string> answer = Take(Executables);
    // A cancel empties the path here, while InputText and InputInteger leave the caller's value as
    // it was.
    path = answer.value_or("");
    return answer.has_value();
  }
  TMatchAnswer AskYesNoCancel(const std::string&) override {
    Asked.push_back("ask");
    if (Answers.empty()) return TMatchAnswer::Cancel;
    const TMatchAnswer answer = Answers.front();
    Answers.pop_front();
    return answer;
  }
  bool InputText(const std::string& caption, const std::string&, std::string& value) override {
    // Logged before the answer overwrites value, so the entry holds the initial text the runner
    // offered.
    Asked.push_back("text " + caption + "|" + value);
    const std::optional<std::string> answer = Take(Texts);
    if (answer) value = *answer;
    return answer.has_value();
  }
  bool InputInteger(const std::string&, const std::string&, int, int, int, const std::string&, int& value) override {
    Asked.push_back("integer");
    const std::optional<int> answer = Take(Integers);
    if (answer) value = *answer;
    return answer.has_value();
  }
  bool PonderInMatches() override { return Ponder; }
  std::string MatchFolder() override { return Folder; }
  // Runs the write at once, so a test can read the setting right after the call.
  void SaveSetting(const std::function<void()>& write) override { write(); }
  void MatchStarted() override { ++StartedCount; }

 private:
  template <typename T>
  static std::optional<T> Take(std::deque<std::optional<T>>& answers) {
    // Both an empty queue and a queued nullopt return nullopt; just the second one uses up an
    // entry.
    if (answers.empty()) return std::nullopt;
    std::optional<T> answer = answers.front();
    answers.pop_front();
    return answer;
  }
};

// Calls keeps the order of the calls that tests compare as a whole list. Boards, infos and the end
// of the match are kept apart from it, so they don't appear in such a list.
class TRecordingMonitorHost : public TMatchMonitorHost {
 public:
  std::vector<std::string> Calls;
  std::vector<std::string> Infos;
  int Moves = 0;
  int Boards = 0;
  int Clocks = 0;
  bool Ended = false;
  TBoard LastBoard{};

  void ShowBoard(const TBoard& board) override {
    ++Boards;
    LastBoard = board;
  }
  void SetExternalTimes(int64_t whiteMs, int64_t blackMs, int activeSide) override {
    ++Clocks;
    Calls.push_back(fmt::format("times {} {} {}", whiteMs, blackMs, activeSide));
  }
  void ClearExternalTimes() override { Calls.push_back("clear times"); }
  void ClearHistory() override {
    // Moves doubles as the answer of HistoryPlyCount, so it must start again with the history.
    // Boards and Clocks keep counting across games.
    Moves = 0;
    Calls.push_back("clear history");
  }
  void SetHistoryTitle(const std::string& title) override { Calls.push_back("title " + title); }
  void RecordMove(int ply, int from, int to) override {
    ++Moves;
    Calls.push_back(fmt::format("move {} {}{}", ply, SquareToText(from), SquareToText(to)));
  }
  void UpdateGraph(int ply, int score) override { Calls.push_back(fmt::format("graph {} {}", ply, score)); }
  int HistoryPlyCount() override { return Moves; }
  void UpdateMatchPlates() override { Calls.push_back("plates"); }
  // Stays set once the match has ended; TicksToEnd stops on it.
  void MatchEnded() override { Ended = true; }
  void ShowInfo(const std::string& text) override { Infos.push_back(text); }

  // Compares whole entries and ignores their order, as in Called("graph 1 -50").
  bool Called(const std::string& call) const { return std::find(Calls.begin(), Calls.end(), call) != Calls.end(); }
};

inline std::string StandInTool() { return std::string(VESSICK_BIN_DIR) + "/vessick_match_standin"; }

// Replaces the file by default, and with append adds to it as a running match does. Binary mode
// keeps line ends and cut characters byte for byte, and the stream closes on return, so the next
// poll sees the text.
inline void WriteFile(const std::string& path, const std::string& text, bool append = false) {
  std::ofstream file(path, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
  file << text;
}

// Waits until the child has ended, leaving it to be reaped by its poller.
inline void WaitUntilEnded(int pid) {
  siginfo_t info{};
  // WNOWAIT leaves the child's status in place. Without it this call would collect the status, and
  // the monitor's process could no longer learn the exit code.
  waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
}

// A game controller and engine as the monitor drives them, with a host that
// records what it shows.
class MatchMonitorFixture : public GameControllerTest {
 protected:
  TRecordingMonitorHost host;
  std::unique_ptr<TMatchMonitor> monitor;
  std::string folder;
  TMatchFiles files;

  // The base runs first because it provides engine and game. Begin gets handle and pid 0, so no
  // process is held and tests can feed files and records by hand.
  void SetUp() override {
    GameControllerTest::SetUp();
    folder = MakeTempFolder("match");
    files = MatchFileNames(folder, "20260101_120000");
    monitor = std::make_unique<TMatchMonitor>(host, engine, *game);
    monitor->Begin(files, 0, 0, "fairymax", false);
  }

  void TearDown() override {
    // A test may stop while a match still holds the engine as searching, so the flag is cleared
    // first. The monitor was built on engine and game and therefore goes before the base teardown.
    engine.Searching = false;
    monitor.reset();
    GameControllerTest::TearDown();
  }

  // Starts the tool and holds it as the match process.
  void BeginWith(const std::string& tool, const std::vector<std::string>& args, bool uci = false) {
    int pid = 0;
    TProcessHandle handle = 0;
    // The tool's output goes to files.Log, where the monitor finds the text for its closing
    // message. A failed ASSERT leaves just this helper, with the Begin of SetUp still in force.
    ASSERT_TRUE(SpawnProcess(tool, args, folder, files.Log, pid, handle)) << tool;
    monitor->Begin(files, handle, pid, "fairymax", uci);
  }
};
