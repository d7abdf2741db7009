/*
 * Checks the attack, line and mask tables against an independent ray walker and hand-written
 * square sets. Set and SteppedAttacks build the expected bitboards, and the tests read the tables
 * directly or through RookAttackSet and BishopAttackSet. Bit r * 8 + f stands for file f and rank
 * r, both counted from zero. The tests share no state of their own and change no table, so their
 * order does not matter.
 */
#include <gtest/gtest.h>

#include <bit>
#include <random>

#include "ChessTestHelpers.h"
#include "U_BitboardPosition.h"

namespace {

uint64_t Set(std::initializer_list<const char*> names) {
  uint64_t set = 0;
  for (const char* name : names) set |= uint64_t{1} << Sq(name);
  return set;
}

// Slider attacks by stepping square by square, independent of the tables.
uint64_t SteppedAttacks(int square, uint64_t occupancy, bool rook) {
  static const int rookSteps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  static const int bishopSteps[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
  // Both arrays have the same type, so the conditional yields a reference to one of them without
  // decaying to a pointer; the range loop below needs that.
  const auto& steps = rook ? rookSteps : bishopSteps;
  uint64_t attacks = 0;
  for (const auto& step : steps) {
    int f = FileOf(square) + step[0];
    int r = RankOf(square) + step[1];
    // File and rank are bounded separately, so a step right from the h-file ends the ray instead
    // of wrapping to the next rank.
    while (f >= 0 && f < 8 && r >= 0 && r < 8) {
      const uint64_t bit = uint64_t{1} << (r * 8 + f);
      // The square is added before the occupancy test, so the first blocker counts as attacked
      // whatever its colour.
      attacks |= bit;
      if (occupancy & bit) break;
      f += step[0];
      r += step[1];
    }
  }
  return attacks;
}

}  // namespace

TEST(BitboardTables, MagicLookupsMatchSteppedRaysOverRandomOccupancies) {
  // A fixed seed makes a failing occupancy come back on the next run.
  std::mt19937_64 random(20240611);
  for (int square = 0; square < 64; ++square) {
    for (int i = 0; i < 3000; ++i) {
      // Sparse, medium and dense boards in turn.
      uint64_t occupancy = random();
      // Each AND halves the expected number of pieces: about 8 here, 16 in the next case and 32
      // when neither applies.
      if (i % 3 == 0) occupancy &= random() & random();
      if (i % 3 == 1) occupancy &= random();
      ASSERT_EQ(RookAttackSet(square, occupancy), SteppedAttacks(square, occupancy, true)) << square;
      ASSERT_EQ(BishopAttackSet(square, occupancy), SteppedAttacks(square, occupancy, false)) << square;
    }
    // An empty occupancy times any multiplier is zero, so the first slot of a block holds the
    // open-board attacks.
    EXPECT_EQ(SlidingAttacks[RookMagics[square].Offset], SteppedAttacks(square, 0, true));
    EXPECT_EQ(SlidingAttacks[BishopMagics[square].Offset], SteppedAttacks(square, 0, false));
  }
}

TEST(BitboardTables, BuiltInMultipliersFitAndAPoorOneIsRefused) {
  for (int square = 0; square < 64; ++square) {
    // The flag is true for bishops here, the reverse of the one SteppedAttacks takes.
    EXPECT_TRUE(MagicMultiplierFits(square, false, RookMagics[square].Multiplier)) << square;
    EXPECT_TRUE(MagicMultiplierFits(square, true, BishopMagics[square].Multiplier)) << square;
    // A product that keeps only the mask's own bits sends subsets with other
    // attacks to one slot.
    EXPECT_FALSE(MagicMultiplierFits(square, false, 1)) << square;
    // Zero sends all occupancies to slot 0, although their attacks differ.
    EXPECT_FALSE(MagicMultiplierFits(square, true, 0)) << square;
  }
}

TEST(BitboardTables, MaskSizesAndBlockOffsets) {
  // Edge squares a ray ends on are left out: a2 to a7 and b1 to g1 make 12, hence the shift of 64
  // - 12 = 52.
  EXPECT_EQ(std::popcount(RookMagics[Sq("a1")].Mask), 12);
  EXPECT_EQ(RookMagics[Sq("a1")].Shift, 52);
  EXPECT_EQ(std::popcount(RookMagics[Sq("d4")].Mask), 10);
  EXPECT_EQ(std::popcount(BishopMagics[Sq("a1")].Mask), 6);
  EXPECT_EQ(std::popcount(BishopMagics[Sq("d4")].Mask), 9);
  EXPECT_EQ(RookMagics[0].Offset, 0);
  EXPECT_EQ(RookMagics[Sq("h8")].Offset, 98304);
  EXPECT_EQ(BishopMagics[Sq("a1")].Offset, 102400);
  const TMagicEntry& last = BishopMagics[63];
  // The last block has 2^(64 - Shift) slots and must end exactly where the table does.
  EXPECT_EQ(last.Offset + (1 << (64 - last.Shift)), SlidingTableSize);
}

TEST(BitboardTables, RookFromCornerStopsAtFirstBlocker) {
  EXPECT_EQ(std::popcount(RookAttackSet(Sq("a1"), 0)), 14);
  EXPECT_EQ(RookAttackSet(Sq("a1"), Set({"a4"})) & FileMasks[0], Set({"a2", "a3", "a4"}));
}

TEST(BitboardTables, LinesAndBetween) {
  EXPECT_EQ(BetweenSquares[Sq("a1")][Sq("h8")], Set({"b2", "c3", "d4", "e5", "f6", "g7"}));
  EXPECT_EQ(BetweenSquares[Sq("a1")][Sq("b3")], 0u);
  EXPECT_EQ(BetweenSquares[Sq("e1")][Sq("e2")], 0u);
  EXPECT_EQ(LineThrough[Sq("c3")][Sq("e5")], Set({"a1", "b2", "c3", "d4", "e5", "f6", "g7", "h8"}));
  EXPECT_EQ(LineThrough[Sq("c3")][Sq("c3")], 0u);
  EXPECT_EQ(LineThrough[Sq("a1")][Sq("b3")], 0u);
}

TEST(BitboardTables, StepTables) {
  EXPECT_EQ(KingOuterRing[Sq("a1")], Set({"a3", "b3", "c3", "c2", "c1"}));
  EXPECT_EQ(std::popcount(KingOuterRing[Sq("e4")]), 16);
  EXPECT_EQ(PawnAttacks[0][Sq("a2")], Set({"b3"}));
  EXPECT_EQ(PawnAttacks[0][Sq("e8")], 0u);
  EXPECT_EQ(PawnAttacks[1][Sq("e1")], 0u);
  // The first index is the attacking pawn's colour: Black pawns hit d5 from above, White ones from
  // below.
  EXPECT_EQ(PawnAttackers[1][Sq("d5")], Set({"c6", "e6"}));
  EXPECT_EQ(PawnAttackers[0][Sq("d5")], Set({"c4", "e4"}));
  EXPECT_EQ(KnightAttacks[Sq("a1")], Set({"b3", "c2"}));
  EXPECT_EQ(std::popcount(KingAttacks[Sq("h8")]), 3);
  EXPECT_EQ(AdjacentFileMasks[0], FileMasks[1]);
  EXPECT_EQ(ForwardSpanMasks[0][Sq("a7")], Set({"a8", "b8"}));
  EXPECT_EQ(ForwardSpanMasks[1][Sq("h2")], Set({"g1", "h1"}));
  // From e4, d2 is a knight's jump and a8 and h1 lie on a diagonal; f7 is neither, so it drops
  // out.
  EXPECT_EQ(CheckCandidateMasks[Sq("e4")] & Set({"f7", "d2", "a8", "h1"}), Set({"d2", "a8", "h1"}));
}
