// Quiescence search: captures and promotions under a stand-pat bound, every
// evasion in check, and in tightly gated cases quiet under-promotions,
// passed-pawn pushes to the seventh rank and quiet checks. Fail-soft.

#include <algorithm>
#include <cstdlib>

#include <fmt/format.h>

#include "U_BitboardPosition.h"
#include "U_Engine.h"
#include "U_SearchDecisions.h"

namespace {

// Slack granted to a capture before it counts as hopeless. With a stand-pat of 20 and alpha at
// 400, a victim worth up to 230 leaves the capture prunable.
constexpr int StandPatMargin = 150;
constexpr int DeltaMargin = 1100;
// From this depth on, a side not in check gets its static evaluation. Evasions may run deeper,
// until MaxSearchPly stops them.
constexpr int MaxQuiescencePly = 10;

bool MaskHas(uint32_t mask, TSelectiveFeature feature) { return (mask & SelectiveFeatureBit(feature)) != 0; }

// Quiesce rules out promotions before calling this, so a quiet promotion is not mistaken for en
// passant here.
int CapturedValue(const TBoard& board, TMove move) {
  const int victim = PieceKind(board[move.To]);
  return victim == Empty ? PieceValues[Pawn] : PieceValues[victim];  // empty target: en passant
}

bool HasPawnOnSeventh(const TBoard& board, int side) {
  // Squares 48 to 55 are the seventh rank for the positive side, 8 to 15 the same rank seen from
  // the other side.
  const int first = side > 0 ? 48 : 8;
  for (int s = first; s < first + 8; ++s) {
    if (board[s] == side * Pawn) return true;
  }
  return false;
}

// Accepts single steps only. Ranks count from 0, so the target is rank 6 for the positive side and
// 1 for the other; the pawn is passed when no enemy pawn stands in its forward span.
bool IsPassedPawnPushToSeventh(const TPosition& pos, TMove move, int side) {
  if (pos.Squares[move.From] != side * Pawn || move.To != move.From + 8 * side) return false;
  if (RankOf(move.To) != (side > 0 ? 6 : 1)) return false;
  return (ForwardSpanMasks[ColourIndex(side)][move.From] & pos.PieceBitboards[-side * Pawn]) == 0;
}

}  // namespace

// The enable bit wins over the disable bit, but neither counts while UseSelectiveSearch is off.
bool TEngine::SelectiveFeatureOn(TSelectiveFeature feature) const {
  return UseSelectiveSearch &&
         (MaskHas(SelectiveFeatureEnableMaskForTest, feature) || !MaskHas(SelectiveFeatureDisableMaskForTest, feature));
}

// Mate scores count plies from the root, while the table needs the distance from the stored node.
// MateScore - 9 found at ply 4 is stored as MateScore - 5, and ScoreFromTable at ply 6 turns that
// into MateScore - 11.
int TEngine::ScoreToTable(int score, int ply) {
  if (score >= MateRange) return score + ply;
  if (score <= -MateRange) return score - ply;
  return score;
}

int TEngine::ScoreFromTable(int score, int ply) {
  if (score >= MateRange) return score - ply;
  if (score <= -MateRange) return score + ply;
  return score;
}

