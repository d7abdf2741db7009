/*
 * Fits the evaluation weights to game results by trying small steps on one weight at a time.
 * RunTune turns the file into lines and the lines into boards, lets BestScale choose the divisor
 * k, then holds k fixed while TunePass moves the weights, until a pass gains nothing or the passes
 * run out. Trials are written through the pointers of GetEvalParam, so the tuned values stay in
 * force after the command. The error is handed on by reference and belongs to the current weights
 * at that k.
 */
#include "U_Tune.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "U_Engine.h"
#include "U_EvalParams.h"
#include "U_TextFile.h"
#include "U_TextHelpers.h"

namespace {

constexpr int DefaultPasses = 6;
constexpr std::string_view Usage = "tune error: usage tune <positions.epd> [passes]";

double ParseResult(std::string_view text, size_t lineNumber) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it cannot use, so "0.5x" leaves end short of the text
  // and is refused. It also reads "inf" and "nan", which the finite test turns away.
  if (text.empty() || error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) {
    throw std::invalid_argument(fmt::format("line {}: '{}' is not a valid floating point value", lineNumber, text));
  }
  return value;
}

// The squared miss of the result against any prediction (0..1) fits a double.
bool ScoresFinitely(double result) {
  // 0.5 misses by at most 0.5 and passes; 1e200 is finite itself, but its square overflows a
  // double, so it fails.
  const double miss = std::max(std::abs(result), std::abs(result - 1));
  return std::isfinite(miss * miss);
}

// The accepted lines set up one by one; a FEN the console refuses is dropped.
std::vector<TTunePosition> SetUpPositions(TEngine& engine, const std::vector<TTuneLine>& lines,
                                          const TConsoleAccess& console) {
  std::vector<TTunePosition> positions;
  positions.reserve(lines.size());
  for (const TTuneLine& line : lines) {
    // An accepted FEN stands in CurrentBoard after the call and is copied out before the next line
    // replaces it.
    if (console.SetUpPosition(line.Fen)) positions.push_back({engine.CurrentBoard, line.Result});
  }
  return positions;
}

// The scaling divisor 100, 125, ..., 400 with the lowest error; a later one
// only when strictly lower.
double BestScale(TEngine& engine, const std::vector<TTunePosition>& positions, long double& error) {
  double best = 100;
  // Measured before the loop, so error and best belong together from the first comparison on.
  error = TuneError(engine, positions, best);
  for (double k = 125; k <= 400; k += 25) {
    const long double e = TuneError(engine, positions, k);
    if (e < error) {
      error = e;
      best = k;
    }
  }
  return best;
}

// One pass over every weight: each tries one step up and one step down from
// its value and keeps whatever lowered the error. Answers the improvements.
int TunePass(TEngine& engine, const std::vector<TTunePosition>& positions, double k, long double& error) {
  int improvements = 0;
  for (int i = 0; i < EvalParamCount(); ++i) {
    const TEvalParam param = GetEvalParam(i);
    const int32_t start = *param.Value;
    int32_t best = start;
    // Both trials count from start, not from best: a weight of 50 with step 5 tries 55, then 45,
    // and 45 replaces a successful 55 if its error is lower still. One weight can thus add two
    // improvements.
    for (const int32_t trial : {start + param.Step, start - param.Step}) {
      // A step beyond the bounds is skipped, not clamped to them.
      if (trial < param.Minimum || trial > param.Maximum) continue;
      *param.Value = trial;
      const long double e = TuneError(engine, positions, k);
      // Strictly lower, so a weight that affects none of the positions keeps its value.
      if (e < error) {
        error = e;
        best = trial;
        ++improvements;
      }
    }
    *param.Value = best;
  }
  return improvements;
}

}  // namespace

TTuneArguments ParseTuneArguments(std::string_view args) {
  args = TrimControl(args);
  const size_t blank = args.find_last_of(' ');
  if (blank != std::string_view::npos) {
    // "set.epd 8" gives 8 passes; in "my games.epd" the last word is no integer, so the whole text
    // stays the file name.
    if (const std::optional<int> passes = ParseInteger(args.substr(blank + 1))) {
      return {std::string(TrimControl(args.substr(0, blank))), *passes};
    }
  }
  return {std::string(args), DefaultPasses};
}

