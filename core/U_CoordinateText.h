// Square names ("a1".."h8") and coordinate moves ("e2e4", "e7e8q"): the text
// forms the user, the xboard protocol and the course data name squares and
// moves by. Lower case only.
#pragma once

#include <string>
#include <string_view>

#include "U_ChessTypes.h"

// "a1".."h8", lower case only; Square is -1 on failure.
bool TryParseSquare(std::string_view text, int& square);
// The name of a square 0..63; an empty text for any other value.
std::string SquareToText(int square);

// The piece kind a promotion letter n, b, r or q names; 0 for any other
// character.
int8_t PromotionFromLetter(char letter);
// The letter of a promotion to kind 2..5 ("n", "b", "r", "q"); an empty text
// for any other kind.
std::string_view PromotionSuffix(int kind);

// "e2e4", "e7e8q": two different squares and an optional lower-case
// promotion letter n, b, r or q.
bool TryParseCoordMove(std::string_view text, TCoordMove& move);
bool SameCoordMove(const TCoordMove& a, const TCoordMove& b);
// The two square names and, for a promotion to kind 2..5, its letter.
std::string CoordMoveToText(const TCoordMove& move);
// The names of a move's from and to squares ("e2e4"), followed by the letter
// of its piece byte ("e7e8q") when Mover, the piece on the from square before
// the move, is a pawn of either colour. A square off the board adds nothing.
std::string MoveCoordText(const TMove& move, int mover = Empty);
