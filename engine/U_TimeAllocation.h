// The engine's side of search time allocation: how many moves the game may
// still last, and how much of the clock's normal share a search should spend
// (its priority) plus a surplus share taken from a lead on the clock. The
// engine gathers the inputs from its position and the global clock, plans
// with these functions, and hands the plan to
// TChessTimeControl::CalculateSearchLimits.
#pragma once

#include <cstdint>
#include <string>

#include "U_TimeControl.h"

// Pieces of both sides together.
struct TMaterialCount {
  int Knights = 0;
  int Bishops = 0;
  int Rooks = 0;
  int Queens = 0;
  int Pawns = 0;
};

// 16..50; the initial position gives 32.
int EstimateMovesRemaining(const TMaterialCount& material);

// What the clock says about the side about to search.
struct TSearchClockReading {
  TTimeControlMode Mode = tcFixedPerMove;
  int64_t RemainingMs = 0;
  int64_t OpponentRemainingMs = 0;
  int64_t IncrementMs = 0;
  int MovesUntilControl = 30;
  bool BehindPace = false;
  int PacePriorityPercent = 100;
};

TSearchClockReading ReadSearchClock(const TChessTimeControl& clock, int side, int estimatedMovesRemaining);

// What the engine has judged about the position before the search.
struct TSearchPositionFactors {
  int SearchesSinceBookMove = 0;
  bool InCheck = false;
  int CaptureCount = 0;         // legal captures, en passant included
  int KingPressure = 0;         // the larger of the two kings' attack pressure
  bool ReplySurprised = false;  // the opponent did not play the predicted reply
  int TimeScalePercent = 100;
};

struct TSearchTimePlan {
  int PriorityPercent = 100;
  int64_t SurplusMs = 0;
  int PostBookBonusPercent = 0;
  bool Tactical = false;
  bool SevereKingDanger = false;
  bool BehindPace = false;
};

// Under a fixed time per move the plan is always 100 % with no surplus.
TSearchTimePlan PlanSearchTime(const TSearchClockReading& clock, const TSearchPositionFactors& position);

// The debug line that reports a timed search's allocation; postBookSearch
// counts this search among those since the last book move.
std::string TimeAllocationLine(const TSearchTimeBudget& budget, const TSearchTimePlan& plan, int postBookSearch,
                               int64_t clockDebtMs);
