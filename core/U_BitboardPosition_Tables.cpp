// Construction of the square-set tables and the magic slider blocks.
#include <fmt/format.h>

#include <cstring>
#include <stdexcept>
#include <vector>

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

// Directions whose squares ascend from the origin: the nearest blocker is the
// lowest square of the ray.
constexpr bool RayAscends(int direction) {
  return direction == DirEast || direction == DirNorth || direction == DirNorthEast || direction == DirNorthWest;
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

// Fills a block of slots, which must start empty, with the attack set of
// every subset of the entry's mask (carry-rippler order). A slider always
// attacks some square, so a filled slot is never zero: two subsets may share a
// slot only when their attack sets agree, else the multiplier does not fit.
bool FillMagicSlots(const TMagicEntry& entry, int square, int firstDirection, uint64_t* slots) {
  uint64_t occupancy = 0;
  do {
    const uint64_t attacks = RayAttacks(square, occupancy, firstDirection);
    uint64_t& slot = slots[(occupancy * entry.Multiplier) >> entry.Shift];
    if (slot != 0 && slot != attacks) return false;
    slot = attacks;
    occupancy = (occupancy - entry.Mask) & entry.Mask;
  } while (occupancy != 0);
  return true;
}

TMagicEntry MagicEntryFor(int square, int firstDirection, uint64_t multiplier, int offset) {
  TMagicEntry entry;
  entry.Mask = RelevantOccupancy(square, firstDirection);
  entry.Multiplier = multiplier;
  entry.Offset = offset;
  entry.Shift = 64 - std::popcount(entry.Mask);
  return entry;
}

// Multipliers found once by a sparse random search; MagicMultiplierFits
// checks them at every start.
constexpr uint64_t RookMultipliers[64] = {
    0x0080008020400010ULL, 0x9040001000200840ULL, 0x02000A0010804020ULL, 0x8100042209001000ULL, 0x2080040108008002ULL,
    0x8200020010844108ULL, 0x0400010800841002ULL, 0x4080004820801500ULL, 0x0005800088400020ULL, 0x0001002081004008ULL,
    0x0002808010002000ULL, 0x8000801000080086ULL, 0x0240808004000800ULL, 0x08D1000300080400ULL, 0x1004002801640210ULL,
    0x00010000A0420100ULL, 0x28800440062000C0ULL, 0x0010004000200040ULL, 0x0020048010008020ULL, 0x0190004008004400ULL,
    0x0414008080080004ULL, 0x2020808002000400ULL, 0x1020808002000100ULL, 0x0681A200050290C4ULL, 0x0020800080204004ULL,
    0x1932200640025000ULL, 0x0084100480200080ULL, 0x0040080480100080ULL, 0x0000080080800400ULL, 0x7240040080800200ULL,
    0x01D0020400100108ULL, 0x420100460004810CULL, 0x0000400494800021ULL, 0x0000201000404000ULL, 0x1005801004802002ULL,
    0x2144840800801001ULL, 0x8000040080800800ULL, 0x0040040080800200ULL, 0x4081001405000600ULL, 0x0040006902000884ULL,
    0x0400400080048022ULL, 0x04A0200040008080ULL, 0x0020008030018023ULL, 0x1089001000890020ULL, 0x0048001009010004ULL,
    0x300210C020080104ULL, 0x9081011230240038ULL, 0x0010011246820004ULL, 0x0900214000801280ULL, 0x0210004000200140ULL,
    0x8000200102124100ULL, 0x0000080090008280ULL, 0x0200080080040280ULL, 0x1880041020400801ULL, 0x1142000408010200ULL,
    0x2094104C11008200ULL, 0x0006210214800041ULL, 0x0300821041002A02ULL, 0x0004082012004082ULL, 0x0002002041100806ULL,
    0x1422016048100402ULL, 0x2081000208140031ULL, 0x0801004200008421ULL, 0x1900010410204082ULL};

constexpr uint64_t BishopMultipliers[64] = {
    0x1028120088121080ULL, 0x0020411131010040ULL, 0x0044080097021001ULL, 0x0004410420010000ULL, 0x0884042010000800ULL,
    0x0C08220920003000ULL, 0x0000411038200801ULL, 0x8000410800822004ULL, 0x0000102102142041ULL, 0x0201440808504882ULL,
    0x004004810A020411ULL, 0x01A2020A02020000ULL, 0x0090C20210820504ULL, 0xA00001012010000CULL, 0x8011004404A44000ULL,
    0x0001004200842000ULL, 0x0008282020040090ULL, 0x8020080841012220ULL, 0x0804400808010110ULL, 0x2508806812004002ULL,
    0x0204004A00A20000ULL, 0x0822800110100900ULL, 0x4090800500B82041ULL, 0x7082000080414800ULL, 0x1002100040044800ULL,
    0x40825000A0044082ULL, 0x0104010810005084ULL, 0x0004040040401080ULL, 0x0811001185004001ULL, 0x09100880C0405000ULL,
    0x8082008040480800ULL, 0x2602048100240140ULL, 0x6001212000080800ULL, 0x0022012004100210ULL, 0x002950D000080080ULL,
    0x00084008200A0200ULL, 0x0004010010040040ULL, 0x8420140100002084ULL, 0x0010041480005200ULL, 0x0004040020208880ULL,
    0x0208280404001014ULL, 0x011100E210202000ULL, 0x01800A0090008200ULL, 0x0008842104006040ULL, 0xC000209410411400ULL,
    0x002000B904400200ULL, 0x4008010850800602ULL, 0xA10210820202A198ULL, 0x00008404A0040200ULL, 0x1C40208210118400ULL,
    0x0088008048080008ULL, 0x0802000205043000ULL, 0x2000001A42FC0200ULL, 0x008040022CAD0000ULL, 0x0020820401040000ULL,
    0x00021009012B0400ULL, 0x0000804410040202ULL, 0x0140012125101042ULL, 0x0481000304012402ULL, 0x801000C020940C00ULL,
    0x01820420A0020490ULL, 0x8000206104410200ULL, 0x0001200210820090ULL, 0x020820608A004500ULL};

// Lays out one slider kind's blocks from the running offset on.
void InitMagicKind(TMagicEntry (&entries)[64], const uint64_t (&multipliers)[64], int firstDirection, int& offset) {
  for (int square = 0; square < 64; ++square) {
    entries[square] = MagicEntryFor(square, firstDirection, multipliers[square], offset);
    if (!FillMagicSlots(entries[square], square, firstDirection, SlidingAttacks + offset)) {
      throw std::runtime_error(fmt::format("Magic init: multiplier of square {} does not fit", square));
    }
    offset += 1 << (64 - entries[square].Shift);
  }
}

template <typename... Tables>
void ClearTables(Tables&... tables) {
  (std::memset(&tables, 0, sizeof tables), ...);
}

void InitMagics() {
  int offset = 0;
  InitMagicKind(RookMagics, RookMultipliers, DirEast, offset);
  if (offset != RookTableSize) {
    throw std::runtime_error(fmt::format("Magic init: rook table is {}, expected {}", offset, RookTableSize));
  }
  InitMagicKind(BishopMagics, BishopMultipliers, DirNorthEast, offset);
  if (offset != SlidingTableSize) {
    throw std::runtime_error(fmt::format("Magic init: sliding table is {}, expected {}", offset, SlidingTableSize));
  }
}

}  // namespace

void InitBitboardTables() {
  ClearTables(FileMasks, AdjacentFileMasks, ForwardSpanMasks, KnightAttacks, KingAttacks, KingOuterRing, PawnAttacks,
              PawnAttackers, RayMasks, CheckCandidateMasks, LineThrough, BetweenSquares, RookMagics, BishopMagics,
              SlidingAttacks);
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

bool MagicMultiplierFits(int square, bool bishop, uint64_t multiplier) {
  const int firstDirection = bishop ? DirNorthEast : DirEast;
  const TMagicEntry entry = MagicEntryFor(square, firstDirection, multiplier, 0);
  std::vector<uint64_t> slots(size_t{1} << (64 - entry.Shift));
  return FillMagicSlots(entry, square, firstDirection, slots.data());
}
