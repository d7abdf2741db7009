/*
 * Checks a table that learns how far a raw evaluation misses the search score for a pawn
 * structure, and corrects later evaluations by it. The fixture passes the same two pawn keys each
 * time, so Learn and Correct meet in one entry per side. Entries are held in 1/128 centipawn and
 * move toward the observed error by a depth-based weight out of 128, in integer arithmetic that
 * the tests trace.
 */
#include <gtest/gtest.h>

#include <memory>

#include "U_CorrectionHistory.h"

namespace {

// Ranks two and seven filled with pawns, with a1 as bit 0.
constexpr uint64_t WhitePawns = 0x000000000000FF00ull;
constexpr uint64_t BlackPawns = 0x00FF000000000000ull;

class CorrectionHistory : public ::testing::Test {
 protected:
  std::unique_ptr<TPawnCorrectionHistory> History = std::make_unique<TPawnCorrectionHistory>();

  void Learn(int side, int raw, int corrected, int score, int depth, TCorrectionBound bound) {
    History->Learn(side, WhitePawns, BlackPawns, raw, corrected, score, depth, bound);
  }
  int Correct(int side, int raw) { return History->Correct(side, WhitePawns, BlackPawns, raw); }
};

}  // namespace

TEST(CorrectionHistoryIndex, MixesBothKeysIntoSixteenBits) {
  EXPECT_EQ(TPawnCorrectionHistory::IndexOf(0, 0), 0);
  // One set bit in the White key: x = 1, then the finaliser.
  uint64_t x = 1;
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBull;
  x ^= x >> 31;
  EXPECT_EQ(TPawnCorrectionHistory::IndexOf(1, 0), static_cast<int>(x & 0xFFFF));
  // The Black key is rotated by 23 first, so bit 41 of it meets bit 0 of White's.
  EXPECT_EQ(TPawnCorrectionHistory::IndexOf(0, 1ull << 41), TPawnCorrectionHistory::IndexOf(1, 0));
  // The rotated bit and White's bit cancel to 0, and the finaliser maps 0 to 0.
  EXPECT_EQ(TPawnCorrectionHistory::IndexOf(1, 1ull << 41), 0);
  EXPECT_NE(TPawnCorrectionHistory::IndexOf(WhitePawns, BlackPawns),
            TPawnCorrectionHistory::IndexOf(BlackPawns, WhitePawns));
}

TEST_F(CorrectionHistory, FreshTableCorrectsNothingButCountsProbes) {
  EXPECT_EQ(Correct(1, 37), 37);
  // 84999 is the largest magnitude still corrected and counted; 85000 already belongs to the mate
  // range.
  EXPECT_EQ(Correct(-1, -84999), -84999);
  EXPECT_EQ(History->Probes(), 2);
  // Mate-range scores and bad sides are passed through uncounted.
  EXPECT_EQ(Correct(1, 90000), 90000);
  EXPECT_EQ(Correct(1, -85000), -85000);
  EXPECT_EQ(Correct(0, 12), 12);
  EXPECT_EQ(History->Probes(), 2);
}

TEST_F(CorrectionHistory, LearnMovesEntryTowardTheObservedError) {
  // Score - raw = 500 is capped at 128 cp: target 16384, weight 17 at depth 20.
  Learn(1, 0, 0, 500, 20, cbExact);
  EXPECT_EQ(History->Updates(), 1);
  EXPECT_EQ(Correct(1, 100), 100 + 2176 / 128);  // 2176 / 128 = 17
  EXPECT_EQ(Correct(-1, 100), 100) << "the other side's table is untouched";

  // Second step at depth 3 (weight 4): 2176 + (16384 - 2176) * 4 / 128 = 2620.
  Learn(1, 0, 0, 500, 3, cbExact);
  EXPECT_EQ(Correct(1, 0), 2620 / 128);

  // Negative values truncate toward zero. Score - raw = -49 on a fresh Black
  // entry at depth 1 (weight 2): -6272 * 2 / 128 = -98, which corrects by 0.
  Learn(-1, 50, 50, 1, 1, cbExact);
  EXPECT_EQ(Correct(-1, 10), 10);
  Learn(-1, 300, 300, 100, 16, cbExact);  // -98 + (-16384 + 98) * 17 / 128 = -98 - 2162 = -2260
  EXPECT_EQ(Correct(-1, 10), 10 - 17);    // -2260 / 128 = -17
  // The correction of -17 would give -85007, inside the mate range, so the result stops at -84999.
  EXPECT_EQ(Correct(-1, -84990), -84999) << "the result is clamped";
}

