// Helpers for the bitboard position tests: positions from FEN, moves from
// coordinate text, and the six reference positions with their perft counts.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ChessTestHelpers.h"
#include "U_BitboardPosition.h"
#include "U_FEN.h"

inline TBoard BoardFromFen(std::string_view fen, int& side) {
  TBoard board{};
  EXPECT_TRUE(ParseFEN(fen, board, side)) << fen;
  return board;
}

inline TPosition PositionFromFen(std::string_view fen) {
  int side = White;
  const TBoard board = BoardFromFen(fen, side);
  return TPosition::FromMailbox(board, side);
}

// "e2e4", "e7e8q": the piece byte is the promoted piece of the mover's colour
// or the moving piece; the key byte is left at 0.
inline TMove MoveFromText(const TPosition& position, std::string_view text) {
  return UncheckedMove(position.Squares, text);
}

// Coordinate text of a move of Position, with the promotion letter.
inline std::string MoveText(const TPosition& position, const TMove& move) {
  return MoveCoordText(move, position.Squares[move.From]);
}

// The texts of a list up to its terminator.
inline std::vector<std::string> ListTexts(const TPosition& position, const TListMoves& moves) {
  std::vector<std::string> texts;
  for (const TMove& move : moves) {
    if (move.From == -1) break;
    texts.push_back(MoveText(position, move));
  }
  return texts;
}

struct TPerftCase {
  const char* Name;
  const char* Fen;
  std::vector<uint64_t> Counts;  // Counts[d - 1] for depth d
};

inline const std::vector<TPerftCase>& PerftCases() {
  static const std::vector<TPerftCase> cases = {
      {"start", StartPositionFEN, {20, 400, 8902, 197281, 4865609, 119060324}},
      {"kiwipete",
       "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
       {48, 2039, 97862, 4085603, 193690690}},
      {"endgame", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", {14, 191, 2812, 43238, 674624, 11030083, 178633661}},
      {"promotions",
       "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
       {6, 264, 9467, 422333, 15833292, 706045033}},
      {"discoveries",
       "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
       {44, 1486, 62379, 2103487, 89941194}},
      {"middlegame",
       "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
       {46, 2079, 89890, 3894594, 164075551}},
  };
  return cases;
}
