/*
 * Answers rule questions by converting the 128-byte board into a TPosition, asking that for moves
 * or attacks, and translating the result back. No state is kept between calls, so each routine
 * builds its own position, and those that look ahead play on a copy of the board. LegalMoves feeds
 * the move search, the mate search and the repetition key, while PlayMove is the one place that
 * advances a board. GameStatus combines these with the material count and the caller's history of
 * keys.
 */
#include "U_LocalGameRules.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "U_BitboardPosition.h"
#include "U_CoordinateText.h"
#include "U_FEN.h"
#include "U_PGN.h"

namespace {

// Indexed by piece kind, with 0 for the empty square and the king.
constexpr int ValueInPawns[7] = {0, 1, 3, 3, 5, 9, 0};
// The clock is stored in an int8_t; one step past 127 would make it negative.
constexpr int MaxHalfmoveClock = 127;

int Sign(int piece) { return (piece > 0) - (piece < 0); }

bool OnLastRank(int square) { return RankOf(square) == 0 || RankOf(square) == 7; }

bool IsEnPassantCapture(const TBoard& board, const TMove& move) {
  return move.To == board[BoardEnPassant] && std::abs(board[move.From]) == Pawn;
}

struct TMaterialCount {
  int Pawns = 0, Knights = 0, Bishops = 0, Rooks = 0, Queens = 0;
};

TMaterialCount CountMaterial(const TBoard& board, int side) {
  TMaterialCount count;
  for (int s = 0; s < 64; ++s) {
    // The product is positive only for a piece of this side, so empty squares and the other colour
    // are both skipped.
    if (board[s] * side <= 0) continue;
    switch (std::abs(board[s])) {
      case Pawn: ++count.Pawns; break;
      case Knight: ++count.Knights; break;
      case Bishop: ++count.Bishops; break;
      case Rook: ++count.Rooks; break;
      case Queen: ++count.Queens; break;
    }
  }
  return count;
}

// True when every bishop on the board, of either colour, stands on squares of
// one colour.
bool BishopsShareSquareColour(const TBoard& board) {
  int colours = 0;
  for (int s = 0; s < 64; ++s) {
    // a1 sets bit 1 and b1 sets bit 2, so 3 means both colours occur. Without bishops the result
    // stays 0 and counts as shared.
    if (std::abs(board[s]) == Bishop) colours |= 1 << ((FileOf(s) + RankOf(s)) % 2);
  }
  return colours != 3;
}

}  // namespace

// The remainder keeps the index inside the table for any value passed.
int PieceValueInPawns(int piece) { return ValueInPawns[std::abs(piece) % 7]; }

int MaterialBalance(const TBoard& board, int side) {
  int balance = 0;
  // A white queen against a black rook adds 9 - 5 = 4 for White and -4 for Black.
  for (int s = 0; s < 64; ++s) balance += PieceValueInPawns(board[s]) * side * Sign(board[s]);
  return balance;
}

std::vector<TMove> LegalMoves(const TBoard& board, int side) {
  const TListMoves list = TPosition::FromMailbox(board, side).GenerateLegalMoves();
  // The list is cut at its first none move, or taken whole when it holds none.
  const auto end = std::find_if(list.begin(), list.end(), [](const TMove& m) { return m.IsNone(); });
  return {list.begin(), end};
}

TCoordMove MoveToCoord(const TBoard& board, const TMove& move) {
  TCoordMove coord{move.From, move.To, 0};
  const bool pawn = move.From >= 0 && move.From < 64 && std::abs(board[move.From]) == Pawn;
  if (pawn && move.To >= 0 && move.To < 64 && OnLastRank(move.To)) {
    // On a promotion the move's piece byte holds the new piece; its sign is dropped because
    // TCoordMove stores the kind alone.
    coord.Promotion = static_cast<int8_t>(std::abs(move.Piece));
  }
  return coord;
}

bool FindLegalMove(const TBoard& board, int side, const TCoordMove& coord, TMove& move) {
  for (const TMove& legal : LegalMoves(board, side)) {
    if (SameCoordMove(MoveToCoord(board, legal), coord)) {
      move = legal;
      return true;
    }
  }
  move = NoMove;
  return false;
}

void PlayMove(TBoard& board, int& side, const TMove& move) {
  TPosition position = TPosition::FromMailbox(board, side);
  TPositionUndo undo;
  // Throws before board or side is written, so a refused move leaves both as they were.
  if (!position.MakeMove(move, undo)) throw std::invalid_argument("PlayMove: not a move here");
  const bool resetsClock = std::abs(undo.MovedPiece) == Pawn || undo.CapturedPiece != Empty;
  const int clock = resetsClock ? 0 : std::min(board[BoardHalfmove] + 1, MaxHalfmoveClock);
  board = position.ToMailbox();
  // Must follow the assignment of the whole board, which would overwrite the new clock.
  board[BoardHalfmove] = static_cast<int8_t>(clock);
  side = -side;
}

