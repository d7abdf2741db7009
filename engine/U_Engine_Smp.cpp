// Lazy SMP: helper engines that search the main engine's position on threads
// of their own and feed the shared transposition table, the ponder helper,
// and the statistics that compare what the threads did.

#include <algorithm>
#include <bit>
#include <vector>

#include <fmt/format.h>

#include "U_CoordinateText.h"
#include "U_Engine.h"
#include "U_Platform.h"
#include "U_SearchProfile.h"

namespace {

constexpr int HelperWindow = 50;  // half-width of a helper's window around its last score
// The loop runs while the depth is below this, so 63 is the deepest iteration a helper starts.
constexpr int MaxHelperDepth = 64;

}  // namespace

// The base class starts the thread before FSide, FStartDepth and FStep are initialised, so the
// lambda works from its own copies of the parameters. The engine is held by reference and must
// outlive the thread.
TEngineHelperThread::TEngineHelperThread(TEngine& engine, int side, int startDepth, int step)
    : std::thread([&engine, side, startDepth, step] {
        // An exception that leaves a thread's function terminates the whole program, hence the
        // catch around the entire search.
        try {
          engine.HelperIterativeSearch(side, startDepth, step);
        } catch (...) {
          // A failed helper only stops feeding the table; the main search goes on.
        }
      }),
      FSide(side),
      FStartDepth(startDepth),
      FStep(step) {}

// Stops the previous helpers first, because their engines are about to be overwritten. FHelpers
// must already hold at least FThreadCount - 1 engines; with one thread nothing is started.
void TEngine::StartHelpers(int side) {
  StopHelpers();
  if (FIsHelper || FThreadCount < 2) return;
  const int helpers = FThreadCount - 1;
  FHelperThreads.reserve(helpers);
  for (int i = 0; i < helpers; ++i) {
    TEngine& helper = *FHelpers[i];
    // The copy and the settings after it have to be complete before emplace_back, which starts the
    // thread at once.
    CopyStateToHelper(helper, *this);
    helper.FWorkerID = i + 1;
    helper.FSearchProfile = HelperSearchProfile(i + 1, FThreadCount, FAsymmetricSMP, FProfileMix);
    helper.FLMRDelta = SearchProfileLMRDelta(helper.FSearchProfile);
    // Gives ranks 0, 1, 2, 1, 2 for the first five helpers; DiversifyRootMoves does nothing at
    // rank 0.
    helper.FRootDiversificationRank = i == 0 ? 0 : (i - 1) % 2 + 1;
    // With a step of 2 the helpers start at depths 1, 2, 1, 2, so one group searches 1, 3, 5 and
    // the other 2, 4, 6. The step must not be 0, as it is also the divisor.
    FHelperThreads.emplace_back(helper, side, i % FSmpStep + 1, FSmpStep);
  }
}

// Deepens until FAbortSearch is set or the depth limit is reached. A helper has no clock of its
// own: both deadlines are zeroed here and CopyStateToHelper has already removed the node limit.
void TEngine::HelperIterativeSearch(int side, int startDepth, int step) {
  // CopyStateToHelper does not carry the hash over, so it is computed afresh from the copied board
  // before incremental updates are switched on.
  FBoardHash = ComputeZobristKey(CurrentBoard);
  FHashActive = true;
  FSearchDeadline = 0;
  FPonderSoftDeadline = 0;
  FNodesUntilTimeCheck = 0;
  NumberOfNodes = 0;
  QuiescenceNodes = 0;
  for (auto& row : *FRootMoveOrderingValid) row.fill(false);
  for (TPVLine& line : PV) line.fill(NoMove);
  FHelperStartTick = static_cast<uint64_t>(NowMs());
  ResetSmpStats();
  bool havePrevious = false;
  int previous = 0;
  for (int depth = startDepth; !FAbortSearch && depth < MaxHelperDepth; depth += step) {
    MaxDepth = depth;
    int score = 0;
    // The first iteration has no score to centre a window on and searches the full range, as does
    // each iteration when FUseSmpSkip is off.
    if (!havePrevious || !FUseSmpSkip) {
      score = NewSearch(0, 0, side, -InfiniteScore, InfiniteScore);
    } else {
      const int alpha = previous - HelperWindow;
      const int beta = previous + HelperWindow;
      score = NewSearch(0, 0, side, alpha, beta);
      // After a score of 30 the window is -20 to 80. A result of 80 or more, or -20 or less, is
      // only a bound, so the depth is searched again with the full window. An abort skips this, as
      // its score means nothing.
      if (!FAbortSearch && (score <= alpha || score >= beta))
        score = NewSearch(0, 0, side, -InfiniteScore, InfiniteScore);
    }
    previous = score;
    havePrevious = true;
    // Only an iteration that ran to its end is recorded, so after a stop the statistics still show
    // the last completed depth, score and move.
    if (FSmpStatsEnabled && !TimeIsUp && !FAbortSearch) {
      FSmpStats.FinalMove = BestMove[0];
      FSmpStats.Score = score;
      FSmpStats.Depth = depth;
    }
    if (SmpDebugOutput && !FAbortSearch) {
      WriteStdout(fmt::format("# helper start{} depth {} score {} nodes {} at {} ms\n", startDepth, depth, score,
                              NumberOfNodes.load(), static_cast<uint64_t>(NowMs()) - FHelperStartTick));
    }
  }
  FHashActive = false;
  FinishSmpStats();
}

