// Reaches the engine's private state from tests: member pointers taken here
// may be used anywhere, and a few operations stand in for the parts of a
// search that set state up.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "U_CommandLine.h"
#include "U_Engine.h"

// Gives tests a way into TEngine's private members without widening its public interface. Access
// is checked where a member is named, so a pointer formed here works in test code as
// engine.*A::HashActive or pointer->*A::HashActive, for reading and writing alike. The static
// functions forward to private calls of the engine passed in, some with fixed arguments. Below the
// struct, a scope object fills the command line while an engine is being built, and the factory
// functions use it so that one test's switches do not reach engines built later.
struct TEngineTestAccess {
  static constexpr auto IsHelper = &TEngine::FIsHelper;
  static constexpr auto Detached = &TEngine::FDetached;
  static constexpr auto DetachedHashMegabytes = &TEngine::FDetachedHashMegabytes;
  static constexpr auto BookEnabled = &TEngine::FBookEnabled;
  static constexpr auto AbortFlag = &TEngine::FAbortSearch;
  static constexpr auto AsymmetricSMP = &TEngine::FAsymmetricSMP;
  static constexpr auto ProfileMix = &TEngine::FProfileMix;
  static constexpr auto RestrictAggressiveBounds = &TEngine::FRestrictAggressiveBounds;
  static constexpr auto RootDiversification = &TEngine::FRootDiversification;
  static constexpr auto UseSmpSkip = &TEngine::FUseSmpSkip;
  static constexpr auto SmpStep = &TEngine::FSmpStep;
  static constexpr auto UseNonPawnCorrection = &TEngine::FUseNonPawnCorrection;
  static constexpr auto UseTTFirst = &TEngine::FUseTTFirst;
  static constexpr auto UseProbCut = &TEngine::FUseProbCut;
  static constexpr auto UseRazoring = &TEngine::FUseRazoring;
  static constexpr auto TbProbePly = &TEngine::FTbProbePly;
  static constexpr auto Rule50Scale = &TEngine::FRule50Scale;
  static constexpr auto ImbCaution = &TEngine::FImbCaution;
  static constexpr auto TbConvert = &TEngine::FTbConvert;
  static constexpr auto TbMaterial = &TEngine::FTbMaterial;
  static constexpr auto TbClockGuard = &TEngine::FTbClockGuard;
  static constexpr auto UseCaptureMalus = &TEngine::FUseCaptureMalus;
  static constexpr auto UseCaptureLMR = &TEngine::FUseCaptureLMR;
  static constexpr auto FailLowTime = &TEngine::FFailLowTime;
  static constexpr auto PartialRootMove = &TEngine::FPartialRootMove;
  static constexpr auto UseCutNode = &TEngine::FUseCutNode;
  static constexpr auto UseContinuation2 = &TEngine::FUseContinuation2;
  static constexpr auto UseEvalScale = &TEngine::FUseEvalScale;
  static constexpr auto UseFractionalLMR = &TEngine::FUseFractionalLMR;
  static constexpr auto UseContinuousLMRHistory = &TEngine::FUseContinuousLMRHistory;
  // The base amount and the choice of sites from which OffEval, OffQ, OffRfp, OffLow and OffNull
  // are derived. With no switches, -5 lands in OffEval alone; with sites 10 it goes to OffRfp and
  // OffNull instead.
  static constexpr auto EvalOffset = &TEngine::FEvalOffset;
  static constexpr auto EvalOffsetSites = &TEngine::FEvalOffsetSites;
  static constexpr auto EvalOffsetQ = &TEngine::FEvalOffsetQ;
  static constexpr auto OffRoot = &TEngine::FOffRoot;
  static constexpr auto OffParity = &TEngine::FOffParity;
  static constexpr auto LeafDumpEvery = &TEngine::FLeafDumpEvery;
  static constexpr auto LeafDumpActive = &TEngine::FLeafDumpActive;
  static constexpr auto TimeScalePercent = &TEngine::FTimeScalePercent;
  static constexpr auto PermanentCheckExtension = &TEngine::FPermanentCheckExtension;
  static constexpr auto CheckExtension = &TEngine::FCheckExtension;
  static constexpr auto DisableSacrificeVerification = &TEngine::FDisableSacrificeVerification;
  static constexpr auto SingularNeg = &TEngine::FSingularNeg;
  static constexpr auto SingularNegCut = &TEngine::FSingularNegCut;
  static constexpr auto Improving4 = &TEngine::FImproving4;
  static constexpr auto PawnExtension = &TEngine::FPawnExtension;
  static constexpr auto LmrVetoes = &TEngine::FLmrVetoes;
  static constexpr auto LmrKiller = &TEngine::FLmrKiller;
  static constexpr auto LmpPawnExempt = &TEngine::FLmpPawnExempt;
  static constexpr auto Kz2Lmr = &TEngine::FKz2Lmr;
  static constexpr auto RootTerms = &TEngine::FRootTerms;
  static constexpr auto NmpVerify = &TEngine::FNmpVerify;
  static constexpr auto OrderTiers = &TEngine::FOrderTiers;
  static constexpr auto BoardHash = &TEngine::FBoardHash;
  // Evaluate answers from its cache only while this and SearchBitboardsActive are both set, and it
  // looks the score up by BoardHash. A test that changes the board but leaves BoardHash alone
  // therefore still gets the old score.
  static constexpr auto HashActive = &TEngine::FHashActive;
  static constexpr auto LastGameMove = &TEngine::FLastGameMove;
  static constexpr auto SearchPathCount = &TEngine::FSearchPathCount;
  // Milliseconds, below the hard limit in TimePerMove: a fixed 1000 ms per move gives 900 hard and
  // 720 soft, a 300000 ms sudden-death clock 18720 hard and 6240 soft.
  static constexpr auto SoftSearchDuration = &TEngine::FSoftSearchDuration;
  // Held as the extra beyond TimePerMove, not as a total: 37440 - 18720 on a 300000 ms clock, and
  // 0 with a fixed time per move.
  static constexpr auto EmergencyExtraMs = &TEngine::FEmergencyExtraMs;
  static constexpr auto AdaptiveTimeManagement = &TEngine::FAdaptiveTimeManagement;
  // Counts timed searches of the global engine only, and Init sets it back to 0. The count decides
  // the post-book bonus, 30 for the first search and 25 for the second.
  static constexpr auto SearchesSinceBookMove = &TEngine::FSearchesSinceBookMove;
  // The percentage after all bonuses and the scale switch: a first search gets 100 + 30 = 130,
  // which --tm-scale=50 turns into 65. Init restores 100.
  static constexpr auto PreparedTimePriorityPercent = &TEngine::FPreparedTimePriorityPercent;
  static constexpr auto PreparedTacticalPosition = &TEngine::FPreparedTacticalPosition;
  // Set together with PredictedReplyValid before each PrepareSearchTime, which clears the flag
  // after one use. A last move that differs from the prediction adds 20 to the priority; a
  // matching one adds nothing.
  static constexpr auto PredictedReply = &TEngine::FPredictedReply;
  static constexpr auto PredictedReplyValid = &TEngine::FPredictedReplyValid;
  static constexpr auto OffEval = &TEngine::FOffEval;
  // An array of two, so an element is read as (e.*A::OffQ)[0]; without the parentheses the index
  // would bind first. With offset 7, sites 5, qeven 3 and qodd -2 it holds 7 + 3 = 10 and 7 - 2 =
  // 5.
  static constexpr auto OffQ = &TEngine::FOffQ;
  static constexpr auto OffRfp = &TEngine::FOffRfp;
  static constexpr auto OffLow = &TEngine::FOffLow;
  static constexpr auto OffNull = &TEngine::FOffNull;
  static constexpr auto SearchBitboardsActive = &TEngine::FSearchBitboardsActive;
  // Must be rebuilt from CurrentBoard whenever a test edits the board by hand while
  // SearchBitboardsActive is set, or the two describe different positions.
  static constexpr auto SearchBitboardPosition = &TEngine::FSearchBitboardPosition;
  static constexpr auto NnueActive = &TEngine::FNnueActive;
  static constexpr auto NnueTop = &TEngine::FNnueTop;

