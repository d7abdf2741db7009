// Move generation: pseudo-legal and tactical lists in their fixed order, the
// legality filter (check state, pins, full test) and the legal lists on top.
#include <stdexcept>

#include "U_BitboardPosition.h"

namespace {

constexpr int PromotionOrder[4] = {Queen, Rook, Bishop, Knight};

inline TMove ListMove(int from, int to, int piece, int key) {
  return TMove{static_cast<int8_t>(from), static_cast<int8_t>(to), static_cast<int8_t>(piece),
               static_cast<int8_t>(key)};
}

inline int AddPromotions(TMove* moves, int n, int from, int to, int side, int key) {
  for (const int kind : PromotionOrder) moves[n++] = ListMove(from, to, side * kind, key);
  return n;
}

// One move per target, ascending; byte 3 marks the targets holding an enemy.
inline int AddTargets(TMove* moves, int n, int from, int piece, uint64_t targets, uint64_t enemy) {
  while (targets) {
    const int to = PopLowestSquare(targets);
    moves[n++] = ListMove(from, to, piece, (enemy & SquareBit[to]) ? 1 : 0);
  }
  return n;
}

}  // namespace

template <bool TacticalOnly>
int TPosition::GeneratePseudoLegal(TMove* moves) const {
  const int side = SideToMove;
  const uint64_t own = SideOccupancy(side);
  const uint64_t enemy = SideOccupancy(-side);
  uint64_t enPassant = 0;
  if (OnBoard(EnPassantSquare) && Squares[EnPassantSquare] == 0) {
    const int behind = EnPassantSquare - 8 * side;
    if (OnBoard(behind) && Squares[behind] == -side * Pawn) enPassant = SquareBit[EnPassantSquare];
  }
  const uint64_t targets = TacticalOnly ? enemy : ~own;
  const int secondRank = side > 0 ? 1 : 6;
  const int homeRank = side > 0 ? 0 : 56;
  const int rightShift = side > 0 ? 0 : 2;

  int n = 0;
  uint64_t pieces = own;
  while (pieces) {
    const int from = PopLowestSquare(pieces);
    const int piece = Squares[from];
    switch (PieceKind(piece)) {
      case Pawn: {
        const int one = from + 8 * side;
        if (OnBoard(one) && Squares[one] == 0) {
          if (IsLastRank(one, side)) {
            n = AddPromotions(moves, n, from, one, side, 0);
          } else if (!TacticalOnly) {
            moves[n++] = ListMove(from, one, piece, 0);
            const int two = one + 8 * side;
            if (RankOf(from) == secondRank && Squares[two] == 0) moves[n++] = ListMove(from, two, piece, 0);
          }
        }
        uint64_t captures = PawnAttacks[ColourIndex(side)][from] & (enemy | enPassant);
        while (captures) {
          const int to = PopLowestSquare(captures);
          if (IsLastRank(to, side)) {
            n = AddPromotions(moves, n, from, to, side, 1);
          } else {
            moves[n++] = ListMove(from, to, piece, 1);
          }
        }
        break;
      }
      case Knight: n = AddTargets(moves, n, from, piece, KnightAttacks[from] & targets, enemy); break;
      case Bishop: n = AddTargets(moves, n, from, piece, BishopAttackSet(from, Occupied) & targets, enemy); break;
      case Rook: n = AddTargets(moves, n, from, piece, RookAttackSet(from, Occupied) & targets, enemy); break;
      case Queen: n = AddTargets(moves, n, from, piece, QueenAttackSet(from, Occupied) & targets, enemy); break;
      case King: {
        n = AddTargets(moves, n, from, piece, KingAttacks[from] & targets, enemy);
        if (TacticalOnly || from != homeRank + 4) break;
        const int rook = side * Rook;
        if ((CastlingRights >> rightShift) & 1 && Squares[homeRank + 5] == 0 && Squares[homeRank + 6] == 0 &&
            Squares[homeRank + 7] == rook) {
          moves[n++] = ListMove(from, homeRank + 6, piece, 0);
        }
        if ((CastlingRights >> rightShift) & 2 && Squares[homeRank + 3] == 0 && Squares[homeRank + 2] == 0 &&
            Squares[homeRank + 1] == 0 && Squares[homeRank] == rook) {
          moves[n++] = ListMove(from, homeRank + 2, piece, 0);
        }
        break;
      }
      default: break;
    }
  }
  moves[n] = NoMove;
  return n;
}

uint64_t TPosition::PinnedPieces(int kingSquare) const {
  const int enemy = -SideToMove;
  const TPieceBitboards& pb = PieceBitboards;
  // Index 0 of a magic block holds the attacks on an empty board.
  uint64_t snipers =
      (SlidingAttacks[RookMagics[kingSquare].Offset] & (pb[enemy * Rook] | pb[enemy * Queen])) |
      (SlidingAttacks[BishopMagics[kingSquare].Offset] & (pb[enemy * Bishop] | pb[enemy * Queen]));
  const uint64_t own = SideOccupancy(SideToMove);
  uint64_t pinned = 0;
  while (snipers) {
    const uint64_t between = BetweenSquares[kingSquare][PopLowestSquare(snipers)] & Occupied;
    if (std::has_single_bit(between) && (between & own)) pinned |= between;
  }
  return pinned;
}

