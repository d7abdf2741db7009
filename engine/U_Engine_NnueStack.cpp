// The search's stack of network accumulators: one entry per ply, pushed with
// the features its move changes and brought up to date only when an
// evaluation asks for it.
#include <stdexcept>

#include "U_Engine.h"

// Records what a move changes in a new stack entry and leaves the arithmetic to
// NnueCurrentAccumulator, so a node that is never evaluated costs little more than this
// bookkeeping. The delta is relative to the entry directly below.
void TEngine::NnuePush(const TPositionUndo& undo, int pieceAfter) {
  if (FNnueTop + 1 >= NnueStackEntries) throw std::runtime_error("NNUE accumulator stack overflow");
  const TNnueStackEntry& parent = (*FNnueStack)[FNnueTop];
  TNnueStackEntry& entry = (*FNnueStack)[++FNnueTop];
  entry.Computed = false;
  TNnueDelta& delta = entry.Delta;
  delta.NumSub = 0;
  delta.NumAdd = 0;
  delta.KingSq = parent.Delta.KingSq;
  delta.Refreshed[0] = delta.Refreshed[1] = false;

  const int from = undo.Move.From, to = undo.Move.To;
  if (PieceKind(undo.MovedPiece) == King) {
    const int perspective = undo.MovedPiece > 0 ? 0 : 1;
    (perspective == 0 ? delta.KingSq.White : delta.KingSq.Black) = to;
    // When this holds, the king's own perspective is rebuilt from the whole board at once, and
    // Refreshed marks that half of entry.Acc as filled before the delta is applied.
    if (NnueKingMoveNeedsRefresh(perspective, from, to)) {
      NnueRefreshPerspective(CurrentBoard, perspective, delta.KingSq, entry.Acc);
      delta.Refreshed[perspective] = true;
    }
  }
  NnueDeltaRemovePiece(delta, from, undo.MovedPiece);
  // An en passant victim does not stand on the destination square, hence the separate
  // CapturedSquare.
  if (undo.CapturedPiece != 0) NnueDeltaRemovePiece(delta, undo.CapturedSquare, undo.CapturedPiece);
  NnueDeltaAddPiece(delta, to, pieceAfter);
  if (PieceKind(undo.MovedPiece) == King && IsCastlingStep(from, to)) {
    const int rook = Rook * undo.PreviousSideToMove;
    NnueDeltaRemovePiece(delta, CastlingRookFrom(from, to), rook);
    NnueDeltaAddPiece(delta, CastlingRookTo(from, to), rook);
  }
}

const TNnueAccumulator& TEngine::NnueCurrentAccumulator() {
  int computed = FNnueTop;
  while (!(*FNnueStack)[computed].Computed) --computed;
  // Replays upwards because each delta needs its parent's finished accumulator.
  for (int i = computed + 1; i <= FNnueTop; ++i) {
    NnueApplyDelta((*FNnueStack)[i - 1].Acc, (*FNnueStack)[i].Delta, (*FNnueStack)[i].Acc);
    (*FNnueStack)[i].Computed = true;
  }
  return (*FNnueStack)[FNnueTop].Acc;
}
