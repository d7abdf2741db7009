// How soon a freshly launched engine can talk: launch to the end of our
// feature line ("protover 2"), beside Debian's stockfish from launch to
// "uciok", timed in the same run. A peer that is not installed is skipped.
// Run: bench_startup
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>

#include "EngineProcess.h"

namespace {

constexpr int HangLimitMs = 30000;
const char* const PeerEngine = "/usr/games/stockfish";

// Each iteration times one launch up to the awaited line; ending the process
// is not timed.
void TimeLaunch(benchmark::State& state, const std::string& exe, std::string_view request, std::string_view answer,
                std::string_view quit) {
  if (access(exe.c_str(), X_OK) != 0) {
    state.SkipWithError((exe + " is not installed").c_str());
    return;
  }
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    TEngineProcess engine(exe, {});
    engine.Send(request);
    const auto line = engine.WaitForLine(answer, HangLimitMs);
    const auto stop = std::chrono::steady_clock::now();
    if (!line) {
      state.SkipWithError(("no answer from " + exe).c_str());
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
    engine.Send(quit);
    engine.WaitExit(HangLimitMs);
  }
}

void BM_LaunchToFeatureLine(benchmark::State& state) {
  TimeLaunch(state, BuiltExecutable("VessickEngine"), "xboard\nprotover 2\n", "feature ", "quit\n");
}

void BM_PeerLaunchToUciok(benchmark::State& state) { TimeLaunch(state, PeerEngine, "uci\n", "uciok", "quit\n"); }

}  // namespace

BENCHMARK(BM_LaunchToFeatureLine)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_PeerLaunchToUciok)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_MAIN();
