// The alpha-beta node: entry tests, table probe, static evaluation, the
// pruning tried before any move (reverse futility, razoring, null move,
// ProbCut), and the node's result. The move loop is in U_Engine_MoveLoop.cpp.

#include <algorithm>
#include <bit>
#include <cstdlib>

#include "U_BitboardPosition.h"
#include "U_EvalParams.h"
#include "U_Engine_SearchNode.h"
#include "U_Syzygy.h"

namespace {

// The piece sets that key the correction histories: pawns for one history, all other pieces
// including the king for the other, split by colour.
struct TStructureSets {
  uint64_t WhitePawns = 0, BlackPawns = 0, WhitePieces = 0, BlackPieces = 0;
};

TStructureSets StructureOf(const TPosition& pos) {
  const TPieceBitboards& b = pos.PieceBitboards;
  return {b[Pawn], b[-Pawn], b[Knight] | b[Bishop] | b[Rook] | b[Queen] | b[King],
          b[-Knight] | b[-Bishop] | b[-Rook] | b[-Queen] | b[-King]};
}

}  // namespace

// Writes score only when it returns true; on false the caller searches on. The cheap tests come
// first because the probe itself is the costly step.
bool TEngine::TryTablebaseScore(int ply, int side, int minimumPly, int& score) {
  if (ply < minimumPly || FSyzygy == nullptr || FSyzygy->MaxPieces() == 0 || FTbInteriorOff || ply < FTbProbePly) {
    return false;
  }
  // A guard of 0 turns this test off. With a guard of 60, positions whose halfmove clock is 60 or
  // more are searched instead of probed.
  if (FTbClockGuard != 0 && CurrentBoard[BoardHalfmove] >= FTbClockGuard) return false;
  if (FSearchBitboardsActive && std::popcount(FSearchBitboardPosition.Occupied) > FSyzygy->MaxPieces()) return false;
  int wdl = WdlDraw;
  if (!FSyzygy->TryProbeWDL(CurrentBoard, side, wdl) || TbConvertApplies(FTbConvertSide, side, wdl)) return false;
  ++Counters.TablebaseHits;
  score = WdlToScore(wdl, ply);
  if (FTbMaterial && std::abs(score) > 80000) score += (score > 0 ? 1 : -1) * MaterialBalanceUnits(CurrentBoard, side);
  return true;
}