  static constexpr auto WorkerID = &TEngine::FWorkerID;
  static constexpr auto SearchProfile = &TEngine::FSearchProfile;
  static constexpr auto LMRDelta = &TEngine::FLMRDelta;
  static constexpr auto RootDiversificationRank = &TEngine::FRootDiversificationRank;
  static constexpr auto SmpStats = &TEngine::FSmpStats;
  static constexpr auto SmpVisited = &TEngine::FSmpVisited;
  static constexpr auto SearchNodeLimit = &TEngine::FSearchNodeLimit;
  static constexpr auto PonderMode = &TEngine::FPonderMode;

  // Hands out the engine's own pointer, so comparing two results tells whether two engines share
  // one table.
  static TTranspositionTable* Table(const TEngine& e) { return e.FTranspositionTable; }
  static const TSyzygyTablebase* Tablebase(const TEngine& e) { return e.FSyzygy; }
  // A reference to the live vector, so helpers added later show up in it without another call.
  static const std::vector<std::unique_ptr<TEngine>>& Helpers(const TEngine& e) { return e.FHelpers; }
  static const std::vector<TEngineHelperThread>& HelperThreads(const TEngine& e) { return e.FHelperThreads; }
  // Null as long as no ponder helper has been created; the engine keeps ownership.
  static TEngine* PonderHelper(const TEngine& e) { return e.FPonderHelper.get(); }
  static void StartHelpers(TEngine& e, int side) { e.StartHelpers(side); }
  // The target comes first and the source second.
  static void CopyStateToHelper(TEngine& helper, const TEngine& master) { TEngine::CopyStateToHelper(helper, master); }
  static void CountSmpProbe(TEngine& e, uint64_t key) { e.CountSmpProbe(key); }
  static std::string SmpStatsText(const TEngine& master, const TEngine& e) { return master.SmpStatsText(e); }
  static std::string SmpMoveText(const TEngine& e, TMove move) { return e.SmpMoveText(move); }
  static void DiversifyRootMoves(TEngine& e, TListMoves& moves, TMoveFlagArray& threats, TMoveFlagArray& checks,
                                 TMoveSeeValues& see) {
    e.DiversifyRootMoves(moves, threats, checks, see);
  }
  // Dereferences the engine's pointer, so the history must already be allocated; writes through
  // the result change the engine itself.
  static TPawnCorrectionHistory& PawnCorrection(TEngine& e) { return *e.FPawnCorrection; }

