// How soon a freshly launched engine can talk: launch to its first protocol
// answer, ours (launch to the end of our feature line after "protover 2")
// beside the Debian engines that are installed, timed in the same run. Every
// round launches each engine once, in an order that rotates from round to
// round, so that all see the same load. Printed per engine: the median,
// lowest and highest time, and the median of the rounds' ratios of our time
// to that engine's (below 1 when ours answers sooner). A second build of ours,
// when named, is timed in the same rounds, so that a change can be weighed
// against the build before it.
// Run: bench_startup [rounds, default 21] [another VessickEngine]
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "EngineProcess.h"

namespace {

struct TLaunch {
  std::string Name;
  std::string Exe;
  std::string Request;
  std::string Answer;  // the awaited line begins so
  std::vector<double> Ms;
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Launch to the awaited line; ending the process is not timed. A negative
// time when the engine gave no answer.
double TimeLaunch(const TLaunch& launch) {
  const auto start = std::chrono::steady_clock::now();
  TEngineProcess engine(launch.Exe, {});
  engine.Send(launch.Request);
  const bool answered = engine.WaitForLine(launch.Answer).has_value();
  const auto stop = std::chrono::steady_clock::now();
  engine.Send("quit\n");
  engine.WaitExit();
  return answered ? std::chrono::duration<double, std::milli>(stop - start).count() : -1;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
  std::vector<TLaunch> launches = {
      {"vessick", BuiltExecutable("VessickEngine"), "xboard\nprotover 2\n", "feature ", {}},
      {"toga2", "/usr/games/toga2", "uci\n", "uciok", {}},
      {"phalanx", "/usr/games/phalanx", "xboard\nprotover 2\n", "tellics set 1", {}},
      {"ethereal-chess", "/usr/games/ethereal-chess", "uci\n", "uciok", {}},
      {"stockfish", "/usr/games/stockfish", "uci\n", "uciok", {}},
  };
  if (argc > 2)
    launches.insert(launches.begin() + 1, {"vessick-other", argv[2], "xboard\nprotover 2\n", "feature ", {}});
  std::erase_if(launches, [](const TLaunch& l) {
    const bool present = access(l.Exe.c_str(), X_OK) == 0;
    if (!present) fmt::print("{}: not installed, skipped\n", l.Exe);
    return !present;
  });
  for (int round = 0; round < rounds; ++round) {
    for (size_t k = 0; k < launches.size(); ++k) {
      TLaunch& launch = launches[(round + k) % launches.size()];
      const double ms = TimeLaunch(launch);
      if (ms < 0) {
        fmt::print("{}: no answer\n", launch.Exe);
        return 1;
      }
      launch.Ms.push_back(ms);
    }
  }
  const std::vector<double>& ours = launches.front().Ms;
  fmt::print("{:<16} {:>9} {:>9} {:>9} {:>12}\n", "engine", "median-ms", "lowest", "highest", "ours/engine");
  for (const TLaunch& launch : launches) {
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) ratios.push_back(ours[round] / launch.Ms[round]);
    fmt::print("{:<16} {:>9.1f} {:>9.1f} {:>9.1f} {:>12.2f}\n", launch.Name, Median(launch.Ms),
               *std::min_element(launch.Ms.begin(), launch.Ms.end()),
               *std::max_element(launch.Ms.begin(), launch.Ms.end()), Median(ratios));
  }
}