// Negamax: the result is from side's view, and a parent negates it together with the window.
// repetitionDependent tells the parent that the score rests on the path taken, so it must not be
// stored under the position's key. After an abort the returned alpha is only a filler, which is
// why callers test TimeIsUp before using a score.
int TEngine::AlphaBeta(int ply, int extension, int side, int alpha, int beta, bool allowNull, bool inNullSearch,
                       int fullWidthPlies, int reduction, bool& repetitionDependent) {
  repetitionDependent = false;
  if (ply == 0) FCheckExtensionStack[0] = 0;
  // The child starts with this node's count of check extensions. The min keeps both indexes inside
  // the stack at the deepest ply.
  FCheckExtensionStack[std::min(ply + 1, MaxSearchPly)] = FCheckExtensionStack[std::min(ply, MaxSearchPly)];
  if (SearchAborted()) return alpha;
  if (ply > 62) return Evaluate(side) + FOffRoot[ply % 2];
  if (ply > 0) {
    // Mate distance pruning: at ply 4 the worst result is being mated here, 4 - MateScore, and the
    // best is mating with the next move, MateScore - 5. A window emptied by these limits cannot
    // change the result. The root is exempt because it has to deliver a move.
    alpha = std::max(alpha, ply - MateScore);
    beta = std::min(beta, MateScore - 1 - ply);
    if (beta <= alpha) return alpha;
    // Cleared before the early returns below, so a parent does not copy moves left by a sibling.
    PV[ply][ply] = NoMove;
    if (ply < MaxSearchPly - 1) PV[ply][ply + 1] = NoMove;
    // Tested before the tables, so a draw already reached on the clock outranks a table win.
    if (IsFiftyMoveDraw(side)) return 0;
    int tablebaseScore = 0;
    if (TryTablebaseScore(ply, side, 1, tablebaseScore)) return tablebaseScore;
  }
  TSearchNode n;
  n.Ply = ply;
  n.Extension = extension;
  n.Side = side;
  n.Alpha = alpha;
  n.Beta = beta;
  n.AllowNull = allowNull;
  n.InNullSearch = inNullSearch;
  n.FullWidthPlies = fullWidthPlies;
  n.Reduction = reduction;
  // With MaxDepth 10, extension 1, ply 4 and reduction 2, D is 5. Below 1 the node becomes a
  // quiescence search.
  n.D = MaxDepth + extension - ply - reduction;
  if (n.D < 1) return Quiesce(ply, side, alpha, beta, true, ply, repetitionDependent);
  n.EntryAlpha = alpha;
  // With a move left out, the score belongs to the remaining moves and not to the position, so
  // such a node takes no table cutoff and does not store its final score.
  n.ExcludedNode = (ply < MaxSearchPly && FExcludedActive[ply]) || (ply == 0 && FRootExclusionCount > 0);
  n.CheckExtensionCount = FCheckExtensionStack[std::min(ply, MaxSearchPly)];
  if (ply == 0) FCutNodeStack[0] = false;
  n.CutNode = FUseCutNode && ply >= 1 && n.NullWindow() && FCutNodeStack[std::min(ply, MaxSearchPly)];
  // Expected cut nodes alternate: the child of one is expected not to be one, and the reverse.
  FCutNodeStack[std::min(ply + 1, MaxSearchPly)] = !n.CutNode;

  n.Key = ApplyZobristSide(FBoardHash, side);
  if (FSmpStatsEnabled) CountSmpProbe(n.Key);
  uint8_t writer = spNormal;
  n.Hit = FTranspositionTable->Probe(n.Key, n.TTDepth, n.TTScore, n.TTBound, n.TTMove, &writer);
  if (!n.Hit) {
    n.TTMove = NoMove;
  } else {
    if (FSmpStatsEnabled) ++FSmpStats.TTHits;
    // Such an entry needs two more plies than this node, so at D 6 its bound counts only from
    // depth 8. Emptying the bound stops the cutoff below but keeps the move.
    if (FRestrictAggressiveBounds && writer == spAggressive && n.TTDepth < n.D + 2) n.TTBound = BoundEmpty;
    ++Counters.TranspositionHits;
    n.TTScore = ScoreFromTable(n.TTScore, ply);
    if (fullWidthPlies == 0 && ply > 0 && n.NullWindow() && !n.ExcludedNode && n.TTDepth >= n.D) {
      // With a window of 20 to 21, a lower bound of 35 cuts, while an upper bound of 35 proves
      // nothing.
      const bool cuts = n.TTBound == BoundExact || (n.TTBound == BoundLower && n.TTScore >= beta) ||
                        (n.TTBound == BoundUpper && n.TTScore <= alpha);
      if (cuts) {
        if (n.TTBound == BoundExact) {
          BestMove[ply] = n.TTMove;
          PV[ply][ply] = n.TTMove;
        }
        ++Counters.TranspositionCutoffs;
        if (FSmpStatsEnabled) ++FSmpStats.TTCutoffs;
        return n.TTScore;
      }
    }
  }
  // Without a table entry the node is searched shallower. An expected cut node at D 8 drops to 6,
  // at D 7 only to 6 as well. Extension falls by the same amount because children derive their
  // depth from it, not from D.
  if (SelectiveFeatureOn(sfInternalIterativeReduction) && !n.Hit && fullWidthPlies == 0 && ply > 0 && n.D > 3) {
    const int drop = n.CutNode && n.D - 1 > 6 ? 2 : 1;
    n.D -= drop;
    n.Extension -= drop;
  }

  n.SideInCheck = IsCheck(side);
  if (ply == 0 && FSearchBitboardsActive) {
    FRootSearchKingPressure = FSearchBitboardPosition.KingAttackPressure(side, nullptr, EvalKingPressure);
    n.OwnKing = FSearchBitboardPosition.KingSquare(side);
  }
  n.KingPressure = ply == 0 && FSearchBitboardsActive ? FRootSearchKingPressure : 0;
  // In check there is no static evaluation, so E and Q keep their initial values. Otherwise E
  // stays uncorrected for learning later, while the second correction works on the result of the
  // first.
  if (!n.SideInCheck) {
    n.E = Evaluate(side) + FOffRoot[ply % 2];
    n.Q = n.E;
    if (FUseCorrectionHistory || FUseNonPawnCorrection) {
      TPosition scratch;
      const TStructureSets sets = StructureOf(
          FSearchBitboardsActive ? FSearchBitboardPosition : (scratch = TPosition::FromMailbox(CurrentBoard, side)));
      if (FUseCorrectionHistory) n.Q = FPawnCorrection->Correct(side, sets.WhitePawns, sets.BlackPawns, n.Q);
      if (FUseNonPawnCorrection) n.Q = FNonPawnCorrection->Correct(side, sets.WhitePieces, sets.BlackPieces, n.Q);
    }
  }
  if (ply < MaxSearchPly) FStaticEvalStack[ply] = n.Q;
  // Compares with the same side's evaluation two plies earlier. If that ply has none, the test
  // below may fall back to four plies earlier.
  n.Improving = !n.SideInCheck && ply > 1 && FStaticEvalStack[ply - 2] != NoScore && FStaticEvalStack[ply - 2] < n.Q;
  if (FImproving4 && !n.SideInCheck && ply > 3 && FStaticEvalStack[ply - 2] == NoScore &&
      FStaticEvalStack[ply - 4] != NoScore) {
    n.Improving = FStaticEvalStack[ply - 4] < n.Q;
  }

  const int parity = FOffParity[n.D % 2];
  if (SelectiveFeatureOn(sfReverseFutility) && n.NormalNullWindow() && n.D < 8 && std::abs(beta) < MateRange &&
      ReverseFutilityPrunes(beta, n.Q, n.D, n.Improving, TuneRfpBias, FOffRfp + parity, TuneRfpMargin)) {
    return n.Q;
  }
  if (FUseRazoring && UseSelectiveSearch && n.NormalNullWindow() && n.D < 4 && std::abs(alpha) < MateRange &&
      n.Q != NoScore && RazoringApplies(alpha, n.Q, n.D, FOffLow + parity, TuneRazorMargin)) {
    bool repetition = false;
    CountNode();
    // The static evaluation only suggests that the node fails low; this search has to confirm it.
    // A result of alpha or more lets the normal search go on.
    const int v = Quiesce(ply, side, alpha - 1, alpha, true, ply, repetition);
    if (!FAbortSearch && v < alpha) {
      repetitionDependent = repetition;
      return v;
    }
  }
  int score = 0;
  if (TryNullMove(n, score) || TryProbCut(n, score)) {
    repetitionDependent = n.RepetitionDependent;
    return score;
  }

  SearchMoves(n);
  if (n.Done) {
    repetitionDependent = n.RepetitionDependent;
    return n.Result;
  }
  if (n.MovesSearched > 0) {
    // BestScore equal to EntryAlpha is still only an upper bound: with 20 and 20 no move was shown
    // to raise alpha.
    const uint8_t bound = n.BestScore > n.EntryAlpha ? BoundExact : BoundUpper;
    if (!n.AnyRepetition && !n.ExcludedNode) {
      FTranspositionTable->Store(n.Key, n.D, ScoreToTable(n.BestScore, ply), bound, n.BestMove, FSearchProfile);
    }
    repetitionDependent = n.BestIsRepetition;
    LearnCorrectionHistory(n, n.BestScore, n.BestQuiet, bound == BoundUpper ? cbUpper : cbExact);
    return n.BestScore;
  }
  // No move was searched, but the one left out may be legal, so neither mate nor stalemate can be
  // claimed.
  if (n.ExcludedNode) return n.Alpha;
  const bool mated = IsCheck(side);
  // The table holds mate counted from this node, while the return value counts from the root: at
  // ply 4, -MateScore is stored and 4 - MateScore returned.
  FTranspositionTable->Store(n.Key, n.D, mated ? -MateScore : 0, BoundExact, n.BestMove, FSearchProfile);
  return mated ? ply - MateScore : 0;
}

