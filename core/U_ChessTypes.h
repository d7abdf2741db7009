// The chess vocabulary shared by every subsystem: piece codes, the 128-byte
// board, moves, move lists, principal-variation arrays and the piece-square
// tables used by the evaluation.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

// Piece codes: positive for White, negative for Black; the kind is the
// absolute value.
enum : int8_t {
  Empty = 0,
  Pawn = 1,
  Knight = 2,
  Bishop = 3,
  Rook = 4,
  Queen = 5,
  King = 6,
};

// Sides: +1 White, -1 Black. A piece p belongs to side s when p * s > 0.
enum : int8_t { White = 1, Black = -1 };

constexpr int NoSquare = -1;

constexpr int FileOf(int square) { return square % 8; }
constexpr int RankOf(int square) { return square / 8; }

// Byte layout of TBoard past the 64 squares.
enum : int {
  BoardWhiteKing = 64,   // square of the White king, -1 when none
  BoardBlackKing = 65,   // square of the Black king, -1 when none
  BoardWhiteShort = 66,  // castling rights: nonzero means the right exists
  BoardWhiteLong = 67,
  BoardBlackShort = 68,
  BoardBlackLong = 69,
  BoardEnPassant = 70,  // en-passant target square, -1 when none
  BoardHalfmove = 71,   // plies since the last capture or pawn move
};

// Bytes 72..127 carry nothing and stay zero.
using TBoard = std::array<int8_t, 128>;

// A move: from, to, the piece standing on the target after the move (the
// promoted piece for a promotion, the king for castling) and a byte owned by
// the generator that made the list (capture flag or ordering key).
struct TMove {
  int8_t From = -1;
  int8_t To = -1;
  int8_t Piece = -1;
  int8_t Key = -1;

  // Two moves are the same move when their first three bytes agree.
  friend constexpr bool operator==(const TMove& a, const TMove& b) {
    return a.From == b.From && a.To == b.To && a.Piece == b.Piece;
  }
  constexpr bool IsNone() const { return From == -1; }
};

constexpr TMove NoMove{-1, -1, -1, -1};

// The deepest ply a search reaches: the length of a principal variation and
// of every table the search keeps per ply.
constexpr int MaxSearchPly = 64;

// A list ends at the first entry whose From is -1.
using TListMoves = std::array<TMove, 256>;
using TPVLine = std::array<TMove, MaxSearchPly>;
using TPVTable = std::array<TPVLine, MaxSearchPly>;

// A move as the user, the protocol and the course data name it. Promotion is
// 0 or the piece kind 2..5, always positive.
struct TCoordMove {
  int8_t FromSquare = 0;
  int8_t ToSquare = 0;
  int8_t Promotion = 0;
};

// Centipawn value of each piece kind 0..6 (empty, pawn .. king) in exchanges,
// move ordering and material counts. The king outweighs all the other pieces
// together, so that no exchange gives it up; counts of material stop at the
// queen.
constexpr int PieceValues[7] = {0, 100, 320, 330, 500, 900, 20000};

// Scores, in centipawns for the side to move. A mate in n plies scores
// MateScore - n and a tablebase win n plies from the root TablebaseWinScore -
// n; magnitudes from MateRange up are mates, those from DecisiveScore up
// decided results (mates and tablebase wins).
constexpr int MateScore = 99999;
constexpr int MateInOneScore = MateScore - 1;
constexpr int MateRange = 99000;
constexpr int TablebaseWinScore = 90000;
constexpr int DecisiveScore = 85000;
// Searches are called with the window -InfiniteScore..InfiniteScore; NoScore
// lies below it and stands for no score at all.
constexpr int InfiniteScore = 100000;
constexpr int NoScore = -100001;

// The start position of a game: White to move, every castling right, no
// en-passant square, halfmove clock 0.
constexpr TBoard StartPositionBoard() {
  constexpr int8_t BackRank[8] = {Rook, Knight, Bishop, Queen, King, Bishop, Knight, Rook};
  TBoard board{};
  for (int file = 0; file < 8; ++file) {
    board[file] = BackRank[file];
    board[8 + file] = Pawn;
    board[48 + file] = -Pawn;
    board[56 + file] = static_cast<int8_t>(-BackRank[file]);
  }
  board[BoardWhiteKing] = 4;
  board[BoardBlackKing] = 60;
  board[BoardWhiteShort] = board[BoardWhiteLong] = board[BoardBlackShort] = board[BoardBlackLong] = 1;
  board[BoardEnPassant] = -1;
  return board;
}

// A clock reading kept for each move of a game.
struct TMoveClock {
  bool Known = false;
  int32_t LeftMs = 0;  // mover's remaining time after the move; -1 = none
  int32_t UsedMs = 0;  // time spent on the move; -1 = none
};

// The kinds of the opponent's pieces that Side has taken, queens first and
// pawns last, comparing the shown Board with the game's first board.
std::vector<int8_t> CapturedPieces(const TBoard& reference, const TBoard& board, int side);

// Piece-square tables, filled once by InitPieceSquareTables.
// PstMG/PstEG[kind][square]: positional term for a White piece of that kind.
// PieceSquareMG/EG[piece][square] for piece -6..6: material plus position,
// negated and mirrored for Black.
extern int32_t PstMG[7][64];
extern int32_t PstEG[7][64];
extern int32_t (*const PieceSquareMG)[64];
extern int32_t (*const PieceSquareEG)[64];
extern const int32_t PestoMaterialMG[7];
extern const int32_t PestoMaterialEG[7];

void InitPieceSquareTables();

// Initialises every table of the chess core once; safe to call many times.
void InitChessCore();
