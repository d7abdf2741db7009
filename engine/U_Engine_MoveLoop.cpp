// The move loop of the alpha-beta node: ordering, the decisions taken for
// each move before and after it is made (singular test, pruning, extensions,
// reductions), the child searches with their re-searches, the root's score
// terms, cutoffs with their history updates, and the principal variation.

#include <algorithm>
#include <cstdlib>

#include <fmt/format.h>

#include "U_BitboardPosition.h"
#include "U_Engine_SearchNode.h"

namespace {

// Brings the move at index from to the front, before any move is scored: its
// flags read "not known", and the moves behind it are scored later.
void MoveToFront(TListMoves& moves, TMoveFlagArray& a, TMoveFlagArray& b, TMoveSeeValues& c, int from) {
  const TMove move = moves[from];
  for (int i = from; i > 0; --i) moves[i] = moves[i - 1];
  moves[0] = move;
  // Only slot 0 is reset. The entries behind it still belong to the old order until ScoreMoves
  // runs with start index 1.
  a[0] = 0;
  b[0] = 0;
  c[0] = NoSeeValue;
}

}  // namespace

// Must be called before the move is played, since the mailbox branch reads the moving side from
// the origin square. A value already found by the move ordering is reused, and the result is kept
// for later calls on the same move.
int TEngine::CachedSee(TMoveState& m) {
  if (!m.SeeKnown) {
    m.See = m.See16 != NoSeeValue ? m.See16
            : FSearchBitboardsActive
                ? FSearchBitboardPosition.StaticExchangeEvaluation(m.Move)
                : StaticExchangeMailbox(CurrentBoard, m.Move, PieceSide(CurrentBoard[m.Move.From]));
    m.SeeKnown = true;
  }
  return m.See;
}

