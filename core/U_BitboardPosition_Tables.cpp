// The square-set tables and the magic slider blocks, all computed by the
// compiler: the program starts with them in read-only data and writes none.
#include <algorithm>
#include <stdexcept>
#include <vector>

#include "U_BitboardPosition.h"

namespace {

// Indices 0 to 3 are the straight directions and 4 to 7 the diagonals. RayAttacks and
// RelevantOccupancy walk four consecutive indices from a given first one, so the two groups must
// stay together.
constexpr int DirectionFile[8] = {1, -1, 0, 0, 1, -1, 1, -1};
constexpr int DirectionRank[8] = {0, 0, 1, -1, 1, 1, -1, -1};
// Entry d is the index whose file and rank steps are both negated: 4 is (1, 1) and maps to 7,
// which is (-1, -1). Reordering the direction arrays means redoing this one.
constexpr int OppositeDirection[8] = {1, 0, 3, 2, 7, 6, 5, 4};
constexpr int KnightFile[8] = {1, 2, 2, 1, -1, -2, -2, -1};
constexpr int KnightRank[8] = {2, 1, -1, -2, -2, -1, 1, 2};

// Directions whose squares ascend from the origin: the nearest blocker is the
// lowest square of the ray.
constexpr bool RayAscends(int direction) {
  return direction == DirEast || direction == DirNorth || direction == DirNorthEast || direction == DirNorthWest;
}

constexpr uint64_t SquareAt(int file, int rank) {
  // Off the board the set is empty, so callers can step over an edge without a check and a step
  // east from the h-file does not wrap to the next rank.
  if (file < 0 || file > 7 || rank < 0 || rank > 7) return 0;
  return uint64_t{1} << (rank * 8 + file);
}

constexpr int Gap(int a, int b) { return a > b ? a - b : b - a; }

// The number of king moves between two squares on an empty board: a1 to c2 is max(2, 1) = 2.
constexpr int Distance(int a, int b) { return std::max(Gap(FileOf(a), FileOf(b)), Gap(RankOf(a), RankOf(b))); }

// One set per square, each the union of the squares that pass.
template <typename Predicate>
constexpr TSquareSets SetsPerSquare(Predicate passes) {
  TSquareSets sets{};
  for (int s = 0; s < 64; ++s) {
    for (int t = 0; t < 64; ++t) {
      if (passes(s, t)) sets[s] |= uint64_t{1} << t;
    }
  }
  return sets;
}

constexpr bool StepReaches(int s, int t, const int (&files)[8], const int (&ranks)[8]) {
  for (int i = 0; i < 8; ++i) {
    // A step off the board yields 0, which cannot equal the single bit of t, so it does not match.
    if (SquareAt(FileOf(s) + files[i], RankOf(s) + ranks[i]) == uint64_t{1} << t) return true;
  }
  return false;
}

constexpr uint64_t RayFrom(int s, int d) {
  uint64_t ray = 0;
  // Seven steps span the board from any square; those past the edge add nothing, so the loop needs
  // no early exit.
  for (int step = 1; step < 8; ++step) {
    ray |= SquareAt(FileOf(s) + step * DirectionFile[d], RankOf(s) + step * DirectionRank[d]);
  }
  return ray;
}

}  // namespace

constexpr TSquareSets SquareBit = SetsPerSquare([](int s, int t) { return s == t; });

constexpr std::array<uint64_t, 8> FileMasks = [] {
  std::array<uint64_t, 8> masks{};
  for (int f = 0; f < 8; ++f) {
    for (int r = 0; r < 8; ++r) masks[f] |= SquareAt(f, r);
  }
  return masks;
}();

constexpr std::array<uint64_t, 8> AdjacentFileMasks = [] {
  std::array<uint64_t, 8> masks{};
  // The edge tests keep the index inside FileMasks; the a-file and the h-file have one neighbour.
  for (int f = 0; f < 8; ++f) masks[f] = (f > 0 ? FileMasks[f - 1] : 0) | (f < 7 ? FileMasks[f + 1] : 0);
  return masks;
}();

// Index 0 looks towards higher ranks, index 1 towards lower ones, over the square's own file and
// its neighbours. From e4, index 0 covers d5 to f8, 3 * 4 = 12 squares.
constexpr std::array<TSquareSets, 2> ForwardSpanMasks = {
    SetsPerSquare([](int s, int t) { return Gap(FileOf(s), FileOf(t)) <= 1 && RankOf(t) > RankOf(s); }),
    SetsPerSquare([](int s, int t) { return Gap(FileOf(s), FileOf(t)) <= 1 && RankOf(t) < RankOf(s); })};