// Lets the opponent move twice: if the score still reaches beta, a real move should too. That
// fails in zugzwang, hence the demand for non-pawn material. True means score settles the node,
// also when time ran out and score is just alpha.
bool TEngine::TryNullMove(TSearchNode& n, int& score) {
  if (!SelectiveFeatureOn(sfNullMove) || !n.AllowNull || !n.NormalNullWindow() || n.D <= 2 ||
      !HasNonPawnMaterial(n.Side) || std::abs(n.Beta) >= MateRange || n.Beta > n.Q + FOffNull + FOffParity[n.D % 2]) {
    return false;
  }
  const int r = NullMoveReduction(n.D, n.Q, n.Beta, TuneNullMoveBase);
  const uint64_t savedHash = FBoardHash;
  const int8_t savedEnPassant = CurrentBoard[BoardEnPassant];
  // With bitboards active, only the en passant square and the side change, so the full board copy
  // is skipped.
  const TBoard savedBoard = FSearchBitboardsActive ? TBoard{} : CurrentBoard;
  TPosition& pos = FSearchBitboardPosition;
  const int8_t savedPositionEnPassant = pos.EnPassantSquare;
  if (FSearchBitboardsActive) {
    pos.EnPassantSquare = -1;
    pos.SideToMove = static_cast<int8_t>(-n.Side);
  }
  // The en passant right lapses with the pass. The side needs no change here, because each node
  // mixes it into its key itself.
  if (FHashActive) XorZobristEnPassant(FBoardHash, savedEnPassant);
  CurrentBoard[BoardEnPassant] = -1;
  CountNode();
  ++Counters.NullMoveAttempts;
  if (n.Ply < MaxSearchPly) FSearchMovePath[n.Ply] = NoMove;
  bool r1 = false;
  // With beta 21 the child gets the window -21 to -20. allowNull is false, so two passes cannot
  // follow each other.
  int v = -AlphaBeta(n.Ply + 1, n.Extension, -n.Side, -n.Beta, 1 - n.Beta, false, true, 0, n.Reduction + r, r1);
  FBoardHash = savedHash;
  if (FSearchBitboardsActive) {
    pos.EnPassantSquare = savedPositionEnPassant;
    pos.SideToMove = static_cast<int8_t>(n.Side);
    CurrentBoard[BoardEnPassant] = savedEnPassant;
  } else {
    CurrentBoard = savedBoard;
  }
  if (TimeIsUp) {
    score = n.Alpha;
    return true;
  }
  bool r2 = false;
  // At D 12 and above the same side searches its real moves at reduced depth, without a null move.
  // A result below beta overrules the pass, and -InfiniteScore makes the next test reject it.
  if (FNmpVerify && v >= n.Beta && n.D >= 12) {
    const int w =
        AlphaBeta(n.Ply, n.Extension, n.Side, n.Beta - 1, n.Beta, false, n.InNullSearch, 0, n.Reduction + r, r2);
    if (TimeIsUp) {
      score = n.Alpha;
      return true;
    }
    if (w < n.Beta) v = -InfiniteScore;
  }
  if (v < n.Beta) return false;
  ++Counters.NullMoveCutoffs;
  if (v >= MateRange) v = n.Beta;  // no unproven mate
  if (!n.ExcludedNode && !r1 && !r2) {
    FTranspositionTable->Store(n.Key, n.D, ScoreToTable(v, n.Ply), BoundLower, n.TTMove, FSearchProfile);
  }
  n.RepetitionDependent = r1 || r2;
  score = v;
  return true;
}

