/*
 * Runs two chess clocks whose stored times stay unchanged while a turn runs; queries subtract the
 * time elapsed since the start tick. A configure call sets the mode and its times, and StartGame
 * must follow to load them into both clocks and start the first turn. After that, each StartTurn
 * is closed by CompleteMove, which charges the time used, or by CompleteMoveFromExternalClock,
 * which only counts the move and leaves the time to SetRemainingTime. The pace and pressure
 * queries work from the same stored times and move counts.
 */
#include "U_TimeControl.h"

#include <algorithm>
#include <memory>

#include <fmt/format.h>

#include "U_Platform.h"

namespace {

// Reduces any side value to 1, -1 or 0, the form in which FActiveSide is stored and compared.
int SignOf(int side) { return (side > 0) - (side < 0); }

int64_t CapMs(int64_t ms) { return std::clamp<int64_t>(ms, 0, MaxClockMs); }

uint64_t PlatformTickMs() { return static_cast<uint64_t>(NowMs()); }

std::unique_ptr<TChessTimeControl> g_timeControl;

}  // namespace

// The mode must be set before StartGame, which reads it. A new clock is thus usable at once, at
// one second per move with White's turn running.
TChessTimeControl::TChessTimeControl(TTickSource tick) : FTick(tick ? std::move(tick) : PlatformTickMs) {
  ConfigureFixedPerMove(1000);
  StartGame(1);
}

// Changes the settings only; the remaining times and counters keep their old values until
// StartGame. The fixed move time is kept at 1 ms or more in every mode.
void TChessTimeControl::SetMode(TTimeControlMode mode, int64_t base, int64_t period, int64_t increment, int64_t delay,
                                int64_t fixedMoveTime, int moves) {
  FMode = mode;
  FBaseTimeMs = CapMs(base);
  FPeriodTimeMs = CapMs(period);
  FIncrementMs = CapMs(increment);
  FDelayMs = CapMs(delay);
  FFixedMoveTimeMs = fixedMoveTime > 0 ? CapMs(fixedMoveTime) : 1;
  FMovesPerControl = std::max(moves, 0);
}

void TChessTimeControl::ConfigureFixedPerMove(int64_t milliseconds) {
  SetMode(tcFixedPerMove, 0, 0, 0, 0, std::max<int64_t>(milliseconds, 1), 0);
}

void TChessTimeControl::ConfigureSuddenDeath(int64_t baseMilliseconds) {
  SetMode(tcSuddenDeath, std::max<int64_t>(baseMilliseconds, 1), 0, 0, 0, 1, 0);
}

// The period also serves as base time, so each side starts with its first period in full.
void TChessTimeControl::ConfigureMovesInTime(int moves, int64_t periodMilliseconds, int64_t incrementMilliseconds) {
  const int64_t period = std::max<int64_t>(periodMilliseconds, 1);
  SetMode(tcMovesInTime, period, period, incrementMilliseconds, 0, 1, moves);
}

// The base is not raised to 1 ms here: a base of 0 is meaningful, and StartGame then gives each
// side one increment.
void TChessTimeControl::ConfigureFischer(int64_t baseMilliseconds, int64_t incrementMilliseconds) {
  SetMode(tcFischer, baseMilliseconds, 0, incrementMilliseconds, 0, 1, 0);
}

void TChessTimeControl::ConfigureBronstein(int64_t baseMilliseconds, int64_t delayMilliseconds) {
  SetMode(tcBronsteinDelay, baseMilliseconds, 0, 0, delayMilliseconds, 1, 0);
}

void TChessTimeControl::StartGame(int sideToMove) {
  // With no base time an incremental control starts each side on one increment.
  const bool incrementOnly = (FMode == tcMovesInTime || FMode == tcFischer) && FBaseTimeMs < 1;
  // Fischer with no base and a 5 second increment starts both sides at 5000 ms.
  FRemainingMs.fill(incrementOnly ? FIncrementMs : FBaseTimeMs);
  FFlagged.fill(false);
  FMovesInPeriod.fill(0);
  FTotalMoves.fill(0);
  FClockDebtMs.fill(0);
  FFlatShareMs.fill(0);
  // -1 means no outside report yet in this game, so the first one sets the clock without yielding
  // an overhead sample.
  FSyncedMoves.fill(-1);
  // Has to be cleared before StartTurn, which would otherwise take the side's clock as already
  // running and keep the earlier start tick.
  FRunning = false;
  FActiveSide = 0;
  StartTurn(sideToMove);
}

