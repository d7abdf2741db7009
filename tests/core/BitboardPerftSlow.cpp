#include <gtest/gtest.h>

#include "PositionTestSupport.h"

// The deepest published count of each reference position, one test each so
// that they run side by side.
class BitboardPerftSlow : public ::testing::TestWithParam<size_t> {};

TEST_P(BitboardPerftSlow, DeepestCountMatches) {
  const TPerftCase& c = PerftCases()[GetParam()];
  TPosition p = PositionFromFen(c.Fen);
  const size_t depth = c.Counts.size();
  EXPECT_EQ(p.Perft(static_cast<int>(depth)), c.Counts[depth - 1]) << c.Name << " depth " << depth;
}

INSTANTIATE_TEST_SUITE_P(ReferencePositions, BitboardPerftSlow, ::testing::Range<size_t>(0, PerftCases().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           return std::string(PerftCases()[info.param].Name);
                         });
