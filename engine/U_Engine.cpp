/*
 * Builds and tears down an engine, resets its memory, changes its options and stops the threads
 * that work for it. The constructor reads the switches, gives a global or detached engine its own
 * transposition table, then runs Init and ClearKillers to reach the start position. Helpers and
 * the ponder helper reach the master's table through a raw pointer, so the code that replaces the
 * table or changes an SMP search setting joins their threads first. Events leave through small
 * notifiers that stay silent in a helper.
 */
#include "U_Engine.h"

#include <algorithm>

#include <fmt/format.h>

#include "U_CommandLine.h"
#include "U_CoordinateText.h"
#include "U_Platform.h"
#include "U_Precompute.h"
#include "U_TimeControl.h"

TEngine* GlobalEngine = nullptr;
std::atomic<bool> SearchPollPending{false};
std::atomic<bool> HighPriorityWanted{true};
std::atomic<bool> SmpDebugOutput{false};

namespace {

constexpr int MinHashMegabytes = 1;
constexpr int MaxHashMegabytes = 1024;

// The six boolean words of the SMP options; "1" and "0" only as digits.
bool ReadBooleanWord(const std::string& value, bool& result) {
  // The words match in either letter case. On an unknown word result keeps its old value, so
  // callers must test the return value before using it.
  if (SameTextAscii(value, "on") || SameTextAscii(value, "true") || value == "1") {
    result = true;
    return true;
  }
  if (SameTextAscii(value, "off") || SameTextAscii(value, "false") || value == "0") {
    result = false;
    return true;
  }
  return false;
}

}  // namespace

// The size 0 is a placeholder: the constructor reads it for the detached kind alone.
TEngine::TEngine(bool asHelper) : TEngine(asHelper ? TKind::Helper : TKind::Global, 0) {}

// An out-of-range size is clamped here, while SetHashSize throws for it: 0 becomes 1 MB and 5000
// becomes 1024 MB. The constructor taking a kind is private, so std::make_unique could not call
// it.
std::unique_ptr<TEngine> TEngine::CreateDetached(int hashMegabytes) {
  return std::unique_ptr<TEngine>(
      new TEngine(TKind::Detached, std::clamp(hashMegabytes, MinHashMegabytes, MaxHashMegabytes)));
}

TEngine::TEngine(TKind kind, int detachedHashMegabytes)
    : FIsHelper(kind == TKind::Helper),
      FDetached(kind == TKind::Detached),
      FDetachedHashMegabytes(detachedHashMegabytes),
      FPawnCorrection(std::make_unique<TPawnCorrectionHistory>()),
      FNonPawnCorrection(std::make_unique<TPawnCorrectionHistory>()) {
  InitEngineUnits();
  const std::vector<std::string> arguments = CommandLineArguments();
  ReadPrioritySwitches(arguments);
  ReadSearchSwitches(arguments);
  switch (kind) {
    case TKind::Global:
      FOwnedTable = std::make_unique<TTranspositionTable>(DefaultHashMegabytes);
      FTranspositionTable = FOwnedTable.get();
      ReadGlobalSwitches(arguments);
      SetUpBookAndTablebases();
      WithGlobalClock([](TChessTimeControl& clock) { clock.ConfigureFixedPerMove(1000); });
      break;
    case TKind::Detached:
      FOwnedTable = std::make_unique<TTranspositionTable>(FDetachedHashMegabytes);
      FTranspositionTable = FOwnedTable.get();
      SetUpBookAndTablebases();
      FThreadCount = 1;
      break;
    case TKind::Helper:
      // The master shares its table with the helper before each search.
      break;
  }
  // Runs after the switch because Init clears the table that was just assigned. A helper's pointer
  // is still null here, which Init tests for.
  Init();
  ClearKillers();
  PrepareSearchTime(White);  // the global engine's only
  Level = 99;
}

// Threads are joined before the engines they run on are destroyed. Destroying a std::thread that
// is still joinable would end the process.
TEngine::~TEngine() {
  StopHelpers();
  FHelpers.clear();
  StopPondering();
  FPonderHelper.reset();
}

