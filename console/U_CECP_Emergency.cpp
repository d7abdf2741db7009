// Moves played without a search, when the clock is nearly out or a search
// failed, and the answer of a side that has no legal move.
#include <fmt/format.h>

#include <cstdlib>

#include "U_BitboardPosition.h"
#include "U_CECP.h"
#include "U_CoordinateText.h"
#include "U_Engine.h"
#include "U_TextHelpers.h"
#include "U_TimeControl.h"

namespace {

TListMoves SearchLegalMoves(const TPosition& position) {
  TListMoves moves;
  // Filling the list first marks its end: readers stop at the first entry with a negative From,
  // and HasLegalMove looks at entry 0 alone.
  moves.fill(NoMove);
  int tacticalCount = 0;
  position.GenerateSearchLegalMoves(moves, tacticalCount);
  return moves;
}

}  // namespace

std::string MoveText(TMove move, const TBoard& board) { return MoveCoordText(move, board[move.From]); }

int PieceValue(int piece) {
  const int kind = PieceKind(piece);
  // The range test gives 0 for a king or an empty square and keeps the index within the table.
  return kind >= Pawn && kind <= Queen ? PieceValues[kind] : 0;
}

TMove ChooseEmergencyMove(const TPosition& position, int side, const TListMoves& moves) {
  TMove best = NoMove;
  int bestValue = 0;
  for (const TMove& move : moves) {
    if (move.From < 0) break;
    int value = position.StaticExchangeEvaluation(move);
    // Half the piece's value is added for leaving an attacked square. If a piece is worth 500, a
    // quiet move with exchange value 0 scores 250 and beats a capture scored 100.
    if (position.IsSquareAttacked(side, move.From)) value += PieceValue(position.PieceOnSquare(move.From)) / 2;
    // The first move is taken whatever its value, even a losing one, so a list with moves yields a
    // move. Later ones must be strictly better.
    if (best.IsNone() || value > bestValue) {
      best = move;
      bestValue = value;
    }
  }
  return best;
}

bool HasLegalMove(const TBoard& board, int side) {
  return !SearchLegalMoves(TPosition::FromMailbox(board, side))[0].IsNone();
}

void TCECPController::AnswerNoLegalMove(int side) {
  SendLine(GlobalEngine->IsCheck(side) ? "resign" : "1/2-1/2 {stalemate}");
  FThinkResponseSent = true;
  FForceMode = true;
}

void TCECPController::PlayEmergencyMove(const TBoard& rootBoard, int side, const std::string& reason) {
  const std::string reasonText = OneLineField(reason);
  TEngine& engine = *GlobalEngine;
  // The failed search may have left its own moves on the board, so the root is restored before the
  // move is played.
  engine.RecoverFromSearchException(rootBoard, side);
  FSideToMove = side;
  DropSearchDebug();
  const TPosition position = TPosition::FromMailbox(rootBoard, side);
  const TMove move = ChooseEmergencyMove(position, side, SearchLegalMoves(position));
  const std::string begin = fmt::format("CECP|EMERGENCY_MOVE_BEGIN|side={}|reason={}", side, reasonText);
  if (move.IsNone()) {
    // The result line answers the think as a move would.
    AnswerNoLegalMove(side);
    WriteSyncLine(begin);
    WriteSyncLine("CECP|EMERGENCY_NO_LEGAL_MOVE");
    return;
  }
  const std::string text = MoveText(move, rootBoard);
  SendLine("move " + text);
  // Set directly after the move is sent, so that an exception in the steps below does not lead to
  // a second answer.
  FThinkResponseSent = true;
  WriteSyncLine(begin);
  GlobalTimeControl().CompleteMove(side);
  PlayOnBoard(move);
  WriteSyncLine("CECP|EMERGENCY_MOVE_SENT|move=" + text);
  FinishPlayedMove(side, move, text);
}
