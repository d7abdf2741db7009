// The board of the game: applying a move, a person's moves, legal moves from
// a square, replaying a move list, and the bookkeeping after a played move.
#include <cstdlib>

#include "U_BitboardPosition.h"
#include "U_Engine.h"
#include "U_GameController.h"
#include "U_TimeControl.h"

namespace {

// The castling right that a piece leaving or reaching a corner takes away:
// a rook that moves or is captured there can no longer castle.
int CastlingRightOfCorner(int square) {
  switch (square) {
    case 7: return BoardWhiteShort;
    case 0: return BoardWhiteLong;
    case 63: return BoardBlackShort;
    case 56: return BoardBlackLong;
    default: return -1;
  }
}

void ClearCornerRight(TBoard& board, int square) {
  const int right = CastlingRightOfCorner(square);
  if (right >= 0) board[right] = 0;
}

int FindKing(const TBoard& board, int king) {
  for (int square = 0; square < 64; ++square) {
    if (board[square] == king) return square;
  }
  return NoSquare;
}

}  // namespace

// Squares are reported in the order in which they are written.
void TGameController::ApplyMoveToBoard(TBoard& board, int piece, int origin, int destination,
                                       const TSquareEvent& changed) {
  const auto write = [&board, &changed](int square, int content) {
    board[square] = static_cast<int8_t>(content);
    if (changed) changed(square);
  };
  write(origin, Empty);

  if (std::abs(piece) == King) {
    const int home = piece > 0 ? 4 : 60;
    if (origin == home && std::abs(destination - origin) == 2) {
      const bool shortSide = destination > origin;
      const int rookFrom = shortSide ? home + 3 : home - 4;
      const int rookTo = shortSide ? home + 1 : home - 1;
      write(rookFrom, Empty);
      write(rookTo, piece > 0 ? Rook : -Rook);
    }
    board[piece > 0 ? BoardWhiteShort : BoardBlackShort] = 0;
    board[piece > 0 ? BoardWhiteLong : BoardBlackLong] = 0;
  }
  ClearCornerRight(board, origin);
  ClearCornerRight(board, destination);

  const bool pawn = std::abs(piece) == Pawn;
  if (pawn && destination == board[BoardEnPassant] && FileOf(origin) != FileOf(destination)) {
    board[BoardEnPassant] = -1;
    write(piece > 0 ? destination - 8 : destination + 8, Empty);
  }
  if (pawn && piece > 0 && destination - origin == 16) {
    board[BoardEnPassant] = static_cast<int8_t>(origin + 8);
  } else if (pawn && piece < 0 && origin - destination == 16) {
    board[BoardEnPassant] = static_cast<int8_t>(origin - 8);
  } else {
    board[BoardEnPassant] = -1;
  }

  write(destination, piece);
  board[BoardWhiteKing] = static_cast<int8_t>(FindKing(board, King));
  board[BoardBlackKing] = static_cast<int8_t>(FindKing(board, -King));
}

void TGameController::CommitMove(int piece, int origin, int destination) {
  GrowHistory(MoveNumber + 1);
  History[MoveNumber] = FEngine.CurrentBoard;
  ApplyMoveToBoard(Board, piece, origin, destination, OnSquareChanged);
  Fire(OnMovePresented);
  FEngine.CurrentBoard = Board;
  ++MoveNumber;
  History[MoveNumber] = FEngine.CurrentBoard;
}

std::vector<TMove> TGameController::LegalMovesOf(int side, int origin) {
  std::vector<TMove> legal;
  const TBoard saved = FEngine.CurrentBoard;
  const TListMoves moves = FEngine.GenMoves(Board, side, 0, true);
  for (const TMove& move : moves) {
    if (move.From == -1) break;
    if (move.From != origin) continue;
    FEngine.CurrentBoard = Board;
    FEngine.MakeMove(move);
    if (FEngine.IsMoveLegal(side, move)) legal.push_back(move);
  }
  FEngine.CurrentBoard = saved;
  return legal;
}

std::vector<TMove> TGameController::LegalMovesFrom(int origin) {
  if (EngineBoardInUse() || origin < 0 || origin > 63) return {};
  const int piece = Board[origin];
  if (piece == Empty || piece * FEngine.Player < 0) return {};
  return LegalMovesOf(FEngine.Player, origin);
}

bool TGameController::TryHumanMove(int origin, int destination, int promotion) {
  if (FEngine.GameOver || FBusy || FAnimating || !ShowsLastPly()) return false;
  if (CheckTimeForfeit() || !LocalClockEnabled) return false;
  if (origin < 0 || origin > 63 || Board[origin] == Empty) return false;
  const int mover = Board[origin] > 0 ? White : Black;
  if (mover != FEngine.Player) return false;

  TMove chosen = NoMove;
  for (const TMove& move : FEngine.GenMoves(Board, FEngine.Player, 0, true)) {
    if (move.From == -1) break;
    if (move.From == origin && move.To == destination && (promotion == 0 || move.Piece == promotion)) {
      chosen = move;
      break;
    }
  }
  if (chosen.IsNone()) return false;

  const TBoard saved = FEngine.CurrentBoard;
  FEngine.CurrentBoard = Board;
  FEngine.MakeMove(chosen);
  const bool legal = FEngine.IsMoveLegal(mover, chosen);
  FEngine.CurrentBoard = saved;
  if (!legal) return false;

  // A legal move completed after the flag fell is not played.
  FClock.CompleteMove(mover);
  if (FClock.HasFlagged(mover)) {
    TimeForfeit(mover);
    return false;
  }
  if (OnMoveRecorded) OnMoveRecorded(MoveNumber, origin, destination);
  CommitMove(chosen.Piece, origin, destination);
  AfterMove();
  return true;
}

void TGameController::AfterMove() {
  if (FEngine.GameOver) return;
  if (LocalClockEnabled) RecordMoveClock(MoveNumber - 1, FEngine.Player, FClock.RemainingMilliseconds(FEngine.Player));
  FEngine.Player = -FEngine.Player;
  FClock.StartTurn(FEngine.Player);
  FEngine.RecordCurrentPosition(FEngine.Player);
  SaveHistoryMark(MoveNumber);
  Go();
}

bool TGameController::ReplayMoves(const std::vector<TMove>& moves) {
  for (const TMove& wanted : moves) {
    bool found = false;
    for (const TMove& move : LegalMovesFrom(wanted.From)) {
      if (move.To != wanted.To || move.Piece != wanted.Piece) continue;
      if (OnMoveRecorded) OnMoveRecorded(MoveNumber, move.From, move.To);
      CommitMove(move.Piece, move.From, move.To);
      FEngine.Player = -FEngine.Player;
      FEngine.RecordCurrentPosition(FEngine.Player);
      SaveHistoryMark(MoveNumber);
      found = true;
      break;
    }
    if (!found) return false;
  }
  return true;
}

TGameController::TMoveless TGameController::MovelessState(int side) const {
  const TPosition position = TPosition::FromMailbox(Board, side);
  if (!position.HasAtMostLegalMoves(0)) return TMoveless::HasMoves;
  const int king = position.KingSquare(side);
  return king >= 0 && position.IsSquareAttacked(side, king) ? TMoveless::Mated : TMoveless::Stalemated;
}
