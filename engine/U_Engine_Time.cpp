// Time allocation of a timed search: the engine judges the position and the
// clock plans with the allocation functions and does the arithmetic.

#include <algorithm>
#include <limits>

#include "U_Engine.h"
#include "U_EvalParams.h"
#include "U_Platform.h"

namespace {

// Counts both colours together; kings and empty squares fall to the default case.
TMaterialCount MaterialOf(const TBoard& board) {
  TMaterialCount m;
  for (int s = 0; s < 64; ++s) {
    switch (PieceKind(board[s])) {
      case Pawn: ++m.Pawns; break;
      case Knight: ++m.Knights; break;
      case Bishop: ++m.Bishops; break;
      case Rook: ++m.Rooks; break;
      case Queen: ++m.Queens; break;
      default: break;
    }
  }
  return m;
}

}  // namespace

// Not a pure query: it uses up the predicted reply, so a second call for the same move would no
// longer report a surprise.
TSearchPositionFactors TEngine::SearchTimeFactors(int side) {
  TSearchPositionFactors factors;
  factors.SearchesSinceBookMove = FSearchesSinceBookMove;
  factors.InCheck = IsCheck(side);
  for (const TMove& move : GenMoves(CurrentBoard, side, 0, true)) {
    if (move.IsNone()) break;
    // The target square of an en passant capture is empty, so the sign test below would miss it.
    // The file test excludes a pawn pushed straight onto that square.
    const bool enPassant = PieceKind(CurrentBoard[move.From]) == Pawn && move.To == CurrentBoard[BoardEnPassant] &&
                           FileOf(move.From) != FileOf(move.To);
    // Pieces carry their colour as a sign, so the product with side is negative for an enemy
    // piece.
    if (CurrentBoard[move.To] * side < 0 || enPassant) ++factors.CaptureCount;
  }
  const TPosition position = TPosition::FromMailbox(CurrentBoard, side);
  factors.KingPressure = std::max(position.KingAttackPressure(White, nullptr, EvalKingPressure),
                                  position.KingAttackPressure(Black, nullptr, EvalKingPressure));
  if (FPredictedReplyValid) {
    factors.ReplySurprised = !(FLastGameMove == FPredictedReply);
    FPredictedReplyValid = false;
  }
  factors.TimeScalePercent = FTimeScalePercent;
  return factors;
}

void TEngine::PrepareSearchTime(int side) {
  if (!IsGlobal()) return;
  WithGlobalClock([this, side](TChessTimeControl& clock) {
    FAdaptiveTimeManagement = clock.Mode() != tcFixedPerMove;
    const int estimate = EstimateMovesRemaining(MaterialOf(CurrentBoard));
    TSearchTimePlan plan;
    // With a fixed time per move the plan keeps its initial values, which still feed the limits
    // below.
    if (FAdaptiveTimeManagement) plan = PlanSearchTime(ReadSearchClock(clock, side, estimate), SearchTimeFactors(side));
    FPreparedTacticalPosition = plan.Tactical;
    FPreparedSevereKingDanger = plan.SevereKingDanger;
    const TSearchTimeBudget budget = clock.CalculateSearchLimits(side, estimate, plan.PriorityPercent, plan.SurplusMs);
    FSoftSearchDuration = budget.SoftLimitMs;
    TimePerMove = budget.HardLimitMs;
    // Only the part beyond the hard limit is kept: 7000 against 5000 gives 2000, and a smaller
    // emergency limit gives 0.
    FEmergencyExtraMs = std::max<int64_t>(budget.EmergencyLimitMs - budget.HardLimitMs, 0);
    FPreparedTimePriorityPercent = plan.PriorityPercent;
    FPreparedTimeExtraMs = static_cast<int>(std::min<int64_t>(plan.SurplusMs, std::numeric_limits<int32_t>::max()));
    if (!FAdaptiveTimeManagement) return;
    // Counted after SearchTimeFactors has read it, so the factors see only the earlier searches.
    ++FSearchesSinceBookMove;
    DebugLog(TimeAllocationLine(budget, plan, FSearchesSinceBookMove, clock.ClockDebtMilliseconds(side)));
  });
}

void TEngine::ConvertPonderToSearch() {
  if (!FPonderMode) return;
  FPonderMode = false;
  const uint64_t now = static_cast<uint64_t>(NowMs());
  // One clock reading serves both deadlines, which therefore run from the conversion and not from
  // the start of pondering.
  FPonderHitTicks = now;
  // At least one millisecond keeps the deadline after now.
  TimePerMove = std::max(TimePerMove, 1);
  FSearchDeadline = now + static_cast<uint64_t>(TimePerMove);
  // A soft duration below 1 stores 0 instead of a moment already reached.
  FPonderSoftDeadline = FSoftSearchDuration < 1 ? 0 : now + static_cast<uint64_t>(FSoftSearchDuration);
  FPonderConverted = true;
}