constexpr TSquareSets KnightAttacks =
    SetsPerSquare([](int s, int t) { return StepReaches(s, t, KnightFile, KnightRank); });
constexpr TSquareSets KingAttacks =
    SetsPerSquare([](int s, int t) { return StepReaches(s, t, DirectionFile, DirectionRank); });
// The squares exactly two king moves away: 25 - 9 = 16 around a central square, 9 - 4 = 5 from a
// corner.
constexpr TSquareSets KingOuterRing = SetsPerSquare([](int s, int t) { return Distance(s, t) == 2; });

// Captures alone, not pushes: distance 1 with a changed file leaves the two diagonal steps. From
// the last rank in the pawn's direction the set is empty.
constexpr std::array<TSquareSets, 2> PawnAttacks = {
    SetsPerSquare(
        [](int s, int t) { return RankOf(t) == RankOf(s) + 1 && Distance(s, t) == 1 && FileOf(t) != FileOf(s); }),
    SetsPerSquare(
        [](int s, int t) { return RankOf(t) == RankOf(s) - 1 && Distance(s, t) == 1 && FileOf(t) != FileOf(s); })};

// PawnAttacks read backwards: the set for s holds the squares from which a pawn of that colour
// attacks s. It must be defined after PawnAttacks, whose values it reads.
constexpr std::array<TSquareSets, 2> PawnAttackers = {
    SetsPerSquare([](int s, int t) { return (PawnAttacks[0][t] >> s) & 1; }),
    SetsPerSquare([](int s, int t) { return (PawnAttacks[1][t] >> s) & 1; })};

constexpr std::array<TSquareSets, 8> RayMasks = [] {
  std::array<TSquareSets, 8> rays{};
  for (int d = 0; d < 8; ++d) {
    for (int s = 0; s < 64; ++s) rays[d][s] = RayFrom(s, d);
  }
  return rays;
}();

// A piece outside this set cannot attack s under any occupancy, since blockers only shorten rays.
// Pawn attackers are included because they stand on squares a king on s could reach.
constexpr TSquareSets CheckCandidateMasks = [] {
  TSquareSets masks{};
  for (int s = 0; s < 64; ++s) {
    masks[s] = KnightAttacks[s] | KingAttacks[s];
    for (int d = 0; d < 8; ++d) masks[s] |= RayMasks[d][s];
  }
  return masks;
}();

namespace {

// Fills LineThrough (the whole line through a and b, both ends included) or
// BetweenSquares (the squares strictly between) for squares on a common line.
template <bool Between>
constexpr std::array<TSquareSets, 64> SetsOfLines() {
  std::array<TSquareSets, 64> sets{};
  for (int a = 0; a < 64; ++a) {
    for (int d = 0; d < 8; ++d) {
      uint64_t ray = RayMasks[d][a];
      while (ray) {
        const int b = PopLowestSquare(ray);
        // For a1 and d1 the ray east of a1 and the ray west of d1 overlap in b1 and c1, the
        // squares between. Neighbours overlap in nothing. Pairs on no common line, and a square
        // paired with itself, are not visited and keep the empty set.
        sets[a][b] = Between ? RayMasks[d][a] & RayMasks[OppositeDirection[d]][b]
                             : SquareBit[a] | RayMasks[d][a] | RayMasks[OppositeDirection[d]][a];
      }
    }
  }
  return sets;
}

}  // namespace

constexpr std::array<TSquareSets, 64> LineThrough = SetsOfLines<false>();
constexpr std::array<TSquareSets, 64> BetweenSquares = SetsOfLines<true>();

