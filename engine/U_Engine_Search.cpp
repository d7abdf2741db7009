// The frame around the node procedures: the time and poll check they call,
// the search counters, the committed principal variation that other threads
// read, its text forms, and the root exclusion list.

#include <algorithm>

#include "U_CoordinateText.h"
#include "U_Engine.h"
#include "U_Platform.h"

namespace {

// CheckTimeAndPoll reloads its countdown with this number, so the clock and the abort flag are
// looked at on one call of SearchAborted in 512 instead of on each.
constexpr int NodesPerTimeCheck = 512;
constexpr uint64_t PollIntervalMs = 50;

uint64_t NowTick() { return static_cast<uint64_t>(NowMs()); }

}  // namespace

// The answer latches: once TimeIsUp is set, the first test returns true on each later call, so the
// whole recursion unwinds, until code elsewhere clears the flag.
bool TEngine::SearchAborted() {
  if (TimeIsUp) return true;
  // The node limit is looked at on every node: between two time checks a
  // small budget would be overrun by half.
  if (FSearchNodeLimit > 0 && NumberOfNodes.load(std::memory_order_relaxed) >= FSearchNodeLimit) {
    TimeIsUp = true;
    return true;
  }
  // A full countdown of 512 triggers the check on the 512th call. A counter of 0, as
  // HelperIterativeSearch sets it, triggers it on the very first.
  if (--FNodesUntilTimeCheck < 1) return CheckTimeAndPoll();
  return false;
}

bool TEngine::CheckTimeAndPoll() {
  FNodesUntilTimeCheck = NodesPerTimeCheck;
  uint64_t deadline = FSearchDeadline;
  // Zero stands for no deadline, so the extra must not be added to it: the sum would be a tick
  // long past and would stop the search at once.
  if (FRootFailLowActive && deadline != 0) deadline += static_cast<uint64_t>(FEmergencyExtraMs);
  if (FAbortSearch) {
    TimeIsUp = true;
    return true;
  }
  if (FSearchNodeLimit > 0 && NumberOfNodes >= FSearchNodeLimit) {
    TimeIsUp = true;
    return true;
  }
  const uint64_t now = NowTick();
  if (!FPonderMode && deadline != 0 && now >= deadline) {
    TimeIsUp = true;
    return true;
  }
  // This limit is tested even in ponder mode, unlike the deadline above, but it waits while a root
  // fail low is being resolved.
  if (FPonderSoftDeadline != 0 && !FRootFailLowActive && now >= FPonderSoftDeadline) {
    TimeIsUp = true;
    return true;
  }
  // Helpers leave here without polling. The second flag keeps a callback that gets back to this
  // check from calling OnSearchPoll inside itself.
  if (FIsHelper || FInMessagePump) return TimeIsUp;
  if (now - FLastMessagePump < PollIntervalMs && !SearchPollPending) return TimeIsUp;
  FInMessagePump = true;
  // A guard rather than a plain assignment, because an exception from the callback would otherwise
  // leave the flag set and end all further polling.
  struct TPumpGuard {
    bool& Flag;
    ~TPumpGuard() { Flag = false; }
  } guard{FInMessagePump};
  if (OnSearchPoll) OnSearchPoll(*this);
  // The clock is read again since the callback may have run for long or set FAbortSearch; both are
  // tested now and not 512 calls later.
  FLastMessagePump = NowTick();
  if (FAbortSearch || (!FPonderMode && deadline != 0 && FLastMessagePump >= deadline)) TimeIsUp = true;
  return TimeIsUp;
}

