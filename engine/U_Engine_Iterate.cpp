// The driver of every search: iterative deepening under aspiration windows
// with its time rules and progress reports, the root call of the node
// search, the fallback root move, and the fixed-depth searches of the bench
// and data generation.

#include <algorithm>
#include <cstdlib>

#include <fmt/format.h>

#include "U_CoordinateText.h"
#include "U_Engine.h"
#include "U_LocalGameRules.h"
#include "U_Platform.h"
#include "U_SearchDecisions.h"
#include "U_Syzygy.h"

namespace {

uint64_t NowTick() { return static_cast<uint64_t>(NowMs()); }

const char* BooleanText(bool value) { return value ? "True" : "False"; }

// True for a mate within the given depth, for either side. At depth 5 the limits are MateScore - 6
// and its negative.
bool IsMateScoreAt(int score, int depth) { return score >= MateScore - 1 - depth || score <= depth - (MateScore - 1); }

}  // namespace

// Sets up the root state and calls AlphaBeta at depth 0; the target depth is not an argument but
// is read from MaxDepth, which the callers set beforehand. The board hash and search board state
// are built afresh from CurrentBoard on each call.
int TEngine::NewSearch(int depth, int extension, int player, int alpha, int beta) {
  // An engine that was given no table creates one and owns it; the raw pointer then refers to that
  // owned table.
  if (FTranspositionTable == nullptr) {
    FOwnedTable = std::make_unique<TTranspositionTable>(16);
    FTranspositionTable = FOwnedTable.get();
  }
  // A caller that has already activated the hash has opened the table generation itself, so this
  // call neither starts another nor deactivates the hash on return.
  const bool wasInactive = !FHashActive;
  FBoardHash = ComputeZobristKey(CurrentBoard);
  FHashActive = true;
  if (wasInactive) FTranspositionTable->NewGeneration();
  FSearchPathCount = 0;
  FRootHasSixthRankPawnRace = HasSixthRankPawn(CurrentBoard);
  BeginSearchBoardState(player);
  // The destructor also runs when AlphaBeta throws, so the search board state is closed on every
  // way out.
  struct TStateGuard {
    TEngine& E;
    bool WasInactive;
    ~TStateGuard() {
      E.EndSearchBoardState();
      if (WasInactive) E.FHashActive = false;
    }
  } guard{*this, wasInactive};
  bool repetition = false;
  const int result = AlphaBeta(depth, extension, player, alpha, beta, true, false, 0, 0, repetition);
  if (depth == 0) FLastRootRepetitionDependent = repetition;
  return result;
}

// Decides whether the best move of an interrupted depth replaces the kept one. With FRootKeptBound
// at 30, an exact score of 25 is refused and 42 is taken. While the bound is still InfiniteScore,
// only a move that failed high can get in.
void TEngine::TakePartialRootMove(int side, TMove& keptBest, int& keptScore, TPVLine& keptLine) {
  // A move that only raised alpha is taken only where it scored above what
  // the kept move was proven not to exceed at this depth (before it, or in a
  // search of this depth that failed low, whose window may lie above this
  // one's); otherwise it beat nothing but the moves searched before it, and
  // its score may be far below the kept one.
  if (!FRootIterLowerBound && FRootIterScore <= FRootKeptBound) {
    DebugLog(fmt::format("Partial depth {}: {} ({}) kept out; {} {}", MaxDepth, MoveToText(FRootIterMove),
                         FRootIterScore, MoveToText(keptBest),
                         FRootKeptBound == InfiniteScore
                             ? "was not searched at this depth"
                             : fmt::format("was searched at this depth to at most {}", FRootKeptBound)));
    return;
  }
  DebugLog(fmt::format("Partial depth {}: {} ({}) replaces {}", MaxDepth, MoveToText(FRootIterMove), FRootIterScore,
                       MoveToText(keptBest)));
  keptBest = FRootIterMove;
  // A move that failed high is proven only to reach the window's upper edge;
  // its fail-soft score may be anything above, a mate distance included.
  keptScore = FRootIterLowerBound ? FRootIterBeta : FRootIterScore;
  // The interrupted search may have left another move's line in PV[0]. In that case only the move
  // itself is kept, and CommitRootLine tries to add a reply from the table.
  const bool lineOfTheMove = PV[0][0] == FRootIterMove;
  if (lineOfTheMove) {
    keptLine = PV[0];
  } else {
    keptLine.fill(NoMove);
    keptLine[0] = FRootIterMove;
  }
  // The committed line is the one shown for the best move: it must start with it.
  CommitRootLine(side, keptLine, lineOfTheMove ? std::max(CompletedDepth, 1) : 1);
}

