/*
 * Tests reading a FEN into a board array plus a side to move, and writing it back. The board
 * carries the pieces and also the king squares, castling flags, en passant square and halfmove
 * clock, while the fullmove number travels separately through FullmoveFromFEN. Placement and side
 * are read strictly, the later fields leniently with fallbacks.
 */
#include <gtest/gtest.h>

#include "U_FEN.h"

namespace {

TBoard Read(const char* fen, int& side) {
  TBoard board{};
  // EXPECT is used because ASSERT needs a function returning void; after a failure the board is
  // still returned and the test goes on.
  EXPECT_TRUE(ParseFEN(fen, board, side)) << fen;
  return board;
}

}  // namespace

TEST(FEN, ReadsAndWritesBackIdentically) {
  const char* fens[] = {
      StartPositionFEN,
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e6 0 2",
      "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
      "8/2k5/8/8/8/8/5K2/8 b - - 37 61",
      "4k3/8/8/8/8/8/8/R3K2R w Kq - 100 90",
  };
  for (const char* fen : fens) {
    int side = 0;
    const TBoard board = Read(fen, side);
    // The board has no room for the fullmove number, so it is taken from the text again; without
    // it the last field would not match.
    EXPECT_EQ(BoardToFEN(board, side, FullmoveFromFEN(fen)), fen);
  }
}

TEST(FEN, StartPositionBytes) {
  int side = 0;
  const TBoard board = Read(StartPositionFEN, side);
  EXPECT_EQ(side, White);
  EXPECT_EQ(board[BoardWhiteKing], 4);
  EXPECT_EQ(board[BoardBlackKing], 60);
  // The loop relies on the castling flags having consecutive indices from BoardWhiteShort to
  // BoardBlackLong.
  for (int b = BoardWhiteShort; b <= BoardBlackLong; ++b) EXPECT_EQ(board[b], 1);
  EXPECT_EQ(board[BoardEnPassant], -1);
  EXPECT_EQ(board[BoardHalfmove], 0);
  EXPECT_EQ(board[0], Rook);
  EXPECT_EQ(board[59], -Queen);
  for (int b = 72; b < 128; ++b) EXPECT_EQ(board[b], 0);
  EXPECT_EQ(board, StartPositionBoard()) << "the start board and its FEN say the same";
}

TEST(FEN, MalformedTextsFail) {
  // Four fields are the minimum, so the three-field text fails although its placement is good. The
  // two counters may be missing, as the lenient cases below show.
  const char* bad[] = {
      "",
      "   ",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq",          // three fields
      "rnbqkbnr/ppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",     // seven files
      "rnbqkbnr/ppppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",   // nine files
      "rnbqkbnr/pppppppp/72/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",   // digits past the h-file
      "rnbqkbnr/pppppppp/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",      // seven ranks
      "rnbqkbnr/pppppppp/8/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",  // nine ranks
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/ w KQkq - 0 1",   // slash after rank 1
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN w KQkq - 0 1",     // short last rank
      "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "rnbqkbnr/pppppppp/08/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQXBNR w KQkq - 0 1",  // unknown letter
      "rnbq1bnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",  // no Black king
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1BNR w KQkq - 0 1",  // no White king
      "8/8/8/8/8/8/8/8 w - - 0 1",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR white KQkq - 0 1",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1",
  };
  for (const char* fen : bad) {
    TBoard board{};
    int side = 0;
    EXPECT_FALSE(ParseFEN(fen, board, side)) << fen;
  }
}

TEST(FEN, PlacementAloneNeedsNoKings) {
  TBoard board{};
  EXPECT_TRUE(ParsePlacement("8/8/8/8/8/8/8/8", board));
  // No king and no en passant square are -1, because 0 would mean a1.
  EXPECT_EQ(board[BoardWhiteKing], -1);
  EXPECT_EQ(board[BoardBlackKing], -1);
  EXPECT_EQ(board[BoardEnPassant], -1);
  EXPECT_TRUE(ParsePlacement("44/8/8/8/8/8/8/8", board));  // adjacent digits add up
  EXPECT_FALSE(ParsePlacement("", board));
}

