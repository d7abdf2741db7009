/*
 * Turns constant positional tables into the lookup tables of the evaluation, and works out
 * captured pieces by comparing two boards. InitChessCore runs InitPieceSquareTables once; until
 * then the lookup tables hold zeros, so it has to come before their first use. The constants are
 * listed from the eighth rank down while squares count from a1 up, and the initialisation flips
 * them. It first fills the purely positional tables, then adds material and sign to get those
 * indexed by piece code. CapturedPieces reads none of these tables.
 */
#include "U_ChessTypes.h"

#include <mutex>

namespace {

// The PeSTO tables, listed with the eighth rank first (a8 .. h8, a7 .. h1).
constexpr int16_t MgPawn[64] = {0,   0,  0,   0,   0,   0,  0,  0,   98,  134, 61, 95,  68, 126, 34, -11,
                                -6,  7,  26,  31,  65,  56, 25, -20, -14, 13,  6,  21,  23, 12,  17, -23,
                                -27, -2, -5,  12,  17,  6,  10, -25, -26, -4,  -4, -10, 3,  3,   33, -12,
                                -35, -1, -20, -23, -15, 24, 38, -22, 0,   0,   0,  0,   0,  0,   0,  0};
// The first and last eight entries are zero because a pawn cannot stand on either end rank.
constexpr int16_t EgPawn[64] = {0,  0,   0,  0,  0,  0,  0,  0,  178, 173, 158, 134, 147, 132, 165, 187,
                                94, 100, 85, 67, 56, 53, 82, 84, 32,  24,  13,  5,   -2,  4,   17,  17,
                                13, 9,   -3, -7, -7, -8, 3,  -1, 4,   7,   -6,  1,   0,   -5,  -1,  -8,
                                13, 8,   8,  10, 13, 0,  2,  -7, 0,   0,   0,   0,   0,   0,   0,   0};
constexpr int16_t MgKnight[64] = {-167, -89, -34, -49, 61, -97, -15, -107, -73,  -41, 72,  36,  23,  62,  7,   -17,
                                  -47,  60,  37,  65,  84, 129, 73,  44,   -9,   17,  19,  53,  37,  69,  18,  22,
                                  -13,  4,   16,  13,  28, 19,  21,  -8,   -23,  -9,  12,  10,  19,  17,  25,  -16,
                                  -29,  -53, -12, -3,  -1, 18,  -14, -19,  -105, -21, -58, -33, -17, -28, -19, -23};
constexpr int16_t EgKnight[64] = {-58, -38, -13, -28, -31, -27, -63, -99, -25, -8,  -25, -2,  -9,  -25, -24, -52,
                                  -24, -20, 10,  9,   -1,  -9,  -19, -41, -17, 3,   22,  22,  22,  11,  8,   -18,
                                  -18, -6,  16,  25,  16,  17,  4,   -18, -23, -3,  -1,  15,  10,  -3,  -20, -22,
                                  -42, -20, -10, -5,  -2,  -20, -23, -44, -29, -51, -23, -15, -22, -18, -50, -64};
constexpr int16_t MgBishop[64] = {-29, 4,  -82, -37, -25, -42, 7,  -8, -26, 16, -18, -13, 30,  59,  18,  -47,
                                  -16, 37, 43,  40,  35,  50,  37, -2, -4,  5,  19,  50,  37,  37,  7,   -2,
                                  -6,  13, 13,  26,  34,  12,  10, 4,  0,   15, 15,  15,  14,  27,  18,  10,
                                  4,   15, 16,  0,   7,   21,  33, 1,  -33, -3, -14, -21, -13, -12, -39, -21};
constexpr int16_t EgBishop[64] = {-14, -21, -11, -8, -7, -9, -17, -24, -8,  -4, 7,   -12, -3, -13, -4, -14,
                                  2,   -8,  0,   -1, -2, 6,  0,   4,   -3,  9,  12,  9,   14, 10,  3,  2,
                                  -6,  3,   13,  19, 7,  10, -3,  -9,  -12, -3, 8,   10,  13, 3,   -7, -15,
                                  -14, -18, -7,  -1, 4,  -9, -15, -27, -23, -9, -23, -5,  -9, -16, -5, -17};
constexpr int16_t MgRook[64] = {32,  42,  32,  51, 63, 9,  31, 43,  27,  32,  58,  62,  80, 67, 26,  44,
                                -5,  19,  26,  36, 17, 45, 61, 16,  -24, -11, 7,   26,  24, 35, -8,  -20,
                                -36, -26, -12, -1, 9,  -7, 6,  -23, -45, -25, -16, -17, 3,  0,  -5,  -33,
                                -44, -16, -20, -9, -1, 11, -6, -71, -19, -13, 1,   17,  16, 7,  -37, -26};
constexpr int16_t EgRook[64] = {13, 10,  18, 15,  12, 12, 8, 5, 11, 13, 13,  11, -3, 3, 8,  3,  7,  7,   7,  5,  4,  -3,
                                -5, -3,  4,  3,   13, 1,  2, 1, -1, 2,  3,   5,  8,  4, -5, -6, -8, -11, -4, 0,  -5, -1,
                                -7, -12, -8, -16, -6, -6, 0, 2, -9, -9, -11, -3, -9, 2, 3,  -1, -5, -13, 4,  -20};
constexpr int16_t MgQueen[64] = {-28, 0,   29, 12,  59, 44, 43, 45, -24, -39, -5,  1,   -16, 57,  28,  54,
                                 -13, -17, 7,  8,   29, 56, 47, 57, -27, -27, -16, -16, -1,  17,  -2,  1,
                                 -9,  -26, -9, -10, -2, -4, 3,  -3, -14, 2,   -11, -2,  -5,  2,   14,  5,
                                 -35, -8,  11, 2,   8,  15, -3, 1,  -1,  -18, -9,  10,  -15, -25, -31, -50};
constexpr int16_t EgQueen[64] = {-9,  22,  22,  27,  27,  19,  10,  20,  -17, 20,  32,  41,  58, 25,  30,  0,
                                 -20, 6,   9,   49,  47,  35,  19,  9,   3,   22,  24,  45,  57, 40,  57,  36,
                                 -18, 28,  19,  47,  31,  34,  39,  23,  -16, -27, 15,  6,   9,  17,  10,  5,
                                 -22, -23, -30, -16, -16, -23, -36, -32, -33, -28, -22, -43, -5, -32, -20, -41};
constexpr int16_t MgKing[64] = {-65, 23, 16,  -15, -56, -34, 2,   13,  29,  -1,  -20, -7,  -8,  -4,  -38, -29,
                                -9,  24, 2,   -16, -20, 6,   22,  -22, -17, -20, -12, -27, -30, -25, -14, -36,
                                -49, -1, -27, -39, -46, -44, -33, -51, -14, -14, -22, -46, -44, -30, -15, -27,
                                1,   7,  -8,  -64, -43, -16, 9,   8,   -15, 36,  12,  -54, 8,   -28, 24,  14};
constexpr int16_t EgKing[64] = {-74, -35, -18, -18, -11, 15, 4,  -17, -12, 17,  14,  17,  17,  38,  23,  11,
                                10,  17,  23,  15,  20,  45, 44, 13,  -8,  22,  24,  27,  26,  33,  26,  3,
                                -18, -4,  21,  24,  27,  23, 9,  -11, -19, -3,  11,  21,  23,  16,  7,   -9,
                                -27, -11, 4,   13,  14,  4,  -5, -17, -53, -34, -21, -11, -28, -14, -24, -43};

// Indexed by piece kind. Entry 0, the empty square, is null, so loops over these pointers start at
// 1.
constexpr const int16_t* MgTables[7] = {nullptr, MgPawn, MgKnight, MgBishop, MgRook, MgQueen, MgKing};
constexpr const int16_t* EgTables[7] = {nullptr, EgPawn, EgKnight, EgBishop, EgRook, EgQueen, EgKing};

// Thirteen rows for the piece codes -6 to 6. The row of piece 0 is not written by the
// initialisation and stays zero, so an empty square contributes nothing to a sum.
int32_t PieceSquareMGRows[13][64];
int32_t PieceSquareEGRows[13][64];

}  // namespace

