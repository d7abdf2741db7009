// The thin layer between the program and the operating system: clock,
// process id and exit, raw standard input and output, child processes with
// their output in a log file, dynamic libraries, the executable's folder and
// an upward file search. Nothing here keeps state except the executable
// folder and the lock that keeps output lines whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Milliseconds of a monotonic clock; only differences are meaningful.
int64_t NowMs();
uint32_t NowMs32();

int CurrentProcessId();

// Ends the process at once: no destructors, no flushing of buffered files.
[[noreturn]] void ExitProgram(int code);

// What standard input holds at once, up to size bytes, waiting only while it
// holds nothing; 0 at end of input or on a read error. A read interrupted by a
// signal is retried.
size_t ReadStdin(char* buffer, size_t size);
// True when a read of standard input would not wait: bytes or the end of
// input are there.
bool StdinWaiting();

// Writes all of s to standard output. Concurrent callers never interleave:
// each text goes out whole, so each protocol line must be passed as one text.
// False when the output is closed or broken.
bool WriteStdout(std::string_view s);

// Reads up to size bytes from the start of the file at path into buffer; the
// count read, 0 when the file cannot be opened. Plain system calls: no stream
// and so no locale is set up for it. A read interrupted by a signal is retried.
size_t ReadFileStart(const std::string& path, void* buffer, size_t size);

// Process priority: no effect on this platform.
void SetHighPriority(bool enabled);
bool HighPriorityAvailable();

// Lowers the calling thread's scheduling priority by that many steps (of
// the 40 the system has; never past the lowest), so that on a busy processor
// the threads at the usual priority, a window's main thread among them, run
// first. Other threads of the process keep theirs.
void LowerThreadPriority(int steps);
// How far a window's background work lowers its threads' priority.
inline constexpr int BackgroundPrioritySteps = 10;
// The calling thread's priority steps below the usual one (0: the usual).
int ThreadPriorityLowering();

// A child process as the caller holds it; 0 means none.
using TProcessHandle = int;

// Starts exe (no PATH search) with args, standard input from /dev/null and
// standard output and error together in logFile (created or truncated),
// in workDir when it is not empty. False when the child could not be started.
bool SpawnProcess(const std::string& exe, const std::vector<std::string>& args, const std::string& workDir,
                  const std::string& logFile, int& pid, TProcessHandle& handle);

// True while the child runs. When it has ended, answers False with its exit
// code, or 128 + the signal number when a signal ended it. The child is
// reaped by that answer: later polls answer False with code 0.
bool PollProcess(TProcessHandle handle, int& exitCode);

void ReleaseProcess(TProcessHandle& handle);

// Zeroed memory of size bytes aligned to 2 MB, the whole block asking for
// large pages, so that each 2 MB stretch is backed by one large page when it
// is first touched: one page fault and one address-translation entry then
// serve 2 MB. nullptr when the kernel offers no such pages (the caller falls
// back to ordinary memory) or the memory cannot be mapped.
void* AllocLargePages(size_t size);
// Releases a block of AllocLargePages with the size it was asked for.
void FreeLargePages(void* p, size_t size);

// Zeroed, page-aligned memory straight from the system: it costs neither time
// nor resident memory until its pages are written. Throws std::bad_alloc when
// it cannot be mapped.
void* AllocZeroedPages(size_t size);
void FreeZeroedPages(void* p, size_t size);
// Zeroes a block of AllocZeroedPages, writing only the pages that have been
// brought into memory: the others still read as zero.
void ZeroTouchedPages(void* p, size_t size);

using TLibraryHandle = void*;

// nullptr on failure.
TLibraryHandle OpenLibrary(const std::string& path);
void* LibrarySymbol(TLibraryHandle handle, const std::string& name);
void CloseLibrary(TLibraryHandle handle);

// The running executable's folder, absolute, ending in "/".
const std::string& ExecutableDir();

// The absolute path of the first existing file name in ExecutableDir or one
// of its first three parent folders; empty when there is none.
std::string FindUpwards(const std::string& name);