// The line is changed in place, so the caller's copy gains the reply as well; IterativeSearch
// later reads its second move as the predicted reply.
void TEngine::CommitRootLine(int side, TPVLine& line, int plies) {
  // A line cut after its first move (a fail-high, or a reply taken from the
  // table) takes the table's move in the position after it: the reply the
  // search expects, and the move pondered on.
  if (!line[0].IsNone() && (plies < 2 || line[1].IsNone())) {
    const TMove reply = TableReply(side, line[0]);
    if (!reply.IsNone()) {
      // Moves from the third on belonged to a different continuation and would not follow the new
      // reply.
      std::fill(line.begin() + 2, line.end(), NoMove);
      line[1] = reply;
      plies = 2;
    }
  }
  CommitPV(line, plies);
}

// Plays the move on the live board to form the key of the position after it, then restores both
// board and hash. Returns NoMove when there is no table, no entry or no legal table move.
TMove TEngine::TableReply(int side, TMove move) {
  if (FTranspositionTable == nullptr) return NoMove;
  const TBoard savedBoard = CurrentBoard;
  const uint64_t savedHash = FBoardHash;
  MakeMove(move);
  TMove reply = NoMove;
  int depth = 0;
  int score = 0;
  uint8_t bound = 0;
  TMove tableMove = NoMove;
  // Depth, score and bound of the entry are ignored: the move serves as a suggestion, so an entry
  // of any depth will do.
  if (FTranspositionTable->Probe(ApplyZobristSide(ComputeZobristKey(CurrentBoard), -side), depth, score, bound,
                                 tableMove)) {
    // A table entry may come from another position with a clashing key, so its move is accepted
    // only if it is legal here.
    for (const TMove& legal : LegalMoves(CurrentBoard, -side)) {
      if (legal == tableMove) reply = legal;
    }
  }
  CurrentBoard = savedBoard;
  FBoardHash = savedHash;
  return reply;
}

// Picks a move by looking one ply ahead with the static evaluation, so that one is available even
// if time runs out during depth 1. If no allowed move is legal, found stays false and move stays
// NoMove.
void TEngine::PrepareRootMoves(int side, TMove& move, int& score, bool& found) {
  move = NoMove;
  score = -InfiniteScore;
  found = false;
  const TListMoves moves = GenMoves(CurrentBoard, side, 0, true);
  for (const TMove& candidate : moves) {
    if (candidate.IsNone()) break;
    // The fallback honours the same root restrictions as the search.
    if (IsRootExcluded(candidate) || (FForceRootMoveForTest && candidate != FForcedRootMoveForTest)) continue;
    const TBoard savedBoard = CurrentBoard;
    const uint64_t savedHash = FBoardHash;
    MakeMove(candidate);
    if (IsMoveLegal(side, candidate)) {
      // Evaluate is asked from the opponent's side and negated, with a bonus of 32 for giving
      // check: an opponent value of -50 with check scores 82.
      const int s = -Evaluate(-side) + (IsCheck(-side) ? 32 : 0);
      if (!found || s > score) {
        score = s;
        move = candidate;
        found = true;
      }
    }
    CurrentBoard = savedBoard;
    FBoardHash = savedHash;
    // Time is polled only once a legal move is in hand, so an expired deadline cannot leave the
    // result empty while a later candidate is legal.
    if (found && CheckTimeAndPoll()) break;
  }
}

