// The static evaluation: the network when one is loaded, otherwise a tapered
// handcrafted score of material and piece-square tables, pawn structure,
// piece activity, king safety and endgame activity. Also the console's
// term-by-term breakdown, the evaluation offsets and the leaf dump.
#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <stdexcept>

#include "U_BitboardPosition.h"
#include "U_Engine.h"
#include "U_EvalParams.h"
#include "U_FEN.h"
#include "U_NNUE.h"
#include "U_SearchDecisions.h"

namespace {

constexpr int Tempo = 12;
constexpr int FullPhase = 256;
// Non-pawn material of both sides together is capped here. At the cap the king safety weights
// reach 256 and the endgame activity weight falls to 0.
constexpr int MaxNonPawnMaterial = 6400;

// These tables are indexed by relative rank. The first and last entries are zero because no pawn
// stands on those ranks.
constexpr int PassedPawnMG[8] = {0, 0, 2, 6, 12, 22, 38, 0};
constexpr int PassedPawnEG[8] = {0, 0, 5, 12, 24, 45, 80, 0};
constexpr int EndgamePassedPawn[8] = {0, 0, 5, 10, 20, 38, 68, 0};
constexpr int MaterialUnits[7] = {0, 1, 3, 3, 5, 9, 0};

// Squares by name, for the start squares and castled squares below.
enum : int { B1 = 1, C1 = 2, D1 = 3, E1 = 4, F1 = 5, G1 = 6, B8 = 57, C8 = 58, D8 = 59, E8 = 60, F8 = 61, G8 = 62 };

// The square must be 0 to 63; a shift outside that range is undefined, so callers test OnBoard
// first where a square may be missing.
constexpr uint64_t Bit(int square) { return uint64_t{1} << square; }
// A rank off the board gives an empty mask, so callers may pass rank - 1 or rank + 1 unchecked.
constexpr uint64_t RankMask(int rank) { return rank >= 0 && rank < 8 ? uint64_t{0xFF} << (8 * rank) : 0; }
int Count(uint64_t set) { return std::popcount(set); }

// Rank and "forward" seen from side S: White counts from the first rank up,
// Black from the eighth down.
int RelativeRank(int side, int square) { return side > 0 ? RankOf(square) : 7 - RankOf(square); }
int Forward(int side) { return side > 0 ? 8 : -8; }
// This is a real board rank, to be compared with RankOf and not with RelativeRank.
int SeventhRank(int side) { return side > 0 ? 6 : 1; }

uint64_t Pieces(const TPosition& pos, int side, int kind) { return pos.PieceBitboards[side * kind]; }

int NonPawnMaterial(const TPosition& pos) {
  int total = 0;
  for (int kind = Knight; kind <= Queen; ++kind) {
    total += PieceValues[kind] * Count(Pieces(pos, White, kind) | Pieces(pos, Black, kind));
  }
  return total;
}

int ClampedNonPawnMaterial(const TPosition& pos) { return std::min(NonPawnMaterial(pos), MaxNonPawnMaterial); }

// The starting set gives 4 + 4 + 2 * 4 + 4 * 2 = 24 units and so phase 256; four rooks alone give
// 8 * 256 / 24 = 85. The cap keeps promoted pieces from pushing the phase past 256.
int GamePhase(const TPosition& pos) {
  auto both = [&pos](int kind) { return Count(Pieces(pos, White, kind) | Pieces(pos, Black, kind)); };
  const int units = std::min(both(Knight) + both(Bishop) + 2 * both(Rook) + 4 * both(Queen), 24);
  return units * FullPhase / 24;
}

int MaterialUnitsOf(const TPosition& pos, int side) {
  int units = 0;
  for (int kind = Pawn; kind <= Queen; ++kind) units += MaterialUnits[kind] * Count(Pieces(pos, side, kind));
  return units;
}

// The result is from the side's own view; PawnStructureTerm subtracts Black's from White's.
TScorePair PawnStructureSide(int side, uint64_t own, uint64_t enemy) {
  TScorePair score;
  for (int file = 0; file < 8; ++file) {
    // Each pawn beyond the first on a file is charged, so three on one file cost two penalties.
    const int n = Count(own & FileMasks[file]);
    if (n >= 2) {
      score.MG -= (n - 1) * EvalDoubledPawnMG;
      score.EG -= (n - 1) * EvalDoubledPawnEG;
    }
  }
  for (uint64_t pawns = own; pawns != 0;) {
    const int q = PopLowestSquare(pawns);
    const int file = FileOf(q), rank = RankOf(q);
    if ((own & AdjacentFileMasks[file]) == 0) {
      score.MG -= EvalIsolatedPawnMG;
      score.EG -= EvalIsolatedPawnEG;
    }
    // A neighbour on the same rank or one rank away counts as support, whether it stands ahead or
    // behind.
    if ((own & AdjacentFileMasks[file] & (RankMask(rank - 1) | RankMask(rank) | RankMask(rank + 1))) != 0) {
      score.MG += 5;
      score.EG += 8;
    }
    // Only enemy pawns are looked at, so both of two doubled pawns can earn the passed bonus.
    if ((enemy & ForwardSpanMasks[ColourIndex(side)][q]) == 0) {
      score.MG += PassedPawnMG[RelativeRank(side, q)];
      score.EG += PassedPawnEG[RelativeRank(side, q)];
    }
  }
  return score;
}

// The attack sets of every piece of one colour together, and of its pawns.
struct TSideAttacks {
  uint64_t All = 0;
  uint64_t Pawns = 0;
};

// The attack masks of both sides must be complete before this runs, because safe squares are those
// the enemy does not hit with anything. Squares held by own pieces never count as reach. Knights,
// bishops and queens are judged by safe squares, rooks by all they reach.
TScorePair ActivitySide(const TPosition& pos, int side, const TSquareAttackMasks& attacks, const TSideAttacks& enemy) {
  TScorePair score;
  const uint64_t own = pos.SideOccupancy(side);
  for (int kind = Knight; kind <= Queen; ++kind) {
    for (uint64_t set = Pieces(pos, side, kind); set != 0;) {
      const int q = PopLowestSquare(set);
      const uint64_t reach = attacks[q] & ~own;
      const int all = Count(reach);
      const int safe = Count(reach & ~enemy.All);
      const bool hit = (enemy.Pawns & Bit(q)) != 0;
      switch (kind) {
        case Knight:
          // Four safe squares are the neutral point. The penalties below add up: with one safe
          // square and an enemy pawn hitting it, a knight loses 14 + 22 + 16 = 52 in the
          // middlegame on top of the mobility loss.
          score.MG += (safe - 4) * EvalKnightMobilityMG;
          score.EG += (safe - 4) * EvalKnightMobilityEG;
          if (safe == 0) {
            score.MG -= EvalTrappedKnightMG;
            score.EG -= EvalTrappedKnightEG;
          } else if (safe == 1) {
            score.MG -= 14;
            score.EG -= 10;
          }
          if (hit) {
            score.MG -= 22;
            score.EG -= 16;
            if (safe <= 1) {
              score.MG -= 16;
              score.EG -= 12;
            }
          }
          break;
        case Bishop: {
          // Five safe squares score zero. With one, the middlegame part is 3 - 15 - 32 = -44.
          score.MG += 3 * safe - 15;
          score.EG += 3 * safe - 15;
          if (safe <= 1) {
            score.MG -= 32;
            score.EG -= 26;
          }
          if (hit) {
            const int extra = safe <= 1 ? 2 : 1;
            score.MG -= 18 * extra;
            score.EG -= 14 * extra;
          }
          const bool rimFile = FileOf(q) == 0 || FileOf(q) == 7;
          // A bishop shut in on the a- or h-file in the enemy half pays this on top of the above:
          // -15 - 32 - 80 = -127 in the middlegame, before any pawn attack.
          if (safe == 0 && rimFile && RelativeRank(side, q) >= 4) {
            score.MG -= 80;
            score.EG -= 90;
          }
          break;
        }
        case Rook: {
          // Seven squares score zero in both phases. Three squares give 6 - 14 - 10 = -18 in the
          // middlegame and 9 - 21 - 14 = -26 in the endgame.
          score.MG += 2 * all - 14;
          score.EG += 3 * all - 21;
          if (all <= 3) {
            score.MG -= 10;
            score.EG -= 14;
          }
          const uint64_t file = FileMasks[FileOf(q)];
          // No own pawn on the file earns 10 and 14; with no enemy pawn either, the total becomes
          // 18 and 24.
          if ((Pieces(pos, side, Pawn) & file) == 0) {
            score.MG += 10;
            score.EG += 14;
            if ((Pieces(pos, -side, Pawn) & file) == 0) {
              score.MG += 8;
              score.EG += 10;
            }
          }
          if (RankOf(q) == SeventhRank(side)) {
            score.MG += 12;
            score.EG += 18;
          }
          break;
        }
        case Queen: {
          // Only safe squares beyond nine count, so 15 of them give 6 and 3, and a hemmed-in queen
          // is not charged here.
          const int x = std::max(safe - 9, 0);
          score.MG += x;
          score.EG += x / 2;
          break;
        }
      }
    }
  }
  if (Count(Pieces(pos, side, Bishop)) >= 2) {
    score.MG += EvalBishopPairMG;
    score.EG += EvalBishopPairEG;
  }
  if (Count(Pieces(pos, side, Rook)) >= 2) {
    score.MG += EvalRookPairMG;
    score.EG += EvalRookPairEG;
  }
  return score;
}

int CastlingRightsOf(const TPosition& pos, int side) {
  const uint8_t rights = pos.CastlingRights;
  return side > 0 ? ((rights & CastleWhiteShort) != 0) + ((rights & CastleWhiteLong) != 0)
                  : ((rights & CastleBlackShort) != 0) + ((rights & CastleBlackLong) != 0);
}

// How far the side's pawn on the file has left its start rank, and what that
// costs a king that may still castle over it.
int CastlingPawnPenalty(const TPosition& pos, int side, int file) {
  const uint64_t pawns = Pieces(pos, side, Pawn) & FileMasks[file];
  const int startRank = side > 0 ? 1 : 6;
  // This value stands when the file has no own pawn, which then costs as much as one advanced two
  // steps or more.
  int steps = 3;
  // The search starts at the home rank, so the least advanced pawn decides. A g-pawn one step
  // forward costs 18, a missing f-pawn 40.
  for (int distance = 0; distance <= 5; ++distance) {
    if ((pawns & RankMask(startRank + distance * (side > 0 ? 1 : -1))) != 0) {
      steps = distance;
      break;
    }
  }
  const bool fFile = file == 5;
  if (steps == 0) return 0;
  if (steps == 1) return fFile ? -28 : -18;
  return fFile ? -40 : -30;
}

int KingDevelopmentScore(const TPosition& pos, int side) {
  const bool white = side > 0;
  const uint64_t knightHome = white ? Bit(B1) | Bit(G1) : Bit(B8) | Bit(G8);
  const uint64_t bishopHome = white ? Bit(C1) | Bit(F1) : Bit(C8) | Bit(F8);
  const int undeveloped = Count(Pieces(pos, side, Knight) & knightHome) + Count(Pieces(pos, side, Bishop) & bishopHome);
  int score = -undeveloped * EvalUndevelopedMinor;

  const uint64_t queens = Pieces(pos, side, Queen);
  // A queen away from home is charged only while minor pieces still stand on their start squares,
  // and more for each of them.
  if (queens != 0 && (queens & Bit(white ? D1 : D8)) == 0 && undeveloped > 0) {
    score -= undeveloped * EvalEarlyQueenPerMinor + EvalEarlyQueenBase;
    const int queenRank = RankOf(LowestSquare(queens));
    // With several queens, the one on the lowest-numbered square is judged. White's pays from the
    // fourth rank on, Black's from the fifth down.
    if (white ? queenRank > 2 : queenRank < 5) score -= EvalEarlyQueenAdvanced;
  }

  const int k = pos.KingSquare(side);
  if (!OnBoard(k)) return score;
  const int kf = FileOf(k), kr = RankOf(k);
  const int homeRank = white ? 0 : 7;
  const int rights = CastlingRightsOf(pos, side);
  // On a wing means off the d- and e-files and at most one rank from home.
  const bool wing = std::abs(kr - homeRank) < 2 && (kf <= 2 || kf >= 5);

  // The square alone decides: a king that walked there gets the bonus as well as one that castled.
  if (k == (white ? G1 : G8) || k == (white ? C1 : C8)) {
    score += EvalCastledKingBonus;
  } else if (k == (white ? E1 : E8)) {
    score += rights * EvalCastlingRightBonus;
    if (rights > 0) {
      score += CastlingPawnPenalty(pos, side, 5) + CastlingPawnPenalty(pos, side, 6);
    } else {
      score -= EvalNoCastlingRightsPenalty;
    }
  } else if (rights == 0 && !wing) {
    score -= EvalCentralKingPenalty;
  }

  const int frontRank = kr + (white ? 1 : -1);
  if (wing && frontRank >= 0 && frontRank < 8) {
    const uint64_t pawns = Pieces(pos, side, Pawn);
    // A king on g1 with pawns on f2, g2 and h2 gets 21, and -21 with none of them. In a corner
    // file two files are looked at, so the range is 14 either way.
    for (int file = std::max(kf - 1, 0); file <= std::min(kf + 1, 7); ++file) {
      score += (pawns & Bit(frontRank * 8 + file)) != 0 ? 7 : -7;
    }
  }
  return score;
}

// The eight squares of a rank as a byte of files.
uint32_t RankByte(uint64_t set, int rank) {
  return rank >= 0 && rank < 8 ? static_cast<uint32_t>((set >> (8 * rank)) & 0xFF) : 0;
}
// As RankByte, but only for ranks a pawn can stand on.
uint32_t PawnRankByte(uint64_t set, int rank) { return rank >= 1 && rank <= 6 ? RankByte(set, rank) : 0; }

// Bit 0 stands for the a-file and bit 7 for the h-file, matching RankByte so that the two can be
// combined.
uint32_t FilesHolding(uint64_t set) {
  uint32_t files = 0;
  for (int file = 0; file < 8; ++file) files |= (set & FileMasks[file]) != 0 ? 1u << file : 0;
  return files;
}

// The king square is passed in so that KingDangerScore can also score squares the king might
// castle to.
int KingShelterScore(const TPosition& pos, int side, int k) {
  const int kf = FileOf(k), step = side > 0 ? 1 : -1;
  // On the a-file this gives 0x03 and on the h-file 0xC0, so the missing neighbour beyond the edge
  // drops out.
  const uint32_t m = (0x7u << kf >> 1) & 0xFF;  // the king's file and its neighbours
  const uint32_t kingFile = 1u << kf;
  const uint64_t own = Pieces(pos, side, Pawn), enemy = Pieces(pos, -side, Pawn);
  const int r1 = RankOf(k) + step, r2 = r1 + step, r3 = r2 + step, r4 = r3 + step;

  int score = 0;
  if (r1 >= 0 && r1 < 8) {
    const uint32_t front = RankByte(own, r1) & m;
    // A pawn two ranks ahead counts only where its file has none directly in front. For a king on
    // g1, pawns on f2, g2 and h3 make two front pawns, one second pawn and no hole.
    const uint32_t second = RankByte(own, r2) & m;
    score += Count(front) * EvalShelterFrontPawn + Count(second & ~front) * EvalShelterSecondPawn -
             Count(m & ~front & ~second) * EvalShelterHolePenalty;
  }
  // A file without a pawn on either rank pays here in addition to the hole penalty above, and more
  // if it is the king's own file.
  const uint32_t missing = m & ~((PawnRankByte(own, r1) | PawnRankByte(own, r2)) & m);
  score -= Count(missing) * EvalShelterMissingFile + ((missing & kingFile) != 0 ? EvalShelterMissingKingFile : 0);
  // If the enemy has no pawn anywhere on such a file either, a further charge is added.
  const uint32_t open = missing & ~FilesHolding(enemy);
  score -= Count(open) * EvalShelterMissingOpenFile + ((open & kingFile) != 0 ? EvalShelterMissingOpenKingFile : 0);
  // Enemy pawns two, three and four ranks ahead of the king are charged. For a king on g1 those
  // are the third, fourth and fifth ranks.
  score -= Count(PawnRankByte(enemy, r2) & m) * EvalStormNear + Count(PawnRankByte(enemy, r3) & m) * EvalStormFar +
           Count(PawnRankByte(enemy, r4) & m) * EvalStormFar2;
  return score;
}

int KingPressure(const TPosition& pos, int side, const TSquareAttackMasks& attacks) {
  return pos.KingAttackPressure(side, &attacks, EvalKingPressure);
}

// Despite the name, a higher result is better for the side: shelter counts for it and pressure
// against it.
int KingDangerScore(const TPosition& pos, int side, const TSquareAttackMasks& attacks) {
  const int k = pos.KingSquare(side);
  if (!OnBoard(k)) return 0;
  int shelter = KingShelterScore(pos, side, k);
  const bool white = side > 0;
  if ((pos.CastlingRights & (white ? CastleWhiteShort : CastleBlackShort)) != 0) {
    // While a castling right remains, the best shelter within reach counts, so this can raise the
    // value but never lower it.
    shelter = std::max(shelter, KingShelterScore(pos, side, white ? G1 : G8));
  }
  if ((pos.CastlingRights & (white ? CastleWhiteLong : CastleBlackLong)) != 0) {
    shelter = std::max(shelter, KingShelterScore(pos, side, white ? C1 : C8));
  }
  return shelter - KingPressure(pos, side, attacks);
}

// Reads attack masks that ActivityTerm must have filled for this same position. Both weights run
// from 0 to 256 with the material left: at 3200, w1 is 128 and w2 is 2400 * 256 / 5600 = 109.
int KingSafetyTerm(const TPosition& pos, const TSquareAttackMasks& attacks) {
  const int n = ClampedNonPawnMaterial(pos);
  const int w1 = n * 256 / MaxNonPawnMaterial;
  int w2 = n <= 800 ? 0 : (n - 800) * 256 / 5600;
  // With any queen on the board, danger keeps at least half weight, so the 109 above becomes 128.
  if ((Pieces(pos, White, Queen) | Pieces(pos, Black, Queen)) != 0 && w2 < 128) w2 = 128;
  const int d = (KingDevelopmentScore(pos, White) - KingDevelopmentScore(pos, Black)) * w1 / 256;
  const int p = w2 == 0 ? 0 : (KingDangerScore(pos, White, attacks) - KingDangerScore(pos, Black, attacks)) * w2 / 256;
  return d + p;
}

// The first occupied square from `from` on, stepping by `step` along its
// file; NoSquare when the walk leaves the board.
int FirstOccupied(const TPosition& pos, int from, int step) {
  for (int s = from; OnBoard(s); s += step) {
    if (pos.Occupied & Bit(s)) return s;
  }
  return NoSquare;
}

// The pawn must already be known to be passed. The result starts from the table value and is then
// changed by what stands ahead of and behind the pawn.
int PassedPawnEndgameScore(const TPosition& pos, int side, int q, const TSquareAttackMasks& attacks) {
  const int rr = RelativeRank(side, q);
  const int front = q + Forward(side);
  int score = EndgamePassedPawn[rr];
  int blocker = NoSquare;
  if (OnBoard(front)) {
    if (pos.Occupied & Bit(front)) {
      blocker = front;
      // An enemy piece right in front costs more than an own one, which can step aside. On
      // relative rank 6 an enemy blocker leaves 68 - 28 = 40.
      score -= PieceSide(pos.PieceOnSquare(front)) == side ? rr + 5 : rr * 3 + 10;
    } else if (rr >= 5) {
      // From relative rank 5 the square after next is the promotion square: for a White pawn on 44
      // it is 60. From rank 6 that step is off the board and no blocker is found.
      blocker = FirstOccupied(pos, front + Forward(side), Forward(side));
      if (blocker != NoSquare) score -= PieceSide(pos.PieceOnSquare(blocker)) == side ? rr + 5 : rr * 2 + 6;
    }
  }
  if (blocker != NoSquare && PieceSide(pos.PieceOnSquare(blocker)) != side && rr >= 5) {
    const uint64_t guarded = Bit(blocker) | Bit(front);
    bool minorGuards = false;
    for (uint64_t minors = Pieces(pos, -side, Knight) | Pieces(pos, -side, Bishop); minors != 0 && !minorGuards;) {
      minorGuards = (attacks[PopLowestSquare(minors)] & guarded) != 0;
    }
    // Taking the table value off again cancels the bonus when an enemy knight or bishop hits the
    // blocker's square or the one in front. The 40 above then becomes -28.
    if (minorGuards) score -= EndgamePassedPawn[rr];
  }
  // Only the nearest piece behind counts, so anything between rook and pawn removes the effect. On
  // relative rank 6 it is worth 22 for an own rook and -22 for an enemy one.
  const int behind = FirstOccupied(pos, q - Forward(side), -Forward(side));
  if (behind != NoSquare && PieceKind(pos.PieceOnSquare(behind)) == Rook) {
    score += (PieceSide(pos.PieceOnSquare(behind)) == side ? 1 : -1) * (rr * 2 + 10);
  }
  return score;
}

// Here m counts reachable squares even if the enemy guards them, unlike the safe squares of
// ActivitySide. A rook scores -4 with three squares, 1 with four, and tops out at 12 with fifteen.
int EndgameMobility(int kind, int m) {
  switch (kind) {
    case Knight:
    case Bishop: return m == 0 ? -18 : m == 1 ? -10 : m == 2 ? -4 : std::min(m - 3, 8);
    case Rook: return m == 0 ? -14 : m == 1 ? -9 : m <= 3 ? -4 : std::min(m - 3, 12);
    case Queen: return std::min(m / 2, 10);
    default: return 0;
  }
}

int EndgameActivitySide(const TPosition& pos, int side, const TSquareAttackMasks& attacks, int nonPawnMaterial) {
  int score = 0;
  const uint64_t enemyPawns = Pieces(pos, -side, Pawn), ownPawns = Pieces(pos, side, Pawn);
  for (uint64_t pawns = ownPawns; pawns != 0;) {
    const int q = PopLowestSquare(pawns);
    if ((enemyPawns & ForwardSpanMasks[ColourIndex(side)][q]) == 0)
      score += PassedPawnEndgameScore(pos, side, q, attacks);
  }
  const uint64_t own = pos.SideOccupancy(side);
  for (int kind = Knight; kind <= Queen; ++kind) {
    for (uint64_t set = Pieces(pos, side, kind); set != 0;) {
      const int q = PopLowestSquare(set);
      score += EndgameMobility(kind, Count(attacks[q] & ~own));
      if (kind != Rook) continue;
      if ((ownPawns & FileMasks[FileOf(q)]) == 0) score += (enemyPawns & FileMasks[FileOf(q)]) == 0 ? 12 : 6;
      if (RankOf(q) == SeventhRank(side)) score += 12;
    }
  }
  const int k = pos.KingSquare(side);
  if (nonPawnMaterial <= 1800 && OnBoard(k)) {
    const int kf = FileOf(k), kr = RankOf(k);
    // This is the number of file and rank steps to the nearest of the four centre squares. A king
    // on b2 has d = 4 and gets 14 - 12 = 2; from five steps on it gets nothing.
    const int d = std::min(std::abs(kr - 3), std::abs(kr - 4)) + std::min(std::abs(kf - 3), std::abs(kf - 4));
    score += std::max(14 - 3 * d, 0);
  }
  return score;
}

int EndgameActivityTerm(const TPosition& pos, const TSquareAttackMasks& attacks) {
  const int n = ClampedNonPawnMaterial(pos);
  // The weight grows as pieces leave: 0 at 6400, 128 at 3200 and 256 with no pieces left but pawns
  // and kings.
  const int w = (MaxNonPawnMaterial - n) * 256 / MaxNonPawnMaterial;
  if (w == 0) return 0;
  return (EndgameActivitySide(pos, White, attacks, n) - EndgameActivitySide(pos, Black, attacks, n)) * w / 256;
}

// No colour sign is applied here, so the tables must carry it themselves. The sums stand in for
// FPstMG and FPstEG when those are not kept up.
TScorePair PieceSquareSums(const TPosition& pos) {
  TScorePair sums;
  for (uint64_t set = pos.Occupied; set != 0;) {
    const int s = PopLowestSquare(set);
    sums.MG += PieceSquareMG[pos.PieceOnSquare(s)][s];
    sums.EG += PieceSquareEG[pos.PieceOnSquare(s)][s];
  }
  return sums;
}

// Phase 256 gives the middlegame score alone and phase 0 the endgame score alone; 40 and 80 at
// phase 128 give 60.
int Tapered(TScorePair score, int phase) { return (phase * score.MG + (FullPhase - phase) * score.EG) / FullPhase; }

}  // namespace

