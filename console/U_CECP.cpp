/*
 * Runs the engine as an xboard console program: bytes from standard input become lines, at first
 * on the calling thread and later on a reader thread, and the main thread executes them. The
 * reader puts whole lines on a locked queue, raises SearchPollPending and signals a wake event;
 * the main loop drains the queue, then waits for the next signal or a time-out. During a search
 * the engine's poll callback drains the same queue from inside the search. RunCECPEngine keeps the
 * start-up order: controller, handshake answers, engine, callbacks, reader thread.
 */
#include "U_CECP.h"

#include <fmt/format.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <thread>

#include "U_Engine.h"
#include "U_Platform.h"
#include "U_TextHelpers.h"

std::unique_ptr<TCECPController> CECPController;

namespace {

TWakeEvent CECPWakeEvent;
bool LatencyDebugEnabled = false;
std::string StartupStage;

constexpr std::string_view SyncSwitch = "-gui-sync=";

// Drops the bytes of a UTF-8 sequence that a cut left incomplete.
void DropIncompleteUtf8Tail(std::string& text) {
  // Ends up just behind the last byte that is not a continuation byte, looking back over three at
  // most, since a UTF-8 sequence has no more than three after its lead.
  size_t start = text.size();
  while (start > 0 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80 && text.size() - start < 3) --start;
  if (start == 0) return;
  const unsigned char lead = static_cast<unsigned char>(text[start - 1]);
  const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  const size_t present = text.size() - start + 1;
  // A tail E2 82 has a lead that asks for 3 bytes with 2 present, so both go; C3 A9 is complete
  // and stays.
  if (length > 1 && present < length) text.resize(start - 1);
}

}  // namespace

void TWakeEvent::Signal() {
  {
    const std::lock_guard guard(FLock);
    FSignalled = true;
  }
  // Notifying after the lock is released spares the woken thread a wait for it.
  FChanged.notify_one();
}

void TWakeEvent::Wait(int timeoutMs) {
  std::unique_lock guard(FLock);
  FChanged.wait_for(guard, std::chrono::milliseconds(timeoutMs), [this] { return FSignalled; });
  // Several signals before a wait collapse into one, so a waiter has to empty the queue, not take
  // one line per wake-up.
  FSignalled = false;
}

TCECPReader::~TCECPReader() {
  // Joining waits for Execute to return, so destroying a reader whose thread is blocked in FSource
  // would hang.
  if (FThread.joinable()) FThread.join();
}

// std::thread copies its arguments and an event holding a mutex cannot be copied, hence std::ref;
// the event must outlive the thread.
void TCECPReader::Start(TWakeEvent& wake) { FThread = std::thread(&TCECPReader::Execute, this, std::ref(wake)); }

bool TCECPReader::DequeueIf(std::string& line, const std::function<bool(const std::string&)>& wanted) {
  const std::lock_guard guard(FLock);
  // wanted runs with FLock held, so it must not call back into this reader. A refused line stays
  // at the front.
  if (FQueue.empty() || !wanted(FQueue.front())) return false;
  line = std::move(FQueue.front());
  FQueue.pop_front();
  return true;
}

bool TCECPReader::Dequeue(std::string& line) {
  const std::lock_guard guard(FLock);
  if (FQueue.empty()) return false;
  line = std::move(FQueue.front());
  FQueue.pop_front();
  return true;
}

void TCECPReader::Enqueue(std::string line, TWakeEvent& wake) {
  {
    const std::lock_guard guard(FLock);
    FQueue.push_back(std::move(line));
  }
  // The flag is the one EngineSearchPoll clears, and the signal wakes the main loop; the line
  // itself travels under FLock.
  SearchPollPending.store(true, std::memory_order_relaxed);
  wake.Signal();
}

void TCECPReader::ReadWaiting(TWakeEvent& wake) {
  if (!FWaiting()) return;
  const auto block = std::make_unique_for_overwrite<char[]>(CECPMaxLineBytes);
  // An unfinished line stays in FCollected, which no lock guards; that is why this must run before
  // the thread starts. At the end of input the count is 0 and nothing is consumed.
  Consume(std::string_view(block.get(), FSource(block.get(), CECPMaxLineBytes)), wake);
}

void TCECPReader::Execute(TWakeEvent& wake) {
  // Left unwritten: a read touches only the pages it fills.
  const auto block = std::make_unique_for_overwrite<char[]>(CECPMaxLineBytes);
  while (const size_t count = FSource(block.get(), CECPMaxLineBytes)) {
    Consume(std::string_view(block.get(), count), wake);
  }
  Enqueue("quit", wake);
  // Set last, after "quit" is queued: once it reads true, a join has no blocked read to wait for.
  FFinished.store(true, std::memory_order_release);
}

