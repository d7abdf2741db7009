// The board of the game: applying a move, a person's moves, legal moves from
// a square, replaying a move list, and the bookkeeping after a played move.
#include <cstdlib>

#include "U_BitboardPosition.h"
#include "U_Engine.h"
#include "U_EngineRequest.h"
#include "U_GameController.h"
#include "U_TimeControl.h"

namespace {

// The castling right that a piece leaving or reaching a corner takes away:
// a rook that moves or is captured there can no longer castle.
int CastlingRightOfCorner(int square) {
  // Squares count from a1 = 0 along the ranks to h8 = 63. The result is the index of the right's
  // field in TBoard, or -1 for a square that is no corner.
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
  // The search stops at the 64 squares: the array also holds castling, en passant and king-square
  // fields, whose values could equal a king's code.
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
    // Home is e1 (4) or e8 (60). White's short castling 4 to 6 brings the rook from 7 to 5, the
    // long one 4 to 2 from 0 to 3.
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
  // Both ends count: a rook taking from a1 to a8 removes White's long right and Black's as well.
  ClearCornerRight(board, origin);
  ClearCornerRight(board, destination);

  const bool pawn = std::abs(piece) == Pawn;
  // Must run before the field is set anew below. With 43 (d6) stored, a white pawn going from 36
  // (e5) to 43 removes the pawn on 35 (d5). The file test leaves out a straight step.
  if (pawn && destination == board[BoardEnPassant] && FileOf(origin) != FileOf(destination)) {
    board[BoardEnPassant] = -1;
    write(piece > 0 ? destination - 8 : destination + 8, Empty);
  }
  // A double step stores the square jumped over: 12 to 28 gives 20. Other moves store -1, so the
  // chance to capture lasts one move.
  if (pawn && piece > 0 && destination - origin == 16) {
    board[BoardEnPassant] = static_cast<int8_t>(origin + 8);
  } else if (pawn && piece < 0 && origin - destination == 16) {
    board[BoardEnPassant] = static_cast<int8_t>(origin - 8);
  } else {
    board[BoardEnPassant] = -1;
  }

  // Piece is what arrives, so a promotion passes the new piece and skips the pawn rules above. The
  // king squares are looked up after this write, when a moved king stands on its new square.
  write(destination, piece);
  board[BoardWhiteKing] = static_cast<int8_t>(FindKing(board, King));
  board[BoardBlackKing] = static_cast<int8_t>(FindKing(board, -King));
}

// The position before the move is kept as the engine recorded it, with its
// halfmove clock; the engine's board follows when the move is played there.
void TGameController::CommitMove(int piece, int origin, int destination) {
  GrowHistory(MoveNumber + 1);
  History[MoveNumber] = FEngine.CurrentBoard;
  ApplyMoveToBoard(Board, piece, origin, destination, OnSquareChanged);
  Fire(OnMovePresented);
  // OnMovePresented still sees the old ply. From here on MoveNumber - 1 is the index of the move
  // just played.
  ++MoveNumber;
  // This copy is provisional: the next CommitMove overwrites it with the engine's record of the
  // same position.
  History[MoveNumber] = Board;
}

std::vector<TMove> TGameController::LegalMovesOf(int side, int origin) {
  std::vector<TMove> legal;
  // The generated list can contain moves that are not legal, and it ends at the first entry whose
  // From is -1. Nothing here checks that the engine's board is free: LegalMovesFrom does, and
  // ComputerMoveFinished runs after FBusy was cleared.
  const TListMoves moves = FEngine.GenMoves(Board, side, 0, true);
  for (const TMove& move : moves) {
    if (move.From == -1) break;
    if (move.From == origin && IsEngineMoveLegal(FEngine, Board, side, move)) legal.push_back(move);
  }
  return legal;
}

std::vector<TMove> TGameController::LegalMovesFrom(int origin) {
  if (EngineBoardInUse() || origin < 0 || origin > 63) return {};
  const int piece = Board[origin];
  // Piece codes carry their side's sign, so a negative product means the piece belongs to the
  // opponent.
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

  if (!IsEngineMoveLegal(FEngine, Board, mover, chosen)) return false;

  // A legal move completed after the flag fell is not played.
  FClock.CompleteMove(mover);
  if (FClock.HasFlagged(mover)) {
    TimeForfeit(mover);
    return false;
  }
  // Board and History are untouched up to here, so a refused move leaves the position as it was.
  // The event gets the ply before the move, 0 for the first one.
  if (OnMoveRecorded) OnMoveRecorded(MoveNumber, origin, destination);
  CommitMove(chosen.Piece, origin, destination);
  AfterMove(mover);
  return true;
}

void TGameController::AfterMove(int mover) {
  if (FEngine.GameOver) return;
  if (LocalClockEnabled) RecordMoveClock(MoveNumber - 1, mover, FClock.RemainingMilliseconds(mover));
  // The order matters: the engine plays the move before its mark is saved, and the opponent's
  // clock starts before Go, which tests the active side's flag and reads the engine's side to
  // move.
  PlayEngineMove(FEngine, Board, mover);
  FClock.StartTurn(-mover);
  SaveHistoryMark(MoveNumber);
  Go();
}

bool TGameController::ReplayMoves(const std::vector<TMove>& moves) {
  for (const TMove& wanted : moves) {
    bool found = false;
    for (const TMove& move : LegalMovesFrom(wanted.From)) {
      // Comparing Piece tells promotions between the same squares apart, so a recorded knight is
      // not replayed as a queen.
      if (move.To != wanted.To || move.Piece != wanted.Piece) continue;
      if (OnMoveRecorded) OnMoveRecorded(MoveNumber, move.From, move.To);
      CommitMove(move.Piece, move.From, move.To);
      // Player is still the mover here. The engine must follow each move, since the next
      // LegalMovesFrom asks for the side to move.
      PlayEngineMove(FEngine, Board, FEngine.Player);
      SaveHistoryMark(MoveNumber);
      found = true;
      break;
    }
    if (!found) return false;
  }
  return true;
}

TGameController::TMoveless TGameController::MovelessState(int side) const {
  // Works on a position built from Board, not on the engine's board.
  const TPosition position = TPosition::FromMailbox(Board, side);
  if (!position.HasAtMostLegalMoves(0)) return TMoveless::HasMoves;
  const int king = position.KingSquare(side);
  // Without a king on the board the answer is Stalemated, not Mated.
  return king >= 0 && position.IsSquareAttacked(side, king) ? TMoveless::Mated : TMoveless::Stalemated;
}

void TGameController::BeginExternalGame(const TBoard& board, int side) {
  PlyClocks.clear();
  MoveNumber = 0;
  LoadEngineGame(FEngine, {board}, side);
  ShowExternalBoard(board);
}

void TGameController::PlayExternalMove(const TBoard& after, int side, bool nextPly) {
  if (nextPly) {
    GrowHistory(MoveNumber);
    // Taken before PlayEngineMove, while the engine still holds the position that the move leaves.
    // Without nextPly, ShowExternalBoard overwrites the current slot instead.
    History[MoveNumber] = FEngine.CurrentBoard;
    ++MoveNumber;
  }
  // Side is to move after the move, so the mover is -side.
  PlayEngineMove(FEngine, after, -side);
  ShowExternalBoard(after);
}

void TGameController::ShowExternalPosition(const TBoard& board, int side) {
  TakeEngineBack(FEngine, board, side, std::nullopt);
  ShowExternalBoard(board);
}

void TGameController::ShowExternalBoard(const TBoard& board) {
  Board = board;
  // PlayExternalMove may just have raised MoveNumber past the last slot.
  GrowHistory(MoveNumber);
  History[MoveNumber] = board;
}
