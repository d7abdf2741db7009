// The positions of the game that led to CurrentBoard, the positions on the
// current search path, and the draw rules that end a game.

#include <algorithm>

#include "U_BitboardPosition.h"
#include "U_Engine.h"
#include "U_LocalGameRules.h"
#include "U_TimeControl.h"

namespace {

// Counts the 64 squares alone; the array also carries state entries past them, which must not
// count as pieces.
int PieceCount(const TBoard& board) {
  return static_cast<int>(std::count_if(board.begin(), board.begin() + 64, [](int8_t p) { return p != Empty; }));
}

// A capture or a pawn move: some square changed to or from a pawn, or a piece
// left the board.
bool IsIrreversibleChange(const TBoard& before, const TBoard& after) {
  // A pawn move, promotion included, shows up as a pawn leaving or reaching a square. Castling
  // moves no pawn and keeps the piece count, so it stays reversible.
  for (int s = 0; s < 64; ++s) {
    if (before[s] != after[s] && (before[s] == Pawn || before[s] == -Pawn || after[s] == Pawn || after[s] == -Pawn)) {
      return true;
    }
  }
  return PieceCount(after) < PieceCount(before);
}

// Returns the match with the highest index, or -1 when the piece is not on the board.
int HighestSquareOf(const TBoard& board, int piece) {
  for (int s = 63; s >= 0; --s) {
    if (board[s] == piece) return s;
  }
  return -1;
}

}  // namespace

// Also drops the tablebase conversion state, which RestartPositionHistory leaves as it is.
bool TEngine::ResetPositionHistory(int sideToMove) {
  SetTbConvertSide(0);
  return RestartPositionHistory(sideToMove);
}

// Emptying the history first makes RecordCurrentPosition take the clock from the board instead of
// adding a ply. With one entry stored, the returned repetition flag is false.
bool TEngine::RestartPositionHistory(int sideToMove) {
  GameOver = false;
  FPositionHistoryCount = 0;
  FSearchPathCount = 0;
  FHalfmoveClock = std::clamp<int>(CurrentBoard[BoardHalfmove], 0, 100);
  return RecordCurrentPosition(sideToMove);
}

// Call this once per position, after the move is on CurrentBoard: the clock comes from comparing
// the board with the newest entry, so recording an unchanged board counts as another reversible
// ply. The clock stops at 100.
bool TEngine::RecordCurrentPosition(int sideToMove) {
  if (FPositionHistoryCount > 0) {
    if (IsIrreversibleChange((*FPositionHistory)[FPositionHistoryCount - 1], CurrentBoard)) {
      FHalfmoveClock = 0;
    } else {
      FHalfmoveClock = std::min(FHalfmoveClock + 1, 100);
    }
  } else {
    FHalfmoveClock = std::clamp<int>(CurrentBoard[BoardHalfmove], 0, 100);
  }
  // Written back before the board is stored, so that the history copy carries the new clock too.
  CurrentBoard[BoardHalfmove] = static_cast<int8_t>(FHalfmoveClock);
  // A full history drops its oldest entry. Boards, hashes and sides are parallel arrays and must
  // shift together, or an index would mix two positions.
  if (FPositionHistoryCount == PositionHistoryCapacity) {
    std::copy(FPositionHistory->begin() + 1, FPositionHistory->end(), FPositionHistory->begin());
    std::copy(FPositionHistoryHash.begin() + 1, FPositionHistoryHash.end(), FPositionHistoryHash.begin());
    std::copy(FPositionHistorySide.begin() + 1, FPositionHistorySide.end(), FPositionHistorySide.begin());
    --FPositionHistoryCount;
  }
  (*FPositionHistory)[FPositionHistoryCount] = CurrentBoard;
  FPositionHistoryHash[FPositionHistoryCount] = ApplyZobristSide(ComputeZobristKey(CurrentBoard), sideToMove);
  FPositionHistorySide[FPositionHistoryCount] = static_cast<int8_t>(sideToMove);
  ++FPositionHistoryCount;
  // The position just stored is among those counted, so the third occurrence returns true.
  return IsThreefoldRepetition(sideToMove);
}

void TEngine::SavePositionHistoryMark(int& count, int& halfmoveClock) const {
  count = FPositionHistoryCount;
  halfmoveClock = FHalfmoveClock;
}

// Going back only shortens the count; the entries beyond it stay in the arrays until overwritten.
// A count outside the current history is ignored, while the clock is still set.
void TEngine::RestorePositionHistoryMark(int count, int halfmoveClock) {
  if (count >= 0 && count <= FPositionHistoryCount) FPositionHistoryCount = count;
  FHalfmoveClock = halfmoveClock;
}

bool TEngine::IsThreefoldRepetition(int sideToMove) const {
  return CountPositionRepetitions(CurrentBoard, sideToMove) > 2;
}

bool TEngine::SameBoardState(const TBoard& a, const TBoard& b, int sideA, int sideB) {
  return sideA == sideB && std::equal(a.begin(), a.begin() + 64, b.begin()) &&
         std::equal(a.begin() + BoardWhiteShort, a.begin() + BoardEnPassant + 1, b.begin() + BoardWhiteShort);
}

// The hash rejects most entries cheaply and SameBoardState then rules out a collision. When the
// incremental key is usable it stands for the board, so the argument must be the position that
// FBoardHash describes.
int TEngine::CountPositionRepetitions(const TBoard& board, int side) const {
  const uint64_t key = ApplyZobristSide(IncrementalKeyUsable() ? FBoardHash : ComputeZobristKey(board), side);
  int count = 0;
  for (int i = 0; i < FPositionHistoryCount; ++i) {
    if (FPositionHistoryHash[i] == key &&
        SameBoardState((*FPositionHistory)[i], board, FPositionHistorySide[i], side)) {
      ++count;
    }
  }
  return count;
}