// Returns a score from side's point of view. The node first tries draws, tablebases and the hash
// table; in check it searches evasions, otherwise it stands pat, searches tactical moves and then
// a few gated quiet ones. repetitionDependent tells the caller that a repetition on the current
// path influenced the score, so it must not be stored under the position alone.
int TEngine::Quiesce(int ply, int side, int alpha, int beta, bool trackPath, int mainPly, bool& repetitionDependent) {
  const int entryAlpha = alpha;
  repetitionDependent = false;
  bool anyRepetition = false;
  bool suppressedCheck = false;
  TMove suppressedMove = NoMove;
  if (SearchAborted()) return alpha;
  // A separate load and store avoids an atomic read-modify-write; the count is exact only while a
  // single thread writes it.
  QuiescenceNodes.store(QuiescenceNodes.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  SelectiveDepth = std::max(SelectiveDepth, ply);
  const int qPly = ply - mainPly;
  if (IsFiftyMoveDraw(side)) return 0;
  // The two offsets are picked by the parity of the quiescence ply and of the ply from the root.
  auto rawEval = [&] { return Evaluate(side) + FOffQ[qPly % 2] + FOffRoot[ply % 2]; };
  // A side in check is let through, because a static evaluation would ignore the threat to its
  // king.
  if (qPly >= MaxQuiescencePly && !IsCheck(side)) return rawEval();
  if (ply >= MaxSearchPly - 1) return rawEval();

  int tablebaseScore = 0;
  if (TryTablebaseScore(ply, side, 0, tablebaseScore)) return tablebaseScore;

  const TMove ttMove = NoMove;
  // Governs stores only; the probe below also runs without a tracked path. Verification must leave
  // no entries behind, as it searches under other settings.
  const bool useTT = FHashActive && trackPath && !FQVerificationActive && FTranspositionTable != nullptr;
  const uint64_t key = ApplyZobristSide(FBoardHash, side);
  if (FHashActive && FTranspositionTable != nullptr) {
    if (FSmpStatsEnabled) CountSmpProbe(key);
    int ttDepth = 0, ttScore = 0;
    uint8_t ttBound = 0, writer = 0;
    TMove hashMove = NoMove;
    if (FTranspositionTable->Probe(key, ttDepth, ttScore, ttBound, hashMove, &writer)) {
      if (FSmpStatsEnabled) ++FSmpStats.TTHits;
      // Dropping the bound type keeps a shallow entry by that writer from cutting, though it still
      // counts as a hit.
      if (FRestrictAggressiveBounds && writer == spAggressive && ttDepth < 2) ttBound = BoundEmpty;
      ++Counters.TranspositionHits;
      ttScore = ScoreFromTable(ttScore, ply);
      // With alpha 30 and beta 31, a lower bound of 45 cuts but an upper bound of 45 proves
      // nothing. The cut is limited to null windows and to positions that cannot be repetitions,
      // since a stored score knows nothing of the path.
      const bool cuts = ttBound == BoundExact || (ttBound == BoundLower && ttScore >= beta) ||
                        (ttBound == BoundUpper && ttScore <= alpha);
      // Every entry is at least as deep as a quiescence node.
      if (alpha + 1 == beta && cuts && !MayBeRepetition(side)) return ttScore;
    }
  }
  const bool inCheck = IsCheck(side);

  // Searches the child after a move is made: a repetition scores 0 unsearched.
  // The child is counted here, as the main search counts the moves it makes,
  // so that a node at the horizon, counted by the move that reached it, is not
  // counted again when the quiescence search takes it over.
  auto searchChild = [&] {
    CountNode();
    bool childRepetition = false;
    int score = 0;
    // The move is already on the board, so the opponent is the side to move in this test and in
    // the path entry.
    if (trackPath && IsSearchRepetition(-side)) {
      childRepetition = true;
    } else {
      if (trackPath) PushSearchPath(-side);
      score = -Quiesce(ply + 1, -side, -beta, -alpha, trackPath, mainPly, childRepetition);
      if (trackPath) PopSearchPath();
    }
    anyRepetition = anyRepetition || childRepetition;
    return score;
  };
  // Makes the move, searches it and takes it back; False for a move the
  // mailbox board finds illegal.
  auto searchMove = [&](TMove move, int& score) {
    TMadeMove made;
    PlaySearchMove(move, made);
    // With bitboards active the generated moves are taken as legal, and the check is skipped.
    const bool legal = FSearchBitboardsActive || IsMoveLegal(side, move);
    if (legal) score = searchChild();
    TakeBackSearchMove(made);
    return legal;
  };

  // A side in check may not decline to move, so there is no stand-pat here. This branch also
  // returns without storing anything in the table.
  if (inCheck) {
    TMoveListStorage evasionRoom;
    TListMoves& evasions = evasionRoom.Moves();
    GenMoves(evasions, CurrentBoard, side, ply, true);
    int best = NoScore;
    bool anyLegal = false;
    for (const TMove& move : evasions) {
      if (move.IsNone()) break;
      int score = 0;
      if (!searchMove(move, score)) continue;
      anyLegal = true;
      // The score of an interrupted child is unusable, so this test has to come before best and
      // alpha are touched.
      if (TimeIsUp) {
        repetitionDependent = anyRepetition;
        return alpha;
      }
      best = std::max(best, score);
      if (score >= beta) {
        repetitionDependent = anyRepetition;
        return score;
      }
      alpha = std::max(alpha, score);
    }
    // Mate: adding ply makes a later mate score better for the side being mated. At ply 7 the
    // result is 7 - MateScore.
    if (!anyLegal) return ply - MateScore;
    repetitionDependent = anyRepetition;
    return best;
  }

  TPosition& pos = FSearchBitboardPosition;
  int standPat = rawEval();
  if (FUseCorrectionHistory) {
    TPosition scratch;
    // The bitboard position is built from the mailbox only when the engine does not maintain one.
    // The scratch object is declared outside so that the reference stays valid for the call.
    const TPosition& p = FSearchBitboardsActive ? pos : (scratch = TPosition::FromMailbox(CurrentBoard, side));
    standPat = FPawnCorrection->Correct(side, p.PieceBitboards[Pawn], p.PieceBitboards[-Pawn], standPat);
  }
  if (FLeafDumpActive && qPly == 0) DumpLeaf(side, standPat, alpha, beta, ply);
  // With alpha at 1200, a stand-pat of 50 lies below 100 and ends the node before any move is
  // generated.
  if (SelectiveFeatureOn(sfDeltaPruning) && qPly >= 5 && standPat < alpha - DeltaMargin) return standPat;
  if (standPat >= beta) {
    if (FSmpStatsEnabled) ++FSmpStats.BetaCutoffs;
    if (useTT) FTranspositionTable->Store(key, 0, ScoreToTable(standPat, ply), BoundLower, ttMove, FSearchProfile);
    return standPat;
  }
  // Standing pat is an alternative to every capture, so it is the floor for the result, and a node
  // with no useful move returns it.
  int best = standPat;
  alpha = std::max(alpha, standPat);

  // Handles a searched move's score; True when the node is done.
  int result = 0;
  auto concludes = [&](TMove move, int score) {
    if (TimeIsUp) {
      repetitionDependent = anyRepetition;
      result = alpha;
      return true;
    }
    best = std::max(best, score);
    if (score >= beta) {
      if (FSmpStatsEnabled) ++FSmpStats.BetaCutoffs;
      // A score that rests on a repetition belongs to this path, while the table is keyed by
      // position and side.
      if (useTT && !anyRepetition) {
        FTranspositionTable->Store(key, 0, ScoreToTable(score, ply), BoundLower, move, FSearchProfile);
      }
      repetitionDependent = anyRepetition;
      result = score;
      return true;
    }
    alpha = std::max(alpha, score);
    return false;
  };

  TMoveListStorage moveRoom;
  TListMoves& moves = moveRoom.Moves();
  // The tactical generator works from the bitboard position, so its side to move must agree with
  // side; otherwise the full list is generated.
  bool tacticalOnly = FSearchBitboardsActive && pos.SideToMove == side;
  if (tacticalOnly) {
    int tacticalCount = 0;
    pos.GenerateSearchLegalTacticalMoves(moves, tacticalCount);
    SortTacticalMoves(moves, tacticalCount, CurrentBoard);
  } else {
    GenMoves(moves, CurrentBoard, side, ply, true);
  }
  const bool exchangePruning = SelectiveFeatureOn(sfCaptureExchangePruning) && qPly > 0;
  int index = 0;
  // In a full list the first key of 0 ends the tactical part. index is kept afterwards, because
  // the quiet stage resumes from it.
  for (; !moves[index].IsNone() && moves[index].Key != 0; ++index) {
    const TMove move = moves[index];
    // alpha rises as moves are searched, so a capture late in the list is pruned more readily than
    // an early one.
    const bool prunable = exchangePruning && !IsPromotionMove(CurrentBoard, move) &&
                          standPat + StandPatMargin + CapturedValue(CurrentBoard, move) <= alpha;
    // Cheap tests come first and the exchange evaluation last. A losing capture that gives check
    // is still searched.
    if (prunable && FSearchBitboardsActive && !pos.MoveGivesCheck(move) && pos.StaticExchangeEvaluation(move) < 0) {
      continue;
    }
    if (prunable && !FSearchBitboardsActive) {
      // The mailbox board learns about the check only after the move.
      const int exchange = StaticExchangeMailbox(CurrentBoard, move, side);
      // This trial move bypasses PlaySearchMove, so board and hash are put back by hand before the
      // real search of the move.
      const TBoard savedBoard = CurrentBoard;
      const uint64_t savedHash = FBoardHash;
      MakeMove(move);
      const bool check = IsCheck(-side);
      CurrentBoard = savedBoard;
      FBoardHash = savedHash;
      if (!check && exchange < 0) continue;
    }
    int score = 0;
    if (!searchMove(move, score)) continue;
    if (concludes(move, score)) return result;
  }

  const uint32_t enable = SelectiveFeatureEnableMaskForTest;
  const uint32_t disable = SelectiveFeatureDisableMaskForTest;
  const bool enhanced =
      UseEnhancedQuiescence && (MaskHas(enable, sfEnhancedQuiescence) || !MaskHas(disable, sfEnhancedQuiescence));
  // Passed pushes are on by default; a selective search drops them when the root has a sixth-rank
  // pawn race, unless the enable bit overrides that.
  const bool pawnPushGate =
      UseEnhancedQuiescence &&
      (MaskHas(enable, sfPassedPawnPushes) ||
       !(MaskHas(disable, sfPassedPawnPushes) || (UseSelectiveSearch && FRootHasSixthRankPawnRace)));
  // In a selective search quiet checks need their enable bit; elsewhere they run unless disabled.
  const bool checkGateClosed =
      !MaskHas(enable, sfQuietChecks) && (MaskHas(disable, sfQuietChecks) || UseSelectiveSearch);
  const bool seventhRank = enhanced && HasPawnOnSeventh(CurrentBoard, side);
  // The 0 used from the third quiescence ply on decides nothing, as both gates that read nonPawn
  // also limit qPly.
  const int nonPawn = qPly < 2 ? NonPawnMaterialTotal() : 0;
  const bool pawnPush = pawnPushGate && FSearchBitboardsActive && qPly == 0 && nonPawn <= 2000;
  const bool quietChecks = !checkGateClosed && qPly < 2 && nonPawn >= (UseEnhancedQuiescence ? 800 : 4000);
  // alpha may have been raised by captures. With a stand-pat of 20, alpha 120 keeps the window
  // open and 121 closes it.
  const bool windowOpen = !UseSelectiveSearch || alpha <= standPat + 100;
  // Replaces the tactical list in place, at most once. index is not reset, so the full list must
  // begin with as many tactical moves as the list it replaces.
  auto useFullList = [&] {
    if (!tacticalOnly) return;
    GenMoves(moves, CurrentBoard, side, ply, true);
    tacticalOnly = false;
  };

  // Looks for the first quiet check that the window gate is about to skip. It serves tracing and
  // verification, so the scan is avoided when neither is wanted.
  if (quietChecks && !windowOpen && UseLegacyQQuietCheckWindowGateForTest && FSearchBitboardsActive &&
      (EnableSelectiveStabilityTrace || VerifyFirstSelectiveQFailLowForTest)) {
    useFullList();
    for (int i = index; !moves[i].IsNone(); ++i) {
      if (pos.MoveGivesCheck(moves[i])) {
        suppressedCheck = true;
        suppressedMove = moves[i];
        break;
      }
    }
  }

  if (seventhRank || pawnPush || quietChecks) {
    useFullList();
    for (; !moves[index].IsNone(); ++index) {
      const TMove move = moves[index];
      const int placed = PieceKind(move.Piece);
      // Moves reached here lie beyond the tactical part of the list.
      const bool promotion =
          enhanced && PieceKind(CurrentBoard[move.From]) == Pawn && placed >= Knight && placed <= Queen;
      const bool passed = pawnPush && !promotion && IsPassedPawnPushToSeventh(pos, move, side);
      bool candidate = promotion || passed;
      bool checking = false;
      bool needsSafety = false;
      int exchange = 0;
      // The exchange evaluation is passed as a callable so that it runs only for checks that pass
      // the gate. Without the legacy gate, a check outside the window is kept but has to pass the
      // safety test below.
      auto considerCheck = [&](bool givesCheck, auto exchangeOf) {
        if (!givesCheck || !quietChecks) return;
        if (!windowOpen && UseLegacyQQuietCheckWindowGateForTest) return;
        checking = true;
        candidate = true;
        exchange = exchangeOf();
        needsSafety = !windowOpen;
      };
      if (FSearchBitboardsActive) {
        considerCheck(pos.MoveGivesCheck(move), [&] { return pos.StaticExchangeEvaluation(move); });
        // Knowing about checks beforehand saves making moves that are no candidates; the mailbox
        // path must make the move first.
        if (!candidate) continue;
      }
      TMadeMove made;
      PlaySearchMove(move, made);
      auto takeBack = [&] { TakeBackSearchMove(made); };
      if (!FSearchBitboardsActive) {
        if (!IsMoveLegal(side, move)) {
          takeBack();
          continue;
        }
        // CurrentBoard already contains the move, so the exchange is worked out on the saved
        // board.
        considerCheck(IsCheck(-side), [&] { return StaticExchangeMailbox(made.SavedBoard, move, side); });
      }
      const bool pawnCandidate = promotion || passed;
      // Outside the window a check survives only if it leaves the opponent at most two legal
      // replies. A promotion or passed push stays a candidate regardless.
      if (needsSafety && !SideHasAtMostLegalMoves(-side, 2)) candidate = pawnCandidate;
      // A check that loses material needs the same two-reply limit, and that exception exists only
      // with enhanced quiescence.
      if (candidate && checking && UseSelectiveSearch && qPly < 2 && exchange < 0) {
        candidate = (UseEnhancedQuiescence && SideHasAtMostLegalMoves(-side, 2)) || pawnCandidate;
      }
      if (!candidate) {
        takeBack();
        continue;
      }
      ++(promotion ? Counters.QuiescencePromotions
         : passed  ? Counters.QuiescencePassedPawnPushes
                   : Counters.QuiescenceQuietChecks);
      // The move is already made and its legality settled, so searchMove would play it twice.
      const int score = searchChild();
      takeBack();
      if (concludes(move, score)) return result;
    }
  }

  if (suppressedCheck) {
    ++Counters.QuiescenceWindowSuppressedChecks;
    // The node failed low although a check was skipped, so the low score is not a proven upper
    // bound.
    if (best <= entryAlpha) {
      ++Counters.QuiescenceUnprovenFailLows;
      VerifyQuiescenceFailLow(ply, side, mainPly, qPly, entryAlpha, beta, best, standPat, trackPath, suppressedMove);
    }
  }
  // An unproven fail-low is kept out of the table, where it would pass for a real upper bound.
  // Scores at or above beta have returned earlier, so anything above entryAlpha is exact here.
  if (useTT && !anyRepetition && (!suppressedCheck || best > entryAlpha)) {
    FTranspositionTable->Store(key, 0, ScoreToTable(best, ply), best > entryAlpha ? BoundExact : BoundUpper, ttMove,
                               FSearchProfile);
  }
  repetitionDependent = anyRepetition;
  return best;
}

// Diagnoses a fail-low after a skipped quiet check by searching the node again without selective
// pruning. The outcome goes to the trace and the QuiescenceVerification fields; the caller still
// returns its own score.
void TEngine::VerifyQuiescenceFailLow(int ply, int side, int mainPly, int qPly, int entryAlpha, int beta, int returned,
                                      int standPat, bool trackPath, TMove suppressedMove) {
  const uint64_t key = ApplyZobristSide(FBoardHash, side);
  auto trace = [this](const std::string& line) {
    if (EnableSelectiveStabilityTrace && OnSelectiveTrace) OnSelectiveTrace(line);
  };
  trace(
      fmt::format("Q_UNPROVEN_UPPER hash={:016X} main_ply={} qply={} depth={} alpha={} beta={} returned={} "
                  "standpat={} bound=unproven-upper reason=quiet-check-window-gate path={}",
                  key, mainPly, qPly, ply, entryAlpha, beta, returned, standPat, SearchPathText(mainPly)));
  if (!UseLegacyQQuietCheckWindowGateForTest || !VerifyFirstSelectiveQFailLowForTest) return;
  // Mate-range bounds are left out, and the two flags allow one verification and no nested one.
  if (std::abs(entryAlpha) >= MateRange || std::abs(beta) >= MateRange || FQVerificationDone || FQVerificationActive) {
    return;
  }
  FQVerificationDone = true;
  // While set, this also blocks table stores in Quiesce. The destructor of TSaved clears it.
  FQVerificationActive = true;
  QuiescenceVerificationHash = key;
  QuiescenceVerificationAlpha = entryAlpha;
  QuiescenceVerificationBeta = beta;
  QuiescenceVerificationPly = qPly;
  QuiescenceVerificationReturned = returned;
  QuiescenceVerificationPath = SearchPathText(mainPly);
  QuiescenceVerificationSuppressedMove = MoveToText(suppressedMove);

  // Everything the unpruned search changes is put back, whatever happens.
  struct TSaved {
    TEngine& E;
    // The initialisers copy the engine's state at construction, so the object must exist before
    // any setting is changed.
    bool Selective = E.UseSelectiveSearch;
    uint32_t Disable = E.SelectiveFeatureDisableMaskForTest;
    uint32_t Enable = E.SelectiveFeatureEnableMaskForTest;
    TListMoves Killers = E.KillerMove;
    TListMoves Killers2 = E.KillerMove2;
    int64_t Nodes = E.NumberOfNodes;
    int64_t QNodes = E.QuiescenceNodes;
    int64_t Promotions = E.Counters.QuiescencePromotions;
    int64_t Pushes = E.Counters.QuiescencePassedPawnPushes;
    int64_t Checks = E.Counters.QuiescenceQuietChecks;
    int Selected = E.SelectiveDepth;
    ~TSaved() {
      // Must run before NumberOfNodes is put back, or the difference would be zero.
      E.Counters.QuiescenceVerificationNodes = E.NumberOfNodes - Nodes;
      E.UseSelectiveSearch = Selective;
      E.SelectiveFeatureDisableMaskForTest = Disable;
      E.SelectiveFeatureEnableMaskForTest = Enable;
      E.KillerMove = Killers;
      E.KillerMove2 = Killers2;
      E.NumberOfNodes = Nodes;
      E.QuiescenceNodes = QNodes;
      E.Counters.QuiescencePromotions = Promotions;
      E.Counters.QuiescencePassedPawnPushes = Pushes;
      E.Counters.QuiescenceQuietChecks = Checks;
      E.SelectiveDepth = Selected;
      E.FQVerificationActive = false;
    }
  };
  {
    TSaved saved{*this};
    UseSelectiveSearch = false;
    SelectiveFeatureDisableMaskForTest = 0;
    // Passed pushes whatever the root, and quiet checks.
    SelectiveFeatureEnableMaskForTest = SelectiveFeatureBit(sfPassedPawnPushes) | SelectiveFeatureBit(sfQuietChecks);
    bool repetition = false;
    // The full window yields a score rather than a bound, to compare with the returned value.
    QuiescenceVerificationScore = Quiesce(ply, side, -InfiniteScore, InfiniteScore, trackPath, mainPly, repetition);
  }
  trace(
      fmt::format("Q_VERIFICATION hash={:016X} original_alpha={} original_beta={} original_return={} "
                  "verified_score={} verification_nodes={} pruning=disabled window=[-100000,100000]",
                  QuiescenceVerificationHash, QuiescenceVerificationAlpha, QuiescenceVerificationBeta,
                  QuiescenceVerificationReturned, QuiescenceVerificationScore, Counters.QuiescenceVerificationNodes));
}
