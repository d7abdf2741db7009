// The arithmetic behind the search's decisions, kept apart from the node
// procedure so that each rule can be checked on its own numbers: aspiration
// windows and soft time stops of the iteration loop, the pruning margins
// tried before the move loop, and the per-move pruning, reduction and
// extension thresholds. Every division truncates toward zero.
#pragma once

#include <cstdint>

#include "U_ChessTypes.h"

// No static evaluation goes beyond this, whatever the network file or the
// weights hold: far below the tablebase and mate scores, so that only a
// search result can be decisive.
constexpr int EvaluationLimit = 30000;

// --- Iteration loop ---

struct TAspirationWindow {
  int Alpha = -InfiniteScore;
  int Beta = InfiniteScore;
  int Center = 0;
  int Delta = 25;
};

// After a fail high or low at the same depth: the half-width triples (to at
// most 50000); near-decisive scores and an already wide window fall back to
// the outer window, otherwise only the failing side moves.
void WidenAspirationWindow(TAspirationWindow& window, int score, bool failHigh, int alpha0, int beta0,
                           int initialDelta);

// The window of the next depth: narrowed around the score from depth 4 on
// (the completed depth is at least 3), wider after a score swing.
void NextAspirationWindow(TAspirationWindow& window, bool useAspiration, int completedDepth, int score, int swing,
                          int initialDelta, int alpha0, int beta0);

struct TSoftStopInputs {
  int SoftMs = 0;
  int HardMs = 0;
  bool TacticalEmergency = false;
  bool HadResearch = false;
  bool BestChanged = false;
  int Swing = 0;
  int Stable = 0;
  int CompletedDepth = 0;
};

// The soft time after which no new iteration starts.
int SoftStopMs(const TSoftStopInputs& in);

// The time the next iteration is expected to take, from the branching
// factor in percent of the last one.
int64_t NextIterationEstimateMs(int64_t branchingPercent, int64_t iterationMs);

// --- Before the move loop ---

bool ReverseFutilityPrunes(int beta, int eval, int depth, bool improving, int bias, int offset, int margin);
bool RazoringApplies(int alpha, int eval, int depth, int offset, int margin);
int NullMoveReduction(int depth, int eval, int beta, int base);
int ProbCutBeta(int beta, bool improving);

// --- Per move ---

// Quiet moves at depth < 7 beyond this count are not searched.
bool LateMovePrunes(int depth, bool improving, int movesSearched);
bool FutilityPrunes(int alpha, int eval, int depth, int offset, int margin);
bool CaptureSeePrunes(int depth, int see);
// A move near a king or giving check that loses at least this much is a
// sacrifice.
int SacrificeThreshold(int movingKind);
int SingularBeta(int ttScore, int marginPerDepth, int depth);

struct TLateMoveReductionInputs {
  int TableValue = 0;  // the reduction table's entry for the depth and move number
  bool Fractional = true;
  bool HistoryLMR = false;
  bool ContinuousHistory = true;
  bool CaptureReduce = false;
  bool PvWindow = false;  // beta - alpha > 1
  bool IsPV = false;
  int History = 0;       // history plus piece history of the move
  int Continuation = 0;  // continuation histories (history mode only)
  int Depth = 0;
  int MovesSearched = 0;
  bool Improving = false;
  bool NearKing = false;  // the move is within two squares of a king and the rule is on
  bool CutNode = false;
  int ProfileDelta = 0;
};

struct TLateMoveReduction {
  int Plies = 0;
  int HistoryAdjust = 0;  // what the history mode took off (positive) or added (negative)
};

TLateMoveReduction LateMoveReduction(const TLateMoveReductionInputs& in);
