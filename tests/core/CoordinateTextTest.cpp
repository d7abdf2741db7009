/*
 * Pins down how squares and coordinate moves are parsed and written, using tables of good and bad
 * texts. Squares run from a1 = 0 to h8 = 63, and promotion kinds 2 to 5 are the letters n, b, r
 * and q. Parsing is strict: upper case, surplus characters and a move to its own square are
 * refused.
 */
#include <gtest/gtest.h>

#include "U_CoordinateText.h"

TEST(SquareText, ParsesAndWrites) {
  const struct {
    const char* text;
    int square;
  } cases[] = {{"a1", 0},  {"h1", 7}, {"e4", 28}, {"h8", 63}, {"a9", -1},
               {"A1", -1}, {"a", -1}, {"i1", -1}, {"a0", -1}, {"a1 ", -1}};
  for (const auto& c : cases) {
    // 99 is no result the parser should give, so a -1 afterwards proves that a failed parse writes
    // the square too.
    int square = 99;
    EXPECT_EQ(TryParseSquare(c.text, square), c.square >= 0) << c.text;
    EXPECT_EQ(square, c.square) << c.text;
  }
  EXPECT_EQ(SquareToText(0), "a1");
  EXPECT_EQ(SquareToText(63), "h8");
  EXPECT_EQ(SquareToText(-1), "");
  EXPECT_EQ(SquareToText(64), "");
  EXPECT_EQ(SquareToText(127), "");
}

TEST(CoordMoveText, GoodAndBadTexts) {
  const struct {
    const char* text;
    bool ok;
    int from, to, promotion;
  } cases[] = {
      {"e2e4", true, 12, 28, 0},  {"e7e8q", true, 52, 60, 5}, {"a7a8n", true, 48, 56, 2}, {"h2h1r", true, 15, 7, 4},
      {"b7b8b", true, 49, 57, 3}, {"e7e8Q", false, 0, 0, 0},  {"E2E4", false, 0, 0, 0},   {"e2e2", false, 0, 0, 0},
      {"e2e", false, 0, 0, 0},    {"e2e4x", false, 0, 0, 0},  {"i2e4", false, 0, 0, 0},   {"e7e8k", false, 0, 0, 0},
      {"", false, 0, 0, 0},       {"e2e4qq", false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    TCoordMove m;
    ASSERT_EQ(TryParseCoordMove(c.text, m), c.ok) << c.text;
    // The fields are compared only after a successful parse; for refused texts the table's zeros
    // are mere filler.
    if (c.ok) {
      EXPECT_EQ(m.FromSquare, c.from) << c.text;
      EXPECT_EQ(m.ToSquare, c.to) << c.text;
      EXPECT_EQ(m.Promotion, c.promotion) << c.text;
    }
  }
}

TEST(CoordMoveText, SameCoordMoveNeedsThePromotion) {
  TCoordMove withQueen, without;
  ASSERT_TRUE(TryParseCoordMove("e7e8q", withQueen));
  // The parser sees no board, so it accepts e7e8 without knowing whether a pawn moves.
  ASSERT_TRUE(TryParseCoordMove("e7e8", without));
  EXPECT_FALSE(SameCoordMove(withQueen, without));
  EXPECT_TRUE(SameCoordMove(withQueen, withQueen));
}

TEST(CoordMoveText, WritesWhatItReads) {
  for (const char* text : {"e2e4", "e7e8q", "a2a1n", "h7h8r", "b7b8b"}) {
    TCoordMove m;
    ASSERT_TRUE(TryParseCoordMove(text, m)) << text;
    EXPECT_EQ(CoordMoveToText(m), text);
  }
  // Kinds that are no promotion add no letter.
  for (int8_t kind : {0, 1, 6}) EXPECT_EQ(CoordMoveToText(TCoordMove{12, 28, kind}), "e2e4") << int(kind);
}

TEST(CoordMoveText, MoveTextAddsAPromotionLetterOnlyForAPawn) {
  struct TCase {
    TMove Move;
    int Mover;
    const char* Text;
  };
  // The mover decides on the letter and its sign is ignored, so -Knight by -Pawn gives n. A
  // from-square of -1 writes as empty text, leaving just "e4".
  const TCase cases[] = {
      {{52, 60, Queen, 0}, Pawn, "e7e8q"}, {{11, 3, -Knight, 0}, -Pawn, "d2d1n"}, {{52, 60, Queen, 0}, Empty, "e7e8"},
      {{0, 56, Rook, 0}, Rook, "a1a8"},    {{12, 28, Pawn, 0}, Pawn, "e2e4"},     {{-1, 28, Pawn, 0}, Pawn, "e4"},
  };
  for (const TCase& c : cases) EXPECT_EQ(MoveCoordText(c.Move, c.Mover), c.Text) << c.Text;
}
