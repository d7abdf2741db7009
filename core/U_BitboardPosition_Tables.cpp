// Construction of the square-set tables and the start-up magic search.
#include <fmt/format.h>

#include <cstring>
#include <memory>
#include <stdexcept>

#include "U_BitboardPosition.h"

uint64_t SquareBit[64];
uint64_t FileMasks[8];
uint64_t AdjacentFileMasks[8];
uint64_t ForwardSpanMasks[2][64];
uint64_t KnightAttacks[64];
uint64_t KingAttacks[64];
uint64_t KingOuterRing[64];
uint64_t PawnAttacks[2][64];
uint64_t PawnAttackers[2][64];
uint64_t RayMasks[8][64];
uint64_t CheckCandidateMasks[64];
uint64_t LineThrough[64][64];
uint64_t BetweenSquares[64][64];
TMagicEntry RookMagics[64];
TMagicEntry BishopMagics[64];
uint64_t SlidingAttacks[SlidingTableSize];

namespace {

constexpr int DirectionFile[8] = {1, -1, 0, 0, 1, -1, 1, -1};
constexpr int DirectionRank[8] = {0, 0, 1, -1, 1, 1, -1, -1};
constexpr int OppositeDirection[8] = {1, 0, 3, 2, 7, 6, 5, 4};
constexpr int KnightFile[8] = {1, 2, 2, 1, -1, -2, -2, -1};
constexpr int KnightRank[8] = {2, 1, -1, -2, -2, -1, 1, 2};

constexpr uint64_t MagicSeed = 0xD6E8FEB86659FD93ULL;
constexpr uint64_t CandidateLimit = 100000000;

// Directions whose squares ascend from the origin: the nearest blocker is the
// lowest square of the ray.
constexpr bool RayAscends(int direction) {
  return direction == DirEast || direction == DirNorth || direction == DirNorthEast ||
         direction == DirNorthWest;
}

uint64_t SquareAt(int file, int rank) {
  if (file < 0 || file > 7 || rank < 0 || rank > 7) return 0;
  return SquareBit[rank * 8 + file];
}

int Distance(int a, int b) {
  const int df = FileOf(a) > FileOf(b) ? FileOf(a) - FileOf(b) : FileOf(b) - FileOf(a);
  const int dr = RankOf(a) > RankOf(b) ? RankOf(a) - RankOf(b) : RankOf(b) - RankOf(a);
  return df > dr ? df : dr;
}

void InitStepTables(int s) {
  const int f = FileOf(s);
  const int r = RankOf(s);
  for (int i = 0; i < 8; ++i) {
    KnightAttacks[s] |= SquareAt(f + KnightFile[i], r + KnightRank[i]);
    KingAttacks[s] |= SquareAt(f + DirectionFile[i], r + DirectionRank[i]);
  }
  for (int t = 0; t < 64; ++t) {
    if (Distance(s, t) == 2) KingOuterRing[s] |= SquareBit[t];
  }
  if (r < 7) PawnAttacks[0][s] = SquareAt(f - 1, r + 1) | SquareAt(f + 1, r + 1);
  if (r > 0) PawnAttacks[1][s] = SquareAt(f - 1, r - 1) | SquareAt(f + 1, r - 1);
  for (int d = 0; d < 8; ++d) {
    for (int step = 1; step < 8; ++step) {
      const uint64_t bit = SquareAt(f + step * DirectionFile[d], r + step * DirectionRank[d]);
      if (bit == 0) break;
      RayMasks[d][s] |= bit;
    }
  }
  const int firstFile = f > 0 ? f - 1 : 0;
  const int lastFile = f < 7 ? f + 1 : 7;
  for (int file = firstFile; file <= lastFile; ++file) {
    for (int rank = r + 1; rank < 8; ++rank) ForwardSpanMasks[0][s] |= SquareAt(file, rank);
    for (int rank = 0; rank < r; ++rank) ForwardSpanMasks[1][s] |= SquareAt(file, rank);
  }
}

void InitLineTables(int a) {
  for (int d = 0; d < 8; ++d) {
    uint64_t ray = RayMasks[d][a];
    while (ray) {
      const int b = PopLowestSquare(ray);
      LineThrough[a][b] = SquareBit[a] | RayMasks[d][a] | RayMasks[OppositeDirection[d]][a];
      BetweenSquares[a][b] = RayMasks[d][a] & RayMasks[OppositeDirection[d]][b];
    }
  }
}

// Plain ray attacks: each ray cut after its first occupied square.
uint64_t RayAttacks(int square, uint64_t occupancy, int firstDirection) {
  uint64_t attacks = 0;
  for (int d = firstDirection; d < firstDirection + 4; ++d) {
    uint64_t ray = RayMasks[d][square];
    const uint64_t blockers = ray & occupancy;
    if (blockers) {
      const int first = RayAscends(d) ? LowestSquare(blockers) : 63 - std::countl_zero(blockers);
      ray &= ~RayMasks[d][first];
    }
    attacks |= ray;
  }
  return attacks;
}

uint64_t RelevantOccupancy(int square, int firstDirection) {
  uint64_t mask = 0;
  for (int d = firstDirection; d < firstDirection + 4; ++d) {
    const uint64_t ray = RayMasks[d][square];
    if (ray == 0) continue;
    const int edge = RayAscends(d) ? 63 - std::countl_zero(ray) : LowestSquare(ray);
    mask |= ray & ~SquareBit[edge];
  }
  return mask;
}

class TMagicSearch {
 public:
  // Finds the multipliers of one slider kind, filling its blocks from the
  // running offset on.
  void Run(TMagicEntry (&entries)[64], int firstDirection) {
    for (int square = 0; square < 64; ++square) FindMagic(entries[square], square, firstDirection);
  }
  int Offset() const { return FOffset; }

