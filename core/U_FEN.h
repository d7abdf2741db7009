// Forsyth-Edwards Notation: reading a FEN text into a board with its side to
// move, and writing a board back. The reader is lenient about the layout of
// the text (surrounding white space, repeated blanks, case of the side field,
// missing counters) and strict about the board (eight files per rank, both
// kings present).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "U_ChessTypes.h"

// The start position (StartPositionBoard) as FEN text.
constexpr const char* StartPositionFEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// The signed piece code of P N B R Q K (White) and p n b r q k (Black); 0 for
// any other character.
int8_t PieceFromLetter(char ch);

// Reads the placement field alone into a cleared board (king squares and the
// en-passant byte -1). Kings are not required.
bool ParsePlacement(std::string_view text, TBoard& board);

// Reads placement, side, castling, en passant and, when readHalfmove is set,
// the halfmove clock (clamped to 0..100). Fails on fewer than four fields, a
// bad placement, a missing king of either colour or a side other than w/b;
// never throws. On failure board and side must not be used.
bool ParseFEN(std::string_view fen, TBoard& board, int& side, bool readHalfmove = true);

// The full six-field text; a fullmove below 1 is written as 1. Out-of-range
// piece codes are written as empty squares and an en-passant byte outside
// 0..63 as "-".
std::string BoardToFEN(const TBoard& board, int side, int fullmove);

// The sixth field when it is a whole number above 0, otherwise 1.
int FullmoveFromFEN(std::string_view fen);