// The result may refer to the caller's scratch, which must live as long as the reference is used.
// White is passed as side to move whoever is on move, as the terms take their side as an argument.
const TPosition& TEngine::EvaluationPosition(TPosition& scratch) const {
  if (FSearchBitboardsActive) return FSearchBitboardPosition;
  scratch = TPosition::FromMailbox(CurrentBoard, White);
  return scratch;
}

// Entries are matched by the pawn sets alone, so they must be cleared if the pawn weights change.
void TEngine::ClearPawnHash() { FPawnHash.Clear(); }

void TEngine::ClearEvalCache() { FEvalCache.Clear(); }

TScorePair TEngine::PawnStructureTerm(const TPosition& pos) {
  const uint64_t w = Pieces(pos, White, Pawn), b = Pieces(pos, Black, Pawn);
  const uint64_t mixed = w ^ (w >> 16) ^ (w >> 32) ^ b ^ (b >> 17) ^ (b >> 35);
  // The mask works as an index only if PawnHashEntries is a power of two.
  TPawnHashEntry& entry = (*FPawnHash)[mixed & (PawnHashEntries - 1)];
  ++PawnHashProbes;
  // Both full pawn sets are compared, so two structures that share a slot cost a recount, not a
  // wrong score. Valid is needed because a blank entry would otherwise match a board without
  // pawns.
  if (entry.Valid && entry.WhitePawns == w && entry.BlackPawns == b) {
    ++PawnHashHits;
    return {entry.MiddlegameScore, entry.EndgameScore};
  }
  const TScorePair white = PawnStructureSide(White, w, b), black = PawnStructureSide(Black, b, w);
  entry = {w, b, white.MG - black.MG, white.EG - black.EG, true};
  return {entry.MiddlegameScore, entry.EndgameScore};
}