  // A helper engine sharing the master's table, as a search would prepare it.
  static TEngine& AddHelper(TEngine& master) {
    // The vector owns the helper through a unique_ptr, so the returned reference stays valid when
    // further helpers make the vector grow. It ends when the entry is removed or the master is
    // destroyed.
    master.FHelpers.push_back(std::make_unique<TEngine>(true));
    // Copies the pointer, not the table: entries stored by one engine are visible to the other. No
    // other master state is carried over here; that takes a separate CopyStateToHelper.
    master.FHelpers.back()->FTranspositionTable = master.FTranspositionTable;
    return *master.FHelpers.back();
  }
  static TEngine& AddPonderHelper(TEngine& master) {
    // A second call destroys the previous ponder helper, so references returned earlier must no
    // longer be used.
    master.FPonderHelper = std::make_unique<TEngine>(true);
    master.FPonderHelper->FTranspositionTable = master.FTranspositionTable;
    return *master.FPonderHelper;
  }

  static void PushSearchPath(TEngine& e, int side) { e.PushSearchPath(side); }
  static void PopSearchPath(TEngine& e) { e.PopSearchPath(); }
  static bool IsSearchRepetition(const TEngine& e, int side) { return e.IsSearchRepetition(side); }
  static bool MayBeRepetition(const TEngine& e, int side) { return e.MayBeRepetition(side); }
  static bool QueenArrivedLastMove(const TEngine& e, int side, int square) {
    return e.QueenArrivedLastMove(side, square);
  }
  // The result is the adjusted score from the player's view. With --imb-caution=40 and White a
  // knight up, 50 becomes 10 for White, while 300 comes back unchanged.
  static int ImbalanceCaution(const TEngine& e, int score, int player) { return e.ImbalanceCaution(score, player); }
  // Not each call writes a line: with --dump-leaves-every=3, seven calls leave two lines, from the
  // third and the sixth.
  static void DumpLeaf(TEngine& e, int player, int score, int alpha, int beta, int ply) {
    e.DumpLeaf(player, score, alpha, beta, ply);
  }
  // Points at the first entry of the stack, not the current one, and carries no length, so the
  // caller must keep its index in range.
  static TNnueStackEntry* NnueStack(TEngine& e) { return e.FNnueStack->data(); }
  static void NnuePush(TEngine& e, const TPositionUndo& undo, int pieceAfter) { e.NnuePush(undo, pieceAfter); }
  static int CountPositionRepetitions(const TEngine& e, const TBoard& board, int side) {
    return e.CountPositionRepetitions(board, side);
  }

