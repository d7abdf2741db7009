// Search speed: quiescence nodes per second over positions full of captures
// (the quiescence search alone, as a leaf sees it), and the bench: the
// sixteen bench positions at a fixed depth, single-threaded, on the
// handcrafted evaluation and on the network that ships beside the program,
// with a table of 16 MB and of the default 256 MB.
#include <benchmark/benchmark.h>

#include <memory>

#include "U_Bench.h"
#include "U_Engine.h"
#include "U_FEN.h"
#include "U_NNUE.h"
#include "U_Platform.h"

namespace {

const char* const TacticalPositions[] = {
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r1b2rk1/2q1b1pp/p2ppn2/1p6/3QP3/1BN1B3/PPP3PP/R4RK1 w - - 0 1",
    "2q1rr1k/3bbnnp/p2p1pp1/2pPp3/PpP1P1P1/1P2BNNP/2BQ1PRK/7R b - - 0 1",
    "1k1r4/pp1b1R2/3q2pp/4p3/2B5/4Q3/PPP2B2/2K5 b - - 0 1",
};

void QuiescenceNodesPerSecond(benchmark::State& state) {
  auto engine = TEngine::CreateDetached(16);
  int64_t nodes = 0;
  for (auto _ : state) {
    for (const char* fen : TacticalPositions) {
      int side = White;
      ParseFEN(fen, engine->CurrentBoard, side);
      engine->ResetPositionHistory(side);
      engine->QuiescenceNodes = 0;
      benchmark::DoNotOptimize(engine->NewQuiesce(0, side, -100000, 100000));
      nodes += engine->QuiescenceNodes;
    }
  }
  state.counters["qnodes/s"] = benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsRate);
}
BENCHMARK(QuiescenceNodesPerSecond)->Unit(benchmark::kMicrosecond);

// Loads the network beside the executable for the argument 1, none for 0;
// False (and the benchmark skipped) when the network is asked for but absent.
bool SelectEvaluation(benchmark::State& state) {
  const bool network = state.range(1) != 0;
  const std::string path = network ? FindUpwards("vessick.nnue") : "";
  if (!LoadNnueNet(path) && network) {
    state.SkipWithError("no vessick.nnue beside the executable");
    return false;
  }
  state.SetLabel(network ? (NnueUseKernels ? "network " + NnueKernelName : "network portable") : "handcrafted");
  return true;
}

void BenchNodesPerSecond(benchmark::State& state) {
  auto engine = TEngine::CreateDetached(static_cast<int>(state.range(2)));
  if (!SelectEvaluation(state)) return;
  TBenchResult result;
  for (auto _ : state) {
    int rejected = 0;
    if (!RunBench(*engine, static_cast<int>(state.range(0)), result, rejected)) {
      state.SkipWithError("bench position rejected");
      return;
    }
  }
  // The bench's own clock covers the searches only, not the table clearing
  // between positions.
  state.counters["nodes"] = static_cast<double>(result.Nodes);
  state.counters["nps"] = static_cast<double>(result.NodesPerSecond());
}
BENCHMARK(BenchNodesPerSecond)
    ->ArgNames({"depth", "network", "megabytes"})
    ->ArgsProduct({{6, 9}, {0, 1}, {16, DefaultHashMegabytes}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