// Besides the score, this fills FEvalPieceAttacks, which the king safety and endgame terms read
// afterwards. Only occupied squares are written; the others keep old masks and must not be read.
TScorePair TEngine::ActivityTerm(const TPosition& pos) {
  TSideAttacks sides[2];
  for (uint64_t set = pos.Occupied; set != 0;) {
    const int s = PopLowestSquare(set);
    const int piece = pos.PieceOnSquare(s);
    FEvalPieceAttacks[s] = pos.AttackMaskFrom(s);
    TSideAttacks& side = sides[ColourIndex(PieceSide(piece))];
    side.All |= FEvalPieceAttacks[s];
    if (PieceKind(piece) == Pawn) side.Pawns |= FEvalPieceAttacks[s];
  }
  // Scoring waits until the loop is done, as each side needs the other's full attack set.
  const TScorePair white = ActivitySide(pos, White, FEvalPieceAttacks, sides[1]);
  const TScorePair black = ActivitySide(pos, Black, FEvalPieceAttacks, sides[0]);
  return {white.MG - black.MG, white.EG - black.EG};
}

// The result is from the player's view. The clamp is needed even after the network's own, because
// the offset is added behind that one.
int TEngine::Evaluate(int player) {
  const int score = NnueNetLoaded ? EvaluateNetwork(player) : EvaluateHandcrafted(player);
  return std::clamp(score, -EvaluationLimit, EvaluationLimit);
}