  // Search board state, ordering and history.
  static constexpr auto PstMG = &TEngine::FPstMG;
  static constexpr auto PstEG = &TEngine::FPstEG;
  static constexpr auto HistoryScores = &TEngine::FHistoryScores;
  static constexpr auto PieceHistory = &TEngine::FPieceHistory;
  static constexpr auto CaptureHistory = &TEngine::FCaptureHistory;
  static constexpr auto CounterMoves = &TEngine::FCounterMoves;
  static constexpr auto SearchMovePath = &TEngine::FSearchMovePath;
  static constexpr auto LMRReductions = &TEngine::FLMRReductions;
  static constexpr auto LMRReductionsFrac = &TEngine::FLMRReductionsFrac;
  static constexpr auto RootMoveOrderingScores = &TEngine::FRootMoveOrderingScores;
  static constexpr auto RootMoveOrderingValid = &TEngine::FRootMoveOrderingValid;
  static TContinuationHistory& ContinuationHistory(TEngine& e) { return *e.FContinuationHistory; }
  static void BeginSearchBoardState(TEngine& e, int side) { e.BeginSearchBoardState(side); }
  static void EndSearchBoardState(TEngine& e) { e.EndSearchBoardState(); }
  static void MakeSearchMove(TEngine& e, TMove move, TPositionUndo& undo) { e.MakeSearchMove(move, undo); }
  // Takes the undo record that MakeSearchMove was given, plus the board and hash as they stood
  // before the move, so the caller has to copy both before making it.
  static void UnmakeSearchMove(TEngine& e, const TPositionUndo& undo, const TBoard& saved, uint64_t savedHash) {
    e.UnmakeSearchMove(undo, saved, savedHash);
  }
  static const TNnueAccumulator& NnueCurrentAccumulator(TEngine& e) { return e.NnueCurrentAccumulator(); }
  static void ScoreMoves(TEngine& e, TListMoves& moves, int side, int ply, TMove ttMove, bool hasTTMove,
                         TMoveFlagArray& threats, TMoveFlagArray& checks, TMoveSeeValues& see) {
    // Scores against the engine's CurrentBoard, which the test must therefore set up first; the
    // last argument is fixed at 0. Results come back through the three arrays.
    e.ScoreMoves(moves, e.CurrentBoard, side, ply, ttMove, hasTTMove, threats, checks, see, 0);
  }
  static void UpdateHistoryBonus(TEngine& e, TMove move, int side, int ply, int depth) {
    e.UpdateHistoryBonus(move, side, ply, depth);
  }
  static void UpdateHistoryMalus(TEngine& e, TMove move, int side, int ply, int depth) {
    e.UpdateHistoryMalus(move, side, ply, depth);
  }
  static void UpdateCaptureHistoryBonus(TEngine& e, int side, int mover, int to, int captured, int depth) {
    e.UpdateCaptureHistoryBonus(side, mover, to, captured, depth);
  }
  // Needs no engine: the outcome depends on the board, move and side handed in, not on search
  // state.
  static int StaticExchangeMailbox(const TBoard& board, TMove move, int side) {
    return TEngine::StaticExchangeMailbox(board, move, side);
  }
  static bool SliderPinsPawn(const TBoard& board, TMove move, int side) {
    return TEngine::SliderPinsPawn(board, move, side);
  }
  static bool MoveNearKing(const TEngine& e, TMove move, int radius) { return e.MoveNearKing(move, radius); }
  static bool IsCaptureMove(const TBoard& board, TMove move) { return TEngine::IsCaptureMove(board, move); }
  static int Quiesce(TEngine& e, int ply, int side, int alpha, int beta, int mainPly) {
    // Gives the last parameter a variable to work on. Its final value is dropped, so a test sees
    // the score alone.
    bool repetition = false;
    return e.Quiesce(ply, side, alpha, beta, true, mainPly, repetition);
  }
  static std::string PVToDisplayText(const TBoard& board, const TPVLine& line, int maxIndex, int plies) {
    return TEngine::PVToDisplayText(board, line, maxIndex, plies);
  }
  static void CommitPV(TEngine& e, const TPVLine& line, int plies) { e.CommitPV(line, plies); }
  // The move, score and line are the caller's own variables, passed by reference so that the
  // engine can replace them; fill them with the result to compare against before calling.
  static void TakePartialRootMove(TEngine& e, int side, TMove& best, int& score, TPVLine& line) {
    e.TakePartialRootMove(side, best, score, line);
  }
  static constexpr auto RootIterMove = &TEngine::FRootIterMove;
  static constexpr auto RootIterScore = &TEngine::FRootIterScore;
  static constexpr auto RootIterLowerBound = &TEngine::FRootIterLowerBound;
  static constexpr auto RootIterBeta = &TEngine::FRootIterBeta;
  static constexpr auto RootKeptBound = &TEngine::FRootKeptBound;
  // Returns nothing itself; the outcome is read from move, score and found after the call.
  static void PrepareRootMoves(TEngine& e, int side, TMove& move, int& score, bool& found) {
    e.PrepareRootMoves(side, move, score, found);
  }
};

