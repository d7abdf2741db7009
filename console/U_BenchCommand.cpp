/*
 * Turns the text after the bench command into a search depth, runs the engine bench through the
 * console's position set-up and replies one line either way.
 */
#include "U_BenchCommand.h"

#include <algorithm>
#include <optional>
#include <string>

#include "U_Bench.h"
#include "U_TextHelpers.h"

namespace {

constexpr int DefaultBenchDepth = 9;
constexpr int MaxBenchDepth = 30;

}  // namespace

int BenchDepth(std::string_view args) {
  // "40" gives 30, "0" gives 1 and "abc" gives 9.
  return std::clamp(ParseInteger(args).value_or(DefaultBenchDepth), 1, MaxBenchDepth);
}

void RunBenchCommand(TEngine& engine, std::string_view args, const TConsoleAccess& console) {
  TBenchResult result;
  int rejected = -1;
  if (RunBench(engine, BenchDepth(args), console.SetUpPosition, result, rejected)) {
    console.Reply(result.Text());
  } else {
    console.Reply("Error (bench position rejected): " + std::to_string(rejected));
  }
}
