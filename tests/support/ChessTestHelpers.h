// Squares and moves by name for the tests: "e4", "e2e4", "e7e8q".
#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "U_CoordinateText.h"
#include "U_LocalGameRules.h"

// The square a name gives; a failure (and -1) for a bad name.
inline int Sq(std::string_view name) {
  int square = NoSquare;
  EXPECT_TRUE(TryParseSquare(name, square)) << name;
  return square;
}

inline TCoordMove Coord(std::string_view text) {
  TCoordMove coord;
  EXPECT_TRUE(TryParseCoordMove(text, coord)) << text;
  return coord;
}

// The move of the piece on the from square of Squares (a board, or a
// position's squares), with no legality test: the piece byte is the promoted
// piece of the mover's colour or the moving piece; the key byte is 0.
template <class TSquares>
TMove UncheckedMove(const TSquares& squares, std::string_view text) {
  const TCoordMove coord = Coord(text);
  const int mover = squares[coord.FromSquare];
  const int piece = coord.Promotion != 0 ? (mover > 0 ? White : Black) * coord.Promotion : mover;
  return TMove{coord.FromSquare, coord.ToSquare, static_cast<int8_t>(piece), 0};
}

// The legal move of Side named by the text; NoMove (and a failure) when none.
inline TMove LegalMove(const TBoard& board, int side, std::string_view text) {
  TMove move;
  EXPECT_TRUE(FindLegalMove(board, side, Coord(text), move)) << text;
  return move;
}