void TChessTimeControl::StartTurn(int side) { StartTurnAtTick(side, Now()); }

// A repeated start for the running side can only move the start back: with 5000 stored, 5200
// changes nothing and 4800 is taken. Starting the other side charges nothing to the first, so its
// turn must be completed or stopped before.
void TChessTimeControl::StartTurnAtTick(int side, uint64_t startTick) {
  if (side == 0) return;
  if (ClockRunsFor(side)) {
    FTurnStartTick = std::min(FTurnStartTick, startTick);
    return;
  }
  FActiveSide = SignOf(side);
  FTurnStartTick = startTick;
  FRunning = true;
}

void TChessTimeControl::Stop() {
  if (FRunning && FActiveSide != 0) {
    const int i = IndexOf(FActiveSide);
    // The flag and the remaining time are both worked out from the stored time, so both are read
    // before either is written.
    const bool flagged = HasFlagged(FActiveSide);
    if (IsClockMode()) {
      const int64_t remaining = RemainingAt(FActiveSide);
      FFlagged[i] = flagged;
      FRemainingMs[i] = remaining;
    } else if (flagged) {
      FFlagged[i] = true;
    }
  }
  FRunning = false;
  FActiveSide = 0;
}

// With 40 moves per control the fortieth sets the count back to 0 and adds a period to whatever
// time is left. The caller withholds the period after a flag fall or when an outside clock keeps
// the time.
void TChessTimeControl::CountMoveInPeriod(int index, bool addPeriodTime) {
  if (FMode != tcMovesInTime) return;
  ++FMovesInPeriod[index];
  if (FMovesPerControl > 0 && FMovesInPeriod[index] >= FMovesPerControl) {
    FMovesInPeriod[index] = 0;
    if (addPeriodTime) FRemainingMs[index] = CapMs(FRemainingMs[index] + FPeriodTimeMs);
  }
}

void TChessTimeControl::CompleteMove(int side) {
  if (side == 0) return;
  const int i = IndexOf(side);
  if (IsClockMode()) {
    // If the side's clock was not running, nothing is charged, yet the move still counts and earns
    // its increment.
    const int64_t elapsed = ClockRunsFor(side) ? ElapsedTurnMs() : 0;
    const bool bronstein = FMode == tcBronsteinDelay;
    const int64_t charged = bronstein ? std::max<int64_t>(elapsed - FDelayMs, 0) : elapsed;
    const int64_t remaining = FRemainingMs[i];
    // The delay counts in the flag test: with nothing left and a delay of 3000 ms, a move of 2500
    // ms charges 0 and must not flag, though 0 >= 0 would hold.
    const bool flagged = FFlagged[i] || (bronstein ? elapsed >= remaining + FDelayMs : charged >= remaining);
    FFlagged[i] = flagged;
    FRemainingMs[i] = std::max<int64_t>(remaining - charged, 0);
    if (FFlatShareMs[i] > 0) {
      // Overspending against the share the search was given builds up debt,
      // which decays by a tenth on every move that had a share.
      const int64_t decayed = FClockDebtMs[i] * 90 / 100;
      // A debt of 1000, a share of 2000 and 2600 charged give 900 + 600 = 1500. Underspending pays
      // debt off, but the result stops at 0 and never becomes a credit.
      FClockDebtMs[i] = CapMs(decayed + charged - FFlatShareMs[i]);
      // Used up here, so a later move without a new share leaves the debt as it is.
      FFlatShareMs[i] = 0;
    }
    CountMoveInPeriod(i, !flagged);
    if (!flagged && (FMode == tcMovesInTime || FMode == tcFischer)) {
      FRemainingMs[i] = CapMs(FRemainingMs[i] + FIncrementMs);
    }
  }
  ++FTotalMoves[i];
  FRunning = false;
  FActiveSide = 0;
}