std::string SANOfMove(const TBoard& board, int side, const TMove& move) {
  TBoard after = board;
  int next = side;
  PlayMove(after, next, move);
  return MoveToSAN(board, after, side, MoveCoordText(move));
}

int KingSquare(const TBoard& board, int side) {
  // Searches the squares instead of reading the stored king bytes, and gives NoSquare on a board
  // without that king.
  for (int s = 0; s < 64; ++s) {
    if (board[s] == side * King) return s;
  }
  return NoSquare;
}

bool InCheck(const TBoard& board, int side) {
  const int king = KingSquare(board, side);
  return king != NoSquare && TPosition::FromMailbox(board, side).IsSquareAttacked(side, king);
}

std::vector<int> AttackersOf(const TBoard& board, int bySide, int square) {
  std::vector<int> attackers;
  if (square < 0 || square > 63) return attackers;
  const TPosition position = TPosition::FromMailbox(board, bySide);
  for (int s = 0; s < 64; ++s) {
    if (board[s] * bySide > 0 && ((position.AttackMaskFrom(s) >> square) & 1)) attackers.push_back(s);
  }
  return attackers;
}

std::vector<TMove> MatingMoves(const TBoard& board, int side) {
  std::vector<TMove> mates;
  for (const TMove& move : LegalMoves(board, side)) {
    TBoard after = board;
    int next = side;
    PlayMove(after, next, move);
    // The empty history switches off the repetition test, which cannot matter for a mate.
    if (GameStatus(after, next, {}) == gsCheckmate) mates.push_back(move);
  }
  return mates;
}

TGameStatus GameStatus(const TBoard& board, int side, const std::vector<std::string>& history) {
  // Having no legal move is tested first, so a mate delivered as the clock reaches 100 is still
  // checkmate.
  if (TPosition::FromMailbox(board, side).HasAtMostLegalMoves(0))
    return InCheck(board, side) ? gsCheckmate : gsStalemate;
  if (IsInsufficientMaterial(board)) return gsInsufficientMaterial;
  if (board[BoardHalfmove] >= 100) return gsFiftyMoves;
  // Two earlier occurrences plus the present one make three. With fewer than two entries the
  // costly key is not built.
  if (history.size() > 1 && std::count(history.begin(), history.end(), RepetitionKey(board, side)) >= 2) {
    return gsRepetition;
  }
  return gsPlaying;
}

std::string RepetitionKey(const TBoard& board, int side) {
  TBoard keyed = board;
  if (board[BoardEnPassant] != NoSquare) {
    const std::vector<TMove> moves = LegalMoves(board, side);
    const bool canTake =
        std::any_of(moves.begin(), moves.end(), [&](const TMove& m) { return IsEnPassantCapture(board, m); });
    // Otherwise the same position would get two keys, one with a square nobody can use and one
    // without.
    if (!canTake) keyed[BoardEnPassant] = NoSquare;
  }
  const std::string fen = BoardToFEN(keyed, side, 1);
  // The fourth blank ends the en-passant field; the placement is never empty.
  size_t end = 0;
  // For "... w KQkq - 0 1" the search stops at the blank after "-", so the counters stay out of
  // the key.
  for (int field = 0; field < 4; ++field) end = fen.find(' ', end + 1);
  return fen.substr(0, end);
}

bool IsInsufficientMaterial(const TBoard& board) {
  return SideCannotMate(board, White) && SideCannotMate(board, Black);
}

bool SideCannotMate(const TBoard& board, int side) {
  const TMaterialCount own = CountMaterial(board, side);
  const TMaterialCount other = CountMaterial(board, -side);
  if (own.Pawns + own.Rooks + own.Queens > 0) return false;
  if (own.Knights == 0 && own.Bishops == 0) return true;
  // Bishops alone can mate only with both square colours present or with an enemy pawn or knight
  // to block the king's escape.
  if (own.Knights == 0) return other.Pawns + other.Knights == 0 && BishopsShareSquareColour(board);
  // A lone knight needs an enemy piece to hem the king in; an enemy queen is not counted as such a
  // help.
  return own.Knights == 1 && own.Bishops == 0 && other.Pawns + other.Knights + other.Bishops + other.Rooks == 0;
}
