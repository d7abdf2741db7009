/*
 * Turns raw engine scores and ply indices into the figures the review shows: score bands, mate
 * distances, expected percentages and move numbers. The functions keep no state and build on each
 * other. ScoreBand decides whether a score is an ordinary evaluation or a settled result, and both
 * expected-score functions depend on it. MoveNumberOf likewise underlies AbsolutePly.
 */
#include "U_ReviewTypes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "U_ExpectedScore.h"

TReviewThresholds DefaultThresholds() { return TReviewThresholds{}; }

int64_t PresetNodes(TReviewPreset preset) {
  switch (preset) {
    case rpQuick: return 30000;
    case rpDeep: return 600000;
    case rpStandard: break;
  }
  return 120000;
}

int64_t ReviewNodes(const TReviewOptions& options) {
  return options.NodesPerPosition > 0 ? options.NodesPerPosition : PresetNodes(options.Preset);
}

TReviewOptions DefaultReviewOptions(TReviewPreset preset) {
  TReviewOptions options;
  options.Preset = preset;
  return options;
}

// The mate limits are tested first because a mate score also passes the lower decisive limit.
TReviewScoreBand ScoreBand(int32_t score) {
  if (score >= MateRange) return sbMateFor;
  if (score <= -MateRange) return sbMateAgainst;
  if (score >= DecisiveScore) return sbTablebaseWin;
  if (score <= -DecisiveScore) return sbTablebaseLoss;
  return sbEvaluation;
}

int32_t MatePlies(int32_t score) {
  // Widened to 64 bits first, since the magnitude of the lowest 32-bit value does not fit in 32
  // bits. Both signs give the same distance: 99996 and -99996 are three plies.
  const int64_t magnitude = std::llabs(static_cast<int64_t>(score));
  if (magnitude < MateRange) return -1;
  return magnitude >= MateScore ? 0 : static_cast<int32_t>(MateScore - magnitude);
}

float AssessedExpected(const TReviewMove& move) {
  const TReviewLine& played = move.Played;
  // Mates and tablebase results are exact, so the next move's search does not replace them.
  const bool evaluation = ScoreBand(played.Score) == sbEvaluation && !played.FromTablebase;
  return evaluation && move.NextSearchExpected >= 0 ? move.NextSearchExpected : played.Expected;
}

int32_t BoardMaterialIndex(const TBoard& board) {
  int32_t counts[7] = {};
  // The sign of a piece code is its colour, so the absolute value counts both sides' pieces
  // together.
  for (int square = 0; square < 64; ++square) counts[std::abs(board[square])]++;
  return MaterialIndex(counts[Pawn], counts[Knight], counts[Bishop], counts[Rook], counts[Queen]);
}

float ScoreExpectedPercent(int32_t score, const TBoard& board) {
  switch (ScoreBand(score)) {
    case sbMateFor:
    case sbTablebaseWin: return 100;
    case sbMateAgainst:
    case sbTablebaseLoss: return 0;
    case sbEvaluation: break;
  }
  return ExpectedPercent(score, BoardMaterialIndex(board));
}

int32_t MoveNumberOf(const TReviewMove& move) {
  // Parity is 1 when Black made the game's first move. If Black starts at move 10, ply 0 gives (0
  // + 1) / 2 + 10 = 10, and White's reply at ply 1 gives (1 + 1) / 2 + 10 = 11.
  const int32_t parity = (move.Ply & 1) ^ (move.Side < 0 ? 1 : 0);
  return (move.Ply + parity) / 2 + (move.StartNumber > 0 ? move.StartNumber : 1);
}

// Black's move 10 gives 2 * 10 - 2 + 1 = 19.
int32_t AbsolutePly(const TReviewMove& move) { return 2 * MoveNumberOf(move) - 2 + (move.Side < 0 ? 1 : 0); }

bool BlackMovesFirst(const std::vector<TReviewMove>& moves) {
  if (moves.empty()) return false;
  const TReviewMove& first = moves.front();
  return ((first.Ply & 1) ^ (first.Side < 0 ? 1 : 0)) != 0;
}

bool IsNoMove(const TMove& move) { return move.From < 0 || move.To < 0; }

bool SameMove(const TMove& a, const TMove& b) { return a.From == b.From && a.To == b.To && a.Piece == b.Piece; }

std::vector<TMove> SearchedMoves(const TReviewLine& line) {
  // Clamped so that a count outside the line cannot move the end iterator out of range: 12 moves
  // with 4 quiet plies leave 8, and a count above 12 leaves none.
  const size_t quiet =
      static_cast<size_t>(std::clamp<int32_t>(line.QuietPlies, 0, static_cast<int32_t>(line.PV.size())));
  return {line.PV.begin(), line.PV.end() - static_cast<std::ptrdiff_t>(quiet)};
}

// nearbyint follows the current rounding mode; in the default one 2.5 becomes 2 and 3.5 becomes 4.
int32_t RoundHalfEven(double value) { return static_cast<int32_t>(std::nearbyint(value)); }
