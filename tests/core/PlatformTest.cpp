#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <new>
#include <sstream>
#include <thread>
#include <vector>

#include "TestEnvironment.h"
#include "U_Platform.h"

namespace fs = std::filesystem;

namespace {

// Polls until the child ends; answers its exit code, or -1 when it is still
// running after ten seconds.
int WaitForExit(TProcessHandle handle) {
  int code = 0;
  for (int i = 0; i < 2000; ++i) {
    if (!PollProcess(handle, code)) return code;
    usleep(5000);
  }
  return -1;
}

// Puts one end of a pipe in place of a standard descriptor for the lifetime
// of the object; the other end stays with the test.
class PipedDescriptor {
 public:
  explicit PipedDescriptor(int target) : target_(target), saved_(dup(target)) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    const bool isInput = target == STDIN_FILENO;
    dup2(isInput ? fds[0] : fds[1], target);
    close(isInput ? fds[0] : fds[1]);
    testEnd_ = isInput ? fds[1] : fds[0];
  }
  ~PipedDescriptor() {
    Restore();
    if (testEnd_ >= 0) close(testEnd_);
  }
  // Puts the original descriptor back; the pipe end it held is closed.
  void Restore() {
    if (saved_ < 0) return;
    dup2(saved_, target_);
    close(saved_);
    saved_ = -1;
  }
  int TestEnd() const { return testEnd_; }
  void CloseTestEnd() {
    close(testEnd_);
    testEnd_ = -1;
  }

 private:
  int target_;
  int saved_;
  int testEnd_ = -1;
};

// Delivers SIGUSR1 with a handler that does nothing and does not restart
// system calls, so blocked reads and writes see EINTR or return short.
class InterruptingSignal {
 public:
  InterruptingSignal() {
    struct sigaction action {};
    action.sa_handler = [](int) {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGUSR1, &action, &saved_);
  }
  ~InterruptingSignal() { sigaction(SIGUSR1, &saved_, nullptr); }

 private:
  struct sigaction saved_ {};
};

}  // namespace

TEST(SpawnProcess, OutputAndErrorShareOneLogInOrder) {
  const fs::path log = fs::path(MakeTempFolder("spawn")) / "child.log";
  int pid = 0;
  TProcessHandle handle = 0;
  ASSERT_TRUE(SpawnProcess("/bin/sh", {"-c", "printf A; printf B >&2; printf C; exit 3"}, "", log, pid, handle));
  EXPECT_GT(pid, 0);
  EXPECT_EQ(handle, pid);
  EXPECT_EQ(WaitForExit(handle), 3);
  EXPECT_EQ(ReadWholeFile(log), "ABC");

  int code = 99;
  EXPECT_FALSE(PollProcess(handle, code)) << "an ended child is reaped once";
  EXPECT_EQ(code, 0);

  ASSERT_TRUE(SpawnProcess("/bin/sh", {"-c", "printf Z"}, "", log, pid, handle));
  EXPECT_EQ(WaitForExit(handle), 0);
  EXPECT_EQ(ReadWholeFile(log), "Z") << "a second spawn truncates the log";
}

TEST(SpawnProcess, RunsInTheWorkingFolderWithEmptyInput) {
  const fs::path folder = MakeTempFolder("workdir");
  const fs::path log = folder / "child.log";
  int pid = 0;
  TProcessHandle handle = 0;
  ASSERT_TRUE(SpawnProcess("/bin/sh", {"-c", "pwd; cat; echo done"}, folder, log, pid, handle));
  EXPECT_EQ(WaitForExit(handle), 0);
  EXPECT_EQ(ReadWholeFile(log), fs::canonical(folder).string() + "\ndone\n");
}

TEST(SpawnProcess, ChildEndedBySignalAndRunningChild) {
  const fs::path log = fs::path(MakeTempFolder("signal")) / "child.log";
  int pid = 0;
  TProcessHandle handle = 0;
  ASSERT_TRUE(SpawnProcess("/bin/sleep", {"30"}, "", log, pid, handle));
  int code = 99;
  EXPECT_TRUE(PollProcess(handle, code));
  EXPECT_EQ(code, 0);
  kill(pid, SIGTERM);
  EXPECT_EQ(WaitForExit(handle), 128 + SIGTERM);
  ReleaseProcess(handle);
  EXPECT_EQ(handle, 0);
  EXPECT_FALSE(PollProcess(handle, code));
}