TEST_F(CorrectionHistory, LearnIgnoresWhatProvesNothing) {
  // A lower bound proves an error only when the score is above the corrected value, and an upper
  // bound only when it is below. Equality, as with 40 against 40, teaches nothing.
  const struct {
    const char* Name;
    int Side, Raw, Corrected, Score, Depth;
    TCorrectionBound Bound;
  } ignored[] = {
      {"side 0", 0, 0, 0, 100, 10, cbExact},
      {"depth 0", 1, 0, 0, 100, 0, cbExact},
      {"score exactly 0", 1, 60, 60, 0, 10, cbExact},
      {"mate score", 1, 0, 0, 85000, 10, cbExact},
      {"raw out of range", 1, -90000, 0, 100, 10, cbExact},
      {"corrected out of range", 1, 0, 90000, 100, 10, cbExact},
      {"lower bound not above estimate", 1, 0, 40, 40, 10, cbLower},
      {"upper bound not below estimate", 1, 0, 40, 50, 10, cbUpper},
  };
  for (const auto& c : ignored) {
    Learn(c.Side, c.Raw, c.Corrected, c.Score, c.Depth, c.Bound);
    EXPECT_EQ(History->Updates(), 0) << c.Name;
  }
  EXPECT_EQ(Correct(1, 0), 0);
  // The bound is compared with the corrected 40 and not with the raw 0: a score of 30 is above
  // raw, yet it counts as an upper bound.
  Learn(1, 0, 40, 30, 10, cbUpper);
  Learn(1, 0, 40, 50, 10, cbLower);
  EXPECT_EQ(History->Updates(), 2);
}

TEST_F(CorrectionHistory, EntriesStayWithinOneHundredTwentyEightCentipawns) {
  // With weight 17 the step truncates to 0 once the gap to 16384 is 7, since 7 * 17 = 119 is under
  // 128. The entry halts at 16377, which corrects by 127, hence the margin in the limits.
  for (int i = 0; i < 200; ++i) Learn(1, 0, 0, 5000, 30, cbExact);
  EXPECT_GE(Correct(1, 0), 120);
  EXPECT_LE(Correct(1, 0), 128);
  for (int i = 0; i < 200; ++i) Learn(1, 0, 0, -5000, 30, cbExact);
  EXPECT_LE(Correct(1, 0), -120);
  EXPECT_GE(Correct(1, 0), -128);
}

TEST_F(CorrectionHistory, ClearAndAssign) {
  Learn(1, 0, 0, 500, 20, cbExact);
  Correct(1, 0);
  auto copy = std::make_unique<TPawnCorrectionHistory>();
  // This probe gives the copy a count of its own, so the zero after Assign shows that counters are
  // reset and not carried over, while the learned 17 is.
  copy->Correct(1, WhitePawns, BlackPawns, 0);
  copy->Assign(*History);
  EXPECT_EQ(copy->Probes(), 0);
  EXPECT_EQ(copy->Updates(), 0);
  EXPECT_EQ(copy->Correct(1, WhitePawns, BlackPawns, 0), 17);
  History->Clear();
  EXPECT_EQ(History->Probes(), 0);
  EXPECT_EQ(History->Updates(), 0);
  EXPECT_EQ(Correct(1, 0), 0);
}