TEST(FEN, LenientFields) {
  // Unusable later fields fall back instead of failing the parse: e9 gives no en passant square,
  // and -5 or 12x gives a clock of 0. The clock is capped at 100, even for a number too large for
  // an int. Unknown castling letters are skipped, so xKy still grants K, and the en passant rank
  // is not checked, so a1 is kept as 0.
  const struct {
    const char* fen;
    int side, enPassant, halfmove;
    bool whiteShort, blackLong;
  } cases[] = {
      {"  4k3/8/8/8/8/8/8/4K3   W  -  -  7 9 \n", White, -1, 7, false, false},
      {"4k3/8/8/8/8/8/8/4K3\tB\tqK\t-", Black, -1, 0, true, true},
      {"4k3/8/8/8/8/8/8/4K3 w - E3 250 1", White, 20, 100, false, false},
      {"4k3/8/8/8/8/8/8/4K3 w - e9 -5 1", White, -1, 0, false, false},
      {"4k3/8/8/8/8/8/8/4K3 w xKy e 12x 1", White, -1, 0, true, false},
      {"4k3/8/8/8/8/8/8/4K3 w - a1 99999999999999 1", White, 0, 100, false, false},
  };
  for (const auto& c : cases) {
    TBoard board{};
    int side = 0;
    ASSERT_TRUE(ParseFEN(c.fen, board, side)) << c.fen;
    EXPECT_EQ(side, c.side) << c.fen;
    EXPECT_EQ(board[BoardEnPassant], c.enPassant) << c.fen;
    EXPECT_EQ(board[BoardHalfmove], c.halfmove) << c.fen;
    // Castling flags are compared as zero or nonzero, not by exact value.
    EXPECT_EQ(board[BoardWhiteShort] != 0, c.whiteShort) << c.fen;
    EXPECT_EQ(board[BoardBlackLong] != 0, c.blackLong) << c.fen;
  }
}

TEST(FEN, HalfmoveIgnoredOnRequest) {
  TBoard board{};
  int side = 0;
  // With the last argument false the 42 is dropped and the clock stays 0.
  ASSERT_TRUE(ParseFEN("4k3/8/8/8/8/8/8/4K3 w - - 42 1", board, side, false));
  EXPECT_EQ(board[BoardHalfmove], 0);
}

TEST(FEN, FullmoveDefaultsToOne) {
  // A missing, zero, negative or non-numeric move number gives 1, as does an empty text.
  const struct {
    const char* fen;
    int fullmove;
  } cases[] = {
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 17", 17}, {"4k3/8/8/8/8/8/8/4K3 w - - 0", 1},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 0", 1},   {"4k3/8/8/8/8/8/8/4K3 w - - 0 x", 1},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 -3", 1},  {"", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(FullmoveFromFEN(c.fen), c.fullmove) << c.fen;
}

TEST(FEN, WriterKeepsToItsTables) {
  TBoard board{};
  // Piece codes outside -6 to 6 are written as empty squares, so the first four squares merge into
  // the 4 before the K.
  board[0] = 7;
  board[1] = -7;
  board[2] = -128;
  board[3] = 127;
  board[4] = King;
  board[60] = -King;
  // 64 is one past h8, so the writer must put a dash instead of a square.
  board[BoardEnPassant] = 64;
  EXPECT_EQ(BoardToFEN(board, Black, 0), "4k3/8/8/8/8/8/8/4K3 b - - 0 1");
  board[BoardEnPassant] = 20;
  board[BoardBlackShort] = 5;
  // A side of 0 is written as b, a flag of 5 counts as set, and a fullmove number below 1 becomes
  // 1.
  EXPECT_EQ(BoardToFEN(board, 0, -4), "4k3/8/8/8/8/8/8/4K3 b k e3 0 1");
  board[BoardEnPassant] = -100;
  EXPECT_EQ(BoardToFEN(board, White, 3), "4k3/8/8/8/8/8/8/4K3 w k - 0 3");
}

TEST(FEN, PieceLetters) {
  // The letters stand in the order of the piece codes, so the letter at index k - 1 belongs to
  // kind k.
  const char* letters = "PNBRQK";
  for (int k = 1; k <= 6; ++k) {
    EXPECT_EQ(PieceFromLetter(letters[k - 1]), k);
    // In ASCII a lower-case letter is 32 above its capital, so N + 32 is n, which must give -2.
    EXPECT_EQ(PieceFromLetter(static_cast<char>(letters[k - 1] + 32)), -k);
  }
  for (char ch : {'0', '9', 'x', ' ', '/', '\0'}) EXPECT_EQ(PieceFromLetter(ch), 0) << ch;
}
