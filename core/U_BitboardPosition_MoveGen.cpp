// Move generation: pseudo-legal and tactical lists in their fixed order, the
// legality filter (check state, pins, full test) and the legal lists on top.
#include <stdexcept>

#include "U_BitboardPosition.h"

namespace {

constexpr int PromotionOrder[4] = {Queen, Rook, Bishop, Knight};
// A list holds 255 moves and its terminator; one piece adds at most 27
// (a queen) and the pawn steps write one entry ahead.
constexpr int MaxListMoves = 255;
constexpr int MaxPieceMoves = 28;
constexpr uint64_t Rank1 = 0xFFULL;
constexpr uint64_t Rank3 = Rank1 << 16;
constexpr uint64_t Rank6 = Rank1 << 40;
constexpr uint64_t Rank8 = Rank1 << 56;
constexpr uint64_t FileA = 0x0101010101010101ULL;
constexpr uint64_t FileH = FileA << 7;

static_assert(sizeof(TMove) == 4);

// A move's four bytes as one little-endian word: from, to, piece, key.
inline uint32_t MoveBase(int from, int piece) {
  return static_cast<uint8_t>(from) | static_cast<uint32_t>(static_cast<uint8_t>(piece)) << 16;
}
inline TMove BaseMove(uint32_t base, int to, uint32_t key) {
  return std::bit_cast<TMove>(base | static_cast<uint32_t>(to) << 8 | key << 24);
}
inline TMove ListMove(int from, int to, int piece, int key) {
  return BaseMove(MoveBase(from, piece), to, static_cast<uint32_t>(key));
}

inline int AddPromotions(TMove* moves, int n, int from, int to, int side, int key) {
  for (const int kind : PromotionOrder) moves[n++] = ListMove(from, to, side * kind, key);
  return n;
}

// One move per target, ascending; byte 3 marks the targets holding an enemy.
inline int AddTargets(TMove* moves, int n, int from, int piece, uint64_t targets, uint64_t enemy) {
  const uint32_t base = MoveBase(from, piece);
  while (targets) {
    const int to = PopLowestSquare(targets);
    moves[n++] = BaseMove(base, to, (enemy >> to) & 1);
  }
  return n;
}

}  // namespace

uint64_t TPosition::PinnedPieces(int kingSquare) const {
  const int enemy = -SideToMove;
  const TPieceBitboards& pb = PieceBitboards;
  // Index 0 of a magic block holds the attacks on an empty board.
  uint64_t snipers = (SlidingAttacks[RookMagics[kingSquare].Offset] & (pb[enemy * Rook] | pb[enemy * Queen])) |
                     (SlidingAttacks[BishopMagics[kingSquare].Offset] & (pb[enemy * Bishop] | pb[enemy * Queen]));
  const uint64_t own = SideOccupancy(SideToMove);
  uint64_t pinned = 0;
  while (snipers) {
    const uint64_t between = BetweenSquares[kingSquare][PopLowestSquare(snipers)] & Occupied;
    if (std::has_single_bit(between) && (between & own)) pinned |= between;
  }
  return pinned;
}

// En passant takes two pawns off one line at once, so it is tested in full:
// with both gone and the capturer on the target the king must be safe.
bool TPosition::EnPassantIsLegal(int from) const {
  const int side = SideToMove;
  const int victim = EnPassantSquare - 8 * side;
  const uint64_t after = (Occupied & ~SquareBit[from] & ~SquareBit[victim]) | SquareBit[EnPassantSquare];
  return (AttackersOf(-side, KingSquare(side), after) & ~SquareBit[victim]) == 0;
}

// Castling is legal out of check when the crossed square is safe (the king's
// safe steps tell: only a check could reach it through the king) and the
// target is safe with king and rook moved.
bool TPosition::CastlingIsSafe(int from, int to, bool inCheck, uint64_t safeSteps) const {
  const int crossed = CastlingRookTo(from, to);
  if (inCheck || (safeSteps & SquareBit[crossed]) == 0) return false;
  const uint64_t after =
      (Occupied & ~SquareBit[from] & ~SquareBit[CastlingRookFrom(from, to)]) | SquareBit[crossed] | SquareBit[to];
  return AttackersOf(-SideToMove, to, after) == 0;
}

