// Perft speed on the six reference positions, in nodes per second: the
// library's Perft, which makes every leaf move, and the bulk-counting perft
// that counts the legal moves of the last ply without making them.
// bench/compare_perft.sh times the bulk count beside the peer's through
// perft_driver instead.
#include <benchmark/benchmark.h>

#include <stdexcept>

#include "BulkPerft.h"
#include "U_FEN.h"
#include "U_Precompute.h"

namespace {

TPosition PositionOf(const TPerftPosition& p) {
  TBoard board{};
  int side = White;
  if (!ParseFEN(p.Fen, board, side)) throw std::runtime_error(p.Fen);
  return TPosition::FromMailbox(board, side);
}

template <bool Bulk>
void BM_Perft(benchmark::State& state) {
  InitEngineUnits();
  const TPerftPosition& p = PerftPositions[state.range(0)];
  TPosition position = PositionOf(p);
  uint64_t nodes = 0;
  for (auto _ : state) {
    nodes = Bulk ? BulkPerft(position, p.Depth) : position.Perft(p.Depth);
    benchmark::DoNotOptimize(nodes);
  }
  state.SetLabel(p.Name);
  state.counters["nodes"] = static_cast<double>(nodes);
  state.counters["nps"] = benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsIterationInvariantRate);
}

void PerftArguments(benchmark::internal::Benchmark* b) {
  b->ArgName("position")->DenseRange(0, PerftPositionCount - 1)->UseRealTime()->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_Perft<false>)->Name("BM_Perft")->Apply(PerftArguments);
BENCHMARK(BM_Perft<true>)->Name("BM_PerftBulk")->Apply(PerftArguments);
