// Boards and moves for the review tests, written as FEN and coordinate text.
#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "U_FEN.h"
#include "U_LocalGameRules.h"
#include "U_TutorialTypes.h"

struct TSidedBoard {
  TBoard Board{};
  int Side = White;
};

inline TSidedBoard FromFen(std::string_view fen) {
  TSidedBoard b;
  EXPECT_TRUE(ParseFEN(fen, b.Board, b.Side)) << fen;
  return b;
}

// A board from a placement alone, kings not required.
inline TBoard FromPlacement(std::string_view placement) {
  TBoard board{};
  EXPECT_TRUE(ParsePlacement(placement, board)) << placement;
  return board;
}

// The legal move of Side named by coordinate text ("e2e4", "e7e8q").
inline TMove LegalMove(const TBoard& board, int side, std::string_view text) {
  TCoordMove coord;
  TMove move;
  EXPECT_TRUE(TryParseCoordMove(text, coord)) << text;
  EXPECT_TRUE(FindLegalMove(board, side, coord, move)) << text;
  return move;
}

inline int Sq(std::string_view name) {
  int square = NoSquare;
  EXPECT_TRUE(TryParseSquare(name, square)) << name;
  return square;
}
