/*
 * Measures the engine by searching a fixed list of positions and summing nodes and search time.
 * The overload without a set-up function supplies one that parses the FEN and loads it as a
 * one-board game, then hands over to the general overload, which does the work. Each position is
 * set up, the engine's memory cleared and only then the search timed.
 */
#include "U_Bench.h"

#include <algorithm>
#include <chrono>

#include <fmt/format.h>

#include "U_Engine.h"
#include "U_EngineRequest.h"
#include "U_FEN.h"

// The index in this list is what rejectedPosition reports, counted from 0. Changing a position or
// its place changes what the totals and that number mean.
const std::array<const char*, BenchPositionCount> BenchPositions = {
    StartPositionFEN,
    "r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 4 4",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "4rrk1/pp1n1pp1/2p1b2p/3pP3/3P4/P1NB1N1P/1P3PP1/R4RK1 w - - 0 1",
    "r2q1rk1/1b2bppp/p2p1n2/1p1Np3/4P3/1BP5/PP2QPPP/R1B2RK1 w - - 0 1",
    "2r3k1/p3bp1p/2Bqb1p1/1p1p4/8/1P2P1PB/P2Q1P1P/3R2K1 w - - 0 1",
    "r1b2rk1/2q1b1pp/p2ppn2/1p6/3QP3/1BN1B3/PPP3PP/R4RK1 w - - 0 1",
    "8/8/8/8/8/6k1/4K3/6q1 w - - 0 1",
    "6k1/6p1/7p/P1N5/1r3p2/7P/1b3PP1/4R1K1 w - - 0 1",
    "8/3k4/8/8/8/8/3PK3/8 w - - 0 1",
    "r4rk1/1b2qppp/p1n1p3/1p6/1b1PN3/4BN2/PP2QPPP/2R2RK1 w - - 0 1",
    "3rr1k1/pp3pp1/1qn2np1/8/3p4/PP1R1P2/2P1NQPP/R1B3K1 b - - 0 1",
    "2q1rr1k/3bbnnp/p2p1pp1/2pPp3/PpP1P1P1/1P2BNNP/2BQ1PRK/7R b - - 0 1",
    "1k1r4/pp1b1R2/3q2pp/4p3/2B5/4Q3/PPP2B2/2K5 b - - 0 1",
    "8/8/1p1r1k2/p1pPN1p1/P3KnP1/1P6/8/3R4 b - - 0 1",
};

std::string TBenchResult::Text() const {
  return fmt::format("bench depth {} nodes {} time {} ms nps {} qnodes {}", Depth, Nodes, ElapsedMs, NodesPerSecond(),
                     QNodes);
}

bool RunBench(TEngine& engine, int depth, TBenchResult& result, int& rejectedPosition) {
  const TBenchSetUp setUp = [&engine](const std::string& fen) {
    TBoard board{};
    int side = White;
    if (!ParseFEN(fen, board, side)) return false;
    LoadEngineGame(engine, {board}, side);
    return true;
  };
  return RunBench(engine, depth, setUp, result, rejectedPosition);
}

bool RunBench(TEngine& engine, int depth, const TBenchSetUp& setUp, TBenchResult& result, int& rejectedPosition) {
  using TClock = std::chrono::steady_clock;
  result = TBenchResult{};
  // The clamped depth is stored and searched, so a request for 99 runs and reports 30.
  result.Depth = std::clamp(depth, 1, 30);
  rejectedPosition = -1;
  // Summed in clock ticks and converted once at the end: sixteen searches of 0.6 ms give 9 ms,
  // where rounding each one down would give 0.
  TClock::duration elapsed{};
  // The bench times the search, not the first touch of the table's memory.
  engine.TouchTablePages();
  for (int i = 0; i < BenchPositionCount; ++i) {
    if (!setUp(BenchPositions[i])) {
      // On this early exit the node totals cover the positions already searched, while ElapsedMs
      // is still 0.
      rejectedPosition = i;
      return false;
    }
    // Cleared for every position, so that no search profits from entries left by the one before.
    engine.ClearHash();
    engine.ClearKillers();
    int score = 0;
    const TClock::time_point start = TClock::now();
    engine.SearchFixedDepthForTest(engine.Player, result.Depth, score);
    elapsed += TClock::now() - start;
    result.Nodes += engine.NumberOfNodes;
    result.QNodes += engine.QuiescenceNodes;
  }
  result.ElapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
  return true;
}