// Looks for a capture or promotion that beats beta by a margin in a shallower search, and takes
// that as proof enough for a cutoff.
bool TEngine::TryProbCut(TSearchNode& n, int& score) {
  if (!FUseProbCut || !UseSelectiveSearch || !FSearchBitboardsActive || !n.NormalNullWindow() || n.D <= 4 ||
      std::abs(n.Beta) >= MateRange || n.Q == NoScore) {
    return false;
  }
  const int probBeta = ProbCutBeta(n.Beta, n.Improving);
  if (n.Hit && n.TTDepth >= n.D - 3 && n.TTScore < probBeta) return false;
  const TListMoves moves = GenMoves(CurrentBoard, n.Side, n.Ply, false);
  for (const TMove& move : moves) {
    if (move.IsNone()) break;
    if (!IsCaptureMove(CurrentBoard, move) && !IsPromotionMove(CurrentBoard, move)) continue;
    // With probBeta 300 and Q 100, the exchange has to win at least 200.
    if (FSearchBitboardPosition.StaticExchangeEvaluation(move) < probBeta - n.Q) continue;
    TMadeMove made;
    PlaySearchMove(move, made);
    FHalfmoveClock = 0;
    CountNode();
    if (n.Ply < MaxSearchPly) FSearchMovePath[n.Ply] = move;
    PushSearchPath(-n.Side);
    bool repetition = false;
    // The quiescence search is a cheap filter; only moves that pass it get the deeper one, which
    // runs at D - 4.
    int v = -Quiesce(n.Ply + 1, -n.Side, -probBeta, 1 - probBeta, true, n.Ply + 1, repetition);
    if (v >= probBeta && !TimeIsUp) {
      FCutNodeStack[std::min(n.Ply + 1, MaxSearchPly)] = !n.CutNode;
      v = -AlphaBeta(n.Ply + 1, n.Extension, -n.Side, -probBeta, 1 - probBeta, true, n.InNullSearch, 0, n.Reduction + 3,
                     repetition);
    }
    // Undone in reverse order and before the time test, so an abort also leaves the board and path
    // as they were.
    PopSearchPath();
    TakeBackSearchMove(made);
    if (TimeIsUp) {
      score = n.Alpha;
      return true;
    }
    if (v >= probBeta && !repetition) {
      // Depth D - 3 is the child's D - 4 plus this move. The margin is taken off the returned
      // score: v 320, probBeta 300 and beta 200 give 220.
      FTranspositionTable->Store(n.Key, n.D - 3, ScoreToTable(v, n.Ply), BoundLower, move, FSearchProfile);
      score = v - (probBeta - n.Beta);
      return true;
    }
  }
  return false;
}

