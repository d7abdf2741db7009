/*
 * Wraps Linux system calls behind plain functions that mostly report failure as a value, such as a
 * zero count, False or nullptr; AllocZeroedPages throws instead. A child process goes from
 * SpawnProcess, which fills the handle, through PollProcess, which also reaps it, to
 * ReleaseProcess, which just clears the handle. Page blocks must be given back with the size they
 * were allocated with. The large-page setting and the executable's folder are looked up once and
 * kept in function statics.
 */
#include "U_Platform.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <mutex>
#include <new>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Wraps around after 2^32 ms, about 49.7 days; an unsigned difference of two stamps stays right
// across the wrap for shorter spans.
uint32_t NowMs32() { return static_cast<uint32_t>(NowMs()); }

int CurrentProcessId() { return static_cast<int>(getpid()); }

void ExitProgram(int code) { _exit(code); }

size_t ReadFileStart(const std::string& path, void* buffer, size_t size) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char* const bytes = static_cast<char*>(buffer);
  size_t done = 0;
  // A single read may deliver less than asked, so reading goes on until the buffer is full, the
  // file ends or an error stops it; bytes already read still count.
  while (done < size) {
    const ssize_t n = read(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  close(fd);
  return done;
}

size_t ReadStdin(char* buffer, size_t size) {
  ssize_t n;
  do {
    n = read(STDIN_FILENO, buffer, size);
  } while (n < 0 && errno == EINTR);
  return n > 0 ? static_cast<size_t>(n) : 0;
}

bool StdinWaiting() {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  return poll(&input, 1, 0) > 0;
}

bool WriteStdout(std::string_view s) {
  if (s.empty()) return true;
  static std::mutex lock;
  // Held across the whole loop, because one write may take only part of the text and another
  // thread could slip in between the parts.
  const std::lock_guard guard(lock);
  while (!s.empty()) {
    const ssize_t n = write(STDOUT_FILENO, s.data(), s.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    s.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

void SetHighPriority(bool) {}

bool HighPriorityAvailable() { return true; }

// Linux keeps a nice value for each thread, named by its thread id.
void LowerThreadPriority(int steps) {
  // 19 is the weakest nice value: 10 lowered by another 10 would be 20 and is held at 19.
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), std::min(19, ThreadPriorityLowering() + steps));
}

int ThreadPriorityLowering() { return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())); }

namespace {

// The child's descriptors: stdin from /dev/null, stdout on the log and stderr
// a duplicate of stdout, so both share one file offset and keep their order.
// The folder change comes last so that a relative log path names the file the
// caller meant.
bool PrepareFileActions(posix_spawn_file_actions_t& actions, const std::string& workDir, const std::string& logFile) {
  if (posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0) != 0) return false;
  if (posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644) !=
      0) {
    return false;
  }
  if (posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO) != 0) return false;
  return workDir.empty() || posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str()) == 0;
}

}  // namespace