// Leaves in one of two ways. On a cutoff, a timeout or a singular multi-cut it sets Done and
// Result; otherwise it runs through the list and leaves BestScore, BestMove and Alpha in the node
// for the caller to finish with.
void TEngine::SearchMoves(TSearchNode& n) {
  const int ply = n.Ply;
  // Until a searched move beats it, the table's move stays the node's best:
  // a node that searches no move stores it again rather than none.
  n.BestMove = n.TTMove;
  GenMoves(n.Moves(), CurrentBoard, n.Side, ply, false);
  bool deferred = false;
  // With the table move in front, the rest of the list need not be scored until that move has
  // failed to cut off, which saves the whole scoring pass at many nodes.
  if (FUseTTFirst && FSearchBitboardsActive && n.Hit && ply > 0 && !n.ExcludedNode) {
    for (int i = 0; !n.Moves()[i].IsNone(); ++i) {
      if (n.Moves()[i] == n.TTMove) {
        MoveToFront(n.Moves(), n.ThreatFlags, n.CheckFlags, n.SeeValues, i);
        deferred = true;
        break;
      }
    }
  }
  if (!deferred) {
    ScoreMoves(n.Moves(), CurrentBoard, n.Side, ply, n.TTMove, n.Hit, n.ThreatFlags, n.CheckFlags, n.SeeValues, 0);
    if (ply == 0) DiversifyRootMoves(n.Moves(), n.ThreatFlags, n.CheckFlags, n.SeeValues);
  }
  for (int i = 0; i < 256 && !n.Moves()[i].IsNone(); ++i) {
    if (i == 1 && deferred) {
      // The first move has been dealt with and the board is back at this node's position. The
      // killers and history filled by its subtree already count here. No table move is passed, so
      // none of the remaining moves gets that tier.
      ScoreMoves(n.Moves(), CurrentBoard, n.Side, ply, NoMove, false, n.ThreatFlags, n.CheckFlags, n.SeeValues, 1);
    }
    TMoveState m;
    m.Index = i;
    m.Move = n.Moves()[i];
    const TMove move = m.Move;
    // These three filters come before any counting, so a skipped move does not raise
    // MovesSearched. The second one makes the nested singular search at the same ply leave out the
    // move that PrepareMove has marked.
    if (ply == 0 && FForceRootMoveForTest && move != FForcedRootMoveForTest) continue;
    if (ply < MaxSearchPly && FExcludedActive[ply] && move == FExcludedMove[ply]) continue;
    if (ply == 0 && FRootExclusionCount > 0 && IsRootExcluded(move)) continue;
    if (!PrepareMove(n, m)) {
      if (n.Done) return;
      continue;
    }

    PlaySearchMove(move, m.Made);
    if (!FSearchBitboardsActive && !IsMoveLegal(n.Side, move)) {
      TakeBackSearchMove(m.Made);
      continue;
    }
    ++n.MovesSearched;
    if (FSmpStatsEnabled && ply == 0 && n.MovesSearched == 1) FSmpStats.InitialMove = move;
    CountNode();
    // MovesSearched already includes this move here. For the third move the call passes 2 and 3,
    // while PrepareMove passes 2 and 2 on the bitboard path.
    if (!FSearchBitboardsActive && MovePruned(n, m, n.MovesSearched - 1, n.MovesSearched)) {
      TakeBackSearchMove(m.Made);
      continue;
    }
    // The child reads this entry as the previous move for its continuation history and counter
    // move, so it must be set before the child is searched.
    if (ply < MaxSearchPly) FSearchMovePath[ply] = move;
    DecideExtensionsAndReduction(n, m);

    int score = 0;
    // A repeated position scores 0 without a search, and nothing is pushed on the path for it.
    if (IsSearchRepetition(-n.Side)) {
      m.IsRepetition = true;
    } else {
      PushSearchPath(-n.Side);
      score = SearchChild(n, m);
      PopSearchPath();
    }
    // The root terms may play a reply and search again, so they need the move still on the board.
    if (ply == 0) score = ApplyRootTerms(n, m, score);
    n.AnyRepetition = n.AnyRepetition || m.IsRepetition;

    // A score from an interrupted search means nothing. The node leaves before that score can
    // reach the root ordering, the principal variation, the history or the table.
    if (TimeIsUp) {
      TakeBackSearchMove(m.Made);
      n.RepetitionDependent = n.AnyRepetition;
      n.Done = true;
      n.Result = n.Alpha;
      return;
    }
    if (ply == 0) {
      if (!FIsHelper && move == FRootKeptMove) FRootKeptBound = std::max(score, n.Alpha);
      // ScoreMoves uses these scores at ply 0 to order the root moves the next time they are
      // scored.
      FRootMoveOrderingScores[move.From][move.To] = score;
      FRootMoveOrderingValid[move.From][move.To] = true;
      if (FFailLowTime && FAdaptiveTimeManagement && !FIsHelper && n.MovesSearched == 1 && score <= n.Alpha &&
          FEmergencyExtraMs > 0 && !FRootFailLowActive) {
        FRootFailLowActive = true;
        DebugLog(fmt::format("Time: root fail-low at depth {}; hard limit +{} ms", MaxDepth, FEmergencyExtraMs));
      }
    }
    // On equal scores a move that does not repeat replaces a best move that does, provided its
    // probe in ApplyRootTerms held.
    if (score > n.BestScore || (score == n.BestScore && n.BestIsRepetition && !m.IsRepetition && m.Probe)) {
      n.BestScore = score;
      n.BestQuiet = !m.IsCapture && !m.IsPromotion && !m.GivesCheck;
      n.BestMove = move;
      n.BestIsRepetition = m.IsRepetition;
    }

    if (score >= n.Beta) {
      if (ply == 0 && !FIsHelper) {
        // A root cutoff proves only a lower bound, so the beta it was measured against is kept
        // with it. The branch that raises alpha further down clears the lower-bound mark.
        FRootIterMove = move;
        FRootIterScore = score;
        FRootIterLowerBound = true;
        FRootIterBeta = n.Beta;
        FRootIterValid = true;
      }
      if (FSmpStatsEnabled) ++FSmpStats.BetaCutoffs;
      ++BetaCutoffCount;
      if (n.MovesSearched == 1) ++FirstMoveCutoffCount;
      if (VerifyFirstSelectiveQFailLowForTest && FQVerificationDone && QuiescenceVerificationParentMove.empty() &&
          ApplyZobristSide(FBoardHash, -n.Side) == QuiescenceVerificationHash) {
        RecordSelectiveTrace(n.Key, n.EntryAlpha, n.Beta, ply, score, move, n.NullWindow(), m.Reduce, n.InNullSearch);
      }
      // The move must come off the board before the history updates, because they read the moving
      // piece from its origin square.
      TakeBackSearchMove(m.Made);
      // A quiet move that starts from the same square as the principal variation's move at this
      // ply changes neither the killers nor the quiet history.
      if (!m.IsCapture && !m.IsPromotion && move.From != PV[0][ply].From) {
        // Shifting only when the move is new keeps the two killer slots from holding the same
        // move.
        if (move != KillerMove[ply]) {
          KillerMove2[ply] = KillerMove[ply];
          KillerMove[ply] = move;
        }
        UpdateHistoryBonus(move, n.Side, ply, n.D);
        // The cutting move is not in this list, since a move is added only after it has failed to
        // cut off.
        for (int q = 0; q < n.QuietCount; ++q) UpdateHistoryMalus(n.QuietsTried()[q], n.Side, ply, n.D);
      } else if (m.IsCapture) {
        UpdateCaptureHistoryBonus(n.Side, m.Moving, move.To, m.Captured, n.D);
      }
      // Captures that were tried earlier lose history whatever kind of move cut off, quiet moves
      // included.
      for (int c = 0; c < n.CaptureCount; ++c) {
        const auto& tried = n.CapturesTried[c];
        UpdateCaptureHistoryMalus(n.Side, tried.Moving, tried.To, tried.Captured, n.D);
      }
      // A score touched by a repetition depends on the path that led here, and an excluded node
      // has left a move out. Neither may be reused for the position as such.
      if (!n.AnyRepetition && !n.ExcludedNode) {
        FTranspositionTable->Store(n.Key, n.D, ScoreToTable(score, ply), BoundLower, move, FSearchProfile);
      }
      // The lower bound rests on the cutting move alone, so repetitions met in earlier moves do
      // not matter here. The timeout exit above passes on the flag for all moves.
      n.RepetitionDependent = m.IsRepetition;
      LearnCorrectionHistory(n, score, !m.IsCapture && !m.IsPromotion && !m.GivesCheck, cbLower);
      n.Done = true;
      n.Result = score;
      return;
    }

    // Lets the root swap a drawing choice for a move that avoids the repetition, even when its
    // score is not above alpha. With alpha 0, Q -50, RootBest 0 and a probed score of -40, the
    // move is taken.
    const bool drawPick =
        ply == 0 && ((n.DrawA && !m.RepAfterReply) || (n.DrawB && !m.IsRepetition)) && m.Probe &&
        ((score == 0 && n.Alpha == 0) || (n.Alpha == 0 && n.Q > -101 && score > -76 && n.RootBest >= 0));
    if (score > n.Alpha || drawPick) {
      // A draw pick may score below alpha, as with -40 against 0, so the maximum keeps alpha from
      // falling.
      n.Alpha = std::max(n.Alpha, score);
      BestMove[ply] = move;
      n.BestMove = move;
      if (ply == 0) {
        // Both flags describe the current root choice and are rewritten whenever it changes. Later
        // moves read them to decide whether there is still a draw to avoid.
        n.DrawA = m.RepAfterReply;
        n.DrawB = m.IsRepetition || (score == 0 && m.GivesCheck && n.Q > -101);
        if (!FIsHelper) {
          FRootIterMove = move;
          FRootIterScore = n.Alpha;
          FRootIterLowerBound = false;
          FRootIterValid = true;
        }
        if (drawPick) LogRootRepetitionAversion(move);
      }
      PV[ply][ply] = move;
      // Row ply holds this node's move followed by the tail of the child's row. At ply 3, entries
      // 4 onwards come from row 4.
      if (ply < MaxSearchPly - 1) {
        for (int j = ply + 1; j <= std::min(MaxDepth + 4, MaxSearchPly - 1); ++j) PV[ply][j] = PV[ply + 1][j];
      }
      if (ply == 0 && !FIsHelper && OnPVUpdate) RootMoveText(std::min(MaxDepth + 4, MaxSearchPly - 1));
    }
    if (!m.IsCapture && !m.IsPromotion) {
      // Once the array is full, further moves are still searched but get no malus.
      if (n.QuietCount < static_cast<int>(n.QuietsTried().size())) n.QuietsTried()[n.QuietCount++] = move;
    } else if (FUseCaptureMalus && m.IsCapture && n.CaptureCount < static_cast<int>(n.CapturesTried.size())) {
      n.CapturesTried[n.CaptureCount++] = {static_cast<int8_t>(m.Moving), move.To, static_cast<int8_t>(m.Captured)};
    }
    TakeBackSearchMove(m.Made);
  }
}

