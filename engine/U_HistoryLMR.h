// The search's memory of good and bad moves (history, piece history, capture
// history, continuation history and counter moves), the arithmetic of their
// updates, and the late-move-reduction tables. The tables are fixed-size
// arrays owned by each engine; only its search thread touches them.
#pragma once

#include <array>
#include <cstdint>

#include "U_ChessTypes.h"

constexpr int HistoryLimit = 30000;
constexpr int ContinuationLimit = 16000;

// [colour][from][to]
using THistoryScores = std::array<std::array<std::array<int32_t, 64>, 64>, 2>;
// [colour][moving kind 0..6][to]; row 0 stays unused
using TPieceHistory = std::array<std::array<std::array<int32_t, 64>, 7>, 2>;
// [colour][moving kind 0..6][to][captured kind 0..6]
using TCaptureHistory = std::array<std::array<std::array<std::array<int32_t, 7>, 64>, 7>, 2>;
// [colour][to of an earlier move][from][to]
using TContinuationHistory = std::array<std::array<std::array<std::array<int16_t, 64>, 64>, 64>, 2>;
// [from of the previous move][to of the previous move]
using TCounterMoves = std::array<std::array<TMove, 64>, 64>;

// Per-move arrays that travel beside a move list through the ordering: the
// threat and check flags (check: 0 not tested, 1 no check, 2 gives check)
// and the exchange values (NoSeeValue when none was computed).
using TMoveFlagArray = std::array<uint8_t, 256>;
using TMoveSeeValues = std::array<int16_t, 256>;
constexpr int16_t NoSeeValue = -32768;

// [depth 0..63][move number 0..255]: whole plies and 1/1024 plies.
using TLMRReductions = std::array<std::array<uint8_t, 256>, 64>;
using TLMRReductionsFrac = std::array<std::array<uint16_t, 256>, 64>;

// Bonus and malus sizes of a cutoff found at the given depth.
constexpr int HistoryBonusSize(int depth) {
  const int b = 16 * depth * depth;
  return b < 1 ? 1 : (b > 2000 ? 2000 : b);
}
constexpr int HistoryMalusSize(int depth) {
  const int m = 8 * depth * depth;
  return m < 1 ? 1 : (m > 1000 ? 1000 : m);
}

// Each update moves the entry toward the limit by a share that shrinks as the
// entry nears it, so the entries saturate instead of overflowing.
int HistoryAfterBonus(int entry, int bonus);
int HistoryAfterMalus(int entry, int malus);
int ContinuationAfterBonus(int entry, int bonus);
int ContinuationAfterMalus(int entry, int malus);
// The capture history has no clamp; the formula alone pulls it toward the limit.
int CaptureHistoryAfterBonus(int entry, int bonus);
int CaptureHistoryAfterMalus(int entry, int bonus);

// R = base/100 + ln(max(d,2)) * ln(max(n,2)) / (divisor/100) for d = 1..63 and
// n = 1..255; whole plies truncated to 0..4, fractions rounded (ties to even)
// to 0..4096. Row 0 and column 0 stay 0.
void BuildLMRTables(TLMRReductions& whole, TLMRReductionsFrac& frac, int base, int divisor);