// Sets the command line for the engines a test constructs and empties it again.
class TCommandLineScope {
 public:
  // The arguments are shared by the whole program, so the object must live until the engine's
  // constructor has finished.
  explicit TCommandLineScope(std::vector<std::string> arguments) { SetCommandLineArguments(std::move(arguments)); }
  // Empties the list instead of restoring what was there before, so when an inner scope ends, an
  // outer one is left without its arguments too.
  ~TCommandLineScope() { SetCommandLineArguments(std::vector<std::string>{}); }
  // A copy's destructor would empty the arguments while the first scope was still in use.
  TCommandLineScope(const TCommandLineScope&) = delete;
  TCommandLineScope& operator=(const TCommandLineScope&) = delete;
};

// HashTableInfo of a table of that many megabytes: large pages wherever the
// kernel gives them.
inline std::string TableInfo(int megabytes) {
  // A temporary 1 MB table serves as the probe, on the assumption that a larger one gets the same
  // kind of pages. For 16 the text is "16 MB, large pages" or "16 MB, 4 KB pages".
  const bool large = TTranspositionTable(1).UsesLargePages();
  return std::to_string(megabytes) + (large ? " MB, large pages" : " MB, 4 KB pages");
}

// A detached engine with a 1 MB table under the given switches.
inline std::unique_ptr<TEngine> DetachedEngineWith(std::vector<std::string> arguments) {
  // Destroyed only after the return value has been built, so the engine is constructed with the
  // switches in place and the command line is empty again for the caller.
  TCommandLineScope scope(std::move(arguments));
  return TEngine::CreateDetached(1);
}

// Unlike AddHelper, this helper belongs to no master: it joins no helper list, and no shared table
// is assigned to it here.
inline std::unique_ptr<TEngine> HelperEngineWith(std::vector<std::string> arguments) {
  TCommandLineScope scope(std::move(arguments));
  return std::make_unique<TEngine>(true);
}
