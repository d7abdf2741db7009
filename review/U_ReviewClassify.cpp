/*
 * Judges one move from the engine lines recorded with it and writes a class, flags and evidence
 * back into the record. ClassifyMove drives the rest: it clears old findings, computes the loss,
 * settles unanalysed, book and forced moves at once, and gives the others a tier by loss. An
 * upgrade to Brilliant or Great is tried next, and the mate and lost-position rules come last.
 * Those two can only worsen a class, so they must follow the upgrades. Classes are compared by
 * enum value, where a larger value from Brilliant to Blunder is a worse move.
 */
#include "U_ReviewClassify.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "U_LocalGameRules.h"

namespace {

// to_chars ignores the locale, and the longest 32-bit value has 11 characters, so 16 are enough.
void AppendInteger(std::string& text, int32_t value) {
  char buffer[16];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  text.append(buffer, result.ptr);
}

// One decimal, with a point whatever the locale.
void AppendOneDecimal(std::string& text, double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
  text.append(buffer, result.ptr);
}

// Best may be empty or start with an invalid line, so this guards reads of Best[0].
bool HasValidFirstBest(const TReviewMove& move) { return !move.Best.empty() && move.Best[0].Valid; }

// Brilliant, Great, Best and Excellent become Good; worse classes stay.
void CapAtGood(TReviewMove& move) {
  if (move.Classification >= mcBrilliant && move.Classification < mcGood) move.Classification = mcGood;
}

// The later rules only add flags and fill figures when they apply, so without this reset a second
// classification would keep findings of the first. Loss and Classification are not cleared here
// because ClassifyMove assigns both on every path.
void ClearFindings(TReviewMove& move) {
  move.Flags = {};
  move.ClassEvidence.clear();
  move.ClassDeficit = 0;
  move.ClassHeld = 0;
  move.BestMateMoves = 0;
  move.PlayedMateMoves = 0;
  move.AllowedMateMoves = 0;
  move.WorsenedPawns = 0;
}

// Works on local figures, so a failed attempt leaves the record as TierByLoss set it. That the
// move is the engine's own is tested inside VerifySacrifice, through the first move of the best
// line.
bool TryBrilliant(TReviewMove& move, const TReviewThresholds& thresholds) {
  if (move.Loss > thresholds.BrilliantMaxLoss || move.IsRecapture || move.InCheckBefore) return false;
  if (move.Played.Expected < thresholds.BrilliantMinExpected) return false;
  int32_t deficit = 0, held = 0;
  if (!VerifySacrifice(move, thresholds, deficit, held)) return false;
  move.Classification = mcBrilliant;
  move.ClassDeficit = deficit;
  move.ClassHeld = held;
  move.ClassEvidence = "sacrifice verified on the engine line: ";
  AppendInteger(move.ClassEvidence, deficit);
  move.ClassEvidence += " pawns down, ";
  AppendInteger(move.ClassEvidence, held);
  move.ClassEvidence += " plies held";
  return true;
}

void TryGreat(TReviewMove& move, const TReviewThresholds& thresholds) {
  // The order matters: the first test proves that Best[0] exists and the second that Best[1] does,
  // and the evidence below reads both.
  if (!PlayedEngineChoice(move) || !IsOnlyGoodMove(move, thresholds) || !GreatMoveEligible(move, thresholds)) return;
  move.Classification = mcGreat;
  move.ClassEvidence = "the only good move: the next best loses ";
  AppendOneDecimal(move.ClassEvidence, move.Best[0].Expected - move.Best[1].Expected);
  move.ClassEvidence += " points, ";
  AppendInteger(move.ClassEvidence, move.LegalMoveCount);
  move.ClassEvidence += " legal moves";
}

// The rules that judge by centipawns or mates make a Blunder only of a move
// that also lost a noticeable share of the expected score; on a smaller loss
// they stop at Mistake, so that two searches of a lost position that differ
// a little never swing a move between the two ends of the scale.
bool LowerForScores(TReviewMove& move, const TReviewThresholds& thresholds) {
  const TMoveClass lowest = move.Loss >= thresholds.ExcellentLoss ? mcBlunder : mcMistake;
  // A class as low or lower stays, so a Blunder by loss is never raised to Mistake. The result
  // tells the caller whether anything changed.
  if (move.Classification >= lowest) return false;
  move.Classification = lowest;
  return true;
}

void ApplyMateFlags(TReviewMove& move, const TReviewThresholds& thresholds) {
  const TReviewLine& best = move.Best[0];
  // This flag rests on expected scores alone and leaves the class as it is.
  if (best.Expected >= thresholds.MissedWinBest && move.Played.Expected < thresholds.MissedWinPlayed)
    move.Flags.Include(mfMissedWin);
  const bool bestMates = ScoreBand(best.Score) == sbMateFor;
  const bool playedMates = ScoreBand(move.Played.Score) == sbMateFor;
  if (bestMates) move.BestMateMoves = MateMoves(best.Score);
  if (bestMates && !playedMates) {
    move.Flags.Include(mfMissedMate);
    CapAtGood(move);
  }
  if (bestMates && playedMates) {
    move.PlayedMateMoves = MateMoves(move.Played.Score);
    // Only a longer mate counts: with a mate in 2 on offer, playing a mate in 4 is flagged,
    // another mate in 2 is not.
    if (move.PlayedMateMoves > move.BestMateMoves) {
      move.Flags.Include(mfSlowerMate);
      CapAtGood(move);
    }
  }
  // A best line already below the floor is lost too: its mate is only further
  // away, not prevented.
  if (ScoreBand(move.Played.Score) == sbMateAgainst && ScoreBand(best.Score) != sbMateAgainst &&
      best.Score >= thresholds.LostFloorScore) {
    move.Flags.Include(mfAllowsMate);
    // The sign is turned so that the opponent's mate is measured like one for the mover.
    move.AllowedMateMoves = MateMoves(-move.Played.Score);
    LowerForScores(move, thresholds);
  }
}

// In a bad but not yet lost position, a clear drop in centipawns lowers the
// class even when the expected score hardly moves.
void ApplyLostPositionRule(TReviewMove& move, const TReviewThresholds& thresholds) {
  const int32_t bestScore = move.Best[0].Score;
  const int32_t playedScore = move.Played.Score;
  // The engine's own choice is exempt, and mate or tablebase scores are left out because their
  // difference is no measure in centipawns.
  if (PlayedEngineChoice(move) || ScoreBand(bestScore) != sbEvaluation || ScoreBand(playedScore) != sbEvaluation)
    return;
  if (playedScore >= 0 || bestScore < thresholds.LostFloorScore) return;
  // Both scores are from the mover's side: best -150 and played -420 give a drop of 270.
  const int32_t drop = bestScore - playedScore;
  if (drop < thresholds.LostGoodCp) return;
  if (drop < thresholds.LostMistakeCp) {
    CapAtGood(move);
    return;
  }
  // The flag and the pawn count below are set only when this rule really lowered the class. A move
  // already rated as low by its loss leaves here without them.
  if (drop >= thresholds.LostBlunderCp) {
    if (!LowerForScores(move, thresholds)) return;
  } else if (move.Classification < mcMistake) {
    move.Classification = mcMistake;
  } else {
    return;
  }
  move.Flags.Include(mfWorsensLost);
  move.WorsenedPawns = RoundHalfEven(drop / 100.0);
}

}  // namespace

