// Perft speed on the six reference positions, in nodes per second: the
// library's Perft, which makes every leaf move, and a bulk-counting variant
// that counts the legal moves of the last ply without making them.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <stdexcept>

#include "U_BitboardPosition.h"
#include "U_FEN.h"
#include "U_Precompute.h"

namespace {

struct TPerftPosition {
  const char* Name;
  const char* Fen;
  int Depth;
};

constexpr TPerftPosition Positions[] = {
    {"start", StartPositionFEN, 6},
    {"kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 5},
    {"endgame", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 7},
    {"promotions", "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 5},
    {"discoveries", "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 5},
    {"middlegame", "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 5},
};

uint64_t BulkPerft(TPosition& position, int depth) {
  TMoveListStorage storage;
  TListMoves& moves = storage.Moves();
  const int count = position.GenerateLegalMoves(moves);
  if (depth <= 1) return static_cast<uint64_t>(count);
  uint64_t nodes = 0;
  for (int i = 0; i < count; ++i) {
    TPositionUndo undo;
    position.MakeMove(moves[i], undo);
    nodes += BulkPerft(position, depth - 1);
    position.UnmakeMove(undo);
  }
  return nodes;
}

TPosition PositionOf(const TPerftPosition& p) {
  TBoard board{};
  int side = White;
  if (!ParseFEN(p.Fen, board, side)) throw std::runtime_error(p.Fen);
  return TPosition::FromMailbox(board, side);
}

template <bool Bulk>
void BM_Perft(benchmark::State& state) {
  InitEngineUnits();
  const TPerftPosition& p = Positions[state.range(0)];
  TPosition position = PositionOf(p);
  uint64_t nodes = 0;
  for (auto _ : state) {
    nodes = Bulk ? BulkPerft(position, p.Depth) : position.Perft(p.Depth);
    benchmark::DoNotOptimize(nodes);
  }
  // compare_perft.sh reads the position, depth and count from the label.
  state.SetLabel(fmt::format("{}|{}|{}|{}", p.Name, p.Depth, nodes, p.Fen));
  state.counters["nodes"] = static_cast<double>(nodes);
  state.counters["nps"] = benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsIterationInvariantRate);
}

void PerftArguments(benchmark::internal::Benchmark* b) {
  b->ArgName("position")->DenseRange(0, std::size(Positions) - 1)->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_Perft<false>)->Name("BM_Perft")->Apply(PerftArguments);
BENCHMARK(BM_Perft<true>)->Name("BM_PerftBulk")->Apply(PerftArguments);