bool TPosition::MoveIsLegal(const TMove& move, bool inCheck) const {
  const int side = SideToMove;
  const int from = move.From;
  const int to = move.To;
  const int piece = Squares[from];
  const bool kingMove = PieceKind(piece) == King;
  int captureSquare = CaptureSquare(from, to, piece);
  if (captureSquare == NoSquare) captureSquare = to;
  uint64_t after = (Occupied & ~SquareBit[from] & ~SquareBit[captureSquare]) | SquareBit[to];

  if (kingMove && IsCastlingStep(from, to)) {
    if (inCheck || IsSquareAttackedBy(side, (from + to) / 2, Occupied, 0)) return false;
    after = (after & ~SquareBit[CastlingRookFrom(from, to)]) | SquareBit[CastlingRookTo(from, to)];
  }
  const int kingAfter = kingMove ? to : KingSquare(side);
  if (!OnBoard(kingAfter)) return true;

  if (!kingMove && !inCheck) {
    // Only a slider can be uncovered.
    const int e = -side;
    const TPieceBitboards& pb = PieceBitboards;
    const uint64_t remaining = ~SquareBit[captureSquare];
    return (RookAttackSet(kingAfter, after) & (pb[e * Rook] | pb[e * Queen]) & remaining) == 0 &&
           (BishopAttackSet(kingAfter, after) & (pb[e * Bishop] | pb[e * Queen]) & remaining) == 0;
  }
  return !IsSquareAttackedBy(side, kingAfter, after, SquareBit[captureSquare]);
}

inline bool TPosition::PositionIsLegal(const TMove& move, int kingSquare, bool inCheck, uint64_t pinned) const {
  if (!OnBoard(kingSquare)) return true;
  const int from = move.From;
  const int to = move.To;
  const int kind = PieceKind(Squares[from]);
  const bool enPassant = kind == Pawn && to == EnPassantSquare && Squares[to] == 0;
  if (!inCheck && kind != King && !enPassant) {
    return (pinned & SquareBit[from]) == 0 || (LineThrough[kingSquare][from] & SquareBit[to]) != 0;
  }
  return MoveIsLegal(move, inCheck);
}

template <bool TacticalOnly>
int TPosition::GenerateLegal(TMove* moves) const {
  const int count = GeneratePseudoLegal<TacticalOnly>(moves);
  const int king = KingSquare(SideToMove);
  if (!OnBoard(king)) return count;
  const bool inCheck = IsSquareAttacked(SideToMove, king);
  const uint64_t pinned = inCheck ? 0 : PinnedPieces(king);
  int n = 0;
  for (int i = 0; i < count; ++i) {
    if (PositionIsLegal(moves[i], king, inCheck, pinned)) moves[n++] = moves[i];
  }
  moves[n] = NoMove;
  return n;
}

TListMoves TPosition::GeneratePseudoLegalMoves() const {
  TListMoves moves;
  GeneratePseudoLegal<false>(moves.data());
  return moves;
}

TListMoves TPosition::GeneratePseudoLegalTacticalMoves() const {
  TListMoves moves;
  GeneratePseudoLegal<true>(moves.data());
  return moves;
}

TListMoves TPosition::GenerateLegalMoves() const {
  TListMoves moves;
  GenerateLegal<false>(moves.data());
  return moves;
}

int TPosition::GenerateLegalMoves(TListMoves& moves) const { return GenerateLegal<false>(moves.data()); }

void TPosition::GenerateSearchLegalMoves(TListMoves& moves, int& tacticalCount) const {
  TListMoves legal;
  const int count = GenerateLegal<false>(legal.data());
  const auto isTactical = [this](const TMove& m) {
    const int placed = PieceKind(m.Piece);
    return m.Key == 1 || (PieceKind(Squares[m.From]) == Pawn && placed >= Knight && placed <= Queen);
  };
  int n = 0;
  for (int i = 0; i < count; ++i) {
    if (isTactical(legal[i])) moves[n++] = legal[i];
  }
  tacticalCount = n;
  for (int i = 0; i < count; ++i) {
    if (!isTactical(legal[i])) moves[n++] = legal[i];
  }
  moves[n] = NoMove;
}

void TPosition::GenerateSearchLegalTacticalMoves(TListMoves& moves, int& tacticalCount) const {
  tacticalCount = GenerateLegal<true>(moves.data());
}

bool TPosition::HasAtMostLegalMoves(int maximumMoves) const {
  if (maximumMoves < 0) return false;
  TListMoves moves;
  const int count = GeneratePseudoLegal<false>(moves.data());
  const int king = KingSquare(SideToMove);
  if (!OnBoard(king)) return count <= maximumMoves;
  const bool inCheck = IsSquareAttacked(SideToMove, king);
  const uint64_t pinned = inCheck ? 0 : PinnedPieces(king);
  int legal = 0;
  for (int i = 0; i < count; ++i) {
    if (PositionIsLegal(moves[i], king, inCheck, pinned) && ++legal > maximumMoves) return false;
  }
  return true;
}

uint64_t TPosition::Perft(int depth) {
  if (depth <= 0) return 1;
  TListMoves moves;
  const int count = GenerateLegalMoves(moves);
  uint64_t nodes = 0;
  for (int i = 0; i < count; ++i) {
    TPositionUndo undo;
    if (!MakeMove(moves[i], undo)) throw std::runtime_error("Generated bitboard move could not be made");
    nodes += Perft(depth - 1);
    UnmakeMove(undo);
  }
  return nodes;
}