void TChessTimeControl::CompleteMoveFromExternalClock(int side) {
  if (side == 0) return;
  const int i = IndexOf(side);
  CountMoveInPeriod(i, false);
  ++FTotalMoves[i];
  FRunning = false;
  FActiveSide = 0;
}

void TChessTimeControl::SetRemainingTime(int side, int64_t milliseconds) {
  if (side == 0) return;
  const int i = IndexOf(side);
  // A negative report is kept for the overhead sample below and becomes 0 only when stored.
  const int64_t reported = std::clamp<int64_t>(milliseconds, -MaxClockMs, MaxClockMs);
  const int movesSinceReport = FTotalMoves[i] - FSyncedMoves[i];
  if (FSyncedMoves[i] >= 0 && movesSinceReport > 0) {
    // What the outside clock took beyond our own charge is transmission
    // overhead; samples beyond a second are not overhead and are ignored.
    const int64_t sample = (FRemainingMs[i] - reported) / movesSinceReport;
    // A negative sample means the outside clock took less than our own charge, so it says nothing
    // about overhead.
    if (sample >= 0 && sample <= 1000) {
      const int64_t old = FObservedOverheadMs[i];
      // The first sample is taken as it is; later ones weigh a quarter, so 100 followed by a
      // sample of 200 gives 125.
      FObservedOverheadMs[i] = old < 0 ? sample : (3 * old + sample) / 4;
    }
  }
  FSyncedMoves[i] = FTotalMoves[i];
  FRemainingMs[i] = std::max<int64_t>(reported, 0);
  FFlagged[i] = false;
  // The report already covers the running turn up to now, so counting restarts here; otherwise
  // that time would be charged twice.
  if (ClockRunsFor(side)) FTurnStartTick = Now();
}

// Takes back only the counts, never below 0. Time, debt and flag stay as they are.
void TChessTimeControl::UndoMoveCount(int side) {
  if (side == 0) return;
  const int i = IndexOf(side);
  FTotalMoves[i] = std::max(FTotalMoves[i] - 1, 0);
  if (FMode == tcMovesInTime) FMovesInPeriod[i] = std::max(FMovesInPeriod[i] - 1, 0);
}

bool TChessTimeControl::ClockRunsFor(int side) const { return side != 0 && FRunning && FActiveSide == SignOf(side); }

int64_t TChessTimeControl::ElapsedTurnMs() const {
  if (!FRunning) return 0;
  const uint64_t now = Now();
  // The ticks are unsigned, so a start later than now would wrap round to a huge elapsed time
  // without this test.
  if (now <= FTurnStartTick) return 0;
  return static_cast<int64_t>(std::min<uint64_t>(now - FTurnStartTick, MaxClockMs));
}

int64_t TChessTimeControl::RemainingAt(int side) const {
  const int64_t elapsed = ClockRunsFor(side) ? ElapsedTurnMs() : 0;
  if (!IsClockMode()) return std::max<int64_t>(FFixedMoveTimeMs - elapsed, 0);
  // With 10000 ms left, a delay of 2000 and 3500 elapsed, only 1500 is used and 8500 remains.
  const int64_t used = FMode == tcBronsteinDelay ? std::max<int64_t>(elapsed - FDelayMs, 0) : elapsed;
  return std::max<int64_t>(FRemainingMs[IndexOf(side)] - used, 0);
}

int64_t TChessTimeControl::RemainingMilliseconds(int side) const { return RemainingAt(side); }

int64_t TChessTimeControl::ClockDebtMilliseconds(int side) const { return FClockDebtMs[IndexOf(side)]; }

int64_t TChessTimeControl::MoveOverheadMs(int side) const {
  // An overhead not yet measured is -1, so the minimum applies.
  return std::max(FObservedOverheadMs[IndexOf(side)], MinMoveOverheadMs);
}