TEST(SpawnProcess, FailuresStartNothing) {
  const std::string folder = MakeTempFolder("fail");
  const struct {
    const char* what;
    std::string exe, workDir, log;
  } cases[] = {
      {"missing executable", folder + "/no-such-program", "", folder + "/a.log"},
      {"no search along PATH", "sh", "", folder + "/b.log"},
      {"missing working folder", "/bin/sh", folder + "/no-such-folder", folder + "/c.log"},
      {"log in a missing folder", "/bin/sh", "", folder + "/no-such-folder/d.log"},
  };
  for (const auto& c : cases) {
    int pid = 7;
    TProcessHandle handle = 7;
    EXPECT_FALSE(SpawnProcess(c.exe, {"-c", "exit 0"}, c.workDir, c.log, pid, handle)) << c.what;
    EXPECT_EQ(pid, 0) << c.what;
    EXPECT_EQ(handle, 0) << c.what;
  }
}

TEST(StandardInput, ReadsWhatIsWaitingUntilEndOfInput) {
  PipedDescriptor input(STDIN_FILENO);
  ASSERT_EQ(write(input.TestEnd(), "xyz", 3), 3);
  input.CloseTestEnd();
  char buffer[8] = {};
  ASSERT_EQ(ReadStdin(buffer, 2), 2u);
  EXPECT_EQ(std::string(buffer, 2), "xy");
  ASSERT_EQ(ReadStdin(buffer, sizeof buffer), 1u);
  EXPECT_EQ(buffer[0], 'z');
  EXPECT_EQ(ReadStdin(buffer, sizeof buffer), 0u);
}

TEST(StandardInput, SignalDoesNotEndInput) {
  InterruptingSignal signal;
  PipedDescriptor input(STDIN_FILENO);
  const pthread_t reader = pthread_self();
  std::thread feeder([&] {
    usleep(50000);
    pthread_kill(reader, SIGUSR1);
    usleep(50000);
    EXPECT_EQ(write(input.TestEnd(), "z", 1), 1);
  });
  char b = 0;
  const size_t read = ReadStdin(&b, 1);
  feeder.join();
  EXPECT_EQ(read, 1u);
  EXPECT_EQ(b, 'z');
}

TEST(StandardOutput, ConcurrentLinesArriveWhole) {
  constexpr int Writers = 4;
  constexpr int LinesEach = 6;
  constexpr size_t LineLength = 150000;  // far beyond what a pipe takes at once
  InterruptingSignal signal;
  PipedDescriptor output(STDOUT_FILENO);
  std::string received;
  std::thread reader([&] {
    char buffer[4096];
    ssize_t n;
    while ((n = read(output.TestEnd(), buffer, sizeof buffer)) != 0) {
      if (n > 0) received.append(buffer, static_cast<size_t>(n));
    }
  });
  std::atomic<int> finished{0};
  std::vector<std::thread> writers;
  for (int w = 0; w < Writers; ++w) {
    writers.emplace_back([w, &finished] {
      const std::string line(LineLength, static_cast<char>('a' + w));
      for (int i = 0; i < LinesEach; ++i) WriteStdout(line + "\n");
      ++finished;
    });
  }
  // Signals the writers while they block on the full pipe; a writer that has
  // finished is still joinable, so its handle stays valid.
  std::thread interrupter([&] {
    while (finished < Writers) {
      for (std::thread& t : writers) pthread_kill(t.native_handle(), SIGUSR1);
      usleep(200);
    }
  });
  interrupter.join();
  for (std::thread& t : writers) t.join();
  WriteStdout("");
  output.Restore();
  reader.join();

  std::map<char, int> lines;
  std::istringstream in(received);
  for (std::string line; std::getline(in, line);) {
    ASSERT_EQ(line.size(), LineLength);
    ASSERT_EQ(line.find_first_not_of(line[0]), std::string::npos) << "lines interleaved";
    ++lines[line[0]];
  }
  ASSERT_EQ(lines.size(), static_cast<size_t>(Writers));
  for (const auto& [letter, count] : lines) EXPECT_EQ(count, LinesEach) << letter;
}

