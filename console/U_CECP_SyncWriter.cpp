#include "U_CECP_SyncWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

TCECPSyncWriter::TCECPSyncWriter(std::string fileName)
    : FFileName(std::move(fileName)), FThread(&TCECPSyncWriter::Execute, this) {}

TCECPSyncWriter::~TCECPSyncWriter() {
  {
    const std::lock_guard guard(FLock);
    FTerminated = true;
  }
  FChanged.notify_all();
  FThread.join();
}

void TCECPSyncWriter::Append(std::string_view text) {
  if (text.empty()) return;
  {
    const std::lock_guard guard(FLock);
    FPending.append(text);
    FIdle = false;
  }
  FChanged.notify_all();
}

bool TCECPSyncWriter::Flush(int timeoutMs) {
  std::unique_lock guard(FLock);
  return FChanged.wait_for(guard, std::chrono::milliseconds(timeoutMs), [this] { return FIdle; });
}

void TCECPSyncWriter::Execute() {
  std::unique_lock guard(FLock);
  for (;;) {
    FChanged.wait(guard, [this] { return !FPending.empty() || FTerminated; });
    if (FPending.empty()) break;
    const std::string text = std::move(FPending);
    FPending.clear();
    guard.unlock();
    WriteText(text);
    guard.lock();
    if (FPending.empty()) {
      FIdle = true;
      FChanged.notify_all();
    }
  }
  guard.unlock();
  CloseFile();
}

namespace {

// Whether a non-empty file lacks the line feed at its end, as a writer that
// was cut short leaves it.
bool EndsMidLine(int file) {
  struct stat status {};
  if (fstat(file, &status) != 0 || status.st_size == 0) return false;
  char last = '\n';
  return pread(file, &last, 1, status.st_size - 1) == 1 && last != '\n';
}

bool WriteWhole(int file, const std::string& text) {
  const char* data = text.data();
  size_t left = text.size();
  while (left > 0) {
    const ssize_t n = write(file, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

void TCECPSyncWriter::WriteText(const std::string& text) {
  if (FFile < 0) {
    FFile = open(FFileName.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (FFile < 0) return;
    FStartsMidLine = EndsMidLine(FFile);
  }
  // Records begin on a fresh line, and a write that fails part-way is taken
  // back, so that no record is glued to another or left torn.
  const off_t before = lseek(FFile, 0, SEEK_END);
  if (WriteWhole(FFile, FStartsMidLine ? "\n" + text : text)) {
    FStartsMidLine = false;
    return;
  }
  // A torn end that cannot be cut off is found by the next open.
  [[maybe_unused]] const int truncated = before >= 0 ? ftruncate(FFile, before) : -1;
  CloseFile();
}

void TCECPSyncWriter::CloseFile() {
  if (FFile >= 0) close(FFile);
  FFile = -1;
}
