// Lazy SMP: how deep the main search gets in a fixed time, and how long it
// takes to a fixed depth, with one search thread and with helpers. Each run
// searches every position from a cleared table; the counters are per position.
// Run: vessick_bench --benchmark_filter=BM_Smp
#include <benchmark/benchmark.h>

#include <memory>

#include "U_Engine.h"
#include "U_EngineRequest.h"
#include "U_FEN.h"

namespace {

const char* const Positions[] = {
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "2r3k1/pp3ppp/4p3/3pP3/3P1P2/1P2Q3/P5PP/2q3K1 w - - 0 1",
};
constexpr int SearchMs = 1500;
constexpr int FixedDepth = 15;

// Searches every position once under the engine's limits.
void SearchPositions(TEngine& engine, int64_t& depthSum, int64_t& nodes, int64_t& searches) {
  for (const char* fen : Positions) {
    TBoard board{};
    int side = White;
    ParseFEN(fen, board, side);
    LoadEngineGame(engine, {board}, side);
    engine.ClearHash();
    engine.ClearKillers();
    engine.IterativeSearch(0, side, -100000, 100000);
    depthSum += engine.CompletedDepth;
    nodes += engine.NumberOfNodes;
    ++searches;
  }
}

// Arguments: thread count; level (0: a fixed time per position instead).
void BM_SmpSearch(benchmark::State& state) {
  auto engine = TEngine::CreateDetached(64);
  engine->SetThreadCount(static_cast<int>(state.range(0)));
  const bool fixedDepth = state.range(1) > 0;
  engine->Level = fixedDepth ? static_cast<int>(state.range(1)) : 99;
  engine->TimePerMove = fixedDepth ? 600000 : SearchMs;
  int64_t depthSum = 0;
  int64_t nodes = 0;
  int64_t searches = 0;
  for (auto _ : state) SearchPositions(*engine, depthSum, nodes, searches);
  state.counters["depth"] = static_cast<double>(depthSum) / static_cast<double>(searches);
  state.counters["main_nodes"] = static_cast<double>(nodes) / static_cast<double>(searches);
}
BENCHMARK(BM_SmpSearch)
    ->ArgNames({"threads", "level"})
    ->Args({1, 0})
    ->Args({4, 0})
    ->Args({1, FixedDepth})
    ->Args({4, FixedDepth})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