// Classifies the move and decides what can be decided before it is played. False means the move
// must not be played: either Done is set and the node is over, or the move was pruned and the loop
// goes on.
bool TEngine::PrepareMove(TSearchNode& n, TMoveState& m) {
  const TMove move = m.Move;
  const int ply = n.Ply;
  const TBoard& board = CurrentBoard;
  m.Moving = PieceKind(board[move.From]);
  m.IsCapture = IsCaptureMove(board, move);
  m.IsPromotion = IsPromotionMove(board, move);
  m.Captured = PieceKind(board[move.To]);
  if (m.IsCapture && m.Captured == Empty) m.Captured = Pawn;  // en passant
  const uint8_t checkFlag = n.CheckFlags[m.Index];
  // A flag of 2 means check, 1 means no check and 0 means not known. ScoreMoves fills it only on
  // the bitboard path and not for every move, so the zero case must ask again.
  m.GivesCheck = checkFlag != 0 ? checkFlag == 2 : MoveGivesCheck(move, n.Side);
  m.See16 = n.SeeValues[m.Index];
  m.ThreatFlag = ply < 4 && (FOrderTiers || FLmrVetoes || (ply == 0 && FRootTerms)) && n.ThreatFlags[m.Index] != 0;
  // Covers a pawn's arrival on the last rank as well as on the one before it.
  m.Pawn7th = (move.Piece == Pawn && move.To >= 48) || (move.Piece == -Pawn && move.To <= 15);
  const bool badCaptureKnown = m.IsCapture && m.See16 != NoSeeValue && m.See16 < 0;

  // The exchange value is costly, so it is fetched only for moves that check or land near the
  // king, and only when a switch that uses the result is on.
  if (m.Moving != Empty && m.Moving != King &&
      (FCheckExtension || FPermanentCheckExtension || !FDisableSacrificeVerification ||
       (FUseCaptureLMR && badCaptureKnown))) {
    const bool near = MoveNearKing(move, 2);
    if (near || m.GivesCheck) {
      const bool losing = CachedSee(m) <= -SacrificeThreshold(m.Moving);
      m.KingZoneSacrifice = near && losing;
      m.CheckSacrifice = m.GivesCheck && losing;
    }
  }
  if (ply == 0) {
    m.QueenRepeat = m.Moving == Queen && QueenArrivedLastMove(n.Side, move.From);
    const int king = n.OwnKing;
    // True for a pawn next to its own king that moves further away in ranks. With the king on g1,
    // g2-g4 raises the distance from 1 to 3.
    m.ShelterPush = m.Moving == Pawn && king >= 0 && std::abs(FileOf(move.From) - FileOf(king)) <= 1 &&
                    std::abs(RankOf(move.From) - RankOf(king)) <= 1 &&
                    std::abs(RankOf(move.To) - RankOf(king)) > std::abs(RankOf(move.From) - RankOf(king));
  }

  // Pruning waits until the best score is no longer a mate loss. Before that, skipping moves could
  // hide the only way out of a mate.
  const bool normalMove = UseSelectiveSearch && !n.SideInCheck && !m.GivesCheck && !n.ExcludedNode &&
                          n.FullWidthPlies == 0 && n.BestScore > -MateRange && std::abs(n.Alpha) < MateRange &&
                          std::abs(n.Beta) < MateRange && !m.IsPromotion;
  m.NormalMove = normalMove;
  // The value has to be taken now. On the mailbox path MovePruned runs after the move is made,
  // when the origin square no longer holds the piece.
  if (m.IsCapture && n.D < 6 && ply > 0 && (!FSearchBitboardsActive || (normalMove && n.MovesSearched > 0))) {
    m.SeeForPruning = CachedSee(m);
  }

  const bool singularAllowed = n.D >= SingularMinDepth && UseSelectiveSearch && EnableSingularExtensions &&
                               !n.ExcludedNode && n.Hit && -n.Reduction < std::max(1, MaxDepth / 2);
  // The table score serves as a yardstick, so it must be more than an upper bound, come from a
  // depth near this one and lie outside the mate range.
  if (singularAllowed && ply > 0 && n.FullWidthPlies == 0 && n.TTBound != BoundUpper && n.TTDepth >= n.D - 3 &&
      std::abs(n.TTScore) < MateRange && ply < MaxSearchPly && move == n.TTMove) {
    ++Counters.SingularTests;
    const int singularBeta = SingularBeta(n.TTScore, SingularMarginPerDepth, n.D);
    // The nested search runs at this same ply and skips the marked move. The mark must be cleared
    // straight after it, or later searches at this ply would skip the move too.
    FExcludedMove[ply] = move;
    FExcludedActive[ply] = true;
    const int64_t nodesBefore = NumberOfNodes;
    // Nested tests run inside the node span of the outer one. Adding only the outermost span
    // avoids counting their nodes twice.
    const bool outermost = FSingularVerificationNesting == 0;
    ++FSingularVerificationNesting;
    bool repetition = false;
    // Searches the other moves with a null window just below singularBeta and at about half depth.
    // With n.D 10, the extension drops by 6 (-10 + 5 - 1).
    const int v = AlphaBeta(ply, n.Extension - n.D + n.D / 2 - 1, n.Side, singularBeta - 1, singularBeta, true,
                            n.InNullSearch, 0, n.Reduction, repetition);
    --FSingularVerificationNesting;
    FExcludedActive[ply] = false;
    if (outermost) Counters.SingularVerificationNodes += NumberOfNodes - nodesBefore;
    if (TimeIsUp) {
      n.Done = true;
      n.Result = n.Alpha;
      return false;
    }
    // No other move comes close, so the table move is extended. With singularBeta 40, a double
    // margin of 20 and a null window, v = 30 gives one ply and v = 15 gives two.
    if (v < singularBeta) {
      ++Counters.SingularExtensions;
      m.SingularExtension =
          SingularDoubleMargin > 0 && n.NullWindow() && v < singularBeta - SingularDoubleMargin ? 2 : 1;
    } else if (singularBeta >= n.Beta) {
      // Even without the table move the node reaches a bound at or above beta, so it ends here.
      // The repetition flag of the verification goes up with the result.
      ++Counters.SingularMultiCuts;
      n.RepetitionDependent = repetition;
      n.Done = true;
      n.Result = singularBeta;
      return false;
    } else if (FSingularNeg > 0 && n.TTScore >= n.Beta) {
      // The table move is not singular but is expected to fail high. The negative value turns into
      // extra reduction in ChildReduction.
      m.SingularExtension = -FSingularNeg;
    } else if (FSingularNegCut > 0 && n.CutNode) {
      m.SingularExtension = -FSingularNegCut;
    }
  }

  // The mailbox board learns legality only by making the move, so it prunes
  // after the move is made, counting the move itself in the late-move test.
  if (FSearchBitboardsActive && MovePruned(n, m, n.MovesSearched, n.MovesSearched)) {
    // A pruned move still counts as searched and as a node, as it does on the mailbox path, where
    // counting comes before the test.
    ++n.MovesSearched;
    CountNode();
    return false;
  }
  return true;
}