bool TChessTimeControl::HasFlagged(int side) const {
  if (side == 0) return false;
  const int i = IndexOf(side);
  if (FFlagged[i]) return true;
  switch (FMode) {
    case tcBronsteinDelay:
      // RemainingAt already reads 0 during the delay when no time is left, so the flag is tested
      // against time plus delay, as in CompleteMove.
      if (ClockRunsFor(side)) return ElapsedTurnMs() >= FRemainingMs[i] + FDelayMs;
      return FRemainingMs[i] + FDelayMs < 1;
    case tcFixedPerMove:
      // A fixed time per move is a target, not a limit: it flags only when
      // asked to, and only a clear second past a time of more than a second.
      return FPerMoveFlagging[i] && FFixedMoveTimeMs > 1000 && ClockRunsFor(side) &&
             ElapsedTurnMs() > FFixedMoveTimeMs + 1000;
    default: return RemainingAt(side) < 1;
  }
}

void TChessTimeControl::SetPerMoveFlagging(int side, bool enable) {
  if (side != 0) FPerMoveFlagging[IndexOf(side)] = enable;
}

float TChessTimeControl::TimePressure(int side) const {
  if (!ClockRunsFor(side)) return 0.0f;
  int64_t threshold = 0;
  int64_t left = 0;
  if (IsClockMode()) {
    // Pressure sets in during the last fifth of the base time, but between 5 and 30 seconds. A 5
    // minute game is capped at 30000 ms, so 7500 left gives 0.75.
    threshold = std::clamp<int64_t>(FBaseTimeMs / 5, 5000, 30000);
    left = RemainingAt(side);
  } else {
    if (!FPerMoveFlagging[IndexOf(side)] || FFixedMoveTimeMs <= 1000) return 0.0f;
    threshold = std::max<int64_t>(FFixedMoveTimeMs / 3, 1);
    left = std::max<int64_t>(FFixedMoveTimeMs - ElapsedTurnMs(), 0);
  }
  if (left >= threshold) return 0.0f;
  return 1.0f - static_cast<float>(left) / static_cast<float>(threshold);
}

bool TChessTimeControl::RequiresImmediateMove(int side) const {
  int64_t limit = 0;
  switch (FMode) {
    case tcFixedPerMove: return false;
    case tcSuddenDeath: {
      const int64_t overhead = FObservedOverheadMs[IndexOf(side)];
      limit = 1050;
      if (overhead >= 0) {
        // Keeps the overhead of fifty further moves in hand: a measured 40 ms gives 40 + 2000 +
        // 250 = 2290, while 10 ms gives 760 and is raised to 1050.
        limit = std::max<int64_t>(overhead + 50 * std::max<int64_t>(overhead - FIncrementMs, 0) + 250, 1050);
      }
      break;
    }
    // One move before the control the limit is 350 ms; from four moves on it stays at 650.
    case tcMovesInTime: limit = 250 + 100 * std::min(MovesUntilControl(side), 4); break;
    default: limit = 250;
  }
  return RemainingAt(side) <= limit;
}

int TChessTimeControl::MovesUntilControl(int side) const {
  if (FMode == tcMovesInTime && FMovesPerControl >= 1) {
    return std::max(FMovesPerControl - FMovesInPeriod[IndexOf(side)], 1);
  }
  // An assumed horizon for modes without a control.
  return 30;
}

int64_t TChessTimeControl::SuddenDeathReserveMs() const {
  if (FMode != tcSuddenDeath || FBaseTimeMs < 1) return 0;
  // A base of 5 minutes gives a reserve of 60250 ms.
  return FBaseTimeMs * 20 / 100 + 250;
}

int64_t TChessTimeControl::PeriodPaceMs(int side) const {
  // The part of the period the moves still due before the control deserve:
  // moves × period div movesPerControl, split so that no product overflows.
  const int64_t moves = MovesUntilControl(side);
  // Needs FMovesPerControl of at least 1, which both callers check. For 100000 ms, 30 moves and 7
  // due, it adds 23331 and 2 to get 23333.
  return FPeriodTimeMs / FMovesPerControl * moves + FPeriodTimeMs % FMovesPerControl * moves / FMovesPerControl;
}

bool TChessTimeControl::IsBehindPeriodPace(int side) const {
  if (FMode != tcMovesInTime || FMovesPerControl < 1 || FPeriodTimeMs < 1) return false;
  return RemainingAt(side) < PeriodPaceMs(side) * 95 / 100;
}

