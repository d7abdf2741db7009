// Positions from FEN and moves from coordinate text for the rules, SAN and
// PGN tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "U_FEN.h"
#include "U_LocalGameRules.h"
#include "U_TutorialTypes.h"

constexpr const char* StartPositionFEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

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

inline TCoordMove Coord(std::string_view text) {
  TCoordMove coord;
  EXPECT_TRUE(TryParseCoordMove(text, coord)) << text;
  return coord;
}

// The legal move named by coordinate text; NoMove (and a failure) when none.
inline TMove LegalMove(const TFenPosition& position, std::string_view text) {
  TMove move;
  EXPECT_TRUE(FindLegalMove(position.Board, position.Side, Coord(text), move)) << text;
  return move;
}