bool TEngine::MovePruned(const TSearchNode& n, const TMoveState& m, int searchedBefore, int moveCount) const {
  // At least one move must have been searched before, so a node never prunes its first move and
  // always has a real score to compare with.
  if (!m.NormalMove || searchedBefore < 1) return false;
  const bool quiet = !m.IsCapture && !m.IsPromotion && !(FLmpPawnExempt && m.Pawn7th);
  if (quiet && n.D < 7) {
    // Late-move pruning drops a move for its place in the order alone. A
    // principal-variation node's score is taken as exact, so it searches
    // every such move: else an order that ranks the escapes of an attacked
    // piece low leaves the piece hanging in the line the search reports.
    return (n.NullWindow() && LateMovePrunes(n.D, n.Improving, moveCount)) ||
           (n.D < 4 && FutilityPrunes(n.Alpha, n.Q, n.D, FOffLow + FOffParity[n.D % 2], TuneFpMargin));
  }
  return m.IsCapture && !m.IsPromotion && n.D < 6 && CaptureSeePrunes(n.D, m.SeeForPruning);
}

// Runs with the move already on the board, so questions about the other side concern its replies.
// It fills the child's extension and reduction, and the flags that SearchChild acts on.
void TEngine::DecideExtensionsAndReduction(TSearchNode& n, TMoveState& m) {
  const TMove move = m.Move;
  const int ply = n.Ply;
  m.LmrVeto = !m.IsCapture && (FLmrVetoes || (m.QueenRepeat && FRootTerms)) &&
              (m.ThreatFlag || MoveCreatesThreat(move, n.Side));
  const bool checkExtensionOn = FCheckExtension || FPermanentCheckExtension;
  if ((checkExtensionOn || !FDisableSacrificeVerification) && m.GivesCheck && (n.D < 5 || m.CheckSacrifice)) {
    // True when the check leaves the opponent two legal replies at most. It is worked out only at
    // low depth or for a check sacrifice.
    m.Safety = SideHasAtMostLegalMoves(-n.Side, 2);
  }
  const bool extendCheck =
      checkExtensionOn && m.GivesCheck &&
      (n.D < 5 || n.SideInCheck || m.IsCapture || MoveNearKing(move, 1) || m.Safety || m.CheckSacrifice);
  const int count = n.CheckExtensionCount;
  const int safetyBonus = m.Safety ? 2 : 0;
  // The count limits the permanent extensions along one line. Without Safety they stop at a count
  // of 2; with it a count of 3 still passes, and 4 never does.
  const bool permanent = FPermanentCheckExtension && extendCheck && NonPawnMaterialTotal() >= 800 &&
                         count < safetyBonus + 2 && count <= 3 && -n.Reduction < std::max(1, MaxDepth / 2);
  m.ChildExtension = n.Extension;
  if (!permanent) {
    if (FCheckExtension && !FPermanentCheckExtension && extendCheck && n.Extension < safetyBonus + 2 &&
        n.Extension <= 3 && NonPawnMaterialTotal() >= 800) {
      ++m.ChildExtension;
    } else if (FPawnExtension && (m.IsPromotion || m.Pawn7th) && n.Extension <= 0 && NonPawnMaterialTotal() >= 4000) {
      ++m.ChildExtension;
    } else if (!n.SideInCheck && n.Extension > 0) {
      --m.ChildExtension;  // an extension taken higher up is given back here
    }
  }
  // Singular and permanent check extensions travel as negative reduction, which the child inherits
  // and which is not given back the way ChildExtension is. A reduction of 0 with both taken
  // becomes -2.
  m.ChildReduction = n.Reduction - m.SingularExtension - (permanent ? 1 : 0);
  // Written for every move, extended or not, so that the child cannot read a count left by a
  // sibling.
  FCheckExtensionStack[std::min(ply + 1, MaxSearchPly)] = count + (permanent ? 1 : 0);

  if (!SelectiveFeatureOn(sfLateMoveReductions)) return;
  const bool isKiller = move == KillerMove[ply] || move == KillerMove2[ply];
  m.IsTT = n.Hit && move == n.TTMove;
  m.IsPV = ply < MaxSearchPly && move == PV[0][ply];
  const bool castlingKing = m.Moving == King && std::abs(move.To - move.From) == 2;
  // MovesSearched includes the current move, so the third move is the first that can be reduced.
  const bool common = n.FullWidthPlies == 0 && ply > 1 && n.D > 2 && n.MovesSearched > 2 && !m.IsPromotion &&
                      !n.SideInCheck && !m.GivesCheck && m.ChildExtension < 1 && !m.IsTT && !m.IsPV;
  if (common && !m.IsCapture && (!isKiller || FLmrKiller)) {
    const bool veto = FLmrVetoes && (m.Pawn7th || m.LmrVeto || castlingKing || MoveNearKing(move, 1));
    m.Reduce = !veto;
  }
  // Only captures that the ordering found to lose material are reduced. An unknown exchange value
  // keeps full depth.
  m.CaptureReduce = FUseCaptureLMR && !m.Reduce && common && m.IsCapture && m.See16 != NoSeeValue && m.See16 < 0 &&
                    !m.KingZoneSacrifice && m.SingularExtension == 0;
  if (m.CaptureReduce) m.Reduce = true;
}

