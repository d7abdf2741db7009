#include <algorithm>
#include <array>
#include <cstdlib>

#include "U_BitboardPosition.h"
#include "U_CECP.h"
#include "U_CoordinateText.h"
#include "U_Engine.h"
#include "U_EngineRequest.h"
#include "U_FEN.h"
#include "U_TextHelpers.h"
#include "U_TimeControl.h"

namespace {

// A position that no game reaches, or that the search cannot play, is
// refused: not one king a side (the search takes a king that stands attacked
// with its opponent to move), the side not to move in check, a pawn on the
// first or last rank, or more men than a side's sixteen can become: more than
// eight pawns, or more promoted pieces than pawns missing. That also keeps
// every move list within its 256 entries.
bool PositionCanArise(const TBoard& board, int side) {
  for (const int colour : {White, Black}) {
    std::array<int, King + 1> count{};
    for (int square = 0; square < 64; ++square) {
      if (board[square] * colour > 0) ++count[PieceKind(board[square])];
    }
    const int promoted = std::max(count[Knight] - 2, 0) + std::max(count[Bishop] - 2, 0) +
                         std::max(count[Rook] - 2, 0) + std::max(count[Queen] - 1, 0);
    if (count[King] != 1 || count[Pawn] + promoted > 8) return false;
  }
  for (int file = 0; file < 8; ++file) {
    if (PieceKind(board[file]) == Pawn || PieceKind(board[56 + file]) == Pawn) return false;
  }
  const int waitingKing = board[side == White ? BoardBlackKing : BoardWhiteKing];
  return !TPosition::FromMailbox(board, side).IsSquareAttacked(-side, waitingKing);
}

// An en-passant square holds only where a pawn of the side not to move has
// just stepped two squares past it and a pawn of the side to move stands
// beside that pawn.
bool EnPassantPossible(const TBoard& board, int side, int square) {
  if (square < 0 || RankOf(square) != (side == White ? 5 : 2)) return false;
  const int pushed = square - 8 * side;
  if (board[square] != Empty || board[square + 8 * side] != Empty || board[pushed] != -side * Pawn) return false;
  const int file = FileOf(square);
  return (file > 0 && board[pushed - 1] == side * Pawn) || (file < 7 && board[pushed + 1] == side * Pawn);
}

// Drops what the pieces contradict: a castling right without its king and
// rook at home, and an impossible en-passant square.
void DropImpossibleRights(TBoard& board, int side) {
  const struct {
    int Flag, King, Rook, Piece;
  } rights[] = {{BoardWhiteShort, 4, 7, White},
                {BoardWhiteLong, 4, 0, White},
                {BoardBlackShort, 60, 63, Black},
                {BoardBlackLong, 60, 56, Black}};
  for (const auto& right : rights) {
    if (board[right.King] != right.Piece * King || board[right.Rook] != right.Piece * Rook) board[right.Flag] = 0;
  }
  if (!EnPassantPossible(board, side, board[BoardEnPassant])) board[BoardEnPassant] = -1;
}

}  // namespace

void TCECPController::CommandSetboard(const std::string& args) {
  if (!SetBoardFromFEN(args)) SendLine("Error (invalid FEN): " + args);
}

void TCECPController::CommandUndo(const std::string&) { UndoOnePly(); }

void TCECPController::CommandRemove(const std::string&) {
  UndoOnePly();
  UndoOnePly();
}

void TCECPController::CommandUsermove(const std::string& args) { PlayOpponentMove(LowerAscii(args), args); }

void TCECPController::PlayOpponentMove(const std::string& moveText, const std::string& shownText) {
  if (ApplyUserMove(moveText)) {
    Think();
  } else {
    SendLine("Illegal move: " + shownText);
  }
}

bool TCECPController::ApplyUserMove(const std::string& moveText) {
  TCoordMove coordinates;
  if (!TryParseCoordMove(moveText, coordinates)) return false;
  const int from = coordinates.FromSquare;
  const int to = coordinates.ToSquare;
  const int promotion = coordinates.Promotion;
  TEngine& engine = *GlobalEngine;
  const int mover = FSideToMove;
  const TBoard before = engine.CurrentBoard;
  const bool moverIsPawn = std::abs(before[from]) == Pawn;
  const TListMoves moves = engine.GenMoves(before, mover, 0, true);
  TMove played = NoMove;
  for (const TMove& move : moves) {
    if (move.From < 0) break;
    if (move.From != from || move.To != to) continue;
    const int result = std::abs(move.Piece);
    // A promotion letter belongs to a pawn's move only ("g1f3n" is no move).
    if (promotion == Empty ? moverIsPawn && result >= Knight && result <= Rook : !moverIsPawn || result != promotion)
      continue;
    if (IsEngineMoveLegal(engine, before, mover, move)) {
      played = move;
      break;
    }
  }
  if (played.IsNone()) return false;
  GlobalTimeControl().CompleteMoveFromExternalClock(mover);
  PlayOnBoard(played);
  FinishPlayedMove(mover, played, moveText);
  return true;
}

void TCECPController::PlayOnBoard(TMove move) {
  PushHistory();
  PlayEngineMove(*GlobalEngine, move, FSideToMove);
  FSideToMove = -FSideToMove;
}

void TCECPController::FinishPlayedMove(int mover, TMove move, std::string_view text) {
  GlobalEngine->DebugLogPlayedMove(mover, move);
  GlobalTimeControl().StartTurn(FSideToMove);
  FBufferSearchDebug = false;
  FlushSearchDebugBuffer();
  WriteSyncRecord("MOVE", text);
  WriteClockRecord();
}

bool TCECPController::SetBoardFromFEN(const std::string& fen) {
  TBoard board{};
  int side = White;
  if (!ParseFEN(fen, board, side, true) || !PositionCanArise(board, side)) return false;
  DropImpossibleRights(board, side);
  FSideToMove = side;
  GlobalEngine->ClearKillers();
  LoadEngineGame(*GlobalEngine, {board}, side);
  FHistoryCount = 0;
  RestartClock();
  WriteSyncRecord("POSITION", "");
  return true;
}

void TCECPController::UndoOnePly() {
  if (FHistoryCount == 0) return;
  --FHistoryCount;
  FSideToMove = FSideHistory[FHistoryCount];
  // The same game: the tablebase conversion side, and with it the table, stay.
  ReloadEngineGame(*GlobalEngine, {(*FBoardHistory)[FHistoryCount]}, FSideToMove);
  TChessTimeControl& clock = GlobalTimeControl();
  clock.UndoMoveCount(FSideToMove);
  clock.StartTurn(FSideToMove);
  ForgetReportedClocks();
  WriteSyncRecord("POSITION", "");
}

void TCECPController::PushHistory() {
  if (FHistoryCount == CECPHistoryCapacity) {
    std::move(FBoardHistory->begin() + 1, FBoardHistory->end(), FBoardHistory->begin());
    std::move(FSideHistory.begin() + 1, FSideHistory.end(), FSideHistory.begin());
    --FHistoryCount;
  }
  (*FBoardHistory)[FHistoryCount] = GlobalEngine->CurrentBoard;
  FSideHistory[FHistoryCount] = static_cast<int8_t>(FSideToMove);
  ++FHistoryCount;
  ForgetReportedClocks();
}