// Each pass searches MaxDepth within the current window. A result outside the window widens it and
// repeats the same depth; otherwise the depth is complete, its move, score and line go into the
// kept variables, and the time rules decide whether to go deeper. The depth argument is unused:
// Level sets the limit.
int TEngine::IterativeSearch(int /*depth*/, int player, int alpha, int beta) {
  const int alpha0 = alpha;
  const int beta0 = beta;
  const int w0 = TuneAspirationWindow;
  if (!FIsHelper) ApplySearchPriority(HighPriorityWanted);
  ResetSmpStats();
  FBoardHash = ComputeZobristKey(CurrentBoard);
  // Activating the hash here makes the NewSearch calls below share the one generation opened on
  // the next line.
  FHashActive = true;
  if (FTranspositionTable != nullptr) FTranspositionTable->NewGeneration();
  ResetSearchCounters(false);
  FRootSearchKingPressure = 0;
  LastSearchScore = 0;
  FLastRootRepetitionDependent = false;
  DebugLog(player == White ? "--- Search for White ---" : "--- Search for Black ---");
  BestScore = -MateScore;
  for (TPVLine& line : PV) line.fill(NoMove);
  ResetCommittedPV();
  MaxDepth = 1;
  TimeIsUp = false;
  FAbortSearch = false;
  FPonderConverted = false;
  FPonderSoftDeadline = 0;
  FInMessagePump = false;
  BestMove[0] = NoMove;
  // A time of zero or less becomes 1 ms.
  const int hard = std::max(TimePerMove, 1);

  TMove keptBest = NoMove;
  TMove previousBest = NoMove;
  TPVLine keptLine;
  keptLine.fill(NoMove);
  int keptScore = 0;
  bool haveBest = false;
  bool havePrevious = false;
  int previousScore = 0;
  int stable = 0;
  int researchCount = 0;
  TAspirationWindow window{alpha0, beta0, 0, w0};
  int score = 0;
  int64_t sumBranching = 0;
  int64_t previousIterationNodes = 0;
  int64_t iterationStartNodes = 0;
  uint64_t iterationStart = 0;
  bool hadResearch = false;
  FRootFailLowActive = false;
  FRootIterValid = false;

  uint64_t start = NowTick();
  // A deadline of 0 means none: while pondering, the search has no time limit of its own.
  FSearchDeadline = FPonderMode ? 0 : start + static_cast<uint64_t>(hard);
  FLastMessagePump = start;
  FNodesUntilTimeCheck = 0;

  bool found = false;
  TMove fallback = NoMove;
  int fallbackScore = 0;
  // Runs after the deadline is set, because it polls the clock itself.
  PrepareRootMoves(player, fallback, fallbackScore, found);
  if (found) {
    BestMove[0] = fallback;
    PV[0][0] = fallback;
    keptBest = fallback;
    keptLine[0] = fallback;
    score = keptScore = fallbackScore;
    haveBest = true;
    CommitPV(keptLine, 1);
  }
  StartHelpers(player);

  while (!TimeIsUp && MaxDepth <= Level && MaxDepth < MaxSearchPly) {
    // Reset only on the first try at a depth. Re-searches keep these values, so node counts and
    // times cover every try, and a bound proven by a fail-low carries over to the next window.
    if (researchCount == 0) {
      iterationStartNodes = NumberOfNodes;
      iterationStart = NowTick();
      hadResearch = false;
      FRootFailLowActive = false;
      FRootIterValid = false;
      FRootKeptMove = keptBest;
      // Infinite marks the kept move as not yet searched at this depth; TakePartialRootMove relies
      // on it.
      FRootKeptBound = InfiniteScore;
    }
    const int64_t nodesBefore = NumberOfNodes;
    const int64_t qNodesBefore = QuiescenceNodes;
    const int result = NewSearch(0, 0, player, window.Alpha, window.Beta);
    // Only repeated searches are counted here, with their quiescence nodes added.
    if (researchCount > 0) AspirationResearchNodes += NumberOfNodes - nodesBefore + QuiescenceNodes - qNodesBefore;
    // An interrupted result is dropped before it can reach score; the kept values are put back
    // after the loop.
    if (TimeIsUp) break;
    if (FPonderConverted) {
      FPonderConverted = false;
      FPonderSoftDeadline = 0;
      start = FPonderHitTicks;  // time counts from the ponder hit
    }
    // An edge already at the caller's limit cannot be widened, so such a result is accepted. With
    // a window of [20,60] inside [-1000,1000], a result of 60 is searched again; once Beta is
    // 1000, a result of 1000 stands.
    const bool failLow = result <= window.Alpha && window.Alpha > alpha0;
    const bool failHigh = result >= window.Beta && window.Beta < beta0;
    score = result;
    if (failLow || failHigh) {
      ++AspirationResearches;
      ++researchCount;
      hadResearch = true;
      WidenAspirationWindow(window, score, failHigh, alpha0, beta0, w0);
      DebugLog(fmt::format("Aspiration {} at depth {} (score {}); widening to [{},{}]",
                           failHigh ? "fail-high" : "fail-low", MaxDepth, score, window.Alpha, window.Beta));
      continue;
    }

    const uint64_t now = NowTick();
    const int64_t depthNodes = NumberOfNodes - iterationStartNodes;
    const int64_t iterationMs = static_cast<int64_t>(now - iterationStart);
    const int64_t elapsedMs = static_cast<int64_t>(now - start);
    researchCount = 0;
    const bool bestChanged = havePrevious && BestMove[0] != previousBest;
    int swing = 0;
    if (!havePrevious) {
      stable = 1;
    } else {
      // Swing is the score change between completed depths and stable the run of depths with the
      // same best move. Scores of 20, 25 and 65 for one move give swings of 0, 5 and 40 and stable
      // counts of 1, 2 and 3; a new best move resets the count to 1.
      swing = std::abs(score - previousScore);
      stable = bestChanged ? 1 : stable + 1;
    }
    previousBest = BestMove[0];
    previousScore = score;
    havePrevious = true;

    CompletedDepth = MaxDepth;
    // From here on an interrupted deeper search can overwrite BestMove[0] and PV[0] without losing
    // this result.
    keptBest = BestMove[0];
    keptScore = score;
    keptLine = PV[0];
    haveBest = keptBest.From >= 0;
    // Comes before the progress report, so that a reply taken from the table appears in the
    // displayed line.
    CommitRootLine(player, keptLine, CompletedDepth);
    if (OnSearchProgress && !FIsHelper) {
      OnSearchProgress(MaxDepth, score, elapsedMs, TotalSearchNodes(),
                       PVToDisplayText(CurrentBoard, keptLine, MaxSearchPly - 1, MaxDepth));
    }
    // Growth in percent: 3000 nodes after 1000 gives 300. The first depth has nothing to compare
    // with and gives 0, which also avoids dividing by zero.
    const int64_t branching = previousIterationNodes != 0 ? depthNodes * 100 / previousIterationNodes : 0;
    previousIterationNodes = depthNodes;
    DebugLog(fmt::format("Searched depth {}: best {} score {} nodes {} PV {}", MaxDepth, MoveToText(BestMove[0]), score,
                         NumberOfNodes.load(), PVLineToText(MaxDepth)));
    sumBranching += branching;

    // A mate within the searched depth ends the search at once, whatever time is left.
    if (IsMateScoreAt(score, MaxDepth)) {
      NotifyStatus(fmt::format("{} {}", score, MaxDepth));
      TimeIsUp = true;
      DebugLog(fmt::format("Mate score at depth {}: best {} nodes {}", MaxDepth, MoveToText(BestMove[0]),
                           NumberOfNodes.load()));
      // Stepping past the finished depth keeps MaxDepth - 1 equal to the number of completed
      // depths, the divisor of the mean branching factor below.
      ++MaxDepth;
      break;
    }
    NextAspirationWindow(window, UseAspirationWindows, MaxDepth, score, swing, w0, alpha0, beta0);

    bool stop = false;
    // The soft stop does not apply while pondering. A ponder hit handled above moves start, so
    // elapsedMs then excludes the time spent pondering.
    if (FAdaptiveTimeManagement && !FPonderMode) {
      // A score of 0 that rests on a repetition counts as an emergency in a position prepared as
      // tactical, as do a changed move, a swing of 40 or more, a re-search or severe king danger.
      const bool repetitionDraw = FPreparedTacticalPosition && score == 0 && FLastRootRepetitionDependent;
      const bool tacticalEmergency = FPreparedTacticalPosition && (bestChanged || swing > 39 || hadResearch ||
                                                                   repetitionDraw || FPreparedSevereKingDanger);
      const int soft =
          SoftStopMs({FSoftSearchDuration, hard, tacticalEmergency, hadResearch, bestChanged, swing, stable, MaxDepth});
      if (MaxDepth >= 2 && elapsedMs >= soft) {
        stop = true;
        DebugLog(fmt::format("Time: soft stop at {} ms; stable={} swing={} tactical-emergency={} repetition-draw={}",
                             elapsedMs, stable, swing, BooleanText(tacticalEmergency), BooleanText(repetitionDraw)));
      }
    }
    const int64_t estimate = NextIterationEstimateMs(branching, iterationMs);
    // Another depth is not begun if it would probably be cut off. With a hard limit of 1000 ms,
    // 600 ms used and an estimate of 450 ms, the sum of 1050 stops the search.
    if (FAdaptiveTimeManagement && !FPonderMode && MaxDepth >= 2 && elapsedMs + estimate >= hard) {
      stop = true;
      DebugLog(fmt::format("Time: preserving completed depth; next estimate={} ms", estimate));
    }
    ++MaxDepth;
    if (stop) break;
  }

  // Only a depth cut short by time offers its partial move; an abort or a search still pondering
  // keeps the last completed result. Helper engines skip this step.
  if (FPartialRootMove && !FIsHelper && TimeIsUp && !FPonderMode && !FAbortSearch && haveBest && FRootIterValid &&
      FRootIterMove != keptBest) {
    TakePartialRootMove(player, keptBest, keptScore, keptLine);
  }
  FRootFailLowActive = false;
  // The unfinished depth may have overwritten the root move and line, so the kept ones are put
  // back before anything reads them.
  if (haveBest) {
    BestMove[0] = keptBest;
    score = keptScore;
    PV[0] = keptLine;
  }
  // Helpers are stopped before the SMP statistics are gathered and reported.
  StopHelpers();
  LastSearchScore = score;
  // Switches conversion off for this side when the score falls below 300, and on when it is
  // decisive but short of the mate range and the root itself cannot be probed. Once on for a side,
  // a score of 300 or more leaves it on.
  if (FTbConvert && !FIsHelper && !FTbInteriorOff && !FPonderMode && !FAbortSearch && CompletedDepth > 0 &&
      FSyzygy != nullptr && FSyzygy->MaxPieces() > 0) {
    if (FTbConvertSide == player && score < 300) {
      SetTbConvertSide(0);
      DebugLog(fmt::format("Syzygy convert: off, score {}", score));
    } else if (FTbConvertSide != player && score >= DecisiveScore && score < MateRange &&
               !FSyzygy->CanProbe(CurrentBoard)) {
      SetTbConvertSide(player);
      DebugLog("Syzygy convert: on, the tables call it won from a root outside them; wins stop ending the search");
    }
  }
  FinishAndReportSmpStats(score);
  BestScore = score;
  FPredictedReply = keptLine[1];
  // The kept line may end after one move, so both squares are checked before the reply is declared
  // usable.
  FPredictedReplyValid = haveBest && OnBoard(keptLine[1].From) && OnBoard(keptLine[1].To);

  DebugLog(MaxDepth < 2 ? std::string("Mean branching factor: 0")
                        : fmt::format("Mean branching factor: {:.15g}",
                                      static_cast<double>(sumBranching) / (MaxDepth - 1) / 100));
  DebugLog(fmt::format("TT hits: {} cutoffs: {}", Counters.TranspositionHits, Counters.TranspositionCutoffs));
  DebugLog(fmt::format("Null move: {} attempts, {} cutoffs", Counters.NullMoveAttempts, Counters.NullMoveCutoffs));
  DebugLog(fmt::format("LMR: {} reduced, {} re-searched", Counters.LMRAttempts, Counters.LMRResearches));
  if (FUseHistoryLMR) {
    DebugLog(
        fmt::format("History LMR: {} queries, {} continuation probes, {} good-history / {} bad-history "
                    "adjustments (before final depth clamp)",
                    Counters.HistoryLMRQueries, Counters.HistoryLMRContinuationProbes,
                    Counters.HistoryLMRGoodAdjustments, Counters.HistoryLMRBadAdjustments));
  }
  DebugLog(fmt::format("PVS: {} null-window, {} re-searched", Counters.PVSNullWindowSearches, Counters.PVSResearches));
  DebugLog(
      fmt::format("Singular: {} tests, {} extensions, {} multi-cuts, {} verification nodes, {} total search nodes "
                  "(depth>={}, margin={}*depth)",
                  Counters.SingularTests, Counters.SingularExtensions, Counters.SingularMultiCuts,
                  Counters.SingularVerificationNodes, NumberOfNodes.load(), SingularMinDepth, SingularMarginPerDepth));
  DebugLog(fmt::format("King-zone sacrifices verified full-width: {}, {} inclusive verification nodes",
                       Counters.SacrificeResearches, Counters.SacrificeResearchNodes));
  DebugLog(
      fmt::format("Aspiration re-searches: {}, {} re-search nodes", AspirationResearches, AspirationResearchNodes));
  DebugLog(fmt::format("Syzygy tablebase hits: {}", Counters.TablebaseHits));
  DebugLog(fmt::format("Pawn hash: {} hits / {} probes", PawnHashHits, PawnHashProbes));
  if (FUseCorrectionHistory) {
    DebugLog(
        fmt::format("Pawn correction: {} updates / {} probes", FPawnCorrection->Updates(), FPawnCorrection->Probes()));
  }
  DebugLog(fmt::format("Selected: {} depth {} score {} nodes {} PV {}", MoveToText(BestMove[0]), CompletedDepth, score,
                       NumberOfNodes.load(), PVLineToText(CompletedDepth)));

  FSearchDeadline = 0;
  // The next search started outside this loop then opens a table generation of its own.
  FHashActive = false;
  // The level follows the score: a positive one lowers it by one, down to 1, a negative one raises
  // it, up to 99, and 0 leaves it alone.
  if (AutoLevel) {
    if (score > 0 && Level > 1) --Level;
    if (score < 0 && Level < 99) ++Level;
    NotifyStatus(fmt::format("Current Level : {}", Level));
  }
  return score;
}

