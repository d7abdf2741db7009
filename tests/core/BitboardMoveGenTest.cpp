#include <gtest/gtest.h>

#include <algorithm>

#include "PositionTestSupport.h"

namespace {

using Texts = std::vector<std::string>;

bool Contains(const Texts& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

bool IsTactical(const TPosition& position, const TMove& move) {
  return move.Key == 1 || (PieceKind(position.Squares[move.From]) == Pawn && PieceKind(move.Piece) != Pawn);
}

// The legal list against making each pseudo-legal move and asking whether the
// mover's king stands attacked (castling also needs the king safe before and
// on the square it crosses), recursively.
void CheckLegalFilter(TPosition& p, int depth, const std::string& path) {
  const int side = p.SideToMove;
  const int king = p.KingSquare(side);
  std::vector<TMove> expected;
  for (const TMove& move : p.GeneratePseudoLegalMoves()) {
    if (move.From == -1) break;
    bool legal = true;
    if (PieceKind(move.Piece) == King && IsCastlingStep(move.From, move.To)) {
      legal = !p.IsSquareAttacked(side, king) && !p.IsSquareAttacked(side, (move.From + move.To) / 2);
    }
    TPositionUndo undo;
    ASSERT_TRUE(p.MakeMove(move, undo));
    legal = legal && !p.IsSquareAttacked(side, p.KingSquare(side));
    p.UnmakeMove(undo);
    if (legal) expected.push_back(move);
  }
  const TListMoves legal = p.GenerateLegalMoves();
  size_t count = 0;
  while (legal[count].From != -1) ++count;
  ASSERT_EQ(count, expected.size()) << path;
  for (size_t i = 0; i < count; ++i) {
    ASSERT_EQ(legal[i], expected[i]) << path;
    ASSERT_EQ(legal[i].Key, expected[i].Key) << path;
    if (depth > 1) {
      TPositionUndo undo;
      p.MakeMove(legal[i], undo);
      CheckLegalFilter(p, depth - 1, path + " " + MoveText(p, legal[i]));
      p.UnmakeMove(undo);
    }
  }
}

}  // namespace

TEST(BitboardMoveGen, LegalMovesAreThoseThatKeepTheKingSafe) {
  const char* fens[] = {
      "8/8/8/K2pP2r/8/8/8/7k w - d6 0 1",    // en passant along the king's rank
      "8/8/8/2k5/3pP3/8/8/3QK3 b - e3 0 1",  // the checking pawn taken en passant
      "4k3/8/8/2KPp2q/8/8/8/8 w - e6 0 1",
      "8/8/1k6/2b5/2pP4/8/5K2/8 b - d3 0 1",     // en passant against a diagonal pin
      "r3k2r/8/8/8/4q3/8/8/R3K2R w KQkq - 0 1",  // castling under fire
      "4k3/8/8/8/1b6/8/3P4/R3K2R w KQ - 0 1",    // pinned pawn, castling out of check
      "3k4/3r4/8/8/8/8/3RK3/8 w - - 0 1",       "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
  };
  for (const char* fen : fens) {
    TPosition p = PositionFromFen(fen);
    CheckLegalFilter(p, 3, fen);
  }
  for (const TPerftCase& c : PerftCases()) {
    TPosition p = PositionFromFen(c.Fen);
    CheckLegalFilter(p, 2, c.Name);
  }
  // Two White kings, an illegal set-up: each king steps only to safe squares
  // and the other pieces shield the king found last.
  int side = White;
  TBoard board = BoardFromFen("4k3/8/8/8/r6r/8/3R4/K6K w - - 0 1", side);
  TPosition twoKings = TPosition::FromMailbox(board, White);
  CheckLegalFilter(twoKings, 1, "two kings");
}

TEST(BitboardMoveGen, StartPositionOrder) {
  const TPosition p = PositionFromFen(StartPositionFEN);
  const Texts expected = {"b1a3", "b1c3", "g1f3", "g1h3", "a2a3", "a2a4", "b2b3", "b2b4", "c2c3", "c2c4",
                          "d2d3", "d2d4", "e2e3", "e2e4", "f2f3", "f2f4", "g2g3", "g2g4", "h2h3", "h2h4"};
  EXPECT_EQ(ListTexts(p, p.GenerateLegalMoves()), expected);
  EXPECT_EQ(ListTexts(p, p.GeneratePseudoLegalMoves()), expected);
  const TListMoves moves = p.GenerateLegalMoves();
  EXPECT_EQ(moves[20].From, -1);
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(moves[i].Key, 0);
    EXPECT_EQ(moves[i].Piece, p.Squares[moves[i].From]);
  }
}