void TEngine::Init() {
  FPawnCorrection->Clear();
  for (TPVLine& line : PV) line.fill(NoMove);
  ResetCommittedPV();
  ClearRootExclusions();
  FHashActive = false;
  FSearchesSinceBookMove = 0;
  FPreparedTimePriorityPercent = 100;
  FPreparedTimeExtraMs = 0;
  FPreparedTacticalPosition = false;
  ClearPawnHash();
  PawnHashProbes = 0;
  PawnHashHits = 0;
  if (FTranspositionTable != nullptr) FTranspositionTable->Clear();
  // The board comes first, since the key and the new history below are both computed from it;
  // Player is likewise set before the clock and the history take it.
  CurrentBoard = StartPositionBoard();
  PrecomputeMoveTables();
  Player = White;
  if (IsGlobal()) WithGlobalClock([this](TChessTimeControl& clock) { clock.StartGame(Player); });
  FBoardHash = ComputeZobristKey(CurrentBoard);
  ResetPositionHistory(Player);
  Searching = false;
}

void TEngine::ClearKillers() {
  FPawnCorrection->Clear();
  FNonPawnCorrection->Clear();
  KillerMove.fill(NoMove);
  KillerMove2.fill(NoMove);
  BestMove.fill(NoMove);
  for (TPVLine& line : PV) line.fill(NoMove);
  ClearSearchTables();
}

void TEngine::ClearHash() {
  FPawnCorrection->Clear();
  if (FTranspositionTable != nullptr) FTranspositionTable->Clear();
  ClearEvalCache();
  ClearPawnHash();
}

// A bad size throws before anything is stopped or changed.
void TEngine::SetHashSize(int megabytes) {
  if (megabytes < MinHashMegabytes || megabytes > MaxHashMegabytes) {
    throw EArgumentException("Hash must be 1..1024 MB");
  }
  StopHelpers();
  StopPondering();
  // The new table is allocated while the old one still exists, so a failed allocation leaves each
  // pointer valid. The price is memory for both: going from 256 to 1024 MB briefly needs 1280 MB.
  auto table = std::make_unique<TTranspositionTable>(megabytes);
  for (const auto& helper : FHelpers) helper->FTranspositionTable = table.get();
  if (FPonderHelper) FPonderHelper->FTranspositionTable = table.get();
  FTranspositionTable = table.get();
  // Must stay after the pointer updates, because this assignment frees the old table.
  FOwnedTable = std::move(table);
  if (FTouchTablePages) FOwnedTable->TouchPagesInBackground(BackgroundPrioritySteps);
}

void TEngine::TouchTablePagesInBackground() {
  if (!FOwnedTable) return;
  // Remembered so that SetHashSize repeats the touching for a later table.
  FTouchTablePages = true;
  FOwnedTable->TouchPagesInBackground(BackgroundPrioritySteps);
}

void TEngine::TouchTablePages() {
  if (!FOwnedTable) return;
  FOwnedTable->TouchPagesInBackground();
  FOwnedTable->WaitForTouchedPages();
}

// False leaves each setting as it was. A successful change falls through to the common reset at
// the end, even when the value equals the current one.
bool TEngine::SetSmpOption(const std::string& name, const std::string& value) {
  auto nameIs = [&name](const char* a, const char* b) { return SameTextAscii(name, a) || SameTextAscii(name, b); };
  bool flag = false;
  if (nameIs("smp-stats", "SmpStats")) {
    if (!ReadBooleanWord(value, flag)) return false;
    // Returns at once, skipping the reset: statistics do not alter what a search stores.
    FSmpStatsEnabled = flag;
    return true;
  }
  if (nameIs("asymmetric-tt", "AsymmetricTT")) {
    if (SameTextAscii(value, "shared")) {
      FRestrictAggressiveBounds = false;
    } else if (SameTextAscii(value, "restricted")) {
      FRestrictAggressiveBounds = true;
    } else {
      return false;
    }
  } else if (SameTextAscii(name, "asymmetric-smp-mix")) {
    if (SameTextAscii(value, "mixed")) {
      FProfileMix = smMixed;
    } else if (SameTextAscii(value, "conservative")) {
      FProfileMix = smConservative;
    } else if (SameTextAscii(value, "aggressive")) {
      FProfileMix = smAggressive;
    } else {
      return false;
    }
  } else if (nameIs("root-diversification", "RootDiversification")) {
    if (!ReadBooleanWord(value, flag)) return false;
    FRootDiversification = flag;
  } else if (nameIs("asymmetric-smp", "AsymmetricSMP")) {
    if (!ReadBooleanWord(value, flag)) return false;
    FAsymmetricSMP = flag;
  } else {
    return false;
  }
  // What the helpers learnt under the old setting is not trusted under the new.
  StopHelpers();
  StopPondering();
  ClearKillers();
  for (const auto& helper : FHelpers) helper->ClearKillers();
  ClearHash();
  return true;
}