float MoveLoss(const TReviewMove& move) {
  // A missing line yields 0, which looks the same as a perfect move, so validity has to be checked
  // separately where it matters. The clamp covers a played line that scored above the first best
  // line.
  if (!HasValidFirstBest(move) || !move.Played.Valid) return 0;
  return std::max(0.0f, move.Best[0].Expected - move.Played.Expected);
}

// Plies are rounded up to whole moves: 1 or 2 plies give 1, 3 give 2, 5 give 3.
int32_t MateMoves(int32_t score) { return std::max(1, (MatePlies(score) + 1) / 2); }

bool PlayedEngineChoice(const TReviewMove& move) {
  return HasValidFirstBest(move) && SameMove(move.Best[0].Move, move.Move);
}

// Each bound is exclusive, so a loss equal to GoodLoss is already an Inaccuracy. The limits must
// ascend, or a tier can never be reached. The engine's first choice is Best whatever its loss.
TMoveClass TierByLoss(bool firstChoice, const TReviewThresholds& thresholds, float loss) {
  if (firstChoice || loss < thresholds.BestLoss) return mcBest;
  if (loss < thresholds.ExcellentLoss) return mcExcellent;
  if (loss < thresholds.GoodLoss) return mcGood;
  if (loss < thresholds.InaccuracyLoss) return mcInaccuracy;
  if (loss < thresholds.MistakeLoss) return mcMistake;
  return mcBlunder;
}