// Searches the reply position and returns the score from this node's side. A reduced move that
// beats alpha is searched again without the reduction, so a reduction alone never raises alpha.
int TEngine::SearchChild(TSearchNode& n, TMoveState& m) {
  const int ply = n.Ply;
  const int side = n.Side;
  const int alpha = n.Alpha;
  const int beta = n.Beta;
  const int fullWidth = std::max(0, n.FullWidthPlies - 1);
  bool repetition = false;
  auto child = [&](int a, int b, int reduction, int fullWidthPlies, bool allowNull) {
    // The window is negated and swapped for the opponent, and the result is negated back.
    return -AlphaBeta(ply + 1, m.ChildExtension, -side, -b, -a, allowNull, n.InNullSearch, fullWidthPlies, reduction,
                      repetition);
  };
  auto searchWithPvs = [&](int reduction) {
    if (!UsePrincipalVariationSearch || n.NullWindow()) return child(alpha, beta, reduction, fullWidth, true);
    ++Counters.PVSNullWindowSearches;
    int score = child(alpha, alpha + 1, reduction, fullWidth, true);
    // A second search is needed only when the null window shows the score lies inside the real
    // one. After a timeout the score is unusable and must not start one.
    if (!TimeIsUp && alpha < score && score < beta) {
      ++Counters.PVSResearches;
      CountNode();
      score = child(alpha, beta, reduction, fullWidth, true);
    }
    return score;
  };
  int score = 0;
  if (m.Reduce) {
    TLateMoveReductionInputs in;
    const int depthIndex = std::min(n.D, 63);
    const int moveIndex = std::min(n.MovesSearched, 255);
    in.Fractional = FUseFractionalLMR;
    in.TableValue =
        FUseFractionalLMR ? FLMRReductionsFrac[depthIndex][moveIndex] : FLMRReductions[depthIndex][moveIndex];
    in.HistoryLMR = FUseHistoryLMR;
    in.ContinuousHistory = FUseContinuousLMRHistory;
    in.CaptureReduce = m.CaptureReduce;
    in.PvWindow = beta - alpha > 1;
    in.IsPV = m.IsPV;
    const int c = ColourIndex(side);
    in.History = FHistoryScores[c][m.Move.From][m.Move.To];
    if (m.Moving >= Pawn && m.Moving <= King) in.History += FPieceHistory[c][m.Moving][m.Move.To];
    if (FUseHistoryLMR && !m.CaptureReduce) {
      ++Counters.HistoryLMRQueries;
      // The entry for this ply already holds the current move, so the opponent's last move sits
      // one place lower.
      const TMove previous = ply > 0 && ply < MaxSearchPly ? FSearchMovePath[ply - 1] : NoMove;
      if (OnBoard(previous.From) && OnBoard(previous.To)) {
        in.Continuation = (*FContinuationHistory)[c][previous.To][m.Move.From][m.Move.To];
        ++Counters.HistoryLMRContinuationProbes;
        const TMove before = FUseContinuation2 && ply >= 2 ? FSearchMovePath[ply - 2] : NoMove;
        if (OnBoard(before.From) && OnBoard(before.To)) {
          in.Continuation += (*FContinuationHistory2)[c][before.To][m.Move.From][m.Move.To];
        }
      }
    }
    in.Depth = n.D;
    in.MovesSearched = n.MovesSearched;
    in.Improving = n.Improving;
    in.NearKing = FKz2Lmr && !m.CaptureReduce && MoveNearKing(m.Move, 2);
    in.CutNode = n.CutNode;
    in.ProfileDelta = FLMRDelta;
    const TLateMoveReduction r = LateMoveReduction(in);
    if (r.HistoryAdjust > 0) ++Counters.HistoryLMRGoodAdjustments;
    if (r.HistoryAdjust < 0) ++Counters.HistoryLMRBadAdjustments;
    ++Counters.LMRAttempts;
    if (FSmpStatsEnabled) {
      ++FSmpStats.LMRs;
      FSmpStats.ReductionSum += r.Plies;
    }
    if (r.Plies > 0) {
      // The reduced null-window child is marked as an expected cut node. Before any further search
      // the mark goes back to the opposite of this node's own.
      FCutNodeStack[std::min(ply + 1, MaxSearchPly)] = FUseCutNode;
      score = child(alpha, alpha + 1, m.ChildReduction + r.Plies, 0, true);
      FCutNodeStack[std::min(ply + 1, MaxSearchPly)] = !n.CutNode;
      if (!TimeIsUp && score > alpha) {
        ++Counters.LMRResearches;
        if (FSmpStatsEnabled) ++FSmpStats.Researches;
        CountNode();
        // With alpha 20 and beta 60, a reduced score of 35 leads to an unreduced search on (20,
        // 21), then one on (20, 60) if that also lands inside.
        score = searchWithPvs(m.ChildReduction);
      }
    } else {
      // A profile may cancel the reduction: a plain null-window search then.
      score = child(alpha, alpha + 1, m.ChildReduction, 0, true);
      if (!TimeIsUp && score > alpha && alpha + 1 < beta) {
        ++Counters.PVSResearches;
        CountNode();
        score = child(alpha, beta, m.ChildReduction, fullWidth, true);
      }
    }
  } else if (!UsePrincipalVariationSearch || n.MovesSearched < 2 || beta <= alpha + 1) {
    score = child(alpha, beta, m.ChildReduction, fullWidth, true);
  } else {
    score = searchWithPvs(m.ChildReduction);
  }

  const bool sacrificeVerified =
      (!m.CheckSacrifice && m.KingZoneSacrifice) || (m.CheckSacrifice && FRootSearchKingPressure > 54);
  // Sacrifices near the king get a second look near the root. Requiring no full-width plies here
  // keeps one such search from starting another inside it.
  if (!FDisableSacrificeVerification && n.FullWidthPlies == 0 && sacrificeVerified && ply < 4 && n.D > 2 && !TimeIsUp &&
      (score > alpha || (m.CheckSacrifice && (ply < 2 || m.Safety) && score >= alpha - 50))) {
    const int plies = m.CheckSacrifice ? (m.Safety ? 4 : 3) : 2;
    ++Counters.SacrificeResearches;
    CountNode();
    const int64_t before = NumberOfNodes;
    // The child gets a number of full-width plies, during which MovePruned, the singular test and
    // the late-move reductions stay off. Null moves are barred in this call too.
    score = child(alpha, beta, m.ChildReduction, plies, false);
    Counters.SacrificeResearchNodes += NumberOfNodes - before;
  }
  m.IsRepetition = repetition;
  return score;
}