// Wherever the build folder lies: the build's own files, named from each
// folder the search passes, are found from the executable's folder and three
// above it, and no further.
TEST(Folders, ExecutableDirAndUpwardSearch) {
  const fs::path bin = TestExecutableFolder();
  EXPECT_EQ(ExecutableDir(), bin.string() + "/");
  const fs::path self = fs::read_symlink("/proc/self/exe");
  EXPECT_EQ(FindUpwards(self.filename().string()), self.string());
  const fs::path build = bin.parent_path();
  const fs::path cache = build / "CMakeCache.txt";
  fs::path name = "CMakeCache.txt";
  fs::path above = build;
  for (int level = 1; level <= 4 && above.has_relative_path(); ++level) {
    EXPECT_EQ(FindUpwards(name.string()), level <= 3 ? cache.string() : "") << name;
    name = above.filename() / name;
    above = above.parent_path();
  }
  EXPECT_EQ(FindUpwards("no-such-file.vessick"), "");
  EXPECT_EQ(FindUpwards(bin.filename().string()), "") << "folders are not files";
}

// A file's first bytes: as many as asked while it holds them, else all it
// holds, and nothing from what cannot be opened or read as a file.
TEST(Files, ReadFileStartReadsUpToTheCountAsked) {
  const std::string folder = MakeTempFolder("read");
  const std::string ten = folder + "/ten.bin";
  std::ofstream(ten, std::ios::binary) << "0123456789";
  const struct {
    std::string Path;
    size_t Asked;
    std::string Read;
  } cases[] = {
      {ten, 4, "0123"}, {ten, 10, "0123456789"}, {ten, 64, "0123456789"}, {folder + "/missing.bin", 4, ""},
      {folder, 4, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Path + " " + std::to_string(c.Asked));
    std::string buffer(c.Asked, '?');
    const size_t count = ReadFileStart(c.Path, buffer.data(), c.Asked);
    EXPECT_EQ(buffer.substr(0, count), c.Read);
  }
}

TEST(Libraries, LoadAndLookUp) {
  TLibraryHandle math = OpenLibrary("libm.so.6");
  ASSERT_NE(math, nullptr);
  EXPECT_NE(LibrarySymbol(math, "cos"), nullptr);
  EXPECT_EQ(LibrarySymbol(math, "no_such_symbol_here"), nullptr);
  CloseLibrary(math);
  EXPECT_EQ(OpenLibrary("/no/such/library.so"), nullptr);
}

// Zeroed pages cost nothing until written, a clear writes back only what was
// written (also when the block's own pages cannot be asked about), and a block
// the system cannot map is refused.
TEST(ZeroedPages, ClearWritesOnlyWhatWasWritten) {
  constexpr size_t Size = size_t{32} << 20;
  char* block = static_cast<char*>(AllocZeroedPages(Size));
  const auto resident = [block] {
    std::vector<unsigned char> pages(Size / 4096);
    mincore(block, Size, pages.data());
    return std::count_if(pages.begin(), pages.end(), [](unsigned char p) { return (p & 1) != 0; });
  };
  EXPECT_EQ(resident(), 0);
  block[5] = 1;
  block[Size - 1] = 2;
  ZeroTouchedPages(block, Size);
  EXPECT_EQ(block[5], 0);
  EXPECT_EQ(block[Size - 1], 0);
  // Two small pages, or two large ones where the kernel backs every mapping so.
  EXPECT_LE(resident(), 1024) << "the untouched pages stay out of memory";
  block[4097] = 3;
  ZeroTouchedPages(block + 1, Size - 1);  // no page boundary: every byte is written
  EXPECT_EQ(block[4097], 0);
  FreeZeroedPages(block, Size);
  EXPECT_THROW(AllocZeroedPages(size_t{1} << 62), std::bad_alloc);
  EXPECT_EQ(AllocLargePages(size_t{1} << 62), nullptr);
}