// Without a node limit the requested depth is searched directly with a full window. With one, the
// depths are searched in turn from 1, so that a search cut short can still return the last
// completed depth.
TMove TEngine::SearchFixedDepthForTest(int side, int requestedDepth, int& score) {
  BestMove.fill(NoMove);
  for (TPVLine& line : PV) line.fill(NoMove);
  ResetCommittedPV();
  ResetSearchCounters(true);
  TimeIsUp = false;
  // An abort left over from an interrupted search would end this one at its
  // first node and report almost nothing as a complete search.
  FAbortSearch = false;
  FSearchDeadline = 0;
  FNodesUntilTimeCheck = 0;
  // A request of 0 or less runs depth 1, and the upper end stays below MaxSearchPly.
  const int depth = std::clamp(requestedDepth, 1, MaxSearchPly - 1);
  if (FSearchNodeLimit < 1) {
    MaxDepth = depth;
    score = NewSearch(0, 0, side, -InfiniteScore, InfiniteScore);
    CompletedDepth = depth;
    CommitPV(PV[0], depth);
  } else {
    TMove remembered = NoMove;
    int rememberedScore = 0;
    for (int d = 1; d <= depth; ++d) {
      MaxDepth = d;
      if (d == 1) {
        // Depth 1 always completes, whatever the node limit.
        struct TLimitGuard {
          int64_t& Limit;
          int64_t Saved;
          ~TLimitGuard() { Limit = Saved; }
        } guard{FSearchNodeLimit, FSearchNodeLimit};
        // A limit below 1 means no limit. The guard puts the saved limit back at the end of this
        // block, before depth 2, and also if the search throws.
        FSearchNodeLimit = 0;
        score = NewSearch(0, 0, side, -InfiniteScore, InfiniteScore);
      } else {
        score = NewSearch(0, 0, side, -InfiniteScore, InfiniteScore);
        // The cut depth is discarded; the remembered move and score from the last completed depth
        // are used instead.
        if (TimeIsUp) break;
      }
      if (BestMove[0].From >= 0) {
        remembered = BestMove[0];
        rememberedScore = score;
        CompletedDepth = d;
        CommitPV(PV[0], d);
      }
    }
    // BestMove[0] may hold a move from the interrupted depth. If no depth produced a move, the
    // values of the last search stand.
    if (remembered.From >= 0) {
      BestMove[0] = remembered;
      score = rememberedScore;
    }
  }
  LastSearchScore = score;
  return BestMove[0];
}

