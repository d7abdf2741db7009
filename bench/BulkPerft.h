// The six reference positions of the perft benchmarks and a perft that counts
// the legal moves of its last ply without making them, as the peer's perft
// does (ours counts them without listing them, too).
#pragma once

#include <cstdint>
#include <iterator>

#include "U_BitboardPosition.h"
#include "U_FEN.h"

struct TPerftPosition {
  const char* Name;
  const char* Fen;
  int Depth;
};

inline constexpr TPerftPosition PerftPositions[] = {
    {"start", StartPositionFEN, 6},
    {"kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 5},
    {"endgame", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 7},
    {"promotions", "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 5},
    {"discoveries", "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 5},
    {"middlegame", "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 5},
};
inline constexpr int PerftPositionCount = static_cast<int>(std::size(PerftPositions));

inline uint64_t BulkPerft(TPosition& position, int depth) {
  if (depth <= 1) return static_cast<uint64_t>(position.CountLegalMoves());
  TMoveListStorage storage;
  TListMoves& moves = storage.Moves();
  const int count = position.GenerateLegalMoves(moves);
  uint64_t nodes = 0;
  for (int i = 0; i < count; ++i) {
    TPositionUndo undo;
    position.MakeMove(moves[i], undo);
    nodes += BulkPerft(position, depth - 1);
    position.UnmakeMove(undo);
  }
  return nodes;
}