void TEngine::LearnCorrectionHistory(const TSearchNode& n, int score, bool quiet, TCorrectionBound bound) {
  if (!FUseCorrectionHistory && !FUseNonPawnCorrection) return;
  // Learns only where the score can be compared with the static evaluation: a capture as best move
  // changes the material, and exclusions, null searches or repetitions give scores that do not
  // describe the position alone.
  if (!quiet || n.SideInCheck || n.Ply == 0 || TimeIsUp || n.InNullSearch || n.ExcludedNode ||
      FSingularVerificationNesting != 0 || n.FullWidthPlies != 0 || n.AnyRepetition) {
    return;
  }
  TPosition scratch;
  const TStructureSets sets = StructureOf(
      FSearchBitboardsActive ? FSearchBitboardPosition : (scratch = TPosition::FromMailbox(CurrentBoard, n.Side)));
  if (FUseCorrectionHistory) {
    FPawnCorrection->Learn(n.Side, sets.WhitePawns, sets.BlackPawns, n.E, n.Q, score, n.D, bound);
  }
  if (FUseNonPawnCorrection) {
    FNonPawnCorrection->Learn(n.Side, sets.WhitePieces, sets.BlackPieces, n.E, n.Q, score, n.D, bound);
  }
}

void TEngine::RecordSelectiveTrace(uint64_t key, int entryAlpha, int beta, int ply, int score, TMove move,
                                   bool nullWindow, bool reduced, bool inNullSearch) {
  QuiescenceVerificationParentHash = key;
  QuiescenceVerificationParentAlpha = entryAlpha;
  QuiescenceVerificationParentBeta = beta;
  QuiescenceVerificationParentPly = ply;
  QuiescenceVerificationParentReturned = score;
  QuiescenceVerificationParentMove = MoveToText(move);
  // Assigned afresh before the suffixes are added, so each call replaces the previous trace.
  QuiescenceVerificationParentMechanism = "fail-high TT-lower from negated qsearch fail-low";
  if (nullWindow) QuiescenceVerificationParentMechanism += " null-window";
  if (reduced) QuiescenceVerificationParentMechanism += " lmr";
  if (inNullSearch) QuiescenceVerificationParentMechanism += " null-search";
}

void TEngine::LogRootRepetitionAversion(TMove move) {
  DebugLog("Root repetition aversion: preferred " + MoveToText(move) + " at equal draw score");
}