void TCECPReader::Consume(std::string_view bytes, TWakeEvent& wake) {
  for (const char byte : bytes) {
    if (byte == '\n') {
      if (FCut) DropIncompleteUtf8Tail(FCollected);
      const std::string_view line = TrimControlRight(FCollected);
      // The line is a view into FCollected, so it is copied out before the clear below.
      if (!line.empty()) Enqueue(std::string(line), wake);
      FCollected.clear();
      FCut = false;
    } else if (byte != '\r') {
      // Of a 70000-byte line the first 65536 bytes are kept and the other 4464 skipped up to the
      // line feed.
      if (FCollected.size() < CECPMaxLineBytes) {
        FCollected.push_back(byte);
      } else {
        FCut = true;
      }
    }
  }
}

bool IsEngineMode(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    const std::string lower = LowerAscii(argument);
    if (lower == "-xboard" || lower == "--xboard" || lower == "-cecp" || lower == "--cecp") return true;
  }
  return false;
}

void SetStartupStage(const std::string& name) { StartupStage = name; }

namespace {

std::string StartupErrorLine(const std::exception& e) {
  // ReportStartupException relies on the closing line feed: it strips the last character before
  // escaping.
  return fmt::format("{}|{}|{}|{}\n", LocalTimeText(true), StartupStage, ExceptionClassName(e), e.what());
}

void AppendToStartupErrorLog(const std::string& folder, const std::string& line) {
  // Joined without a separator, so the folder has to end in one.
  const std::string path = folder + "cecp_startup_errors.log";
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "ab"), &std::fclose);
  if (file) std::fwrite(line.data(), 1, line.size(), file.get());
}

}  // namespace

void AppendStartupErrorLog(const std::string& folder, const std::exception& e) {
  AppendToStartupErrorLog(folder, StartupErrorLine(e));
}

void ReportStartupException(const std::exception& e) {
  const std::string line = StartupErrorLine(e);
  AppendToStartupErrorLog(ExecutableDir(), line);
  // A graphical interface sees standard error, not the log.
  const std::string shown = EscapedText(std::string_view(line).substr(0, line.size() - 1)) + "\n";
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, shown.data(), shown.size());
}

void LogLatency(std::string_view label) {
  if (!LatencyDebugEnabled) return;
  // The clock's origin is arbitrary; only the difference between two such lines means anything.
  const auto sinceOrigin = std::chrono::steady_clock::now().time_since_epoch();
  WriteStdout(fmt::format("# lat {} {:.2f}\n", label, std::chrono::duration<double, std::milli>(sinceOrigin).count()));
}

std::unique_ptr<TCECPReader> OpenCECPInput() {
  auto input = std::make_unique<TCECPReader>();
  input->ReadWaiting(CECPWakeEvent);
  return input;
}

void RunCECPEngine(const std::vector<std::string>& arguments, std::unique_ptr<TCECPReader>& input,
                   const std::function<TEngine*()>& makeEngine) {
  // A closed output must end the engine through its own handling, not a signal.
  std::signal(SIGPIPE, SIG_IGN);
  if (!CECPController) CECPController = std::make_unique<TCECPController>(arguments);
  // Taken before the move below, which leaves input empty; the reader itself lives on in the
  // controller.
  TCECPReader& reader = *input;
  CECPController->Start(std::move(input));
  if (!GlobalEngine) {
    CECPController->AnswerHandshake();
    // Writing to a pipe wakes its reader on this processor, on the
    // understanding that the writer is about to wait; making the engine takes
    // milliseconds of work, so the processor is offered to the interface
    // first, to read its answer at once.
    std::this_thread::yield();
    // Names the stage for the error log should makeEngine throw. No reader thread runs yet at that
    // point.
    SetStartupStage("TEngine");
    GlobalEngine = makeEngine();
    SetStartupStage("RunCECPEngine");
    CECPController->AttachEngine();
  }
  reader.Start(CECPWakeEvent);
  for (;;) {
    try {
      CECPController->DrainInput();
      // A line queued after the drain leaves the event signalled, so this returns at once instead
      // of sitting out the 50 ms.
      CECPWakeEvent.Wait(50);
    } catch (const std::exception& e) {
      CECPController->HandleApplicationException(e);
    }
  }
}

TCECPController::TCECPController(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    if (argument == "--latency-debug") LatencyDebugEnabled = true;
  }
  for (const std::string& argument : arguments) {
    // The first non-empty value wins; later switches are ignored.
    if (FSyncFileName.empty() && argument.starts_with(SyncSwitch)) FSyncFileName = argument.substr(SyncSwitch.size());
    if (argument == "-ponder" || argument == "--ponder") FPonderEnabled = FPonderForced = true;
  }
  if (GlobalEngine) ConnectEngine();
  NewGame(false);
}