int TEngine::ApplyRootTerms(TSearchNode& n, TMoveState& m, int score) {
  const int side = n.Side;
  const int pressure = n.KingPressure;
  if (FRootTerms && m.QueenRepeat && !m.IsCapture && !m.GivesCheck && !m.LmrVeto && std::abs(score) < MateRange) {
    // Scores in the mate range are left alone, because a small penalty would falsify the distance
    // to mate they express.
    score -= 18;
  }
  if (FRootTerms && m.ShelterPush && pressure > 54 && !m.IsCapture && !m.GivesCheck && std::abs(score) < MateRange) {
    // A king pressure of 60 costs 135 points.
    score -= pressure * 9 / 4;
  }
  m.RepAfterReply = false;
  const TMove reply = PV[1][1];
  if (score == 0 && OnBoard(reply.From) && OnBoard(reply.To)) {
    // The stored reply may come from an earlier search, so it is played only if it is found among
    // the replies generated for this position.
    const TListMoves replies = GenMoves(CurrentBoard, -side, 1, false);
    for (const TMove& candidate : replies) {
      if (candidate.IsNone()) break;
      if (candidate != reply) continue;
      TMadeMove made;
      PlaySearchMove(candidate, made);
      if (FSearchBitboardsActive || IsMoveLegal(-side, candidate)) {
        m.RepAfterReply = CountPositionRepetitions(CurrentBoard, side) > 1;
      }
      TakeBackSearchMove(made);
      break;
    }
  }
  if (FRootTerms && std::abs(score) < 26 && m.IsRepetition && !m.RepAfterReply && pressure > 54 && n.RootBest >= 0) {
    // A near-equal repetition is made less attractive while the pressure is above 54 and a sound
    // alternative exists: 90 costs 90 points, 150 costs 120.
    score -= std::min(pressure, 120);
  }
  if (n.Alpha == 0 && score <= 0 && (n.DrawA || n.DrawB) && !m.RepAfterReply && !m.IsRepetition && !TimeIsUp) {
    // SearchMoves has already popped the position from the path, so it is pushed again for the
    // probe.
    PushSearchPath(-side);
    CountNode();
    bool repetition = false;
    // From the root side's view the window is (-76, 1), asking whether avoiding the draw costs
    // less than 76 points. Two full-width plies and no null move make the answer more reliable.
    score = -AlphaBeta(1, m.ChildExtension, -side, -1, 76, false, n.InNullSearch, 2, m.ChildReduction, repetition);
    m.Probe = -76 < score && score <= 0;
    if (!TimeIsUp && n.Alpha < score && score < n.Beta) {
      score = -AlphaBeta(1, m.ChildExtension, -side, -n.Beta, -n.Alpha, false, n.InNullSearch, 2, m.ChildReduction,
                         repetition);
    }
    PopSearchPath();
  }
  // RootBest takes only scores that do not come from a repetition. The draw rules use it to tell
  // whether playing on is at least level.
  if (!m.IsRepetition && !m.RepAfterReply && !TimeIsUp && (score > n.Alpha || m.Probe) && score > n.RootBest) {
    n.RootBest = score;
  }
  return score;
}
