// Network evaluations per second, on the portable path and with the vector
// kernels: a full evaluation of a board, one incremental move update, and the
// output alone. Arguments: kernels (0 or 1), hidden width.
#include <benchmark/benchmark.h>

#include "NnueTestNetwork.h"
#include "U_NNUE.h"
#include "U_Precompute.h"

namespace {

const char* const Positions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R",
    "8/2k5/8/3P4/8/8/5K2/8",
};

// Loads a random network of the benchmark's width and selects its path;
// False (and the benchmark skipped) when the kernels are asked for but absent.
bool Prepare(benchmark::State& state) {
  InitEngineUnits();
  const bool kernels = state.range(0) != 0;
  if (kernels && !NnueKernelsLoaded) {
    state.SkipWithError("no vector kernels on this processor");
    return false;
  }
  LoadNnueNet(SaveNetwork(RandomNetwork(static_cast<int>(state.range(1)), 1, 128)));
  SetNnueUseKernels(kernels);
  state.SetLabel(kernels ? NnueKernelName : "portable");
  return true;
}

void NnueArguments(benchmark::internal::Benchmark* b) {
  b->ArgNames({"kernels", "width"});
  for (int kernels : {0, 1}) {
    for (int width : {256, 1024, 2048}) b->Args({kernels, width});
  }
}

void BM_NnueEvaluateBoard(benchmark::State& state) {
  if (!Prepare(state)) return;
  std::vector<TBoard> boards;
  for (const char* p : Positions) boards.push_back(BoardFromPlacement(p));
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(NnueEvaluateBoard(boards[i], White));
    i = (i + 1) % boards.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NnueEvaluateBoard)->Apply(NnueArguments);

// One quiet move and one capture applied in turn, each followed by the output:
// what the search pays for an evaluated child node.
void BM_NnueIncrementalEvaluate(benchmark::State& state) {
  if (!Prepare(state)) return;
  const TBoard board = BoardFromPlacement(Positions[1]);
  TNnueAccumulator parent, child;
  NnueRefreshAccumulator(board, parent);
  TNnueDelta deltas[2];
  NnueDeltaRemovePiece(deltas[0], 1, Knight);
  NnueDeltaAddPiece(deltas[0], 18, Knight);
  NnueDeltaRemovePiece(deltas[1], 21, Queen);
  NnueDeltaRemovePiece(deltas[1], 23, -Pawn);
  NnueDeltaAddPiece(deltas[1], 23, Queen);
  int i = 0;
  for (auto _ : state) {
    NnueApplyDelta(parent, deltas[i], child);
    benchmark::DoNotOptimize(NnueOutput(child, Black, 2));
    i ^= 1;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NnueIncrementalEvaluate)->Apply(NnueArguments);

void BM_NnueOutput(benchmark::State& state) {
  if (!Prepare(state)) return;
  TNnueAccumulator acc;
  NnueRefreshAccumulator(BoardFromPlacement(Positions[2]), acc);
  for (auto _ : state) {
    benchmark::DoNotOptimize(NnueOutput(acc, White, 2));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NnueOutput)->Apply(NnueArguments);

}  // namespace