int32_t PstMG[7][64];
int32_t PstEG[7][64];
// Row 6 is piece 0, so the tables index by signed piece code -6..6.
int32_t (*const PieceSquareMG)[64] = &PieceSquareMGRows[6];
// Pointing at the middle row makes negative indices valid: -6 reaches row 0 and 6 reaches row 12.
int32_t (*const PieceSquareEG)[64] = &PieceSquareEGRows[6];
// The king's material is 0, so its rows in the signed tables hold position alone.
const int32_t PestoMaterialMG[7] = {0, 82, 337, 365, 477, 1025, 0};
const int32_t PestoMaterialEG[7] = {0, 94, 281, 297, 512, 936, 0};

void InitPieceSquareTables() {
  for (int k = 1; k <= 6; ++k) {
    for (int s = 0; s < 64; ++s) {
      // Flipping bits 3 to 5 mirrors the rank and keeps the file. A pawn on e2 is square 12 and
      // reads entry 52, which is -15 in MgPawn.
      PstMG[k][s] = MgTables[k][s ^ 56];
      PstEG[k][s] = EgTables[k][s ^ 56];
    }
  }
  // A separate pass, because the Black rows read the mirrored square, which the first pass must
  // already have filled.
  for (int k = 1; k <= 6; ++k) {
    for (int s = 0; s < 64; ++s) {
      PieceSquareMG[k][s] = PestoMaterialMG[k] + PstMG[k][s];
      // A black piece gets the negated value of a white one on the mirrored square. A white pawn
      // on e2 has 82 - 15 = 67, so a black pawn on e7 has -67.
      PieceSquareMG[-k][s] = -(PestoMaterialMG[k] + PstMG[k][s ^ 56]);
      PieceSquareEG[k][s] = PestoMaterialEG[k] + PstEG[k][s];
      PieceSquareEG[-k][s] = -(PestoMaterialEG[k] + PstEG[k][s ^ 56]);
    }
  }
}