namespace {

// Plain ray attacks: each ray cut after its first occupied square.
constexpr uint64_t RayAttacks(int square, uint64_t occupancy, int firstDirection) {
  uint64_t attacks = 0;
  for (int d = firstDirection; d < firstDirection + 4; ++d) {
    uint64_t ray = RayMasks[d][square];
    const uint64_t blockers = ray & occupancy;
    if (blockers) {
      // The nearest blocker is the lowest set bit on an ascending ray and the highest on a
      // descending one.
      const int first = RayAscends(d) ? LowestSquare(blockers) : 63 - std::countl_zero(blockers);
      // The ray from the blocker excludes the blocker itself, so its square stays in the attack
      // set whichever side owns it.
      ray &= ~RayMasks[d][first];
    }
    attacks |= ray;
  }
  return attacks;
}

// The squares whose occupancy can change the attack set. The last square of a ray is left out, as
// a piece there cuts nothing off; a rook on a1 keeps 6 + 6 = 12 squares.
constexpr uint64_t RelevantOccupancy(int square, int firstDirection) {
  uint64_t mask = 0;
  for (int d = firstDirection; d < firstDirection + 4; ++d) {
    const uint64_t ray = RayMasks[d][square];
    // An empty ray has no edge square: the bit scan would give 63 - 64 = -1 as an index.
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
constexpr bool FillMagicSlots(const TMagicEntry& entry, int square, int firstDirection, uint64_t* slots) {
  uint64_t occupancy = 0;
  do {
    const uint64_t attacks = RayAttacks(square, occupancy, firstDirection);
    // The top bits of the product choose the slot. Shift leaves as many bits as the mask has, so
    // the index stays inside a block of 2 to that power.
    uint64_t& slot = slots[(occupancy * entry.Multiplier) >> entry.Shift];
    if (slot != 0 && slot != attacks) return false;
    slot = attacks;
    // Steps to the next subset of the mask. For mask 101 in binary the order is 000, 001, 100, 101
    // and then 000 again, which ends the loop; testing at the bottom lets the empty subset be
    // handled first.
    occupancy = (occupancy - entry.Mask) & entry.Mask;
  } while (occupancy != 0);
  return true;
}

constexpr TMagicEntry MagicEntryFor(int square, int firstDirection, uint64_t multiplier, int offset) {
  TMagicEntry entry;
  entry.Mask = RelevantOccupancy(square, firstDirection);
  entry.Multiplier = multiplier;
  entry.Offset = offset;
  // Twelve relevant squares give shift 52 and a block of 4096 slots.
  entry.Shift = 64 - std::popcount(entry.Mask);
  return entry;
}

// Multipliers found once by a sparse random search; the build fails should
// one of them not fit.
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

// One slider kind's entries, their blocks laid out from offset on.
constexpr std::array<TMagicEntry, 64> MagicEntries(const uint64_t (&multipliers)[64], int firstDirection, int offset) {
  std::array<TMagicEntry, 64> entries{};
  for (int square = 0; square < 64; ++square) {
    entries[square] = MagicEntryFor(square, firstDirection, multipliers[square], offset);
    // The block size is recovered from the shift, so the next square's block starts right where
    // this one ends.
    offset += 1 << (64 - entries[square].Shift);
  }
  return entries;
}

constexpr int BlocksEnd(const std::array<TMagicEntry, 64>& entries) {
  return entries[63].Offset + (1 << (64 - entries[63].Shift));
}

}  // namespace

// Rook blocks come first and bishop blocks follow from RookTableSize, so both kinds share
// SlidingAttacks without overlapping.
constexpr std::array<TMagicEntry, 64> RookMagics = MagicEntries(RookMultipliers, DirEast, 0);
constexpr std::array<TMagicEntry, 64> BishopMagics = MagicEntries(BishopMultipliers, DirNorthEast, RookTableSize);
// Rook masks have 12 bits on the 4 corners, 11 on the other 24 edge squares and 10 on the 36 inner
// ones: 16384 + 49152 + 36864 = 102400 slots. The check ties the declared sizes to the blocks as
// laid out.
static_assert(BlocksEnd(RookMagics) == RookTableSize && BlocksEnd(BishopMagics) == SlidingTableSize);

// A multiplier that does not fit throws here, which stops the build.
constexpr std::array<uint64_t, SlidingTableSize> SlidingAttacks = [] {
  // The braces zero the slots, which FillMagicSlots relies on to tell an unused slot from a filled
  // one.
  std::array<uint64_t, SlidingTableSize> slots{};
  for (int square = 0; square < 64; ++square) {
    if (!FillMagicSlots(RookMagics[square], square, DirEast, slots.data() + RookMagics[square].Offset) ||
        !FillMagicSlots(BishopMagics[square], square, DirNorthEast, slots.data() + BishopMagics[square].Offset)) {
      throw std::logic_error("a magic multiplier does not fit");
    }
  }
  return slots;
}();

// Tries a multiplier at run time in a zeroed scratch block with offset 0, through the same fill as
// the build, and leaves the shared tables untouched.
bool MagicMultiplierFits(int square, bool bishop, uint64_t multiplier) {
  const int firstDirection = bishop ? DirNorthEast : DirEast;
  const TMagicEntry entry = MagicEntryFor(square, firstDirection, multiplier, 0);
  std::vector<uint64_t> slots(size_t{1} << (64 - entry.Shift));
  return FillMagicSlots(entry, square, firstDirection, slots.data());
}
