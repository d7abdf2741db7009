// Boards and moves for the review tests, written as FEN and coordinate text.
#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "ChessTestHelpers.h"
#include "U_FEN.h"
#include "U_LocalGameRules.h"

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
