// Ordering keys of tactical move lists.

#include <algorithm>
#include <cstdlib>

#include "U_BitboardPosition.h"
#include "U_Engine.h"

// The victim is weighted by eight and the mover merely breaks ties, so the cheapest attacker of
// the dearest victim comes first.
int TEngine::MvvLvaKey(const TBoard& board, TMove move) {
  const int mover = PieceKind(board[move.From]);
  int victim = PieceKind(board[move.To]);
  if (victim == Empty && mover == Pawn && move.To == board[BoardEnPassant] &&
      std::abs(FileOf(move.From) - FileOf(move.To)) == 1) {
    victim = Pawn;
  }
  if (IsPromotionMove(board, move)) return 64 + 8 * PieceKind(move.Piece) + victim;
  // The floor of 1 matters: Quiesce ends its tactical loop at the first key of 0.
  return std::max(8 * victim + (7 - mover), 1);
}

void TEngine::SortTacticalMoves(TListMoves& moves, int count, const TBoard& board) {
  for (int i = 0; i < count; ++i) moves[i].Key = static_cast<int8_t>(MvvLvaKey(board, moves[i]));
  for (int i = 1; i < count; ++i) {
    const TMove move = moves[i];
    int j = i;
    // The strict comparison keeps moves with equal keys in generated order.
    for (; j > 0 && moves[j - 1].Key < move.Key; --j) moves[j] = moves[j - 1];
    moves[j] = move;
  }
}