std::string TunedFileName(const std::string& fileName) {
  // Only the last extension goes: "set.v2.epd" becomes "set.v2.tuned.txt".
  return std::filesystem::path(fileName).replace_extension(".tuned.txt").string();
}

std::vector<TTuneLine> ReadTuneLines(const std::vector<std::string>& lines) {
  std::vector<TTuneLine> accepted;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const size_t separator = line.rfind(';');
    if (separator == std::string::npos || separator == 0) continue;
    const std::string_view field = TrimControl(std::string_view(line).substr(separator + 1));
    const double result = ParseResult(field, i + 1);
    // Tested after parsing, so -1 quietly skips its line while malformed text has already thrown.
    if (result < 0) continue;
    if (!ScoresFinitely(result)) {
      throw std::invalid_argument(fmt::format("line {}: the result '{}' gives no finite error", i + 1, field));
    }
    accepted.push_back({std::string(TrimControl(std::string_view(line).substr(0, separator))), result});
  }
  return accepted;
}

long double TuneError(TEngine& engine, const std::vector<TTunePosition>& positions, double k) {
  if (positions.empty()) return 0;
  // Pawn-structure scores cached under other weights would hide a change.
  engine.ClearEvaluationCaches();
  long double sum = 0;
  for (const TTunePosition& position : positions) {
    // The engine's own board is overwritten and is left at the last position.
    engine.CurrentBoard = position.Board;
    const long double e = engine.Evaluate(White);
    // With k = 200, an evaluation of 200 predicts 1 / (1 + 0.1) = 0.909, so a win misses by 0.091
    // and a draw by -0.409; an evaluation of 0 predicts 0.5.
    const long double predicted = 1.0L / (1.0L + std::pow(10.0L, -e / k));
    const long double miss = position.Result - predicted;
    sum += miss * miss;
  }
  return sum / static_cast<long double>(positions.size());
}

void RunTune(TEngine& engine, std::string_view args, const TConsoleAccess& console) {
  const TTuneArguments arguments = ParseTuneArguments(args);
  const std::string& fileName = arguments.FileName;
  if (fileName.empty()) return console.Reply(Usage);
  std::error_code missing;
  if (!std::filesystem::exists(fileName, missing)) return console.Reply("tune error: no such file " + fileName);
  std::vector<std::string> text;
  if (!ReadTextLines(fileName, text)) return console.Reply("tune error: cannot read " + fileName);
  // A malformed result throws here, before a board or a weight is touched.
  const std::vector<TTuneLine> lines = ReadTuneLines(text);
  console.Reply(fmt::format("tune positions {} params {}", lines.size(), EvalParamCount()));
  const std::vector<TTunePosition> positions = SetUpPositions(engine, lines, console);
  if (positions.empty()) return console.Reply("tune error: no positions in " + fileName);

  long double error = 0;
  const double k = BestScale(engine, positions, error);
  const long double startError = error;
  console.Reply(fmt::format("tune K {:.0f} error {:.6f}", k, static_cast<double>(error)));
  // With PASSES of 0 or less the loop is skipped, and the weights are saved unchanged.
  for (int pass = 1; pass <= arguments.Passes; ++pass) {
    const int improvements = TunePass(engine, positions, k, error);
    console.Reply(
        fmt::format("tune pass {} error {:.6f} improvements {}", pass, static_cast<double>(error), improvements));
    // The next pass would repeat the same trials from the same weights.
    if (improvements == 0) break;
  }
  const std::string outName = TunedFileName(fileName);
  SaveEvalParams(outName);
  // A start error of 0 leaves nothing to gain and would divide by zero; 0.080 down to 0.076 gives
  // 5 percent.
  const long double gain = startError > 0 ? (startError - error) * 100 / startError : 0;
  console.Reply(fmt::format("tune done error {:.6f} -> {:.6f} ({:.2f}% better), saved {}",
                            static_cast<double>(startError), static_cast<double>(error), static_cast<double>(gain),
                            outName));
}
