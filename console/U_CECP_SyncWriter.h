// The writer thread of the sync file: the console's main thread hands text
// over in memory and never waits for the disk; the thread appends everything
// pending in one write. The file is opened for appending on the first write
// and kept open; others may read it meanwhile.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

class TCECPSyncWriter {
 public:
  // Starts the thread at once; the file is not touched before the first text.
  explicit TCECPSyncWriter(std::string fileName);
  // Ends the thread after it has written what is pending.
  ~TCECPSyncWriter();
  TCECPSyncWriter(const TCECPSyncWriter&) = delete;
  TCECPSyncWriter& operator=(const TCECPSyncWriter&) = delete;

  void Append(std::string_view text);
  // Waits until everything handed over has been written, at most timeoutMs;
  // True when it was.
  bool Flush(int timeoutMs);

 private:
  void Execute();
  // Writes text to the file, opening it first when needed, on a fresh line
  // when the file ends in the middle of one. A file that cannot be opened or
  // written is closed and this text is dropped whole; the next text tries
  // again.
  void WriteText(const std::string& text);
  void CloseFile();

  std::string FFileName;
  std::mutex FLock;
  std::condition_variable FChanged;
  std::string FPending;
  bool FIdle = true;  // nothing handed over is still unwritten
  bool FTerminated = false;
  int FFile = -1;               // touched by the writer thread only
  bool FStartsMidLine = false;  // the opened file lacks its last line feed
  std::thread FThread;
};
