/*
 * Turns a clock reading and a few facts about the position into the spending plan of one search: a
 * priority in percent and a surplus in milliseconds. Material gives an estimate of the moves left,
 * the clock is read with that estimate, and the planner combines the reading with the position
 * factors. The planner adds its bonuses first, then limits them when the side is behind pace, and
 * applies the time scale last, so the scale works on figures already limited. Nothing is kept
 * between calls.
 */
#include "U_TimeAllocation.h"

#include <algorithm>

#include <fmt/format.h>

namespace {

// Searches soon after leaving the book deserve more time: the position is new
// to the engine. Long games spend it over more searches.
int PostBookBonus(const TSearchClockReading& clock, int searchesSinceBook) {
  // Forty increments are added to the remaining time to judge the game's length: 5 minutes with 3
  // seconds counts as 420000 ms and is short. A count of 1 then gives 25 percent.
  if (clock.RemainingMs + 40 * clock.IncrementMs <= 600000 && searchesSinceBook <= 5) {
    return 30 - 5 * searchesSinceBook;
  }
  // A count of 1 gives 65 percent and a count of 7 gives 5.
  if (searchesSinceBook <= 7) return 75 - 10 * searchesSinceBook;
  return 0;
}

// The bonuses add up: check, five captures and a king pressure of 55 raise 100 to 210. A
// surprising reply raises the priority but does not make the position tactical.
void WeighPosition(const TSearchPositionFactors& position, TSearchTimePlan& plan) {
  if (position.InCheck) {
    plan.PriorityPercent += 40;
    plan.Tactical = plan.SevereKingDanger = true;
  }
  if (position.CaptureCount >= 2) {
    plan.PriorityPercent += position.CaptureCount >= 5 ? 30 : 20;
    plan.Tactical = true;
  }
  if (position.KingPressure >= 55) {
    plan.PriorityPercent += 40;
    plan.Tactical = plan.SevereKingDanger = true;
  } else if (position.KingPressure >= 35) {
    plan.PriorityPercent += 20;
    plan.Tactical = true;
  }
  if (position.ReplySurprised) plan.PriorityPercent += 20;
}

}  // namespace

int EstimateMovesRemaining(const TMaterialCount& m) {
  // The full set of pieces weighs 24 + 20 + 18 = 62, which gives 20 + 12 = 32 moves. The cap keeps
  // promoted pieces from raising the estimate further.
  const int material = std::min(3 * (m.Knights + m.Bishops) + 5 * m.Rooks + 9 * m.Queens, 62);
  int estimate = material * 20 / 62 + 12;
  if (material < 25) estimate += m.Pawns / 2;
  return std::clamp(estimate, 16, 50);
}

// The side must be 1 or -1, since its negation selects the opponent's clock.
TSearchClockReading ReadSearchClock(const TChessTimeControl& clock, int side, int estimatedMovesRemaining) {
  TSearchClockReading reading;
  reading.Mode = clock.Mode();
  reading.RemainingMs = clock.RemainingMilliseconds(side);
  reading.OpponentRemainingMs = clock.RemainingMilliseconds(-side);
  reading.IncrementMs = clock.IncrementMilliseconds();
  reading.MovesUntilControl = clock.MovesUntilControl(side);
  reading.BehindPace = clock.IsBehindTimePace(side, estimatedMovesRemaining);
  reading.PacePriorityPercent = clock.TimePacePriorityPercent(side, estimatedMovesRemaining);
  return reading;
}

TSearchTimePlan PlanSearchTime(const TSearchClockReading& clock, const TSearchPositionFactors& position) {
  TSearchTimePlan plan;
  if (clock.Mode == tcFixedPerMove) return plan;
  const bool movesInTime = clock.Mode == tcMovesInTime;

  plan.PostBookBonusPercent = PostBookBonus(clock, position.SearchesSinceBookMove);
  plan.PriorityPercent += plan.PostBookBonusPercent;
  WeighPosition(position, plan);

  const int64_t mine = clock.RemainingMs;
  const int64_t theirs = clock.OpponentRemainingMs;
  const int64_t lead = mine - theirs;
  // 12000 ms against 8000 is a big lead: 4000 ahead and exactly one and a half times as much.
  const bool bigLead = lead >= 3000 && mine >= theirs + theirs / 2;
  // A lead of 8000 ms with 30 moves to go yields 266 ms. The floor of 8 limits the share and rules
  // out a division by zero.
  if (!movesInTime && lead >= 751 && mine >= 2001) plan.SurplusMs = lead / std::max(clock.MovesUntilControl, 8);

  plan.BehindPace = clock.BehindPace;
  if (plan.BehindPace) {
    // Behind pace only a tactical position with a big lead keeps spending.
    if (plan.Tactical && bigLead && !movesInTime) {
      plan.PriorityPercent = std::max(plan.PriorityPercent, 120);
    } else {
      plan.SurplusMs = 0;
      // The sudden-death cap can lie above 100, so part of a bonus may survive there; in other
      // modes 140 falls to 100.
      const int cap = clock.Mode == tcSuddenDeath ? clock.PacePriorityPercent : 100;
      plan.PriorityPercent = std::min(plan.PriorityPercent, cap);
    }
  }

  if (position.TimeScalePercent != 100) {
    plan.PriorityPercent = plan.PriorityPercent * position.TimeScalePercent / 100;
    plan.SurplusMs = position.TimeScalePercent * plan.SurplusMs / 100;
  }
  return plan;
}

std::string TimeAllocationLine(const TSearchTimeBudget& budget, const TSearchTimePlan& plan, int postBookSearch,
                               int64_t clockDebtMs) {
  const auto word = [](bool b) { return b ? "True" : "False"; };
  return fmt::format(
      "Time allocation: soft {} ms, hard {} ms, priority {}%, surplus share {} ms, tactical={}, behindPace={}, "
      "postBookSearch={}, postBookBonus={}%, clockDebt={} ms",
      budget.SoftLimitMs, budget.HardLimitMs, plan.PriorityPercent, plan.SurplusMs, word(plan.Tactical),
      word(plan.BehindPace), postBookSearch, plan.PostBookBonusPercent, clockDebtMs);
}
