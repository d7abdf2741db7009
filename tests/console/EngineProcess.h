// Drives a console engine process over pipes: lines to its standard input,
// lines from its standard output with read time-outs, and its exit code.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// How long a wait for a line, a sync record or an exit may last before the
// engine counts as hung. Generous on purpose: it only catches a hang and never
// decides how fast a busy machine must be.
constexpr int HangLimitMs = 60000;

// The path of an executable built beside the tests.
std::string BuiltExecutable(const std::string& name);

// The console engine copied with its libraries into a folder that has no
// network beside or above it, so that it plays on the handcrafted
// evaluation: for the tests that rely on that evaluation's numbers. Made once
// per test process.
const std::string& HandcraftedEngine();

class TEngineProcess {
 public:
  // Starts exe with args in workDir (the test's own folder when empty); the
  // child inherits the test's environment, so HOME is the test home.
  TEngineProcess(const std::string& exe, const std::vector<std::string>& args, const std::string& workDir = "");
  // Kills the child when it still runs.
  ~TEngineProcess();
  TEngineProcess(const TEngineProcess&) = delete;
  TEngineProcess& operator=(const TEngineProcess&) = delete;

  // Raw bytes to the child's standard input; False when the pipe is closed.
  bool Send(std::string_view bytes);
  bool SendLine(std::string_view line) { return Send(std::string(line) + "\n"); }
  void CloseInput();
  // Closes the test's end of the child's standard output.
  void CloseOutput();

  // The next output line without its line feed; nullopt when none came in
  // time or the output ended.
  std::optional<std::string> ReadLine(int timeoutMs = HangLimitMs);
  // Skips lines until one begins with prefix.
  std::optional<std::string> WaitForLine(std::string_view prefix, int timeoutMs = HangLimitMs);
  // Every line until the output ends (or the time-out).
  std::vector<std::string> ReadRemainingLines(int timeoutMs = HangLimitMs);

  // The exit code, 128 + the signal number after a signal; nullopt when the
  // child still runs after the time-out.
  std::optional<int> WaitExit(int timeoutMs = HangLimitMs);

 private:
  int FPid = -1;
  int FInput = -1;
  int FOutput = -1;
  std::string FBuffered;
  bool FOutputEnded = false;
  std::optional<int> FExitCode;
};

// One whole run of the console engine with a fresh sync file: the input
// lines are sent, standard input is closed (which ends the engine as "quit"
// does), and the output and the sync file are collected.
struct TEngineSession {
  std::optional<int> ExitCode;
  std::vector<std::string> Output;
  std::vector<std::string> Sync;
};

TEngineSession RunEngineSession(const std::vector<std::string>& input, const std::vector<std::string>& args = {},
                                const std::string& exe = BuiltExecutable("VessickEngine"));

// The lines of a text file without their line feeds.
std::vector<std::string> ReadLines(const std::string& path);
// The lines that begin with prefix.
std::vector<std::string> LinesStartingWith(const std::vector<std::string>& lines, std::string_view prefix);

// A console engine with a fresh sync file, driven by scripted exchanges. A
// "ping" makes a barrier: its "pong" comes after everything the lines
// before it caused (after the move of a think they started).
class TXboardEngine {
 public:
  explicit TXboardEngine(const std::vector<std::string>& args = {},
                         const std::string& exe = BuiltExecutable("VessickEngine"));

  bool Send(std::string_view line) { return FProcess.SendLine(line); }
  // Sends "ping N" with a fresh N and answers the output lines before its
  // "pong N"; nullopt when it did not come in time.
  std::optional<std::vector<std::string>> Barrier(int timeoutMs = HangLimitMs);
  // The lines read until one beginning with prefix, that one included;
  // nullopt when it did not come in time.
  std::optional<std::vector<std::string>> ReadUntil(std::string_view prefix, int timeoutMs = HangLimitMs);
  std::optional<std::string> WaitForLine(std::string_view prefix, int timeoutMs = HangLimitMs) {
    return FProcess.WaitForLine(prefix, timeoutMs);
  }
  // The sync file as written so far.
  std::vector<std::string> Sync() const { return ReadLines(FSyncFile); }
  // Waits until the sync file holds a line beginning with prefix after the
  // first skip such lines; answers it.
  std::optional<std::string> WaitForSync(std::string_view prefix, size_t skip = 0, int timeoutMs = HangLimitMs) const;
  // Sends "quit" and answers the exit code.
  std::optional<int> Quit();

 private:
  std::string FSyncFile;
  TEngineProcess FProcess;
  int FPings = 0;
};