int TEngine::EvaluateHandcrafted(int player) {
  const bool cacheUsable = FSearchBitboardsActive && FHashActive;
  TEvalCacheEntry& cached = (*FEvalCache)[FBoardHash & (EvalCacheEntries - 1)];
  // The cache holds White's view without tempo. A stored 30 comes back as 42 for White and -18 for
  // Black.
  if (cacheUsable && cached.Valid && cached.Key == FBoardHash) return player * cached.Score + Tempo;

  TPosition scratch;
  const TPosition& pos = EvaluationPosition(scratch);
  // The running sums are trusted only while the search position is live too; otherwise they are
  // counted afresh.
  TScorePair score = FPstActive && FSearchBitboardsActive ? TScorePair{FPstMG, FPstEG} : PieceSquareSums(pos);
  const TScorePair pawns = PawnStructureTerm(pos);
  const TScorePair activity = ActivityTerm(pos);
  score.MG += pawns.MG + activity.MG;
  score.EG += pawns.EG + activity.EG;
  const int total = Tapered(score, GamePhase(pos)) + KingSafetyTerm(pos, FEvalPieceAttacks) +
                    EndgameActivityTerm(pos, FEvalPieceAttacks);
  if (cacheUsable) cached = {FBoardHash, total, true};
  return player * total + Tempo;
}