 private:
  uint64_t FState = MagicSeed;
  int FOffset = 0;
  uint32_t FStamp = 0;
  uint64_t FOccupancies[4096];
  uint64_t FAttacks[4096];
  uint64_t FSlotAttacks[4096];
  uint32_t FSlotStamp[4096] = {};

  uint64_t MagicRandom() {
    FState ^= FState << 13;
    FState ^= FState >> 7;
    FState ^= FState << 17;
    return FState;
  }
  uint64_t SparseMagicRandom() { return MagicRandom() & MagicRandom() & MagicRandom(); }

  void FindMagic(TMagicEntry& entry, int square, int firstDirection) {
    entry.Mask = RelevantOccupancy(square, firstDirection);
    const int bits = std::popcount(entry.Mask);
    const int size = 1 << bits;
    entry.Shift = 64 - bits;
    entry.Offset = FOffset;
    FOffset += size;

    int count = 0;
    uint64_t occupancy = 0;
    do {
      FOccupancies[count] = occupancy;
      FAttacks[count] = RayAttacks(square, occupancy, firstDirection);
      ++count;
      occupancy = (occupancy - entry.Mask) & entry.Mask;
    } while (occupancy != 0 && count < size);
    if (count != size || occupancy != 0) {
      throw std::runtime_error(
          fmt::format("Magic init: square {} enumerated {} of {} occupancies", square, count, size));
    }

    for (uint64_t tried = 0; tried < CandidateLimit; ++tried) {
      const uint64_t candidate = SparseMagicRandom();
      if (std::popcount((entry.Mask * candidate) >> 56) < 6) continue;
      if (Fits(candidate, entry.Shift, size)) {
        entry.Multiplier = candidate;
        for (int i = 0; i < size; ++i) {
          SlidingAttacks[entry.Offset + ((FOccupancies[i] * candidate) >> entry.Shift)] = FAttacks[i];
        }
        return;
      }
    }
    throw std::runtime_error(fmt::format("Magic init: no multiplier found for square {}", square));
  }

  // Two occupancies may share a slot only when their attack sets agree.
  bool Fits(uint64_t candidate, int shift, int size) {
    ++FStamp;
    for (int i = 0; i < size; ++i) {
      const auto slot = static_cast<size_t>((FOccupancies[i] * candidate) >> shift);
      if (FSlotStamp[slot] != FStamp) {
        FSlotStamp[slot] = FStamp;
        FSlotAttacks[slot] = FAttacks[i];
      } else if (FSlotAttacks[slot] != FAttacks[i]) {
        return false;
      }
    }
    return true;
  }
};

template <typename... Tables>
void ClearTables(Tables&... tables) {
  (std::memset(&tables, 0, sizeof tables), ...);
}

void InitMagics() {
  auto search = std::make_unique<TMagicSearch>();
  search->Run(RookMagics, DirEast);
  if (search->Offset() != RookTableSize) {
    throw std::runtime_error(
        fmt::format("Magic init: rook table is {}, expected {}", search->Offset(), RookTableSize));
  }
  search->Run(BishopMagics, DirNorthEast);
  if (search->Offset() != SlidingTableSize) {
    throw std::runtime_error(
        fmt::format("Magic init: sliding table is {}, expected {}", search->Offset(), SlidingTableSize));
  }
}

}  // namespace

void InitBitboardTables() {
  ClearTables(FileMasks, AdjacentFileMasks, ForwardSpanMasks, KnightAttacks, KingAttacks, KingOuterRing,
              PawnAttacks, PawnAttackers, RayMasks, CheckCandidateMasks, LineThrough, BetweenSquares, RookMagics,
              BishopMagics, SlidingAttacks);
  for (int s = 0; s < 64; ++s) SquareBit[s] = uint64_t{1} << s;

  for (int f = 0; f < 8; ++f) {
    for (int r = 0; r < 8; ++r) FileMasks[f] |= SquareAt(f, r);
  }
  for (int f = 0; f < 8; ++f) {
    AdjacentFileMasks[f] = (f > 0 ? FileMasks[f - 1] : 0) | (f < 7 ? FileMasks[f + 1] : 0);
  }

  for (int s = 0; s < 64; ++s) InitStepTables(s);
  for (int s = 0; s < 64; ++s) {
    for (int colour = 0; colour < 2; ++colour) {
      uint64_t targets = PawnAttacks[colour][s];
      while (targets) PawnAttackers[colour][PopLowestSquare(targets)] |= SquareBit[s];
    }
    CheckCandidateMasks[s] = KnightAttacks[s] | KingAttacks[s];
    for (int d = 0; d < 8; ++d) CheckCandidateMasks[s] |= RayMasks[d][s];
  }
  for (int a = 0; a < 64; ++a) InitLineTables(a);

  InitMagics();
}
