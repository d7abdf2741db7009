/*
 * Turns scores, depths and times into the search's window, stopping, pruning and reduction
 * choices. The functions keep no state: results depend on the arguments, and just the two
 * aspiration functions write to one, the caller's window. NextAspirationWindow sets up the window
 * for a new depth and WidenAspirationWindow reopens it after a failure. LateMoveReduction works in
 * units of 1024 per ply when fractional and whole plies otherwise, taking its history term from
 * HistoryReductionAdjust.
 */
#include "U_SearchDecisions.h"

#include <algorithm>
#include <cstdlib>

void WidenAspirationWindow(TAspirationWindow& window, int score, bool failHigh, int alpha0, int beta0,
                           int initialDelta) {
  // Read before the tripling, so a window that first reaches 50000 now still gets one bounded try;
  // the next failure opens it fully.
  const bool wasWide = window.Delta >= 50000;
  window.Delta = window.Delta < 16666 ? window.Delta * 3 : 50000;
  if (std::abs(score) >= DecisiveScore || wasWide) {
    window.Alpha = alpha0;
    window.Beta = beta0;
    return;
  }
  const int step = std::max(window.Delta / 3, initialDelta);
  if (failHigh) {
    // With Center 10, Delta 25, initialDelta 25 and a fail high at 40, Delta becomes 75, step 25,
    // and Beta max(65, 85) = 85.
    window.Beta = std::min(beta0, std::max(score + step, window.Center + window.Delta));
  } else {
    window.Alpha = std::max(alpha0, std::min(window.Center - window.Delta, score - step));
  }
}

void NextAspirationWindow(TAspirationWindow& window, bool useAspiration, int completedDepth, int score, int swing,
                          int initialDelta, int alpha0, int beta0) {
  window.Beta = beta0;
  if (useAspiration && completedDepth >= 3 && std::abs(score) < DecisiveScore) {
    window.Center = score;
    // A swing of 60 over an initial 25 gives 85; a swing of 25 or less leaves 25.
    window.Delta = swing > initialDelta ? std::min(1200, initialDelta + swing) : initialDelta;
    window.Alpha = std::max(alpha0, score - window.Delta);
    window.Beta = std::min(beta0, score + window.Delta);
  } else {
    window.Alpha = alpha0;
  }
}

int SoftStopMs(const TSoftStopInputs& in) {
  int soft = in.SoftMs;
  // The first matching case wins, so a re-search or emergency overrides a stable best move. From
  // 1000 ms, a changed best move gives 2000 and three stable iterations at depth 4 give 750,
  // before the hard limit caps it.
  if (in.TacticalEmergency || in.HadResearch) {
    soft = in.HardMs;
  } else if (in.BestChanged || in.Swing >= 100) {
    soft *= 2;
  } else if (in.Swing >= 50) {
    soft = soft * 3 / 2;
  } else if (in.Stable >= 3 && in.CompletedDepth >= 4) {
    soft = soft * 3 / 4;
  }
  return std::min(soft, in.HardMs);
}

int64_t NextIterationEstimateMs(int64_t branchingPercent, int64_t iterationMs) {
  // 350 percent truncates to 3, so a 40 ms iteration predicts 120 ms.
  const int64_t factor = std::clamp<int64_t>(branchingPercent / 100, 2, 6);
  return std::max<int64_t>(1, factor * iterationMs);
}

bool ReverseFutilityPrunes(int beta, int eval, int depth, bool improving, int bias, int offset, int margin) {
  // Improving takes one margin off, but at depth 1 a full margin still applies.
  const int reducedDepth = std::max(1, depth - (improving ? 1 : 0));
  return beta <= eval + bias + offset - margin * reducedDepth;
}

bool RazoringApplies(int alpha, int eval, int depth, int offset, int margin) {
  return depth * margin + eval + offset <= alpha;
}

int NullMoveReduction(int depth, int eval, int beta, int base) {
  // Depth 10, base 3 and eval 450 above beta give 2 + 3 + 2 = 7. The cap keeps the reduction below
  // the depth.
  const int r = depth / 4 + base + std::min((eval - beta) / 200, 3);
  return std::min(r, depth - 1);
}

int ProbCutBeta(int beta, bool improving) { return beta + 190 - (improving ? 40 : 0); }

bool LateMovePrunes(int depth, bool improving, int movesSearched) {
  // At depth 4 the limit is 11 when not improving and 19 when improving, so pruning starts at 10
  // or 18 moves searched.
  return depth * depth / (improving ? 1 : 2) + 3 <= movesSearched + 1;
}

bool FutilityPrunes(int alpha, int eval, int depth, int offset, int margin) {
  return depth * margin + 100 + eval + offset <= alpha;
}

bool CaptureSeePrunes(int depth, int see) { return see < -20 * depth * depth; }

int SacrificeThreshold(int movingKind) { return std::max(80, PieceValues[movingKind] / 3); }

int SingularBeta(int ttScore, int marginPerDepth, int depth) { return ttScore - marginPerDepth * depth; }

namespace {

constexpr int StrongHistory = 12000;

// The history term of the reduction, in the reduction's units.
int HistoryReductionAdjust(const TLateMoveReductionInputs& in, int unit) {
  if (in.HistoryLMR) {
    const int signal = 2 * in.Continuation + in.History;
    // A signal of 6000 gives 512, half a ply; the whole-step form below truncates it to 0.
    if (in.Fractional && in.ContinuousHistory) return std::clamp(signal * unit / StrongHistory, -3 * unit, 3 * unit);
    return std::clamp(signal / StrongHistory, -3, 3) * unit;
  }
  if (in.PvWindow || in.IsPV) return unit;
  if (in.Fractional && in.ContinuousHistory) {
    const int adjust = std::clamp(in.History * unit / StrongHistory, -unit, unit);
    // Bad history lengthens the reduction only late in deep move lists.
    return adjust < 0 && (in.Depth < 6 || in.MovesSearched <= 10) ? 0 : adjust;
  }
  if (in.History >= StrongHistory) return unit;
  if (in.History <= -StrongHistory && in.Depth >= 6 && in.MovesSearched >= 11) return -unit;
  return 0;
}

}  // namespace

TLateMoveReduction LateMoveReduction(const TLateMoveReductionInputs& in) {
  TLateMoveReduction result;
  int r = 0;
  if (in.CaptureReduce) {
    r = in.Depth > 7 ? 2 : 1;
  } else {
    const int unit = in.Fractional ? 1024 : 1;
    r = std::max(in.TableValue, unit);
    const int adjust = HistoryReductionAdjust(in, unit);
    r -= adjust;
    if (in.HistoryLMR) {
      result.HistoryAdjust = adjust;
      // In history mode the adjustment has no PV term, so it is taken off here; otherwise
      // HistoryReductionAdjust already returned it.
      if (in.PvWindow || in.IsPV) r -= unit;
    }
    if (!in.Improving) r += unit;
    if (in.NearKing) r -= unit;
    if (in.CutNode) r += unit;
    // Rounds to the nearest ply: 1535 gives 1, 1536 gives 2.
    if (in.Fractional) r = (r + 512) / 1024;
  }
  r = std::clamp(r, 1, std::max(1, in.Depth - 2));
  // Applied after the clamp, so a conservative profile can bring the reduction to 0 and an
  // aggressive one can pass Depth - 2 by one.
  if (in.ProfileDelta != 0) r = std::max(0, r + in.ProfileDelta);
  result.Plies = r;
  return result;
}
