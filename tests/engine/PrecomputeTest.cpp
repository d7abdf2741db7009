/*
 * Compares the precomputed ray, king and knight tables with lists worked out by hand. Squares
 * count from a1 = 0 to h8 = 63, so one step east adds 1 and one step north adds 8. The comparison
 * includes order, so reordering a table fails the tests even if its squares are right.
 */
#include <gtest/gtest.h>

#include <vector>

#include "U_Precompute.h"

namespace {

template <size_t N>
std::vector<int> ListOf(const int8_t (&list)[N]) {
  // Reads up to the -1 that ends a list, or to the end of the array if there is none.
  std::vector<int> squares;
  for (size_t i = 0; i < N && list[i] != -1; ++i) squares.push_back(list[i]);
  return squares;
}

using V = std::vector<int>;

}  // namespace

TEST(Precompute, RaysInDirectionOrderToTheEdge) {
  EXPECT_EQ(ListOf(PrecomputedRays[0][RayE]), (V{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(ListOf(PrecomputedRays[0][RayNE]), (V{9, 18, 27, 36, 45, 54, 63}));
  EXPECT_EQ(ListOf(PrecomputedRays[0][RayS]), V{});
  EXPECT_EQ(ListOf(PrecomputedRays[0][RayNW]), V{});
  EXPECT_EQ(ListOf(PrecomputedRays[27][RaySE]), (V{20, 13, 6}));  // d4: e3 f2 g1
  EXPECT_EQ(ListOf(PrecomputedRays[27][RaySW]), (V{18, 9, 0}));
  EXPECT_EQ(ListOf(PrecomputedRays[27][RayW]), (V{26, 25, 24}));
  EXPECT_EQ(ListOf(PrecomputedRays[27][RayNW]), (V{34, 41, 48}));
  EXPECT_EQ(ListOf(PrecomputedRays[27][RayN]), (V{35, 43, 51, 59}));
  EXPECT_EQ(ListOf(PrecomputedRays[63][RayS]), (V{55, 47, 39, 31, 23, 15, 7}));
  EXPECT_EQ(PrecomputedRays[0][RayE][7], -1) << "every list ends in -1";
}

TEST(Precompute, KingAndKnightTargetsInTableOrder) {
  // King targets run clockwise from east. Steps off the board are left out without a gap, so a1
  // keeps only 1, 8 and 9.
  EXPECT_EQ(ListOf(PrecomputedKingMoves[27]), (V{28, 20, 19, 18, 26, 34, 35, 36}));
  EXPECT_EQ(ListOf(PrecomputedKingMoves[0]), (V{1, 8, 9}));
  EXPECT_EQ(ListOf(PrecomputedKingMoves[63]), (V{55, 54, 62}));
  EXPECT_EQ(ListOf(PrecomputedKnightMoves[27]), (V{44, 42, 33, 37, 12, 21, 10, 17}));
  EXPECT_EQ(ListOf(PrecomputedKnightMoves[0]), (V{17, 10}));
  EXPECT_EQ(ListOf(PrecomputedKnightMoves[7]), (V{22, 13}));
  EXPECT_EQ(ListOf(PrecomputedKnightMoves[62]), (V{47, 45, 52}));
  PrecomputeMoveTables();  // a later call finds them filled
  EXPECT_EQ(ListOf(PrecomputedKnightMoves[0]), (V{17, 10}));
}