TEST(BitboardMoveGen, PromotionsAndCapturesInOrder) {
  const TPosition p = PositionFromFen("r1n1k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
  const TListMoves list = p.GeneratePseudoLegalMoves();
  // The king on e1 comes first; the pawn's moves follow.
  const Texts moves = ListTexts(p, list);
  const Texts expected = {"b7b8q", "b7b8r", "b7b8b", "b7b8n", "b7a8q", "b7a8r",
                          "b7a8b", "b7a8n", "b7c8q", "b7c8r", "b7c8b", "b7c8n"};
  ASSERT_EQ(moves.size(), 5 + expected.size());
  EXPECT_EQ(Texts(moves.begin() + 5, moves.end()), expected);
  EXPECT_EQ(list[5].Key, 0);
  EXPECT_EQ(list[9].Key, 1);
  EXPECT_EQ(list[5].Piece, Queen);
  EXPECT_EQ(list[8].Piece, Knight);
}

TEST(BitboardMoveGen, CastlingIsPseudoLegalButFilteredWhenUnsafe) {
  struct Case {
    const char* Fen;
    bool LegalShort;
  };
  const Case cases[] = {
      {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", true},    {"4k3/8/8/8/8/8/8/r3K2R w K - 0 1", false},  // in check
      {"4k3/8/8/8/8/8/5r2/4K2R w K - 0 1", false},                                              // f1 attacked
      {"4k3/8/8/8/8/8/6r1/4K2R w K - 0 1", false},                                              // g1 attacked
      {"4k3/8/8/8/8/8/7r/4K2R w K - 0 1", true},                                                // only h1 attacked
  };
  for (const Case& c : cases) {
    const TPosition p = PositionFromFen(c.Fen);
    EXPECT_TRUE(Contains(ListTexts(p, p.GeneratePseudoLegalMoves()), "e1g1")) << c.Fen;
    EXPECT_EQ(Contains(ListTexts(p, p.GenerateLegalMoves()), "e1g1"), c.LegalShort) << c.Fen;
  }
  // No right, a blocked path or a missing rook: not even pseudo-legal.
  for (const char* fen : {"4k3/8/8/8/8/8/8/4K2R w - - 0 1", "4k3/8/8/8/8/8/8/4KN1R w K - 0 1",
                          "4k3/8/8/8/8/8/8/4K2B w K - 0 1", "4k3/8/8/8/8/8/8/R2QK3 w Q - 0 1"}) {
    const TPosition p = PositionFromFen(fen);
    const Texts moves = ListTexts(p, p.GeneratePseudoLegalMoves());
    EXPECT_FALSE(Contains(moves, "e1g1") || Contains(moves, "e1c1")) << fen;
  }
  const TPosition black = PositionFromFen("r3k3/8/8/8/8/8/8/4K3 b q - 0 1");
  EXPECT_TRUE(Contains(ListTexts(black, black.GenerateLegalMoves()), "e8c8"));
}

TEST(BitboardMoveGen, EnPassantNeedsAVictim) {
  // d6 is the target, but the d5 pawn is missing in the second position.
  const TPosition with = PositionFromFen("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
  EXPECT_TRUE(Contains(ListTexts(with, with.GenerateLegalMoves()), "e5d6"));
  TBoard board = with.ToMailbox();
  board[35] = 0;
  const TPosition without = TPosition::FromMailbox(board, White);
  EXPECT_FALSE(Contains(ListTexts(without, without.GeneratePseudoLegalMoves()), "e5d6"));
}

TEST(BitboardMoveGen, PinnedPiecesMoveOnlyAlongThePin) {
  const TPosition p = PositionFromFen("4r1k1/8/8/8/8/8/4R3/4K3 w - - 0 1");
  Texts rookMoves;
  for (const std::string& m : ListTexts(p, p.GenerateLegalMoves())) {
    if (m.rfind("e2", 0) == 0) rookMoves.push_back(m);
  }
  EXPECT_EQ(rookMoves, (Texts{"e2e3", "e2e4", "e2e5", "e2e6", "e2e7", "e2e8"}));
  // En passant that would uncover the king along the rank.
  const TPosition ep = PositionFromFen("8/8/8/K2pP2r/8/8/8/7k w - d6 0 1");
  EXPECT_FALSE(Contains(ListTexts(ep, ep.GenerateLegalMoves()), "e5d6"));
}

TEST(BitboardMoveGen, InCheckOnlyEvasionsRemain) {
  // Knight check: capture it or step away. Rook check: block, capture or step.
  const TPosition knight = PositionFromFen("4k3/8/8/8/8/3n4/8/R3K2R w KQ - 0 1");
  EXPECT_EQ(ListTexts(knight, knight.GenerateLegalMoves()), (Texts{"e1d1", "e1f1", "e1d2", "e1e2"}));
  const TPosition rook = PositionFromFen("4r1k1/8/8/8/8/8/3B4/R3K3 w Q - 0 1");
  EXPECT_EQ(ListTexts(rook, rook.GenerateLegalMoves()), (Texts{"e1d1", "e1f1", "e1f2", "d2e3"}));
}

TEST(BitboardMoveGen, AtMostLegalMoves) {
  struct Case {
    const char* Fen;
    int Limit;
    bool Expected;
  };
  const Case cases[] = {
      {"R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", 0, true},  // mate
      {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 0, true},     // stalemate
      {"7k/8/6K1/8/8/8/8/5Q2 b - - 0 1", 0, false},
      {"7k/8/6K1/8/8/8/8/5Q2 b - - 0 1", 1, true},  // only h8g8
      {StartPositionFEN, 19, false},
      {StartPositionFEN, 20, true},
      {"R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", -1, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PositionFromFen(c.Fen).HasAtMostLegalMoves(c.Limit), c.Expected) << c.Fen << " " << c.Limit;
  }
}

TEST(BitboardMoveGen, SearchListsPutTacticalMovesFirst) {
  for (const TPerftCase& c : PerftCases()) {
    const TPosition p = PositionFromFen(c.Fen);
    const TListMoves legal = p.GenerateLegalMoves();
    std::vector<TMove> tactical;
    std::vector<TMove> quiet;
    for (const TMove& m : legal) {
      if (m.From == -1) break;
      (IsTactical(p, m) ? tactical : quiet).push_back(m);
    }
    TListMoves moves;
    int count = -1;
    p.GenerateSearchLegalMoves(moves, count);
    ASSERT_EQ(count, static_cast<int>(tactical.size())) << c.Name;
    std::vector<TMove> expected = tactical;
    expected.insert(expected.end(), quiet.begin(), quiet.end());
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(moves[i], expected[i]) << c.Name << " " << i;
      EXPECT_EQ(moves[i].Key, expected[i].Key);
    }
    EXPECT_EQ(moves[expected.size()].From, -1);

    p.GenerateSearchLegalTacticalMoves(moves, count);
    ASSERT_EQ(count, static_cast<int>(tactical.size())) << c.Name;
    for (size_t i = 0; i < tactical.size(); ++i) EXPECT_EQ(moves[i], tactical[i]) << c.Name << " " << i;
    EXPECT_EQ(moves[tactical.size()].From, -1);
  }
}

// The count without a list agrees with the legal list at every node of the
// reference trees, and in the positions where the filter works hardest.
void ExpectCountMatchesList(TPosition& p, int depth, const char* name) {
  TListMoves moves;
  const int listed = p.GenerateLegalMoves(moves);
  ASSERT_EQ(p.CountLegalMoves(), listed) << name << " " << MoveText(p, moves[0]);
  if (depth == 0) return;
  for (int i = 0; i < listed; ++i) {
    TPositionUndo undo;
    p.MakeMove(moves[i], undo);
    ExpectCountMatchesList(p, depth - 1, name);
    p.UnmakeMove(undo);
  }
}

TEST(BitboardMoveGen, CountingAgreesWithTheLegalList) {
  for (const TPerftCase& c : PerftCases()) {
    TPosition p = PositionFromFen(c.Fen);
    ExpectCountMatchesList(p, 3, c.Name);
  }
  const char* const special[] = {
      "8/8/8/K2pP2r/8/8/8/7k w - d6 0 1",    // en passant would uncover the king
      "8/8/3k4/2pP4/8/8/8/3K4 w - c6 0 1",   // en passant takes the checker
      "4k3/8/8/8/8/3n4/8/R3K2R w KQ - 0 1",  // check: no castling
      "4k3/8/8/8/1b6/8/3P4/4K3 w - - 0 1",   // a pinned pawn may not step
      "4k3/8/8/8/8/8/4r3/4K2r w - - 0 1",    // double check
      "r1n1k3/1P6/8/8/8/8/8/4K3 w - - 0 1",  // promotions, pushed and taken
      "4k3/8/8/8/8/8/1p6/R1Q1K3 b - - 0 1",  // Black promotes
      "4k3/8/8/b7/8/8/3P4/4K3 w - - 0 1",    // a pinned pawn's capture on the pin line
  };
  for (const char* fen : special) {
    TPosition p = PositionFromFen(fen);
    ExpectCountMatchesList(p, 2, fen);
  }
  int side = White;
  TBoard board = BoardFromFen("4k3/8/8/8/8/8/r7/R3K3 w Q - 0 1", side);
  board[4] = 0;
  TPosition kingless = TPosition::FromMailbox(board, White);
  ExpectCountMatchesList(kingless, 1, "without a White king");
}

TEST(BitboardMoveGen, SideWithoutKingKeepsEveryPseudoLegalMove) {
  int side = White;
  TBoard board = BoardFromFen("4k3/8/8/8/8/8/r7/R3K3 w Q - 0 1", side);
  board[4] = 0;  // the White king leaves the board
  const TPosition p = TPosition::FromMailbox(board, White);
  EXPECT_EQ(p.WhiteKingSquare, -1);
  EXPECT_EQ(ListTexts(p, p.GenerateLegalMoves()), ListTexts(p, p.GeneratePseudoLegalMoves()));
  EXPECT_FALSE(p.HasAtMostLegalMoves(0));
}

TEST(BitboardMoveGen, ListsNeverOverflowInAbsurdPositions) {
  // Queens on the whole rim have 278 moves; a list keeps what fits.
  TBoard board{};
  board[BoardEnPassant] = -1;
  for (int s = 0; s < 64; ++s) board[s] = (0x7f818181818181feULL >> s) & 1 ? Queen : 0;
  board[0] = King;
  board[63] = -King;
  for (const int side : {White, Black}) {
    const TPosition p = TPosition::FromMailbox(board, side);
    for (const TListMoves& list : {p.GeneratePseudoLegalMoves(), p.GenerateLegalMoves()}) {
      int count = 0;
      while (count < 256 && list[count].From != -1) ++count;
      EXPECT_LT(count, 256);
      if (side == White) {
        EXPECT_GT(count, 200);
      }
      for (int i = 0; i < count; ++i) EXPECT_EQ(p.Squares[list[i].From] * side > 0, true);
    }
    TListMoves moves;
    int tactical = 0;
    p.GenerateSearchLegalMoves(moves, tactical);
    EXPECT_LE(tactical, 255);
  }
}

TEST(BitboardMoveGen, PerftMatchesReferenceCounts) {
  for (const TPerftCase& c : PerftCases()) {
    TPosition p = PositionFromFen(c.Fen);
    const TPosition before = p;
    // The deeper counts run in the slow tests.
    for (size_t depth = 1; depth <= c.Counts.size() && c.Counts[depth - 1] <= 12000000; ++depth) {
      EXPECT_EQ(p.Perft(static_cast<int>(depth)), c.Counts[depth - 1]) << c.Name << " depth " << depth;
    }
    EXPECT_EQ(p.ToMailbox(), before.ToMailbox());
  }
  TPosition start = PositionFromFen(PerftCases()[0].Fen);
  EXPECT_EQ(start.Perft(0), 1u);
  EXPECT_EQ(start.Perft(-3), 1u);
}
