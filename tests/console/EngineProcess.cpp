/*
 * Runs an engine as a child process and exchanges lines with it over two pipes. TEngineProcess
 * owns the process and the pipe ends; output gathers in a buffer from which ReadLine cuts lines,
 * and the other readers are built on it. RunEngineSession makes one complete run from a script,
 * while TXboardEngine keeps an engine open for step-by-step exchanges. Time limits become one
 * deadline on a steady clock, so a wait made of several reads does not start its limit afresh.
 */
#include "EngineProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "TestEnvironment.h"

namespace {

// The steady clock keeps deadlines right when the system time is changed.
int64_t MonotonicMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

std::string BuiltExecutable(const std::string& name) { return std::string(VESSICK_BIN_DIR) + "/" + name; }

const std::string& HandcraftedEngine() {
  // Three folders deep, so that every folder the start-up searches for a
  // network lies inside the test's own.
  static const std::string path = [] {
    const std::filesystem::path folder = std::filesystem::path(MakeTempFolder("handcrafted")) / "a" / "b" / "bin";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(BuiltExecutable("VessickEngine"), folder / "VessickEngine");
    // The libraries are optional parts of a build.
    for (const char* name : {"libVessickNnue.so", "libFathomProbe.so"}) {
      if (std::filesystem::exists(BuiltExecutable(name)))
        std::filesystem::copy_file(BuiltExecutable(name), folder / name);
    }
    return (folder / "VessickEngine").string();
  }();
  return path;
}

TEngineProcess::TEngineProcess(const std::string& exe, const std::vector<std::string>& args,
                               const std::string& workDir) {
  // Writing to a child that has ended must fail, not kill the test.
  std::signal(SIGPIPE, SIG_IGN);
  int toChild[2];
  int fromChild[2];
  // Close-on-exec keeps these descriptors out of every engine started. A child that held a copy of
  // the write end of its own input would never see that input end.
  if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  // The argument list is built before the fork, as memory allocation in the child of a threaded
  // process can hang. It only points into exe and args.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(exe.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  FPid = fork();
  if (FPid < 0) throw std::runtime_error("fork failed");
  if (FPid == 0) {
    // The copies made by dup2 do not carry the close-on-exec flag, so they survive execv.
    dup2(toChild[0], STDIN_FILENO);
    dup2(fromChild[1], STDOUT_FILENO);
    // An ignored signal stays ignored across execv, so the child gets its default back.
    signal(SIGPIPE, SIG_DFL);
    // The folder changes before execv, so a relative exe is looked up from workDir. As in a shell,
    // 126 and 127 mark a program that could not be started.
    if (!workDir.empty() && chdir(workDir.c_str()) != 0) _exit(126);
    execv(exe.c_str(), argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and stream buffers copied from
    // the test process.
    _exit(127);
  }
  // The parent gives up the child's ends. If it kept the write end of the output, reading would
  // never reach the end after the child exits.
  close(toChild[0]);
  close(fromChild[1]);
  FInput = toChild[1];
  FOutput = fromChild[0];
}

TEngineProcess::~TEngineProcess() {
  CloseInput();
  CloseOutput();
  // A stored exit code means the child was already waited for and its process number may belong to
  // another process, so it must not be signalled. Otherwise waitpid follows the kill to leave no
  // zombie.
  if (!FExitCode && FPid > 0) {
    kill(FPid, SIGKILL);
    waitpid(FPid, nullptr, 0);
  }
}

// Goes on after partial writes until everything is sent. The pipe blocks when it is full, and no
// time limit applies here.
bool TEngineProcess::Send(std::string_view bytes) {
  while (!bytes.empty() && FInput >= 0) {
    const ssize_t n = write(FInput, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return bytes.empty();
}

void TEngineProcess::CloseInput() {
  if (FInput >= 0) close(FInput);
  // The reset makes a second close harmless; the number could by then belong to another open file.
  FInput = -1;
}

void TEngineProcess::CloseOutput() {
  if (FOutput >= 0) close(FOutput);
  FOutput = -1;
}

std::optional<std::string> TEngineProcess::ReadLine(int timeoutMs) {
  const int64_t deadline = MonotonicMs() + timeoutMs;
  for (;;) {
    // The buffer comes before the deadline and the end of output, so lines already received are
    // still handed out with a time limit of 0 or after the child has ended.
    if (const size_t end = FBuffered.find('\n'); end != std::string::npos) {
      std::string line = FBuffered.substr(0, end);
      FBuffered.erase(0, end + 1);
      return line;
    }
    const int64_t left = deadline - MonotonicMs();
    if (FOutputEnded || FOutput < 0 || left <= 0) return std::nullopt;
    pollfd watched{FOutput, POLLIN, 0};
    const int ready = poll(&watched, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    char chunk[4096];
    const ssize_t n = read(FOutput, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      FOutputEnded = true;
      // Goes back to the checks above, which then answer nullopt. Text after the last line feed
      // stays in the buffer and is not returned as a line.
      continue;
    }
    FBuffered.append(chunk, static_cast<size_t>(n));
  }
}

std::optional<std::string> TEngineProcess::WaitForLine(std::string_view prefix, int timeoutMs) {
  const int64_t deadline = MonotonicMs() + timeoutMs;
  // Each read gets only the time that is left: with a limit of 60000 ms and 20000 ms used, the
  // next has 40000. Lines skipped here are lost to later reads.
  while (std::optional<std::string> line = ReadLine(static_cast<int>(std::max<int64_t>(deadline - MonotonicMs(), 0)))) {
    if (line->starts_with(prefix)) return line;
  }
  return std::nullopt;
}

std::vector<std::string> TEngineProcess::ReadRemainingLines(int timeoutMs) {
  const int64_t deadline = MonotonicMs() + timeoutMs;
  std::vector<std::string> lines;
  while (std::optional<std::string> line = ReadLine(static_cast<int>(std::max<int64_t>(deadline - MonotonicMs(), 0)))) {
    lines.push_back(std::move(*line));
  }
  return lines;
}

std::optional<int> TEngineProcess::WaitExit(int timeoutMs) {
  // A child can be waited for successfully only once, so later calls need the stored code.
  if (FExitCode) return FExitCode;
  const int64_t deadline = MonotonicMs() + timeoutMs;
  for (;;) {
    int status = 0;
    const pid_t r = waitpid(FPid, &status, WNOHANG);
    if (r == FPid) {
      // A child killed by SIGKILL, signal 9, gives 137.
      FExitCode = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
      return FExitCode;
    }
    if (r < 0 && errno != EINTR) return std::nullopt;
    // Tested after waitpid, so a limit of 0 still asks once.
    if (MonotonicMs() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

TEngineSession RunEngineSession(const std::vector<std::string>& input, const std::vector<std::string>& args,
                                const std::string& exe) {
  constexpr int SessionLimitMs = 120000;
  const std::string syncFile = MakeTempFolder("session") + "/game.sync";
  std::vector<std::string> allArgs = args;
  allArgs.push_back("-gui-sync=" + syncFile);
  TEngineProcess engine(exe, allArgs);
  for (const std::string& line : input) engine.SendLine(line);
  engine.CloseInput();
  TEngineSession session;
  // The engine ends at the close of its input; the generous limits only stop a
  // hung engine, they never decide how long a busy machine may take.
  session.Output = engine.ReadRemainingLines(SessionLimitMs);
  session.ExitCode = engine.WaitExit(SessionLimitMs);
  // Read after the wait for the exit, when an engine that ended has written all its records.
  session.Sync = ReadLines(syncFile);
  return session;
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  const std::string text = ReadWholeFile(path);
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    // Keeps a last line that has no line feed. A text that ends in one adds no empty line: "a\n"
    // gives one line, "a\n\nb" gives three.
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> LinesStartingWith(const std::vector<std::string>& lines, std::string_view prefix) {
  std::vector<std::string> found;
  for (const std::string& line : lines) {
    if (line.starts_with(prefix)) found.push_back(line);
  }
  return found;
}

TXboardEngine::TXboardEngine(const std::vector<std::string>& args, const std::string& exe)
    : FSyncFile(MakeTempFolder("xboard") + "/game.sync"), FProcess([&] {
        // FSyncFile is declared before FProcess and so is ready when this runs. The process is
        // built straight into the member, as it cannot be copied.
        std::vector<std::string> all = args;
        all.push_back("-gui-sync=" + FSyncFile);
        return TEngineProcess(exe, all);
      }()) {}

std::optional<std::vector<std::string>> TXboardEngine::ReadUntil(std::string_view prefix, int timeoutMs) {
  const int64_t deadline = MonotonicMs() + timeoutMs;
  std::vector<std::string> lines;
  while (std::optional<std::string> line =
             FProcess.ReadLine(static_cast<int>(std::max<int64_t>(deadline - MonotonicMs(), 0)))) {
    lines.push_back(*line);
    if (line->starts_with(prefix)) return lines;
  }
  // The lines gathered before the time-out are dropped with it.
  return std::nullopt;
}

std::optional<std::vector<std::string>> TXboardEngine::Barrier(int timeoutMs) {
  // A new number for each ping keeps a late pong of a barrier that timed out from ending the next
  // one; it is then merely among the lines answered.
  const std::string pong = "pong " + std::to_string(++FPings);
  Send("ping " + std::to_string(FPings));
  std::optional<std::vector<std::string>> lines = ReadUntil(pong, timeoutMs);
  // ReadUntil ends with the matching line, so this removes the pong itself.
  if (lines) lines->pop_back();
  return lines;
}

std::optional<std::string> TXboardEngine::WaitForSync(std::string_view prefix, size_t skip, int timeoutMs) const {
  const int64_t deadline = MonotonicMs() + timeoutMs;
  // Reads the whole file again on each pass, and at least once even with a limit of 0. A skip of 2
  // answers the third matching line.
  do {
    const std::vector<std::string> found = LinesStartingWith(Sync(), prefix);
    if (found.size() > skip) return found[skip];
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (MonotonicMs() < deadline);
  return std::nullopt;
}

std::optional<int> TXboardEngine::Quit() {
  Send("quit");
  return FProcess.WaitExit();
}