bool TChessTimeControl::IsBehindTimePace(int side, int) const {
  if (FMode == tcMovesInTime) return IsBehindPeriodPace(side);
  if (FMode != tcSuddenDeath || FBaseTimeMs <= 0 || FTotalMoves[IndexOf(side)] < 1) return false;
  const int64_t reserve = SuddenDeathReserveMs();
  // In a 5 minute game this holds below 120500 ms, once the side has made a move.
  return reserve > 0 && RemainingAt(side) < 2 * reserve;
}

int TChessTimeControl::TimePacePriorityPercent(int side, int) const {
  if (FMode == tcSuddenDeath && FBaseTimeMs > 0 && FTotalMoves[IndexOf(side)] >= 1) {
    const int64_t reserve = SuddenDeathReserveMs();
    const int64_t left = RemainingAt(side);
    if (reserve > 0 && reserve < left && left < 2 * reserve) {
      const int64_t k = FBaseTimeMs > 120000 ? 100 : 40;
      // Falls from near 200 percent (140 for a base up to two minutes) to 100 as the time nears
      // the reserve. With a 60250 ms reserve and 90375 left it is 150.
      return static_cast<int>(100 + (left - reserve) * k / reserve);
    }
  }
  if (FMode == tcMovesInTime && FPeriodTimeMs > 0 && FMovesPerControl > 0) {
    const int64_t expected = PeriodPaceMs(side);
    if (expected > 0) {
      const int64_t ratio = RemainingAt(side) * 100 / expected;
      if (ratio <= 80) return 75;
      // Joins the floor of 75 to the full 100 between ratios 80 and 95: a ratio of 88 gives 75 +
      // 200 / 15 = 88.
      if (ratio < 95) return static_cast<int>(75 + (25 * ratio - 2000) / 15);
    }
  }
  return 100;
}

std::string TChessTimeControl::FormatRemaining(int side) const {
  // Rounds up, so 1 ms still shows as 0:01 and 0:00 appears only when the time is gone.
  const int64_t seconds = (RemainingMilliseconds(side) + 999) / 1000;
  const int64_t hours = seconds / 3600;
  const int64_t minutes = seconds % 3600 / 60;
  if (hours == 0) return fmt::format("{}:{:02d}", minutes, seconds % 60);
  return fmt::format("{}:{:02d}:{:02d}", hours, minutes, seconds % 60);
}

std::string TChessTimeControl::Description() const {
  const auto sec = [](int64_t ms) { return static_cast<double>(ms) / 1000.0; };
  const auto min = [](int64_t ms) { return static_cast<double>(ms) / 60000.0; };
  switch (FMode) {
    case tcFixedPerMove: return fmt::format("fixed {:g} sec/move", sec(FFixedMoveTimeMs));
    case tcSuddenDeath: return fmt::format("{:g} min sudden death", min(FBaseTimeMs));
    case tcMovesInTime: {
      std::string text = fmt::format("{} moves / {:g} min", FMovesPerControl, min(FPeriodTimeMs));
      if (FIncrementMs >= 1) text += fmt::format(" + {:g} sec", sec(FIncrementMs));
      return text;
    }
    case tcFischer: return fmt::format("{:g} min + {:g} sec Fischer", min(FBaseTimeMs), sec(FIncrementMs));
    case tcBronsteinDelay: return fmt::format("{:g} min + {:g} sec delay", min(FBaseTimeMs), sec(FDelayMs));
  }
  return {};
}

// Uses neutral inputs: 30 moves, normal priority and no surplus. It is more than a query, since
// the limits it asks for also record the side's flat share.
int TChessTimeControl::CalculateSearchBudget(int side) { return CalculateSearchLimits(side, 30, 100, 0).HardLimitMs; }

void InitTimeControl() {
  static std::once_flag once;
  std::call_once(once, [] { g_timeControl = std::make_unique<TChessTimeControl>(); });
}

// Dereferences the pointer without a test, so InitTimeControl must have run first.
TChessTimeControl& GlobalTimeControl() { return *g_timeControl; }