// Plays the best line on a copy of the board and compares the mover's material with the start
// after each ply. If the balance goes from 0 to -3 when the opponent captures, the deficit is 3.
// On return, deficit holds the largest shortfall and held the number of plies at the end of the
// line during which it stayed at or above the limit; both may be set even when the result is
// False.
bool VerifySacrifice(const TReviewMove& move, const TReviewThresholds& thresholds, int32_t& deficit, int32_t& held) {
  deficit = 0;
  held = 0;
  if (move.Best.empty() || move.Best[0].PV.empty() || !SameMove(move.Best[0].PV[0], move.Move)) return false;
  const std::vector<TMove>& pv = move.Best[0].PV;
  const int mover = move.Side;
  TBoard board = move.Before;
  int side = mover;
  const int32_t start = MaterialBalance(board, mover);
  int32_t current = start, largest = 0, run = 0, plies = 0;
  bool opponentCaptured = false;
  for (const TMove& step : pv) {
    if (IsNoMove(step)) break;
    if (side != mover && board[step.To] != Empty) opponentCaptured = true;
    try {
      PlayMove(board, side, step);
    } catch (const std::invalid_argument&) {
      // A step that cannot be played ends the walk, and the plies before it still count.
      break;
    }
    ++plies;
    current = MaterialBalance(board, mover);
    // After the first ply only the mover has moved, so nothing can have been taken from him yet.
    if (plies < 2) continue;
    if (start - current >= thresholds.BrilliantSacrificePawns) {
      ++run;
      largest = std::max(largest, start - current);
    } else {
      run = 0;
    }
  }
  const bool mated = plies >= 2 && side != mover && GameStatus(board, side, {}) == gsCheckmate;
  // The very first reply must capture something heavier than a pawn. The target is looked up on
  // the board after the played move, so the moved piece itself counts.
  const bool pieceTaken = pv.size() >= 2 && !IsNoMove(pv[1]) && std::abs(move.After[pv[1].To]) > Pawn;
  // The largest value only records plies that reached the limit; the final balance supplies a
  // smaller shortfall.
  deficit = std::max(largest, start - current);
  held = run;
  const bool stillDown = start - current >= thresholds.BrilliantSacrificePawns;
  const bool mateAfterDeficit = mated && deficit >= thresholds.BrilliantSacrificePawns;
  return opponentCaptured && pieceTaken && plies >= 2 && (stillDown || mateAfterDeficit);
}

bool IsOnlyGoodMove(const TReviewMove& move, const TReviewThresholds& thresholds) {
  // With a single line there is no alternative to measure against, so nothing is claimed.
  if (move.Best.size() < 2) return false;
  const float first = move.Best[0].Expected;
  return std::all_of(move.Best.begin() + 1, move.Best.end(), [&](const TReviewLine& line) {
    return !line.Valid || first - line.Expected >= thresholds.GreatAlternativeLoss;
  });
}

bool GreatMoveEligible(const TReviewMove& move, const TReviewThresholds& thresholds) {
  if (move.LegalMoveCount < thresholds.GreatMinLegalMoves || move.IsRecapture) return false;
  if (move.InCheckBefore && move.LegalMoveCount < thresholds.GreatMinLegalMovesInCheck) return false;
  const int32_t score = move.Played.Score;
  return !(ScoreBand(score) == sbMateFor && MatePlies(score) <= 1);
}

void ClassifyMove(TReviewMove& move, const TReviewThresholds& thresholds) {
  ClearFindings(move);
  move.Loss = MoveLoss(move);
  // The order decides overlaps: an unanalysed book move stays unclassified, and a book move with
  // one legal reply is Book, not Forced. Loss is stored before these exits.
  if (!move.Analysed) {
    move.Classification = mcUnclassified;
    return;
  }
  if (move.InBook) {
    move.Classification = mcBook;
    return;
  }
  if (move.LegalMoveCount == 1) {
    move.Classification = mcForced;
    return;
  }
  move.Classification = TierByLoss(PlayedEngineChoice(move), thresholds, move.Loss);
  if (!TryBrilliant(move, thresholds)) TryGreat(move, thresholds);
  // The two rules below read Best[0] without a check of their own.
  if (!HasValidFirstBest(move)) return;
  ApplyMateFlags(move, thresholds);
  ApplyLostPositionRule(move, thresholds);
}