// Sets a separate engine searching the position after the predicted move, from the opponent of
// sideToMove's point of view. It returns false, with no thread started, when the move is off the
// board, not generated or illegal.
bool TEngine::StartPondering(TMove predicted, int sideToMove) {
  StopPondering();
  if (FIsHelper || !OnBoard(predicted.From) || !OnBoard(predicted.To)) return false;
  // Made on first use and kept, so later calls only copy the state again.
  if (!FPonderHelper) FPonderHelper = std::make_unique<TEngine>(true);
  TEngine& helper = *FPonderHelper;
  CopyStateToHelper(helper, *this);
  const TListMoves moves = helper.GenMoves(helper.CurrentBoard, sideToMove, 0, false);
  // The list ends at the first move with a negative from square. Looking only up to there keeps
  // leftover entries behind it from matching.
  const auto end = std::find_if(moves.begin(), moves.end(), [](const TMove& m) { return m.From < 0; });
  const auto found = std::find(moves.begin(), end, predicted);
  if (found == end) return false;
  const TMove move = *found;
  // Legality is judged with the move on the board, so it is played as a trial and the board put
  // back. It is played again only once it has proved legal.
  const TBoard before = helper.CurrentBoard;
  helper.MakeMove(move);
  const bool legal = helper.IsMoveLegal(sideToMove, move);
  helper.CurrentBoard = before;
  if (!legal) return false;
  helper.MakeMove(move);
  helper.Player = -sideToMove;
  // The history copied from the master ends before the predicted move, so the position it leads to
  // has to be added for repetitions to be seen.
  helper.RecordCurrentPosition(-sideToMove);
  // Assigning to a std::thread that is still joinable terminates the program, so the StopPondering
  // call at the top must come first.
  FPonderThread = TEngineHelperThread(helper, -sideToMove, 1, 1);
  return true;
}

