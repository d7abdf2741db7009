// Positions from FEN and moves from coordinate text for the rules, SAN and
// PGN tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "ChessTestHelpers.h"
#include "U_FEN.h"
#include "U_LocalGameRules.h"

struct TFenPosition {
  TBoard Board{};
  int Side = White;
};

inline TFenPosition FromFEN(const std::string& fen) {
  TFenPosition position;
  EXPECT_TRUE(ParseFEN(fen, position.Board, position.Side, true)) << fen;
  return position;
}

// A board from a FEN placement alone; kings are not needed.
inline TBoard FromPlacement(const std::string& placement) {
  TBoard board{};
  EXPECT_TRUE(ParsePlacement(placement, board)) << placement;
  return board;
}

// The legal move named by coordinate text; NoMove (and a failure) when none.
inline TMove LegalMove(const TFenPosition& position, std::string_view text) {
  return LegalMove(position.Board, position.Side, text);
}
