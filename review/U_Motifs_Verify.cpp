/*
 * Measures by small searches what a move or position yields, as material in pawns or as the
 * distance to a forced mate. MoveGain tries every reply to a move and lets CaptureGain settle the
 * captures that follow. MateIn counts in plies and MateMovesAfter, built on it, in moves; both
 * return -1 for no mate.
 */
#include <algorithm>
#include <climits>

#include "U_LocalGameRules.h"
#include "U_Motifs.h"
#include "U_ReviewFeatures.h"

// A negamax over captures that do not lose the exchange. Best starts at 0 because a side may
// decline to capture, so the result is never negative. Taking 5 when the answer wins back 3 gives
// 5 - 3 = 2.
int SearchCaptureGain(TPosition& position, int depth, int alpha, int beta) {
  int best = 0;
  if (beta <= 0 || depth <= 0) return 0;
  alpha = std::max(alpha, 0);
  TListMoves moves;
  int tacticalCount = 0;
  position.GenerateSearchLegalTacticalMoves(moves, tacticalCount);
  for (int i = 0; i < tacticalCount && moves[i].From >= 0; ++i) {
    const TMove& move = moves[i];
    // Read before MakeMove, which puts the moving piece on this square.
    const int captured = position.Squares[move.To];
    if (captured == 0 || position.StaticExchangeEvaluation(move) < 0) continue;
    TPositionUndo undo;
    if (!position.MakeMove(move, undo)) continue;
    const int value = PieceValuePawns(captured);
    // The window is turned round the captured value: with value 5, alpha 0 and beta 3 the reply is
    // searched between 2 and 5.
    const int v = value - SearchCaptureGain(position, depth - 1, value - beta, value - alpha);
    position.UnmakeMove(undo);
    if (v >= beta) return v;
    best = std::max(best, v);
    alpha = std::max(alpha, v);
  }
  return best;
}

int CaptureGain(const TBoard& board, int side, int plies) {
  TPosition position = TPosition::FromMailbox(board, side);
  return SearchCaptureGain(position, std::max(plies, 1), -1000, 1000);
}

int MoveGain(const TBoard& board, int side, const TMove& move, const TMotifOptions& options) {
  const int base = MaterialBalance(board, side);
  const TBoard after = AfterMove(board, side, move);
  if (IsCheckmated(after, -side)) return 100;
  const std::vector<TMove> replies = LegalMoves(after, -side);
  // No reply and no mate is stalemate, worth 0 whatever was captured.
  if (replies.empty()) return 0;
  int worst = INT_MAX;
  for (const TMove& reply : replies) {
    const TBoard next = AfterMove(after, -side, reply);
    if (IsCheckmated(next, side)) return -100;
    worst = std::min(worst, MaterialBalance(next, side) - base + CaptureGain(next, side, options.CapturePlies));
  }
  return worst;
}

// Tries only checking moves and returns the first forced mate it finds, which need not be the
// shortest. A check whose replies all allow mate in 1 gives 2 + 1 = 3 plies.
int MateIn(const TBoard& board, int side, int plies) {
  if (plies <= 0) return -1;
  for (const TMove& move : LegalMoves(board, side)) {
    const TBoard after = AfterMove(board, side, move);
    if (!InCheck(after, -side)) continue;
    if (IsCheckmated(after, -side)) return 1;
    if (plies <= 2) continue;
    int longest = -1;
    bool forced = true;
    for (const TMove& reply : LegalMoves(after, -side)) {
      const int n = MateIn(AfterMove(after, -side, reply), side, plies - 2);
      if (n == -1) {
        forced = false;
        break;
      }
      longest = std::max(longest, n);
    }
    if (forced && longest >= 0) return 2 + longest;
  }
  return -1;
}

// Counts the move that led to After as well: when the longest defence lasts 3 plies, the result is
// 1 + (3 + 1) / 2 = 3 moves.
int MateMovesAfter(const TBoard& after, int side, int plies) {
  const std::vector<TMove> replies = LegalMoves(after, -side);
  if (replies.empty()) return -1;
  for (int depth = 1; depth <= plies; depth += 2) {
    int longest = 0;
    for (const TMove& reply : replies) {
      const int n = MateIn(AfterMove(after, -side, reply), side, depth);
      longest = n < 0 ? -1 : std::max(longest, n);
      if (longest < 0) break;
    }
    if (longest > 0) return 1 + (longest + 1) / 2;
  }
  return -1;
}