void InitChessCore() {
  static std::once_flag once;
  // The flag makes repeated calls cheap, and threads that arrive during the first call wait until
  // the tables are complete.
  std::call_once(once, [] { InitPieceSquareTables(); });
}

// Compares piece counts rather than following moves, so the result depends on the two boards
// alone. The pieces counted are those of the side opposite to the argument; kings are left out.
std::vector<int8_t> CapturedPieces(const TBoard& reference, const TBoard& board, int side) {
  int count[6] = {};
  for (int kind = 1; kind <= 5; ++kind) {
    const int piece = -side * kind;
    for (int s = 0; s < 64; ++s) {
      // Adds one where the piece stood in the reference and takes one off where it stands now, so
      // the sum over the squares is the number missing.
      count[kind] += (reference[s] == piece) - (board[s] == piece);
    }
  }
  int surplus = 0;
  for (int kind = 2; kind <= 5; ++kind) {
    // More pieces of a kind than at the start must come from promotion. Those pawns left the board
    // without being taken: with two pawns missing and one extra queen, the pawn count drops from 2
    // to 1 and the queen count becomes 0.
    if (count[kind] < 0) {
      surplus -= count[kind];
      count[kind] = 0;
    }
  }
  count[1] -= surplus;
  std::vector<int8_t> result;
  for (int kind = 5; kind >= 1; --kind) {
    // A count of zero or below adds nothing.
    for (int i = 0; i < count[kind]; ++i) result.push_back(static_cast<int8_t>(kind));
  }
  return result;
}