// The pseudo-legal visit: pieces by ascending square, each with its targets
// ascending. With LegalOnly the legality filter is folded into the visit:
// outside check a piece may go anywhere unless pinned, when it keeps to the
// pin line; in single check it must take the checker or block, and a pinned
// piece cannot; in double check only the king moves. King moves, castling
// and en passant take the full test. The result equals filtering the
// pseudo-legal list move by move. Pins and checks are those of the king on
// KingSquare; every king of the side (an illegal set-up may hold several)
// steps only to safe squares.
template <bool TacticalOnly, bool LegalOnly>
int TPosition::Generate(TMove* moves) const {
  const int side = SideToMove;
  const uint64_t own = SideOccupancy(side);
  const uint64_t enemy = SideOccupancy(-side);
  uint64_t enPassant = 0;
  if (OnBoard(EnPassantSquare) && Squares[EnPassantSquare] == 0) {
    const int behind = EnPassantSquare - 8 * side;
    if (OnBoard(behind) && Squares[behind] == -side * Pawn) enPassant = SquareBit[EnPassantSquare];
  }
  const uint64_t targets = TacticalOnly ? enemy : ~own;
  // Pawn pushes for all pawns at once: single steps onto empty squares, and
  // double steps from the second rank across two empty squares.
  const uint64_t pawns = PieceBitboards[side * Pawn];
  const uint64_t empty = ~Occupied;
  const uint64_t singles = (side > 0 ? pawns << 8 : pawns >> 8) & empty;
  const uint64_t doubles = (side > 0 ? (singles & Rank3) << 8 : (singles & Rank6) >> 8) & empty;
  const uint64_t lastRank = side > 0 ? Rank8 : Rank1;
  const int homeRank = side > 0 ? 0 : 56;
  const int rightShift = side > 0 ? 0 : 2;

  int king = NoSquare;
  bool inCheck = false;
  uint64_t pinned = 0;
  uint64_t evasions = ~uint64_t{0};
  if constexpr (LegalOnly) {
    king = KingSquare(side);
    const uint64_t checkers = AttackersOf(-side, king, Occupied);
    inCheck = checkers != 0;
    pinned = PinnedPieces(king);
    if (inCheck) {
      evasions = std::has_single_bit(checkers) ? checkers | BetweenSquares[king][LowestSquare(checkers)] : 0;
    }
  }

  int n = 0;
  uint64_t pieces = own;
  while (pieces) {
    // Only a position no game can reach (dozens of queens, say) comes near
    // the end of the list; its later moves are dropped.
    if (n > MaxListMoves - MaxPieceMoves) break;
    const int from = PopLowestSquare(pieces);
    const int piece = Squares[from];
    uint64_t allowed = evasions;
    if (LegalOnly && (pinned & SquareBit[from])) allowed = inCheck ? 0 : LineThrough[king][from];
    const int kind = PieceKind(piece);
    if (kind == Pawn) {
      const uint64_t oneBit = side > 0 ? SquareBit[from] << 8 : SquareBit[from] >> 8;
      const uint64_t attacks = PawnAttacks[ColourIndex(side)][from];
      uint64_t captures = attacks & enemy & allowed;
      if ((attacks & enPassant) && (!LegalOnly || EnPassantIsLegal(from))) captures |= enPassant;
      if (oneBit & lastRank) {
        if (singles & oneBit & allowed) n = AddPromotions(moves, n, from, from + 8 * side, side, 0);
        while (captures) n = AddPromotions(moves, n, from, PopLowestSquare(captures), side, 1);
        continue;
      }
      if (!TacticalOnly) {
        // Both steps are written; the count only takes those that exist.
        const uint32_t base = MoveBase(from, piece);
        moves[n] = BaseMove(base, (from + 8 * side) & 63, 0);
        n += (singles & oneBit & allowed) != 0;
        moves[n] = BaseMove(base, (from + 16 * side) & 63, 0);
        n += (doubles & (side > 0 ? oneBit << 8 : oneBit >> 8) & allowed) != 0;
      }
      n = AddTargets(moves, n, from, piece, captures, ~uint64_t{0});
      continue;
    }
    switch (kind) {
      case Knight: n = AddTargets(moves, n, from, piece, KnightAttacks[from] & targets & allowed, enemy); break;
      case Bishop:
        n = AddTargets(moves, n, from, piece, BishopAttackSet(from, Occupied) & targets & allowed, enemy);
        break;
      case Rook: n = AddTargets(moves, n, from, piece, RookAttackSet(from, Occupied) & targets & allowed, enemy); break;
      case Queen:
        n = AddTargets(moves, n, from, piece, QueenAttackSet(from, Occupied) & targets & allowed, enemy);
        break;
      case King: {
        uint64_t steps = KingAttacks[from] & targets;
        if constexpr (LegalOnly) {
          const uint64_t without = Occupied & ~SquareBit[from];
          for (uint64_t candidates = steps; candidates;) {
            const int to = PopLowestSquare(candidates);
            if (AttackersOf(-side, to, without | SquareBit[to]) & ~SquareBit[to]) steps &= ~SquareBit[to];
          }
        }
        n = AddTargets(moves, n, from, piece, steps, enemy);
        if (TacticalOnly || from != homeRank + 4) break;
        const int rook = side * Rook;
        if ((CastlingRights >> rightShift) & 1 && Squares[homeRank + 5] == 0 && Squares[homeRank + 6] == 0 &&
            Squares[homeRank + 7] == rook && (!LegalOnly || CastlingIsSafe(from, homeRank + 6, inCheck, steps))) {
          moves[n++] = ListMove(from, homeRank + 6, piece, 0);
        }
        if ((CastlingRights >> rightShift) & 2 && Squares[homeRank + 3] == 0 && Squares[homeRank + 2] == 0 &&
            Squares[homeRank + 1] == 0 && Squares[homeRank] == rook &&
            (!LegalOnly || CastlingIsSafe(from, homeRank + 2, inCheck, steps))) {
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

template <bool TacticalOnly>
int TPosition::GenerateLegal(TMove* moves) const {
  // A side without a king keeps every pseudo-legal move.
  return OnBoard(KingSquare(SideToMove)) ? Generate<TacticalOnly, true>(moves) : Generate<TacticalOnly, false>(moves);
}

TListMoves TPosition::GeneratePseudoLegalMoves() const {
  TListMoves moves;
  Generate<false, false>(moves.data());
  return moves;
}

TListMoves TPosition::GeneratePseudoLegalTacticalMoves() const {
  TListMoves moves;
  Generate<true, false>(moves.data());
  return moves;
}

TListMoves TPosition::GenerateLegalMoves() const {
  TListMoves moves;
  GenerateLegal<false>(moves.data());
  return moves;
}

int TPosition::GenerateLegalMoves(TListMoves& moves) const { return GenerateLegal<false>(moves.data()); }

void TPosition::GenerateSearchLegalMoves(TListMoves& moves, int& tacticalCount) const {
  TMoveListStorage storage;
  const TListMoves& legal = storage.Moves();
  const int count = GenerateLegal<false>(storage.Moves().data());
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
  return maximumMoves >= 0 && CountLegalMoves() <= maximumMoves;
}

// The legal filter of Generate applied to whole target sets: the unpinned
// pawns step and take all at once, each other piece counts its allowed
// targets, and only pinned pawns, en passant, king steps and castling are
// taken one by one.
int TPosition::CountLegalMoves() const {
  const int side = SideToMove;
  const int king = KingSquare(side);
  if (!OnBoard(king)) {
    TMoveListStorage storage;
    return Generate<false, false>(storage.Moves().data());
  }
  const uint64_t own = SideOccupancy(side);
  const uint64_t enemy = SideOccupancy(-side);
  const uint64_t empty = ~Occupied;
  const uint64_t checkers = AttackersOf(-side, king, Occupied);
  const bool inCheck = checkers != 0;
  const uint64_t pinned = PinnedPieces(king);
  uint64_t evasions = ~uint64_t{0};
  if (inCheck) evasions = std::has_single_bit(checkers) ? checkers | BetweenSquares[king][LowestSquare(checkers)] : 0;
  const auto allowedFrom = [&](int from) {
    if ((pinned & SquareBit[from]) == 0) return evasions;
    return inCheck ? uint64_t{0} : LineThrough[king][from];
  };
  const auto forward = [side](uint64_t set) { return side > 0 ? set << 8 : set >> 8; };
  const uint64_t lastRank = side > 0 ? Rank8 : Rank1;
  const auto moves = [lastRank](uint64_t targetSet) {
    return std::popcount(targetSet & ~lastRank) + 4 * std::popcount(targetSet & lastRank);
  };

  int n = 0;
  const TPieceBitboards& pb = PieceBitboards;
  const uint64_t pawns = pb[side * Pawn];
  const uint64_t singles = forward(pawns) & empty;
  const uint64_t doubles = forward(singles & (side > 0 ? Rank3 : Rank6)) & empty;
  const uint64_t free = pawns & ~pinned;
  const uint64_t towardA = free & ~FileA;
  const uint64_t towardH = free & ~FileH;
  const uint64_t takes = enemy & evasions;
  n += moves(forward(free) & singles & evasions) + std::popcount(forward(forward(free)) & doubles & evasions);
  n +=
      moves((side > 0 ? towardA << 7 : towardA >> 9) & takes) + moves((side > 0 ? towardH << 9 : towardH >> 7) & takes);
  for (uint64_t held = pawns & pinned; held;) {
    const int from = PopLowestSquare(held);
    const uint64_t allowed = allowedFrom(from);
    const uint64_t oneBit = forward(SquareBit[from]);
    n += moves(oneBit & singles & allowed) + std::popcount(forward(oneBit) & doubles & allowed);
    n += moves(PawnAttacks[ColourIndex(side)][from] & enemy & allowed);
  }
  if (OnBoard(EnPassantSquare) && Squares[EnPassantSquare] == 0) {
    const int behind = EnPassantSquare - 8 * side;
    if (OnBoard(behind) && Squares[behind] == -side * Pawn) {
      for (uint64_t takers = PawnAttackers[ColourIndex(side)][EnPassantSquare] & pawns; takers;) {
        n += EnPassantIsLegal(PopLowestSquare(takers));
      }
    }
  }

  const uint64_t targets = ~own;
  for (uint64_t knights = pb[side * Knight]; knights;) {
    const int from = PopLowestSquare(knights);
    n += std::popcount(KnightAttacks[from] & targets & allowedFrom(from));
  }
  for (uint64_t diagonal = pb[side * Bishop] | pb[side * Queen]; diagonal;) {
    const int from = PopLowestSquare(diagonal);
    n += std::popcount(BishopAttackSet(from, Occupied) & targets & allowedFrom(from));
  }
  for (uint64_t straight = pb[side * Rook] | pb[side * Queen]; straight;) {
    const int from = PopLowestSquare(straight);
    n += std::popcount(RookAttackSet(from, Occupied) & targets & allowedFrom(from));
  }

  const int homeRank = side > 0 ? 0 : 56;
  const int rightShift = side > 0 ? 0 : 2;
  for (uint64_t kings = pb[side * King]; kings;) {
    const int from = PopLowestSquare(kings);
    uint64_t steps = KingAttacks[from] & targets;
    const uint64_t without = Occupied & ~SquareBit[from];
    for (uint64_t candidates = steps; candidates;) {
      const int to = PopLowestSquare(candidates);
      if (AttackersOf(-side, to, without | SquareBit[to]) & ~SquareBit[to]) steps &= ~SquareBit[to];
    }
    n += std::popcount(steps);
    if (from != homeRank + 4) continue;
    const int rook = side * Rook;
    n += (CastlingRights >> rightShift) & 1 && Squares[homeRank + 5] == 0 && Squares[homeRank + 6] == 0 &&
         Squares[homeRank + 7] == rook && CastlingIsSafe(from, homeRank + 6, inCheck, steps);
    n += (CastlingRights >> rightShift) & 2 && Squares[homeRank + 3] == 0 && Squares[homeRank + 2] == 0 &&
         Squares[homeRank + 1] == 0 && Squares[homeRank] == rook && CastlingIsSafe(from, homeRank + 2, inCheck, steps);
  }
  return n;
}

uint64_t TPosition::Perft(int depth) {
  if (depth <= 0) return 1;
  TMoveListStorage storage;
  const TListMoves& moves = storage.Moves();
  const int count = GenerateLegalMoves(storage.Moves());
  uint64_t nodes = 0;
  for (int i = 0; i < count; ++i) {
    TPositionUndo undo;
    if (!MakeMove(moves[i], undo)) throw std::runtime_error("Generated bitboard move could not be made");
    nodes += Perft(depth - 1);
    UnmakeMove(undo);
  }
  return nodes;
}
