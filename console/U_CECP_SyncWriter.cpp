#include "U_CECP_SyncWriter.h"

#include <fcntl.h>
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

void TCECPSyncWriter::WriteText(const std::string& text) {
  if (FFile < 0) FFile = open(FFileName.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (FFile < 0) return;
  const char* data = text.data();
  size_t left = text.size();
  while (left > 0) {
    const ssize_t n = write(FFile, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      CloseFile();
      return;
    }
    data += n;
    left -= static_cast<size_t>(n);
  }
}

void TCECPSyncWriter::CloseFile() {
  if (FFile >= 0) close(FFile);
  FFile = -1;
}
