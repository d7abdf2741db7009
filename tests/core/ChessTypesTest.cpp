#include <gtest/gtest.h>

#include "U_ChessTypes.h"

namespace {

TBoard EmptyBoard() {
  TBoard b{};
  b[BoardWhiteKing] = -1;
  b[BoardBlackKing] = -1;
  b[BoardEnPassant] = -1;
  return b;
}

}  // namespace

TEST(PieceSquareTables, TellingRowsAndMaterial) {
  // Rank 7 of the middlegame pawn table, rank 8 of the middlegame knight table
  // and rank 8 of the endgame king table, read a-file to h-file.
  const int pawnRank7[8] = {98, 134, 61, 95, 68, 126, 34, -11};
  const int knightRank8[8] = {-167, -89, -34, -49, 61, -97, -15, -107};
  const int kingRank8[8] = {-74, -35, -18, -18, -11, 15, 4, -17};
  for (int f = 0; f < 8; ++f) {
    EXPECT_EQ(PstMG[Pawn][48 + f], pawnRank7[f]);
    EXPECT_EQ(PstMG[Knight][56 + f], knightRank8[f]);
    EXPECT_EQ(PstEG[King][56 + f], kingRank8[f]);
  }
  const int mg[7] = {0, 82, 337, 365, 477, 1025, 0};
  const int eg[7] = {0, 94, 281, 297, 512, 936, 0};
  for (int k = 0; k <= 6; ++k) {
    EXPECT_EQ(PestoMaterialMG[k], mg[k]);
    EXPECT_EQ(PestoMaterialEG[k], eg[k]);
  }
  EXPECT_EQ(PieceSquareMG[Pawn][28], 82 + PstMG[Pawn][28]);
  EXPECT_EQ(PieceSquareMG[-Pawn][36], -PieceSquareMG[Pawn][28]);
}

TEST(PieceSquareTables, BlackMirrorsWhiteAndEmptyRowIsZero) {
  for (int k = 1; k <= 6; ++k) {
    for (int s = 0; s < 64; ++s) {
      EXPECT_EQ(PieceSquareMG[-k][s], -PieceSquareMG[k][s ^ 56]) << k << " " << s;
      EXPECT_EQ(PieceSquareEG[-k][s], -PieceSquareEG[k][s ^ 56]) << k << " " << s;
    }
  }
  for (int s = 0; s < 64; ++s) {
    EXPECT_EQ(PieceSquareMG[0][s], 0);
    EXPECT_EQ(PieceSquareEG[0][s], 0);
  }
  // Pawns never stand on the first or last rank.
  for (int f = 0; f < 8; ++f) {
    EXPECT_EQ(PstMG[Pawn][f], 0);
    EXPECT_EQ(PstEG[Pawn][56 + f], 0);
  }
}

TEST(Moves, SameMoveComparesThreeBytes) {
  const TMove a{12, 28, 1, 0};
  const TMove b{12, 28, 1, 7};
  const TMove c{52, 60, 5, 0};
  const TMove d{52, 60, 2, 0};
  EXPECT_EQ(a, b);
  EXPECT_NE(c, d);
  EXPECT_TRUE(NoMove.IsNone());
  EXPECT_FALSE(a.IsNone());
}

TEST(CapturedPieces, PromotionSurplusOffsetsPawns) {
  TBoard start = EmptyBoard();
  for (int f = 0; f < 8; ++f) start[48 + f] = -Pawn;
  start[59] = -Queen;
  start[57] = -Knight;
  TBoard now = start;
  // White took two Black pawns and the knight; a third Black pawn became a queen.
  now[48] = now[49] = now[50] = 0;
  now[57] = 0;
  now[3] = -Queen;
  EXPECT_EQ(CapturedPieces(start, now, White), (std::vector<int8_t>{Knight, Pawn, Pawn}));
  // Black has lost nothing of White's.
  EXPECT_TRUE(CapturedPieces(start, now, Black).empty());
}

TEST(CapturedPieces, OrdersQueensFirstAndIgnoresKings) {
  TBoard start = EmptyBoard();
  start[0] = Rook;
  start[3] = Queen;
  start[4] = King;
  start[8] = Pawn;
  start[1] = Knight;
  TBoard now = EmptyBoard();
  EXPECT_EQ(CapturedPieces(start, now, Black), (std::vector<int8_t>{Queen, Rook, Knight, Pawn}));
}