void TEngine::ResetSearchCounters(bool keepAspirationAndPawnHash) {
  Counters = {};
  if (!keepAspirationAndPawnHash) {
    AspirationResearches = 0;
    AspirationResearchNodes = 0;
    PawnHashProbes = 0;
    PawnHashHits = 0;
  }
  NumberOfNodes = 0;
  QuiescenceNodes = 0;
  QuiescenceVerificationHash = 0;
  QuiescenceVerificationParentHash = 0;
  for (int* value : {&QuiescenceVerificationAlpha, &QuiescenceVerificationBeta, &QuiescenceVerificationPly,
                     &QuiescenceVerificationReturned, &QuiescenceVerificationScore, &QuiescenceVerificationParentAlpha,
                     &QuiescenceVerificationParentBeta, &QuiescenceVerificationParentPly,
                     &QuiescenceVerificationParentReturned, &FSingularVerificationNesting, &SelectiveDepth}) {
    *value = 0;
  }
  for (std::string* text : {&QuiescenceVerificationPath, &QuiescenceVerificationSuppressedMove,
                            &QuiescenceVerificationParentMove, &QuiescenceVerificationParentMechanism}) {
    text->clear();
  }
  FQVerificationDone = false;
  FQVerificationActive = false;
  CompletedDepth = 0;
  // Only the valid flags are cleared and the old scores remain, so a reader has to test the flag
  // first, as DiversifyRootMoves does.
  for (auto& row : *FRootMoveOrderingValid) row.fill(false);
}

// Enters quiescence without a main search above it, so it sets up the board views itself. The
// guard takes them down again even when Quiesce throws.
int TEngine::NewQuiesce(int depth, int player, int alpha, int beta) {
  BeginSearchBoardState(player);
  struct TStateGuard {
    TEngine& E;
    ~TStateGuard() { E.EndSearchBoardState(); }
  } guard{*this};
  bool repetition = false;
  CountNode();
  return Quiesce(depth, player, alpha, beta, true, depth, repetition);
}

// Stores the moves together with the board they start from under one lock, so a reader never pairs
// a new line with an old root. CurrentBoard must therefore be the root position at the time of the
// call.
void TEngine::CommitPV(const TPVLine& line, int plies) {
  std::lock_guard lock(FCommittedPVLock);
  FCommittedPVPlies = std::clamp(plies, 0, MaxSearchPly);
  FCommittedPVRoot = CurrentBoard;
  // The fill clears what a longer earlier line left behind. After a one-ply line, entry 1 is
  // NoMove, and that is what LastCommittedPonderMove returns.
  FCommittedPV.fill(NoMove);
  std::copy(line.begin(), line.begin() + FCommittedPVPlies, FCommittedPV.begin());
}

void TEngine::ResetCommittedPV() {
  TPVLine empty;
  empty.fill(NoMove);
  CommitPV(empty, 0);
}

std::string TEngine::LastCommittedPVText() {
  std::lock_guard lock(FCommittedPVLock);
  return PVToDisplayText(FCommittedPVRoot, FCommittedPV, MaxSearchPly - 1, FCommittedPVPlies);
}

TMove TEngine::LastCommittedPonderMove() {
  std::lock_guard lock(FCommittedPVLock);
  return FCommittedPV[1];
}

std::vector<TMove> TEngine::LastCommittedPVMoves(TBoard& root) {
  std::lock_guard lock(FCommittedPVLock);
  root = FCommittedPVRoot;
  return {FCommittedPV.begin(), FCommittedPV.begin() + FCommittedPVPlies};
}

// Replays the line on a copy of the board, because the text of each move needs the piece standing
// on its from square at that ply. With plies 0 the last index is -1 and the text stays empty.
std::string TEngine::PVToDisplayText(const TBoard& board, const TPVLine& line, int maxIndex, int plies) {
  TBoard walk = board;
  std::string text;
  for (int i = 0; i <= std::min(maxIndex, plies - 1); ++i) {
    const TMove move = line[i];
    if (!OnBoard(move.From) || !OnBoard(move.To)) break;
    if (!text.empty()) text += ' ';
    text += MoveCoordText(move, walk[move.From]);
    walk[move.To] = walk[move.From];
    walk[move.From] = Empty;
  }
  return text;
}

// Returns false for a full list, a move without a from square and a duplicate, so the count grows
// only by new moves and the write below stays in range.
bool TEngine::ExcludeRootMove(TMove move) {
  if (FRootExclusionCount >= static_cast<int>(FRootExclusions.size()) || move.From < 0 || IsRootExcluded(move)) {
    return false;
  }
  FRootExclusions[FRootExclusionCount++] = move;
  return true;
}
