// Standard Algebraic Notation of single moves and the PGN text of a played
// game. SAN is only written here; readers compare a token with the SAN of
// every legal move.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "U_ChessTypes.h"

using TBoardList = std::vector<TBoard>;

// The SAN of the move from Before to After made by Side. Only the first four
// characters of CoordMove (from and to squares) are read; a promoted piece is
// read from After. Text that does not start with two square names, or whose
// from square is empty in Before, is answered unchanged.
std::string MoveToSAN(const TBoard& before, const TBoard& after, int side, std::string_view coordMove);

// The PGN text of a game played from the start position with White moving
// first. Boards[i] is the position before ply i and Moves[i] that ply in
// coordinate text; the plies written are those both lists hold.
std::string BuildPGN(const TBoardList& boards, const std::vector<std::string>& moves, std::string_view white,
                     std::string_view black, std::string_view result);

// Building blocks, shared with the rules layer and the tools.
std::string SANDisambiguation(const TBoard& before, int side, int kind, int from, int to);
// "+" or "#" when SideToMove's king stands attacked in After, else empty.
std::string CheckSuffix(const TBoard& after, int sideToMove);
// Joins Token to the movetext with a blank, starting a new line first when
// the current line would grow past 80 characters.
void AppendPGNToken(std::string& text, std::string_view token);
// Value for a PGN tag: backslashes and double quotes escaped.
std::string EscapePGNTagValue(std::string_view value);