void TCECPController::ConnectEngine() {
  // The callbacks hold this controller's address, so the engine must not search once it is
  // destroyed.
  GlobalEngine->OnSearchDebug = [this](const std::string& line) { EngineSearchDebug(line); };
  GlobalEngine->OnSearchPoll = [this](TEngine&) { EngineSearchPoll(); };
  GlobalEngine->OnSearchProgress = [this](int depth, int score, int64_t elapsedMs, int64_t nodes,
                                          const std::string& pv) {
    EngineSearchProgress(depth, score, elapsedMs, nodes, pv);
  };
}

void TCECPController::AttachEngine() {
  ConnectEngine();
  // The constructor's NewGame ran without an engine, so the game is started again now that there
  // is one.
  NewGame(false);
  if (FTouchTableOnAttach) GlobalEngine->TouchTablePagesInBackground();
  FTouchTableOnAttach = false;
}

TCECPController::~TCECPController() {
  // A reader still blocked on standard input cannot be joined; it is left to
  // the end of the process together with what it uses.
  if (FReader && !FReader->Finished()) FReader.release();
}

void TCECPController::Start(std::unique_ptr<TCECPReader> input) { FReader = std::move(input); }

void TCECPController::DrainInput() {
  if (FDrainDepth >= 2 || !FReader) return;
  // A second level is let in only from the poll of a running search; the check above refuses a
  // third.
  if (FDrainDepth > 0 && !(FInSearchPoll && SearchRuns())) return;
  ++FDrainDepth;
  struct TDepthGuard {
    int& Depth;
    ~TDepthGuard() { --Depth; }
  } guard{FDrainDepth};
  const bool nested = FDrainDepth > 1;
  std::string line;
  while ((!nested || SearchRuns()) && FReader->Dequeue(line)) {
    // Caught for each line, so a failing command does not keep the lines behind it from running.
    try {
      ProcessCommand(line);
    } catch (const std::exception& e) {
      HandleCommandException(line, e);
    }
  }
}

void TCECPController::EngineSearchPoll() {
  if (!SearchRuns()) return;
  FInSearchPoll = true;
  // Cleared before the drain, so a line that arrives during it raises the flag again and is not
  // missed.
  SearchPollPending.store(false, std::memory_order_relaxed);
  struct TPollGuard {
    bool& Flag;
    ~TPollGuard() { Flag = false; }
  } guard{FInSearchPoll};
  DrainInput();
}

void TCECPController::SendLine(std::string_view text) { SendProgramText(EscapedText(text)); }

void TCECPController::SendProgramText(std::string_view text) {
  std::string line(text);
  line += '\n';
  if (!WriteStdout(line)) Quit();
}

void TCECPController::HandleApplicationException(const std::exception& e) {
  // An exception raised while recovering must not start a second recovery.
  if (FHandlingApplicationException) return;
  FHandlingApplicationException = true;
  const std::string error = ErrorText(e);
  WriteSyncLine(fmt::format("CECP|APPLICATION_EXCEPTION|error={}|thinkActive={}|responseSent={}", error,
                            BoolText(FThinkActive), BoolText(FThinkResponseSent)));
  try {
    if (FPredictionOnBoard) {
      // A ponder search before the opponent's reply: the engine owes no move,
      // the assumed reply is only taken back.
      GlobalEngine->SetPonderMode(false);
      FPonderActive = FForegroundActive = false;
      UndoPonderMove();
    } else if (FThinkActive && !FThinkResponseSent) {
      // Only a think owes a move: an engine on move without one waits.
      PlayEmergencyMove(FThinkRootBoard, FThinkRootSide, error);
    }
  } catch (const std::exception& second) {
    WriteSyncLine("CECP|APPLICATION_RECOVERY_FAILED|error=" +
                  WithoutFieldSeparators(ExceptionClassName(second) + ": " + second.what()));
    if (!FThinkResponseSent) {
      SendLine("resign");
      FThinkResponseSent = true;
    }
    FForceMode = true;
  }
  FThinkActive = false;
  FHandlingApplicationException = false;
}

void TCECPController::Quit() {
  FForceMode = true;
  FBufferSearchDebug = false;
  FlushSearchDebugBuffer();
  // Written before the flush, so that this record is included before the process ends.
  WriteSyncLine("CECP|QUIT");
  if (FSyncWriter) FSyncWriter->Flush(2000);
  ExitProgram(0);
}
