#include "U_HistoryLMR.h"

#include <algorithm>
#include <array>
#include <cmath>

int HistoryAfterBonus(int entry, int bonus) {
  return std::clamp(entry + bonus - entry * bonus / HistoryLimit, -HistoryLimit, HistoryLimit);
}

int HistoryAfterMalus(int entry, int malus) {
  return std::clamp(entry - malus - entry * malus / HistoryLimit, -HistoryLimit, HistoryLimit);
}

int ContinuationAfterBonus(int entry, int bonus) {
  return std::min(entry + bonus - entry * bonus / ContinuationLimit, ContinuationLimit);
}

int ContinuationAfterMalus(int entry, int malus) {
  return std::clamp(entry - malus - entry * malus / ContinuationLimit, -ContinuationLimit, ContinuationLimit);
}

int CaptureHistoryAfterBonus(int entry, int bonus) { return entry + bonus - entry * bonus / HistoryLimit; }

int CaptureHistoryAfterMalus(int entry, int bonus) { return entry - (entry * bonus / HistoryLimit + bonus); }

void BuildLMRTables(TLMRReductions& whole, TLMRReductionsFrac& frac, int base, int divisor) {
  for (auto& row : whole) row.fill(0);
  for (auto& row : frac) row.fill(0);
  const long double offset = base / 100.0L;
  const long double scale = divisor / 100.0L;
  // Each logarithm once: the table is built at every new game.
  std::array<long double, 256> logs{};
  for (int i = 1; i < 256; ++i) logs[i] = std::log(static_cast<long double>(std::max(i, 2)));
  for (int d = 1; d < 64; ++d) {
    for (int n = 1; n < 256; ++n) {
      const long double r = offset + logs[d] * logs[n] / scale;
      whole[d][n] = static_cast<uint8_t>(std::clamp(static_cast<int>(std::trunc(r)), 0, 4));
      // rint rounds as nearbyint does (ties to even) but without saving and
      // restoring the floating-point state, which made up most of the time.
      frac[d][n] = static_cast<uint16_t>(std::clamp(static_cast<int>(std::rint(r * 1024)), 0, 4096));
    }
  }
}