int TEngine::EvaluateNetwork(int player) {
  int s;
  if (FNnueActive) {
    s = NnueOutput(NnueCurrentAccumulator(), player, 2);
    // The check recounts from CurrentBoard, so the mailbox must be kept in step with the
    // accumulator when it is on.
    if (FNnueVerify) {
      const int refreshed = NnueEvaluateBoard(CurrentBoard, player);
      if (refreshed != s) {
        throw std::runtime_error(fmt::format("NNUE accumulator desync: incremental {}, refresh {}", s, refreshed));
      }
    }
  } else {
    s = NnueEvaluateBoard(CurrentBoard, player);
  }
  // Before the scalings, whose products must stay in range.
  s = std::clamp(s, -EvaluationLimit, EvaluationLimit);
  if (FUseEvalScale) s = EvalScaleByPawns(s);
  // The score shrinks evenly to half at a clock of 100: 80 at clock 50 becomes 150 * 80 / 200 =
  // 60.
  if (FRule50Scale && FHalfmoveClock > 0) s = (200 - std::min(FHalfmoveClock, 100)) * s / 200;
  if (FImbCaution != 0) s = ImbalanceCaution(s, player);
  return s + FOffEval;
}

// The material factor is 1 when pieces plus 60 per pawn come to 5000, smaller below that and
// larger above. The clock then takes off up to half.
int TEngine::EvalScaleByPawns(int s) const {
  TPosition scratch;
  const TPosition& pos = EvaluationPosition(scratch);
  const int pawns = Count(Pieces(pos, White, Pawn) | Pieces(pos, Black, Pawn));
  const int h = std::clamp(FHalfmoveClock, 0, 100);
  return ((NonPawnMaterial(pos) + 60 * pawns + 11500) * s / 16500) * (200 - h) / 200;
}