// Mixes in the side just as the history entries do, which makes path and history keys comparable.
uint64_t TEngine::CurrentPositionKey(int side) const {
  return ApplyZobristSide(IncrementalKeyUsable() ? FBoardHash : ComputeZobristKey(CurrentBoard), side);
}

void TEngine::PushSearchPath(int side) {
  if (FSearchPathCount < SearchPathCapacity) FSearchPathHash[FSearchPathCount++] = CurrentPositionKey(side);
}

void TEngine::PopSearchPath() {
  if (FSearchPathCount > 0) --FSearchPathCount;
}

// One earlier occurrence on the search path is enough. The budget is shared by both walks, because
// nothing before the last irreversible move can recur: with a clock of 4 and 3 path entries, the
// history walk looks at one entry.
bool TEngine::IsSearchRepetition(int side) const {
  const uint64_t key = CurrentPositionKey(side);
  int budget = FHalfmoveClock;
  for (int i = FSearchPathCount - 1; i >= 0 && budget > 0; --i, --budget) {
    if (FSearchPathHash[i] == key) return true;
  }
  // The newest game position is the root itself, so one more occurrence is
  // needed in the game history.
  int found = 0;
  for (int i = FPositionHistoryCount - 1; i >= 0 && budget >= 1; --i, --budget) {
    if (FPositionHistoryHash[i] == key && ++found == 2) return true;
  }
  return false;
}

// A looser test than IsSearchRepetition: a single match in the game history is enough here. Hashes
// alone are compared in both.
bool TEngine::MayBeRepetition(int side) const {
  const uint64_t key = CurrentPositionKey(side);
  int budget = FHalfmoveClock;
  int top = FSearchPathCount - 1;
  if (top >= 0 && FSearchPathHash[top] == key) --top;  // the node's own entry
  for (int i = top; i >= 0 && budget > 0; --i, --budget) {
    if (FSearchPathHash[i] == key) return true;
  }
  for (int i = FPositionHistoryCount - 1; i >= 0 && budget >= 1; --i, --budget) {
    if (FPositionHistoryHash[i] == key) return true;
  }
  return false;
}

// Needs three recorded positions. With 10 entries, index 7 is the position before the queen's
// move, 8 the one after it, and 9 the one after the reply.
bool TEngine::QueenArrivedLastMove(int side, int square) const {
  if (FPositionHistoryCount < 3 || square < 0 || square >= 64) return false;
  const int queen = side * Queen;
  if (CurrentBoard[square] != queen) return false;
  const int before = FPositionHistoryCount - 3;  // side to move, queen not yet moved
  const int after = FPositionHistoryCount - 2;   // the other side to move
  if (FPositionHistorySide[before] != side || FPositionHistorySide[after] != -side) return false;
  const int from = HighestSquareOf((*FPositionHistory)[before], queen);
  return from >= 0 && (*FPositionHistory)[after][square] == queen && from != square;
}

// Overrides the side to move in a copy, since the side asked about need not be the one to move in
// the search.
bool TEngine::SideHasAtMostLegalMoves(int side, int maximumMoves) const {
  if (FSearchBitboardsActive) {
    TPosition pos = FSearchBitboardPosition;  // the live position stays untouched
    pos.SideToMove = static_cast<int8_t>(side);
    return pos.HasAtMostLegalMoves(maximumMoves);
  }
  return TPosition::FromMailbox(CurrentBoard, side).HasAtMostLegalMoves(maximumMoves);
}

// The cheap clock test comes first, so move generation is reached only at 100 plies and in check.
// A stalemate is not check and still counts as a draw.
bool TEngine::IsFiftyMoveDraw(int side) const {
  if (FHalfmoveClock < 100) return false;
  // Checkmate on the hundredth ply stands.
  return !(IsCheck(side) && SideHasAtMostLegalMoves(side, 0));
}

// The first rule that applies supplies the reason. True is returned only by the call that ends the
// game; once GameOver is set, later calls return false.
bool TEngine::EndGameIfDrawn() {
  if (GameOver) return false;
  const char* reason = nullptr;
  if (IsThreefoldRepetition(Player)) {
    reason = "threefold repetition";
  } else if (IsFiftyMoveDraw(Player)) {
    reason = "the fifty-move rule";
  } else if (IsInsufficientMaterial(CurrentBoard)) {
    reason = "insufficient material";
  }
  if (reason == nullptr) return false;
  GameOver = true;
  Searching = false;
  // Detached and helper engines play games of their own and leave the
  // global clock alone.
  if (IsGlobal()) WithGlobalClock([](TChessTimeControl& clock) { clock.Stop(); });
  LastDrawReason = reason;
  return true;
}

// An exception can leave search moves on the board, so the root is put back, and the hash is
// recomputed only after that copy. The search board state is closed before the board is replaced.
void TEngine::RecoverFromSearchException(const TBoard& rootBoard, int sideToMove) {
  StopHelpers();  // they have no deadline and would search on forever
  FSearchDeadline = 0;
  FNodesUntilTimeCheck = 0;
  FInMessagePump = false;
  EndSearchBoardState();
  FHashActive = false;
  FSearchPathCount = 0;
  CurrentBoard = rootBoard;
  Player = sideToMove;
  FBoardHash = ComputeZobristKey(CurrentBoard);
  TimeIsUp = true;
  Searching = false;
  ResetCommittedPV();
}

void TEngine::DebugLogPlayedMove(int side, TMove move) {
  DebugLog("Played " + std::string(side == White ? "White" : "Black") + ": " + MoveToText(move));
}
