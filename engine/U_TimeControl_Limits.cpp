// Search limits from the clock. All divisions truncate toward zero and every
// figure stays 64-bit until the final clamp to at most an hour.
#include <algorithm>

#include "U_TimeControl.h"

namespace {

int32_t ClampToLimit(int64_t ms) { return static_cast<int32_t>(std::clamp<int64_t>(ms, 1, MaxSearchLimitMs)); }

}  // namespace

TSearchTimeBudget TChessTimeControl::CalculateSearchLimits(int side, int estimatedMovesRemaining, int priorityPercent,
                                                           int64_t extraMilliseconds) {
  const TLimitsMs raw = IsClockMode() ? ClockLimits(side, estimatedMovesRemaining, priorityPercent, extraMilliseconds)
                                      : FixedMoveLimits();
  TSearchTimeBudget budget;
  budget.SoftLimitMs = ClampToLimit(raw.Soft);
  budget.HardLimitMs = ClampToLimit(std::max<int64_t>(raw.Hard, budget.SoftLimitMs));
  budget.EmergencyLimitMs = ClampToLimit(std::max<int64_t>(raw.Emergency, budget.HardLimitMs));
  return budget;
}

TChessTimeControl::TLimitsMs TChessTimeControl::FixedMoveLimits() const {
  // Keep a margin for the move to reach the opponent: 5 % of the time,
  // never less than 100 ms nor more than 250 ms.
  const int64_t time = FFixedMoveTimeMs;
  const int64_t margin = std::clamp<int64_t>(time / 20, 100, 250);
  if (time <= margin) return {1, 1, 1};
  const int64_t hard = time - margin;
  return {std::max<int64_t>(hard * 4 / 5, 1), hard, hard};
}

TChessTimeControl::TLimitsMs TChessTimeControl::ClockLimits(int side, int estimatedMovesRemaining, int priorityPercent,
                                                            int64_t extraMilliseconds) {
  const int i = IndexOf(side);
  const bool suddenDeath = FMode == tcSuddenDeath;
  const bool movesInTime = FMode == tcMovesInTime;
  const bool bronstein = FMode == tcBronsteinDelay;
  const bool shortGame = suddenDeath && FBaseTimeMs <= 120000;
  const bool blitzPeriod = movesInTime && FPeriodTimeMs <= 5000;
  const int64_t delay = bronstein ? FDelayMs : 0;

  const int64_t debtLimit = std::max<int64_t>(shortGame ? FBaseTimeMs / 16 : FBaseTimeMs / 10, 500);

  const int64_t left = RemainingAt(side);
  if (left < 2) return {1, 1, 1};
  const int64_t reserve = std::clamp<int64_t>(std::max(left / 50, std::min<int64_t>(left / 20, 1000)), 250, 15000);
  // Under a delay the reserve is what the delay gives back on every move.
  if (!bronstein && left <= reserve) return {1, 1, 1};

  int64_t moves = movesInTime && FMovesPerControl >= 1 ? MovesUntilControl(side) : estimatedMovesRemaining;
  moves = std::max<int64_t>(moves, 8);
  if (suddenDeath || FMode == tcFischer) moves = std::max<int64_t>({moves, 26, 60 - FTotalMoves[i] / 2});
  moves = std::min<int64_t>(moves, 80);

  const int64_t available = left - reserve;
  int64_t share = available / moves - 100;
  if (share <= 0) share = 1;
  if (movesInTime || FMode == tcFischer) share += FIncrementMs * 3 / 4;
  if (bronstein) share += FDelayMs * 4 / 5;
  FFlatShareMs[i] = share + 100;

  int64_t priority = std::clamp(priorityPercent, 50, 200);
  if (shortGame) priority = std::min<int64_t>(priority, 140);
  if (blitzPeriod) priority = std::min<int64_t>(priority, 120);

  int64_t extra = std::min(extraMilliseconds, MaxClockMs);
  if (FClockDebtMs[i] > debtLimit) {
    extra = 0;
    priority = std::min<int64_t>(priority, 100);
  }
  if (blitzPeriod) extra = 0;

  if (IsBehindTimePace(side, estimatedMovesRemaining)) {
    if (suddenDeath) {
      const int64_t pace = TimePacePriorityPercent(side, estimatedMovesRemaining);
      priority = std::min(priority, pace);
      if (extra > 0) extra = (pace - 100) * extra / 100;
    } else {
      priority = std::min<int64_t>(priority, 100);
      if (extra > 0) extra = 0;
    }
  }

  int64_t target = priority * share / 100;
  if (extra > 0) target += extra;
  target = std::min(target, 2 * share);
  int64_t ceiling = std::max<int64_t>(available, 1) + delay;
  int64_t soft = std::min(target, ceiling);

  int64_t hard = 0;
  if (left <= 30000) {
    hard = priority < 120 || left < 10000 ? std::max(soft + 25, soft * 3 / 2) : std::max(soft + 25, 2 * soft);
  } else if (left < 60000) {
    hard = std::max(soft + 50, soft * (200 + (left - 30000) / 300) / 100);
  } else {
    hard = std::max(soft + 50, 3 * soft);
  }
  const int64_t halfLeft = std::max<int64_t>((left + delay) / 2, 1);
  hard = std::min({hard, ceiling, halfLeft});

  if (suddenDeath) {
    soft = std::min(soft, std::max<int64_t>(left / 10, 1));
    hard = std::max(std::min(hard, std::max<int64_t>(left / 6, 1)), soft);
  }
  hard = std::max(hard, soft);

  ceiling = std::min(ceiling, 2 * hard);
  int64_t emergency = std::min(ceiling, halfLeft);
  if (suddenDeath) emergency = std::min(emergency, std::max<int64_t>(left / 4, 1));
  return CapToLowClock(side, left, {soft, hard, emergency});
}

TChessTimeControl::TLimitsMs TChessTimeControl::CapToLowClock(int side, int64_t left, TLimitsMs limits) const {
  const int64_t overhead = MoveOverheadMs(side);
  const int64_t delay = FMode == tcBronsteinDelay ? FDelayMs : 0;
  const int64_t gain = FMode == tcFischer ? FIncrementMs : delay;
  if (gain > 0) {
    // Spend what the move gains back, less its overhead, and a part of the
    // time above the cushion: the clock then settles at the cushion instead
    // of draining. Below the cushion every limit takes the same cut, down to
    // half of what the move gains back, so that the clock climbs back. An
    // increment comes only after the move, so the cushion must hold it too.
    const int64_t stock = left - LowClockCushionMs - (FMode == tcFischer ? gain : 0);
    const int64_t sustainable = gain - overhead;
    const auto allowance = [&](int64_t spread) {
      return stock >= 0 ? sustainable + stock / spread : std::max(sustainable + stock / 8, sustainable / 2);
    };
    limits.Soft = std::min(limits.Soft, allowance(8));
    limits.Hard = std::min(limits.Hard, allowance(4));
    limits.Emergency = std::min(limits.Emergency, allowance(2));
  }
  // Whatever the clock, a move leaves at least half of the time that the
  // overhead leaves; the increment arrives only after the move, a delay is
  // spent first.
  const int64_t cap = (left - overhead) / 2 + delay;
  return {std::min(limits.Soft, cap), std::min(limits.Hard, cap), std::min(limits.Emergency, cap)};
}
