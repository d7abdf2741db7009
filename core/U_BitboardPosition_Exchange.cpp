// Static exchange evaluation: the capture sequence on one square played out on
// a scratch copy of the bitboards, least valuable attacker first.
#include <algorithm>

#include "U_BitboardPosition.h"

namespace {

constexpr int PromotionGain = 800;

// The bitboards the exchange changes, copied from the position.
struct TExchangeBoard {
  TPieceBitboards Pieces;
  uint64_t Occupied = 0;
  int KingSquare[2] = {NoSquare, NoSquare};

  uint64_t Attackers(int side, int square, uint64_t occupancy) const {
    return (PawnAttackers[ColourIndex(side)][square] & Pieces[side * Pawn]) |
           (KnightAttacks[square] & Pieces[side * Knight]) | (KingAttacks[square] & Pieces[side * King]) |
           (RookAttackSet(square, occupancy) & (Pieces[side * Rook] | Pieces[side * Queen])) |
           (BishopAttackSet(square, occupancy) & (Pieces[side * Bishop] | Pieces[side * Queen]));
  }

  uint64_t AttackersOfKind(int side, int kind, int square) const {
    const uint64_t own = Pieces[side * kind];
    switch (kind) {
      case Pawn: return PawnAttackers[ColourIndex(side)][square] & own;
      case Knight: return KnightAttacks[square] & own;
      case Bishop: return BishopAttackSet(square, Occupied) & own;
      case Rook: return RookAttackSet(square, Occupied) & own;
      case Queen: return QueenAttackSet(square, Occupied) & own;
      default: return KingAttacks[square] & own;
    }
  }

  void Remove(int square, int piece) {
    Pieces[piece] &= ~SquareBit[square];
    Occupied &= ~SquareBit[square];
  }
  void Place(int square, int piece) {
    Pieces[piece] |= SquareBit[square];
    Occupied |= SquareBit[square];
    if (PieceKind(piece) == King) KingSquare[ColourIndex(piece)] = square;
  }

  // The cheapest piece of Side that may take on Target without leaving its
  // king attacked by a piece other than the one standing on Target. Answers
  // the square, or NoSquare; Kind receives the piece kind.
  int LeastValuableAttacker(int side, int target, int& kind) const {
    const int king = KingSquare[ColourIndex(side)];
    for (kind = Pawn; kind <= King; ++kind) {
      uint64_t candidates = AttackersOfKind(side, kind, target);
      while (candidates) {
        const int square = PopLowestSquare(candidates);
        if (king == NoSquare) return square;
        const int kingAfter = kind == King ? target : king;
        const uint64_t occupancy = Occupied & ~SquareBit[square];
        if ((Attackers(-side, kingAfter, occupancy) & ~SquareBit[target]) == 0) return square;
      }
    }
    return NoSquare;
  }

  // The most Side gains by going on capturing on Target, where OnTarget
  // stands; either side may stop when going on loses.
  int Swap(int side, int target, int onTarget) {
    int values[40];
    int count = 0;
    int kind = 0;
    for (int square = LeastValuableAttacker(side, target, kind); square != NoSquare && count < 40;
         square = LeastValuableAttacker(side, target, kind)) {
      const bool promotes = kind == Pawn && IsLastRank(target, side);
      values[count++] = PieceValues[PieceKind(onTarget)] + (promotes ? PromotionGain : 0);
      const int arriving = side * (promotes ? Queen : kind);
      Remove(square, side * kind);
      Remove(target, onTarget);
      Place(target, arriving);
      onTarget = arriving;
      side = -side;
    }
    int gain = 0;
    while (count > 0) gain = std::max(0, values[--count] - gain);
    return gain;
  }
};

}  // namespace

int TPosition::StaticExchangeEvaluation(const TMove& move) const {
  const int from = move.From;
  const int to = move.To;
  if (!OnBoard(from) || !OnBoard(to) || Squares[from] == 0) return 0;
  const int mover = Squares[from];
  const int side = PieceSide(mover);
  const int placed = move.Piece * side > 0 && PieceKind(move.Piece) <= King ? move.Piece : mover;

  int captureSquare = CaptureSquare(from, to, mover);
  if (captureSquare == NoSquare) captureSquare = to;
  const int captured = Squares[captureSquare] * side < 0 ? Squares[captureSquare] : 0;
  const int gain = PieceValues[PieceKind(captured)];
  const int placedKind = PieceKind(placed);
  const int bonus =
      PieceKind(mover) == Pawn && placedKind >= Knight && placedKind <= Queen ? PieceValues[placedKind] - 100 : 0;
  if (captureSquare == to && !IsSquareAttackedBy(side, to, Occupied & ~SquareBit[from], 0)) return gain + bonus;

  TExchangeBoard board;
  board.Pieces = PieceBitboards;
  board.Occupied = Occupied;
  board.KingSquare[0] = WhiteKingSquare;
  board.KingSquare[1] = BlackKingSquare;
  if (captured != 0) {
    board.Remove(captureSquare, captured);
    if (PieceKind(captured) == King) board.KingSquare[ColourIndex(captured)] = NoSquare;
  }
  board.Remove(from, mover);
  board.Place(to, placed);
  return gain + bonus - board.Swap(-side, to, placed);
}