// Scores one chosen root move by limiting the root to it for an ordinary fixed-depth search.
TMove TEngine::SearchFixedDepthMoveForTest(int side, int requestedDepth, TMove forcedMove, int& score) {
  FForcedRootMoveForTest = forcedMove;
  FForceRootMoveForTest = true;
  // Lifts the restriction on return or exception; otherwise the next search of this engine would
  // still see only the forced move.
  struct TForceGuard {
    TEngine& E;
    ~TForceGuard() {
      E.FForceRootMoveForTest = false;
      E.FForcedRootMoveForTest = NoMove;
    }
  } guard{*this};
  return SearchFixedDepthForTest(side, requestedDepth, score);
}

// Builds the text from index 0 to maxIndex inclusive and stops at the first entry with a square
// off the board, which ends a shorter line. A nonzero Key puts an x between the squares, as in
// "e4xd5 ".
void TEngine::RootMoveText(int maxIndex) {
  FRootPVText.clear();
  for (int i = 0; i <= maxIndex; ++i) {
    const TMove move = PV[0][i];
    if (!OnBoard(move.From) || !OnBoard(move.To)) break;
    FRootPVText += SquareToText(move.From) + (move.Key != 0 ? "x" : "") + SquareToText(move.To) + " ";
  }
  const TMove best = BestMove[0];
  NotifyPVUpdate(FRootPVText,
                 OnBoard(best.From) && OnBoard(best.To) ? "move " + MoveCoordText(best) : std::string("move (none)"));
}
