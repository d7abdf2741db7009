// Static evaluations per second of a position outside a search: the
// handcrafted evaluation (pawn hash warm) and the network with a full
// refresh, on the portable path and with the vector kernels.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "NnueTestNetwork.h"
#include "U_Engine.h"
#include "U_FEN.h"
#include "U_NNUE.h"

namespace {

const char* const Positions[] = {
    StartPositionFEN,
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
};

void EvaluatePositions(benchmark::State& state) {
  auto engine = TEngine::CreateDetached(1);
  std::vector<TBoard> boards;
  for (const char* fen : Positions) {
    int side = White;
    ParseFEN(fen, boards.emplace_back(), side);
  }
  size_t i = 0;
  for (auto _ : state) {
    engine->CurrentBoard = boards[i];
    benchmark::DoNotOptimize(engine->Evaluate(White));
    i = (i + 1) % boards.size();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_HandcraftedEvaluate(benchmark::State& state) {
  LoadNnueNet("");
  EvaluatePositions(state);
}
BENCHMARK(BM_HandcraftedEvaluate);

// Arguments: kernels (0 or 1), hidden width.
void BM_NetworkEvaluate(benchmark::State& state) {
  const bool kernels = state.range(0) != 0;
  if (kernels && !NnueKernelsLoaded) {
    state.SkipWithError("no vector kernels on this processor");
    return;
  }
  LoadNnueNet(SaveNetwork(RandomNetwork(static_cast<int>(state.range(1)), 1, 128)));
  SetNnueUseKernels(kernels);
  state.SetLabel(kernels ? NnueKernelName : "portable");
  EvaluatePositions(state);
  LoadNnueNet("");
}
BENCHMARK(BM_NetworkEvaluate)->ArgNames({"kernels", "width"})->ArgsProduct({{0, 1}, {256, 1024}});

}  // namespace