bool SpawnProcess(const std::string& exe, const std::vector<std::string>& args, const std::string& workDir,
                  const std::string& logFile, int& pid, TProcessHandle& handle) {
  pid = 0;
  handle = 0;
  // The pointers borrow the text of exe and args, which outlive the spawn call. The two extra
  // places are for the program name and the closing null.
  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(const_cast<char*>(exe.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return false;
  pid_t child = 0;
  const bool started = PrepareFileActions(actions, workDir, logFile) &&
                       posix_spawn(&child, exe.c_str(), &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  if (!started) return false;
  pid = handle = child;
  return true;
}

bool PollProcess(TProcessHandle handle, int& exitCode) {
  exitCode = 0;
  if (handle == 0) return false;
  int status = 0;
  pid_t r;
  do {
    r = waitpid(handle, &status, WNOHANG);
  } while (r < 0 && errno == EINTR);
  // With WNOHANG, 0 means the child is still running. A failed call, such as for a child already
  // reaped, falls through to False with code 0.
  if (r == 0) return true;
  if (r == handle) {
    if (WIFEXITED(status)) exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) exitCode = 128 + WTERMSIG(status);
  }
  return false;
}

void ReleaseProcess(TProcessHandle& handle) { handle = 0; }

namespace {

// Whether the kernel hands out 2 MB pages to a mapping that asks for them.
bool KernelOffersLargePages() {
  static const bool offered = [] {
    char text[256];
    // The file lists the modes with the active one in brackets, as in "always [madvise] never". If
    // it cannot be read, the view is empty and the answer is False.
    const std::string_view modes(text, ReadFileStart("/sys/kernel/mm/transparent_hugepage/enabled", text, sizeof text));
    return modes.find("[always]") != std::string_view::npos || modes.find("[madvise]") != std::string_view::npos;
  }();
  return offered;
}

}  // namespace

void* AllocLargePages(size_t size) {
  constexpr size_t LargePage = size_t{2} << 20;
  if (size == 0 || !KernelOffersLargePages()) return nullptr;
  // Map one large page more than asked, keep the aligned stretch and give the
  // ends back.
  const size_t mapped = size + LargePage;
  void* raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
  // Rounds up to the next 2 MB boundary. For a 4 MB block mapped from address 3 MB, the mapping is
  // 6 MB long, the block starts at 4 MB, and 1 MB goes back at each end.
  const uintptr_t aligned = (start + LargePage - 1) & ~uintptr_t{LargePage - 1};
  if (aligned > start) munmap(raw, aligned - start);
  const size_t tail = start + mapped - (aligned + size);
  if (tail > 0) munmap(reinterpret_cast<void*>(aligned + size), tail);
  void* block = reinterpret_cast<void*>(aligned);
  // Only a request: if it is refused, the block still works with ordinary pages.
  madvise(block, size, MADV_HUGEPAGE);
  return block;
}

void FreeLargePages(void* p, size_t size) {
  if (p != nullptr) munmap(p, size);
}

void* AllocZeroedPages(size_t size) {
  void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) throw std::bad_alloc();
  return block;
}

void FreeZeroedPages(void* p, size_t size) { munmap(p, size); }

void ZeroTouchedPages(void* p, size_t size) {
  const size_t pageSize = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const size_t pages = (size + pageSize - 1) / pageSize;
  std::vector<unsigned char> resident(pages);
  char* const bytes = static_cast<char*>(p);
  if (mincore(p, size, resident.data()) != 0) {
    std::memset(p, 0, size);
    return;
  }
  for (size_t page = 0; page < pages; ++page) {
    if ((resident[page] & 1) == 0) continue;
    const size_t offset = page * pageSize;
    // The last page may be partial: with pages of 4096 bytes, a block of 10000 has 3 and the last
    // clears 1808 bytes.
    std::memset(bytes + offset, 0, std::min(pageSize, size - offset));
  }
}

// RTLD_NOW resolves functions at load, so an unresolved one fails here rather than at its first
// call.
TLibraryHandle OpenLibrary(const std::string& path) { return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); }

void* LibrarySymbol(TLibraryHandle handle, const std::string& name) {
  return handle ? dlsym(handle, name.c_str()) : nullptr;
}

void CloseLibrary(TLibraryHandle handle) {
  if (handle) dlclose(handle);
}

const std::string& ExecutableDir() {
  static const std::string dir = [] {
    std::error_code error;
    fs::path exe = fs::read_symlink("/proc/self/exe", error);
    fs::path folder = error ? fs::current_path(error) : exe.parent_path();
    std::string text = folder.string();
    if (text.empty() || text.back() != '/') text += '/';
    return text;
  }();
  return dir;
}

std::string FindUpwards(const std::string& name) {
  fs::path dir = ExecutableDir();
  for (int level = 0; level < 4; ++level) {
    const fs::path candidate = (dir / name).lexically_normal();
    std::error_code error;
    if (fs::is_regular_file(candidate, error)) return candidate.string();
    // At the root, ".." normalizes to the root itself, so the remaining rounds just repeat the
    // same test.
    dir = (dir / "..").lexically_normal();
  }
  return {};
}