int TEngine::ImbalanceCaution(int s, int player) const {
  TPosition scratch;
  const TPosition& pos = EvaluationPosition(scratch);
  const int balance = MaterialUnitsOf(pos, player) - MaterialUnitsOf(pos, -player);
  // A lead of one unit, such as a single pawn, changes nothing; rook against bishop is 2 and does.
  if (std::abs(balance) < 2) return s;
  const int g = balance > 0 ? 1 : -1;
  // This turns the score to the view of the side ahead in material, so one set of ranges serves
  // both cases.
  const int v = g * s;
  int f;
  // The full 150 applies from -50 to 100 and fades to 0 at 250 and at -200, so clear scores are
  // left alone. With the player ahead and FImbCaution 15, a score of 100 becomes 85 and 200
  // becomes 195.
  if (v >= 101) {
    f = std::max(250 - v, 0);
  } else if (v >= -50) {
    f = 150;
  } else {
    f = std::max(200 + v, 0);
  }
  return s - (g * FImbCaution * f) / 150;
}

// Run this again after a change to any of the settings it reads. With no site chosen the offset
// goes on the network score itself; otherwise each bit sends it to one place, so 5 selects FOffQ
// and FOffLow. FEvalOffsetQ is added in either case.
void TEngine::UpdateEvalOffsets() {
  FOffEval = FEvalOffsetSites == 0 ? FEvalOffset : 0;
  for (int i = 0; i < 2; ++i) FOffQ[i] = FEvalOffsetQ[i] + ((FEvalOffsetSites & 1) != 0 ? FEvalOffset : 0);
  FOffRfp = (FEvalOffsetSites & 2) != 0 ? FEvalOffset : 0;
  FOffLow = (FEvalOffsetSites & 4) != 0 ? FEvalOffset : 0;
  FOffNull = (FEvalOffsetSites & 8) != 0 ? FEvalOffset : 0;
}

