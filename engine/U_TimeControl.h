// The chess clock: both sides' clocks under one of five time-control modes,
// flag detection, move counting, and the bookkeeping that search time
// allocation reads (clock debt, the per-move flat share, the transmission
// overhead observed against an outside clock).
//
// Sides: a value above 0 is White, below 0 Black, 0 no side. Operations that
// change a side's clock ignore side 0; per-side queries expect 1 or -1.
// Every millisecond figure is a 64-bit integer capped at MaxClockMs, so that
// the products of the time arithmetic cannot overflow however large a time a
// front end reports.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

enum TTimeControlMode : uint8_t {
  tcFixedPerMove = 0,
  tcSuddenDeath = 1,
  tcMovesInTime = 2,
  tcFischer = 3,
  tcBronsteinDelay = 4,
};

// Limits of one search in milliseconds: no new iteration after the soft
// limit, the deadline at the hard limit, and the emergency limit a failing
// low best move may stretch the deadline to.
struct TSearchTimeBudget {
  int32_t SoftLimitMs = 1;
  int32_t HardLimitMs = 1;
  int32_t EmergencyLimitMs = 1;
};

// About 31 years: large enough for any real clock, small enough that a time
// multiplied by a few hundred stays far below 2^63.
constexpr int64_t MaxClockMs = 1'000'000'000'000;

// Longest limit a search is ever given: one hour.
constexpr int32_t MaxSearchLimitMs = 3'600'000;

// What a move costs on an outside clock beyond the search itself (reading the
// opponent's move, sending ours, the pipe between the programs) is taken to
// be at least this much; a larger overhead measured against the outside
// clock's reports replaces it.
constexpr int64_t MinMoveOverheadMs = 30;

// On a clock that gains an increment or a delay every move, the time kept in
// hand once the base is spent: the searches then live on what each move
// gains, and a clock below this spends less than that until it is refilled.
constexpr int64_t LowClockCushionMs = 1000;

// A millisecond tick; only differences between readings matter.
using TTickSource = std::function<uint64_t()>;

class TChessTimeControl {
 public:
  // An empty tick source reads the platform's millisecond clock.
  explicit TChessTimeControl(TTickSource tick = {});

  void ConfigureFixedPerMove(int64_t milliseconds);
  void ConfigureSuddenDeath(int64_t baseMilliseconds);
  void ConfigureMovesInTime(int moves, int64_t periodMilliseconds, int64_t incrementMilliseconds);
  void ConfigureFischer(int64_t baseMilliseconds, int64_t incrementMilliseconds);
  void ConfigureBronstein(int64_t baseMilliseconds, int64_t delayMilliseconds);

  void StartGame(int sideToMove);
  void StartTurn(int side);
  void StartTurnAtTick(int side, uint64_t startTick);
  void Stop();

  void CompleteMove(int side);
  void CompleteMoveFromExternalClock(int side);
  void SetRemainingTime(int side, int64_t milliseconds);
  void UndoMoveCount(int side);

  int64_t RemainingMilliseconds(int side) const;
  int64_t ClockDebtMilliseconds(int side) const;
  bool HasFlagged(int side) const;
  void SetPerMoveFlagging(int side, bool enable);
  float TimePressure(int side) const;
  bool RequiresImmediateMove(int side) const;
  int MovesUntilControl(int side) const;
  bool IsBehindPeriodPace(int side) const;
  bool IsBehindTimePace(int side, int estimatedMovesRemaining) const;
  int TimePacePriorityPercent(int side, int estimatedMovesRemaining) const;
  std::string FormatRemaining(int side) const;
  std::string Description() const;

  // Turns the clock into the limits of the side's coming search and records
  // the side's flat share, which its next CompleteMove weighs against the
  // time it really used.
  TSearchTimeBudget CalculateSearchLimits(int side, int estimatedMovesRemaining, int priorityPercent,
                                          int64_t extraMilliseconds);
  int CalculateSearchBudget(int side);

  TTimeControlMode Mode() const { return FMode; }
  int64_t IncrementMilliseconds() const { return FIncrementMs; }
  int ActiveSide() const { return FActiveSide; }
  bool Running() const { return FRunning; }

  // The object locks nothing itself; callers that share it between threads
  // hold this lock around their calls.
  std::recursive_mutex& Monitor() const { return FMonitor; }

 private:
  void SetMode(TTimeControlMode mode, int64_t base, int64_t period, int64_t increment, int64_t delay,
               int64_t fixedMoveTime, int moves);
  static int IndexOf(int side) { return side < 0 ? 1 : 0; }
  uint64_t Now() const { return FTick(); }
  bool IsClockMode() const { return FMode != tcFixedPerMove; }
  bool ClockRunsFor(int side) const;
  int64_t ElapsedTurnMs() const;
  int64_t RemainingAt(int side) const;
  int64_t SuddenDeathReserveMs() const;
  int64_t PeriodPaceMs(int side) const;
  void CountMoveInPeriod(int index, bool addPeriodTime);
  struct TLimitsMs {
    int64_t Soft, Hard, Emergency;
  };
  TLimitsMs FixedMoveLimits() const;
  TLimitsMs ClockLimits(int side, int estimatedMovesRemaining, int priorityPercent, int64_t extraMilliseconds);
  TLimitsMs CapToLowClock(int side, int64_t left, TLimitsMs limits) const;
  int64_t MoveOverheadMs(int side) const;

  TTickSource FTick;
  mutable std::recursive_mutex FMonitor;

  TTimeControlMode FMode = tcFixedPerMove;
  int64_t FFixedMoveTimeMs = 1000;
  int64_t FBaseTimeMs = 0;
  int64_t FPeriodTimeMs = 0;
  int64_t FIncrementMs = 0;
  int64_t FDelayMs = 0;
  int FMovesPerControl = 0;

  // Index 0 White, 1 Black.
  std::array<int64_t, 2> FRemainingMs{};
  std::array<bool, 2> FFlagged{};
  std::array<bool, 2> FPerMoveFlagging{};
  std::array<int, 2> FMovesInPeriod{};
  std::array<int, 2> FTotalMoves{};
  std::array<int64_t, 2> FClockDebtMs{};
  std::array<int64_t, 2> FFlatShareMs{};
  std::array<int64_t, 2> FObservedOverheadMs{-1, -1};
  std::array<int, 2> FSyncedMoves{-1, -1};

  int FActiveSide = 0;
  uint64_t FTurnStartTick = 0;
  bool FRunning = false;
};

// Creates the process-wide clock once; later calls do nothing.
void InitTimeControl();

// The process-wide clock shared by the game controller, the clocks frame, the
// console front end and the global engine. Detached and helper engines never
// touch it. InitTimeControl must have run.
TChessTimeControl& GlobalTimeControl();
