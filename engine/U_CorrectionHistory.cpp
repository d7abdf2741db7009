/*
 * Adjusts evaluations by what earlier searches showed for the same side and pawn structure. Learn
 * moves a table entry towards the gap between search score and raw evaluation, and Correct adds
 * that entry, scaled down, to later raw evaluations.
 */
#include "U_CorrectionHistory.h"

#include <algorithm>
#include <bit>

namespace {

bool InScoreRange(int score) {
  return score >= -TPawnCorrectionHistory::ScoreLimit && score <= TPawnCorrectionHistory::ScoreLimit;
}

bool IsSide(int side) { return side == 1 || side == -1; }

}  // namespace

int TPawnCorrectionHistory::IndexOf(uint64_t whitePawns, uint64_t blackPawns) {
  // The rotation makes the key depend on which colour owns which pawns; a plain XOR would be equal
  // after swapping them. The mixing steps then spread all bits into the low 16, giving an index of
  // 0..65535.
  uint64_t x = std::rotl(blackPawns, 23) ^ whitePawns;
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBull;
  x ^= x >> 31;
  return static_cast<int>(x & 0xFFFF);
}

void TPawnCorrectionHistory::Clear() {
  FValues.Clear();
  FProbes = 0;
  FUpdates = 0;
}

void TPawnCorrectionHistory::Assign(const TPawnCorrectionHistory& source) {
  *FValues = *source.FValues;
  // Only the learned values are copied; the counters start afresh.
  FProbes = 0;
  FUpdates = 0;
}

int TPawnCorrectionHistory::Correct(int side, uint64_t whitePawns, uint64_t blackPawns, int rawEval) {
  if (!IsSide(side) || !InScoreRange(rawEval)) return rawEval;
  ++FProbes;
  // Entries are held in 1/128 points, so an entry of 640 adds 5.
  return std::clamp(rawEval + Entry(side, whitePawns, blackPawns) / 128, -ScoreLimit, ScoreLimit);
}

void TPawnCorrectionHistory::Learn(int side, uint64_t whitePawns, uint64_t blackPawns, int rawEval, int correctedEval,
                                   int score, int depth, TCorrectionBound bound) {
  if (!IsSide(side) || depth <= 0 || score == 0) return;
  if (!InScoreRange(rawEval) || !InScoreRange(correctedEval) || !InScoreRange(score)) return;
  // A bound on the wrong side of the corrected estimate proves nothing.
  if (bound == cbLower && score <= correctedEval) return;
  if (bound == cbUpper && score >= correctedEval) return;
  int16_t& entry = Entry(side, whitePawns, blackPawns);
  const int target = std::clamp(score - rawEval, -128, 128) * 128;
  // Deeper searches pull harder, from 2/128 of the gap at depth 1 to 17/128 from depth 16 on. With
  // entry 0, a score 50 above rawEval and depth 7, target is 6400, weight 8 and the new entry 400,
  // which Correct applies as 3.
  const int weight = std::min(depth, 16) + 1;
  entry = static_cast<int16_t>(std::clamp(entry + (target - entry) * weight / 128, -MaxCorrection, MaxCorrection));
  ++FUpdates;
}