// Shows the handcrafted terms even when a network is loaded. They are given from White's view,
// except the pressures, which are per king, and the total, which is from the player's.
std::string TEngine::EvaluateBreakdown(int player) {
  TPosition scratch;
  const TPosition& pos = EvaluationPosition(scratch);
  TScorePair material, pst;
  for (uint64_t set = pos.Occupied; set != 0;) {
    const int s = PopLowestSquare(set);
    const int piece = pos.PieceOnSquare(s);
    const int kind = PieceKind(piece), sign = PieceSide(piece);
    // Flipping the rank lets Black use White's tables: 57 becomes 1.
    const int seen = sign > 0 ? s : s ^ 56;
    material.MG += sign * PestoMaterialMG[kind];
    material.EG += sign * PestoMaterialEG[kind];
    pst.MG += sign * PstMG[kind][seen];
    pst.EG += sign * PstEG[kind][seen];
  }
  const TScorePair pawns = PawnStructureTerm(pos);
  const TScorePair activity = ActivityTerm(pos);
  const TScorePair sum{material.MG + pst.MG + pawns.MG + activity.MG, material.EG + pst.EG + pawns.EG + activity.EG};
  const int phase = GamePhase(pos);
  const int kingSafety = KingSafetyTerm(pos, FEvalPieceAttacks);
  const int endgameActivity = EndgameActivityTerm(pos, FEvalPieceAttacks);
  const int total = Tapered(sum, phase) + kingSafety + endgameActivity;
  return fmt::format(
      "phase {} material_mg {} material_eg {} pst_mg {} pst_eg {} pawns_mg {} pawns_eg {} activity_mg {} "
      "activity_eg {} whitekingpressure {} blackkingpressure {} kingsafety {} endgameactivity {} tempo {} total {}",
      phase, material.MG, material.EG, pst.MG, pst.EG, pawns.MG, pawns.EG, activity.MG, activity.EG,
      KingPressure(pos, White, FEvalPieceAttacks), KingPressure(pos, Black, FEvalPieceAttacks), kingSafety,
      endgameActivity, Tempo, player * total + Tempo);
}

void TEngine::DumpLeaf(int player, int score, int alpha, int beta, int ply) {
  // The counter moves on even when no file is open, and FLeafDumpEvery must not be zero, since it
  // divides.
  if (++FLeafDumpCount % FLeafDumpEvery != 0 || !FLeafDumpFile) return;
  const std::string fen = BoardToFEN(CurrentBoard, player, 1);
  // Just the piece placement is kept; castling rights, en passant square and clocks are written as
  // fixed values.
  const std::string placement = fen.substr(0, fen.find(' '));
  fmt::print(FLeafDumpFile.get(), "{} {} - - 0 1 | {} | {} | {} | {}\n", placement, player > 0 ? "w" : "b", score,
             alpha, beta, ply);
  std::fflush(FLeafDumpFile.get());
}