// Must run while the helper is idle, since these are plain assignments without a lock. A new
// search setting has to be added here too, or the helpers go on searching with their old value.
void TEngine::CopyStateToHelper(TEngine& helper, const TEngine& master) {
  helper.FSmpStatsEnabled = master.FSmpStatsEnabled;
  helper.FAsymmetricSMP = master.FAsymmetricSMP;
  helper.FProfileMix = master.FProfileMix;
  helper.FRestrictAggressiveBounds = master.FRestrictAggressiveBounds;
  helper.FRootDiversification = master.FRootDiversification;
  helper.FUseCorrectionHistory = master.FUseCorrectionHistory;
  helper.FUseNonPawnCorrection = master.FUseNonPawnCorrection;
  helper.FUseHistoryLMR = master.FUseHistoryLMR;
  helper.FUseTTFirst = master.FUseTTFirst;
  helper.FPermanentCheckExtension = master.FPermanentCheckExtension;
  helper.FCheckExtension = master.FCheckExtension;
  helper.FDisableSacrificeVerification = master.FDisableSacrificeVerification;
  helper.FUseContinuation2 = master.FUseContinuation2;
  helper.FUseCutNode = master.FUseCutNode;
  helper.FUseProbCut = master.FUseProbCut;
  helper.FUseRazoring = master.FUseRazoring;
  helper.FUseCaptureMalus = master.FUseCaptureMalus;
  helper.FUseCaptureLMR = master.FUseCaptureLMR;
  helper.FSingularNeg = master.FSingularNeg;
  helper.FSingularNegCut = master.FSingularNegCut;
  helper.FImproving4 = master.FImproving4;
  helper.FPawnExtension = master.FPawnExtension;
  helper.FLmrVetoes = master.FLmrVetoes;
  helper.FLmrKiller = master.FLmrKiller;
  helper.FLmpPawnExempt = master.FLmpPawnExempt;
  helper.FKz2Lmr = master.FKz2Lmr;
  helper.FRootTerms = master.FRootTerms;
  helper.FNmpVerify = master.FNmpVerify;
  helper.FOrderTiers = master.FOrderTiers;
  helper.FUseEvalScale = master.FUseEvalScale;
  helper.FUseFractionalLMR = master.FUseFractionalLMR;
  helper.FUseContinuousLMRHistory = master.FUseContinuousLMRHistory;
  helper.FTimeScalePercent = master.FTimeScalePercent;
  helper.FEvalOffset = master.FEvalOffset;
  helper.FEvalOffsetSites = master.FEvalOffsetSites;
  helper.FEvalOffsetQ = master.FEvalOffsetQ;
  helper.FOffRoot = master.FOffRoot;
  helper.FOffParity = master.FOffParity;
  // Comes after the offset fields it depends on have been copied; called earlier, it would work
  // from the helper's old ones.
  helper.UpdateEvalOffsets();
  helper.FUseSmpSkip = master.FUseSmpSkip;
  helper.FSmpStep = master.FSmpStep;
  helper.FPawnCorrection->Assign(*master.FPawnCorrection);
  helper.FNonPawnCorrection->Assign(*master.FNonPawnCorrection);

  helper.CurrentBoard = master.CurrentBoard;
  helper.FHalfmoveClock = master.FHalfmoveClock;
  // Only the first count entries are in use, so the three parallel arrays are copied that far and
  // whatever lies behind them in the helper is ignored.
  const int count = master.FPositionHistoryCount;
  std::copy_n(master.FPositionHistory->begin(), count, helper.FPositionHistory->begin());
  std::copy_n(master.FPositionHistoryHash.begin(), count, helper.FPositionHistoryHash.begin());
  std::copy_n(master.FPositionHistorySide.begin(), count, helper.FPositionHistorySide.begin());
  helper.FPositionHistoryCount = count;

  // The helper gets the master's own table here, and this sharing is how its results reach the
  // main search.
  helper.FTranspositionTable = master.FTranspositionTable;
  helper.FSyzygy = master.FSyzygy;
  helper.FTbConvertSide = master.FTbConvertSide;
  helper.FRule50Scale = master.FRule50Scale;
  helper.FImbCaution = master.FImbCaution;

  // Limits are the master's business. The two stop flags may still be set from the last search,
  // and a leftover TimeIsUp would make SearchAborted end the new one at its first call.
  helper.FSearchNodeLimit = 0;
  helper.FPonderMode = false;
  helper.TimeIsUp = false;
  helper.FAbortSearch = false;
}

void TEngine::ResetSmpStats() {
  if (!FSmpStatsEnabled) return;
  FSmpStats = TSmpSearchStats{};
  FSmpVisited.fill(0);
  SelectiveDepth = 0;
  FSmpStats.Started = static_cast<uint64_t>(NowMs());
}

void TEngine::FinishSmpStats() {
  if (!FSmpStatsEnabled) return;
  FSmpStats.Elapsed = static_cast<uint64_t>(NowMs()) - FSmpStats.Started;
}

// The main engine's figures are filled in here, while each helper has recorded its own during its
// loop. The helpers should have finished by now, because their statistics are read without a lock.
void TEngine::FinishAndReportSmpStats(int score) {
  if (!FSmpStatsEnabled) return;
  FSmpStats.FinalMove = BestMove[0];
  FSmpStats.Score = score;
  FSmpStats.Depth = CompletedDepth;
  FinishSmpStats();
  WriteStdout(SmpStatsText(*this));
  const size_t helpers = std::min<size_t>(FThreadCount - 1, FHelpers.size());
  for (size_t i = 0; i < helpers; ++i) WriteStdout(SmpStatsText(*FHelpers[i]));
}

