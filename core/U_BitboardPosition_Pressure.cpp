// King pressure: how many king-danger units the attacker brings against the
// defender's king zone. The evaluation is tuned on exactly these steps.
#include <algorithm>

#include "U_BitboardPosition.h"

// Counts a piece once by the nearest zone it reaches, then turns the counts into points: a weight
// per kind, a step for the number of attackers, a bonus for a queen with support and a term for
// covered squares beside the king.
int TPosition::KingAttackPressure(int defendingSide, const TSquareAttackMasks* pieceAttacks,
                                  const TKingPressureWeights& weights) const {
  const int king = KingSquare(defendingSide);
  // NoSquare cannot index the square tables, so a side without a king gets no pressure.
  if (!OnBoard(king)) return 0;
  const int attacker = -defendingSide;
  const uint64_t innerZone = SquareBit[king] | KingAttacks[king];
  const uint64_t outerRing = KingOuterRing[king];
  const bool hasQueen = PieceBitboards[attacker * Queen] != 0;

  // Inner and outer counts by kind; index Pawn holds the pawns.
  int inner[7] = {};
  int outer[7] = {};
  uint64_t attacked = 0;
  const auto count = [&](int kind, uint64_t attacks) {
    attacked |= attacks;
    // A piece that reaches both zones counts as inner alone, which keeps it out of the outer sum.
    if (attacks & innerZone) {
      ++inner[kind];
    } else if (attacks & outerRing) {
      ++outer[kind];
    }
  };
  for (uint64_t pawns = PieceBitboards[attacker * Pawn]; pawns;) {
    count(Pawn, PawnAttacks[ColourIndex(attacker)][PopLowestSquare(pawns)]);
  }
  const int attackerKing = KingSquare(attacker);
  // The attacking king covers squares for the last term but is not counted as an attacker.
  if (OnBoard(attackerKing)) attacked |= KingAttacks[attackerKing];
  for (int kind = Knight; kind <= Queen; ++kind) {
    for (uint64_t pieces = PieceBitboards[attacker * kind]; pieces;) {
      const int square = PopLowestSquare(pieces);
      const uint64_t attacks = kind == Knight ? KnightAttacks[square]
                               : pieceAttacks ? (*pieceAttacks)[square]
                                              : AttackMaskFrom(square);
      count(kind, attacks);
    }
  }

  const int attackers = inner[Pawn] + inner[Knight] + inner[Bishop] + inner[Rook] + inner[Queen];
  const int outerCount = hasQueen ? outer[Pawn] + outer[Knight] + outer[Bishop] + outer[Rook] + outer[Queen] : 0;
  int pressure = weights.Pawn * inner[Pawn] + weights.Knight * inner[Knight] + weights.Bishop * inner[Bishop] +
                 weights.Rook * inner[Rook] + weights.Queen * inner[Queen] + weights.OuterRing * outerCount;
  if (hasQueen) {
    pressure += outer[Rook];
    if (outer[Queen] > 0) pressure += 3;
  }
  if (attackers == 2) {
    pressure += 10;
  } else if (attackers == 3) {
    pressure += 25;
  } else if (attackers == 4) {
    pressure += 45;
  } else if (attackers + outerCount > 4) {
    // Reached with five or more inner attackers, or with at most one inner attacker and enough
    // outer ones: 1 + 4 = 5 gives 70.
    pressure += 70;
  }
  const int innerNonQueens = inner[Pawn] + inner[Knight] + inner[Bishop] + inner[Rook];
  if ((inner[Queen] > 0 || outer[Queen] > 0) && innerNonQueens > 0) {
    pressure += 6 + 4 * std::min(innerNonQueens, 2);
    if (attackers + outerCount >= 3) pressure += 8;
  }
  if (hasQueen && attackers >= 2) {
    // Squares beside the king that its own side occupies or the attacker covers add 3 points; the
    // union counts a square that is both just once.
    pressure += 3 * std::popcount(KingAttacks[king] & (SideOccupancy(defendingSide) | attacked));
  }
  return pressure;
}