void TEngine::AbortSearch() {
  // Relaxed order is enough for a bare stop request; whoever needs the search to have ended must
  // still join its thread.
  FAbortSearch.store(true, std::memory_order_relaxed);
  TimeIsUp.store(true, std::memory_order_relaxed);
}

int64_t TEngine::TotalSearchNodes() const {
  int64_t total = NumberOfNodes.load(std::memory_order_relaxed);
  for (size_t i = 0; i < FHelperThreads.size() && i < FHelpers.size(); ++i) {
    // Thread i runs helper i. A finished thread stays joinable until StopHelpers joins it, so its
    // nodes count up to then and drop out afterwards.
    if (FHelperThreads[i].joinable()) total += FHelpers[i]->NumberOfNodes.load(std::memory_order_relaxed);
  }
  return total;
}

std::string TEngine::HashTableInfo() const {
  if (FTranspositionTable == nullptr) return "absent";
  return fmt::format("{} MB, {}", FTranspositionTable->SizeInMegabytes(),
                     FTranspositionTable->UsesLargePages() ? "large pages" : "4 KB pages");
}

std::string TEngine::MoveToText(TMove move) {
  if (!OnBoard(move.From) || !OnBoard(move.To)) return "(none)";
  return MoveCoordText(move);
}

std::string TEngine::PVLineToText(int count) const {
  std::string text;
  for (int i = 0; i < std::min(count, static_cast<int>(PV[0].size())); ++i) {
    const TMove move = PV[0][i];
    // The first off-board move marks the end of the line, so fewer than count moves may come out.
    if (!OnBoard(move.From) || !OnBoard(move.To)) break;
    if (!text.empty()) text += ' ';
    text += MoveToText(move);
  }
  return text;
}

// All helpers are told to stop before the first join, so they wind down together instead of one
// after another. Clearing the list makes a second call harmless.
void TEngine::StopHelpers() {
  for (size_t i = 0; i < FHelperThreads.size() && i < FHelpers.size(); ++i) {
    if (FHelperThreads[i].joinable()) FHelpers[i]->AbortSearch();
  }
  for (std::thread& thread : FHelperThreads) {
    if (thread.joinable()) thread.join();
  }
  FHelperThreads.clear();
}

void TEngine::StopPondering() {
  // A joinable thread implies that the ponder helper exists, so it is dereferenced only past this
  // test. The helper itself is kept after the join.
  if (!FPonderThread.joinable()) return;
  FPonderHelper->AbortSearch();
  FPonderThread.join();
}

void TEngine::SetUseCorrectionHistory(bool value) {
  // Setting the same value again must not throw away what the engine has learnt.
  if (value == FUseCorrectionHistory) return;
  FUseCorrectionHistory = value;
  ClearKillers();
  ClearHash();
}

void TEngine::SetTbConvertSide(int value) {
  if (value == FTbConvertSide) return;
  FTbConvertSide = value;
  ClearHash();
}

void TEngine::SetThreadCount(int value) {
  // The calling engine counts as one thread: 4 asks for 3 helpers, and 20 is clamped to 16, giving
  // 15. Lowering the count destroys none, so going from 8 to 4 keeps all 7.
  FThreadCount = std::clamp(value, 1, MaxThreadCount);
  // Without this a helper could build helpers of its own.
  if (FIsHelper) return;
  while (static_cast<int>(FHelpers.size()) < FThreadCount - 1) FHelpers.push_back(std::make_unique<TEngine>(true));
}

void TEngine::ApplySearchPriority(bool enabled) {
  const bool wanted = enabled && HighPriorityAvailable();
  // The platform is told only of changes; FSearchPriorityApplied holds the last state sent.
  if (wanted == FSearchPriorityApplied) return;
  SetHighPriority(wanted);
  FSearchPriorityApplied = wanted;
}

void TEngine::WithGlobalClock(const std::function<void(TChessTimeControl&)>& action) {
  TChessTimeControl& clock = GlobalTimeControl();
  // Held until action returns or throws.
  std::lock_guard lock(clock.Monitor());
  action(clock);
}

void TEngine::DebugLog(const std::string& line) {
  // Calling an empty std::function throws, hence the test for a handler.
  if (!FIsHelper && OnSearchDebug) OnSearchDebug(line);
}

void TEngine::NotifyPVUpdate(const std::string& pvText, const std::string& moveText) {
  if (!FIsHelper && OnPVUpdate) OnPVUpdate(pvText, moveText);
}

void TEngine::NotifyStatus(const std::string& text) {
  if (!FIsHelper && OnStatus) OnStatus(text);
}