std::string TEngine::SmpStatsText(const TEngine& engine) const {
  if (!engine.FSmpStatsEnabled) return {};
  std::string text;
  // The configuration line is printed once, in the report of the engine that makes the call, and
  // not again for each helper.
  if (&engine == this) {
    text = fmt::format("# smpconfig threads={} hash_mb={} asymmetric={:d} mix={} restricted={:d} root={:d}\n",
                       FThreadCount, FTranspositionTable ? FTranspositionTable->SizeInMegabytes() : 0, FAsymmetricSMP,
                       static_cast<int>(FProfileMix), FRestrictAggressiveBounds, FRootDiversification);
  }
  // The master and the helpers that searched with it.
  std::vector<const TEngine*> engines{this};
  // With three threads this takes helpers 0 and 1. Engines left from a larger thread count stay
  // out, as their old bits would distort the comparison.
  for (size_t i = 0; i < FHelpers.size() && i + 1 < static_cast<size_t>(FThreadCount); ++i) {
    engines.push_back(FHelpers[i].get());
  }
  int64_t sampleBits = 0;
  int64_t exclusiveBits = 0;
  int64_t profileExclusiveBits = 0;
  // Each engine marks what it visited in a bitmap. Say this engine has 0110, another of its
  // profile 1100 and one of a different profile 0010: two bits are sampled, none is exclusive to
  // the engine, and 1100 remains exclusive to the profile, which counts 2.
  for (int w = 0; w < SmpVisitWords; ++w) {
    uint64_t others = 0;
    uint64_t same = 0;
    uint64_t different = 0;
    for (const TEngine* other : engines) {
      const uint64_t word = other->FSmpVisited[w];
      if (other != &engine) others |= word;
      (other->FSearchProfile == engine.FSearchProfile ? same : different) |= word;
    }
    // Matters when the engine asked about is not in the list; otherwise its bits are already
    // included.
    same |= engine.FSmpVisited[w];
    sampleBits += std::popcount(engine.FSmpVisited[w]);
    exclusiveBits += std::popcount(engine.FSmpVisited[w] & ~others);
    profileExclusiveBits += std::popcount(same & ~different);
  }
  const TSmpSearchStats& s = engine.FSmpStats;
  text += fmt::format(
      "# smpstats thread={} profile={} nodes={} qnodes={} beta={} ttprobes={} tthits={} ttcutoffs={} lmrs={} "
      "redsum={} research={} initial={} final={} score={} depth={} seldepth={} elapsed_ms={} samplebits={} "
      "exclusivebits={} profileexclusivebits={} rootbias={}\n",
      engine.FWorkerID, SearchProfileName(engine.FSearchProfile), engine.NumberOfNodes.load(),
      engine.QuiescenceNodes.load(), s.BetaCutoffs, s.TTProbes, s.TTHits, s.TTCutoffs, s.LMRs, s.ReductionSum,
      s.Researches, engine.SmpMoveText(s.InitialMove), engine.SmpMoveText(s.FinalMove), s.Score, s.Depth,
      engine.SelectiveDepth, s.Elapsed, sampleBits, exclusiveBits, profileExclusiveBits, s.RootBiases);
  return text;
}

// The from square is looked up on this engine's CurrentBoard, so the board must be back at the
// root position for the piece to be right.
std::string TEngine::SmpMoveText(TMove move) const {
  if (!OnBoard(move.From) || !OnBoard(move.To)) return MoveToText(move);
  return MoveCoordText(move, CurrentBoard[move.From]);
}

// Moves the second or third root move to the front so that helpers explore different first moves.
// It acts only at even depths from 4 up, and only for ranks 1 and 2.
void TEngine::DiversifyRootMoves(TListMoves& moves, TMoveFlagArray& threatFlags, TMoveFlagArray& checkFlags,
                                 TMoveSeeValues& seeValues) {
  const int rank = FRootDiversificationRank;
  if (!FRootDiversification || (rank != 1 && rank != 2) || MaxDepth < 4 || MaxDepth % 2 != 0) return;
  // Checks each entry up to the rank, since the list may end earlier and what follows its
  // terminator is not a move.
  for (int i = 0; i <= rank; ++i) {
    if (moves[i].From < 0) return;
  }
  const TMove candidate = moves[rank];
  const TMove first = moves[0];
  if (!FRootMoveOrderingValid[candidate.From][candidate.To] || !FRootMoveOrderingValid[first.From][first.To]) return;
  // The candidate may trail the first move by at most 100: against 500, a score of 400 is accepted
  // and 399 is not.
  if (FRootMoveOrderingScores[candidate.From][candidate.To] < FRootMoveOrderingScores[first.From][first.To] - 100) {
    return;
  }
  // With rank 2 the order A B C D becomes C A B D. The flags and exchange values are matched to
  // moves by index, so all four arrays must turn alike.
  std::rotate(moves.begin(), moves.begin() + rank, moves.begin() + rank + 1);
  std::rotate(threatFlags.begin(), threatFlags.begin() + rank, threatFlags.begin() + rank + 1);
  std::rotate(checkFlags.begin(), checkFlags.begin() + rank, checkFlags.begin() + rank + 1);
  std::rotate(seeValues.begin(), seeValues.begin() + rank, seeValues.begin() + rank + 1);
  if (FSmpStatsEnabled) ++FSmpStats.RootBiases;
}
