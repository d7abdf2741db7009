// Trains a network file from self-play data and reports how well it and the
// handcrafted evaluation predict the results of the held-out positions.
//
//   vessick_train_nnue --out FILE [--width 256] [--epochs 30] [--seed 1]
//                      [--threads 4] [--batch 4096] [--rate 0.001]
//                      [--score-weight 0.5] [--from FILE] [--score-lookahead 0] DATA...
//
// --from starts from the weights of a network file (its width) in place of
// random ones; --score-lookahead N scores each position by the mean of its
// own search score and those of the next N positions of its game.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "NnueTrainData.h"
#include "NnueTrainer.h"
#include "U_Engine.h"
#include "U_Precompute.h"

namespace {

// Bounds the work of fitting a scale, which goes through its sample once for every scale tried.
constexpr size_t ScaleFitPositions = 200000;

struct TArguments {
  std::string Out;
  std::vector<std::string> Data;
  std::string From;
  int ScoreLookahead = 0;
  TTrainSettings Settings;
};

// Words without a leading -- are data files and may stand anywhere among the options. An unknown
// option, a missing value or a setting out of range gives nullopt, which main answers with the
// usage text.
std::optional<TArguments> ParseArguments(int argc, char** argv) {
  TArguments parsed;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (!word.starts_with("--")) {
      parsed.Data.push_back(word);
      continue;
    }
    // Every option takes the next word as its value, even one that itself begins with --.
    if (i + 1 >= argc) return std::nullopt;
    const std::string value = argv[++i];
    TTrainSettings& s = parsed.Settings;
    if (word == "--out")
      parsed.Out = value;
    else if (word == "--width")
      s.Width = std::stoi(value);
    else if (word == "--epochs")
      s.Epochs = std::stoi(value);
    else if (word == "--seed")
      s.Seed = std::stoull(value);
    else if (word == "--threads")
      s.Threads = std::stoi(value);
    else if (word == "--batch")
      s.BatchSize = std::stoi(value);
    else if (word == "--rate")
      s.LearningRate = std::stof(value);
    else if (word == "--score-weight")
      s.ScoreWeight = std::stof(value);
    else if (word == "--from")
      parsed.From = value;
    else if (word == "--score-lookahead")
      parsed.ScoreLookahead = std::stoi(value);
    else
      return std::nullopt;
  }
  // The width is checked even when --from is given, though Run then replaces it by the width of
  // that file.
  const std::vector<int> widths = {256, 512, 1024, 1536, 2048};
  const TTrainSettings& s = parsed.Settings;
  if (parsed.Out.empty() || parsed.Data.empty() || std::find(widths.begin(), widths.end(), s.Width) == widths.end() ||
      s.Epochs < 1 || s.Threads < 1 || s.BatchSize < 1 || parsed.ScoreLookahead < 0) {
    return std::nullopt;
  }
  return parsed;
}

// Takes evenly spaced positions, so the sample spans the whole set. The step is rounded down, so
// the sample can exceed count, up to nearly twice: 500000 positions with count 200000 give step 2
// and 250000 positions. The count must not be zero.
std::vector<TTrainPosition> Sample(const std::vector<TTrainPosition>& positions, size_t count) {
  std::vector<TTrainPosition> sample;
  const size_t step = std::max<size_t>(1, positions.size() / count);
  for (size_t i = 0; i < positions.size(); i += step) sample.push_back(positions[i]);
  return sample;
}

// The fitted scale and the held-out loss of one evaluation.
void ReportPrediction(const char* name, const TTrainData& data,
                      const std::function<int(const TTrainPosition&)>& evaluate) {
  // The scale is fitted on training positions and the loss taken on held-out ones. Each evaluation
  // thus gets the scale that suits it best, without the held-out results having a say in it.
  const double scale = BestScale(Sample(data.Train, ScaleFitPositions), evaluate);
  fmt::print("held-out result loss {:<12} {:.6f} (scale {:.0f})\n", name, ResultLoss(data.HeldOut, scale, evaluate),
             scale);
}

int Run(const TArguments& arguments) {
  using Clock = std::chrono::steady_clock;
  const auto started = Clock::now();
  auto seconds = [&] { return std::chrono::duration<double>(Clock::now() - started).count(); };

  InitEngineUnits();
  TEngine engine(false);
  // All calls share one engine and overwrite its current board, so they must come one at a time.
  const TBoardEvaluator handcrafted = [&engine](const TBoard& board, int side) {
    engine.CurrentBoard = board;
    return engine.Evaluate(side);
  };
  const TTrainData data = ReadTrainFiles(arguments.Data, handcrafted, arguments.ScoreLookahead);
  fmt::print("positions {} train {} held-out {} ({:.0f} s)\n", data.Train.size() + data.HeldOut.size(),
             data.Train.size(), data.HeldOut.size(), seconds());
  // Stops here because the loss functions answer 0 for an empty set, which would read as a perfect
  // prediction.
  if (data.Train.empty() || data.HeldOut.empty()) {
    fmt::print(stderr, "vessick_train_nnue: too few positions to train and hold out\n");
    return 1;
  }

  TTrainSettings settings = arguments.Settings;
  if (!arguments.From.empty()) {
    settings.Start = ReadNetworkFile(arguments.From);
    // The file's own size decides the width and overrides --width; 0 means that no width fits its
    // number of values.
    settings.Width = NetworkFileWidth(settings.Start.size());
    if (settings.Width == 0) throw std::runtime_error(arguments.From + " is no network file");
  }
  // Always replaces the default Scale with the one at which the search scores best predict the
  // results, so that score and result in the target speak of the same expectation. It must be set
  // before training, which uses it for target and prediction alike.
  settings.Scale = static_cast<float>(
      BestScale(Sample(data.Train, ScaleFitPositions), [](const TTrainPosition& p) { return p.Score; }));
  fmt::print("width {} epochs {} seed {} threads {} batch {} rate {} score-weight {} scale {:.0f}{}\n", settings.Width,
             settings.Epochs, settings.Seed, settings.Threads, settings.BatchSize, settings.LearningRate,
             settings.ScoreWeight, settings.Scale,
             (arguments.ScoreLookahead > 0 ? fmt::format(" score-lookahead {}", arguments.ScoreLookahead) : "") +
                 (arguments.From.empty() ? "" : " from " + arguments.From));
  // Output to a pipe or file is buffered, so without the flush the settings and epochs would show
  // up late.
  std::fflush(stdout);

  // Training works on a copy of data.Train, since data is const, so the set is held twice in
  // memory and keeps its order for the samples drawn later. The held-out positions are only
  // measured after each epoch and never move a weight.
  const TTrainNet net = TrainNetwork(data.Train, settings, [&](int epoch, double loss, const TTrainNet& current) {
    fmt::print("epoch {} loss {:.6f} held-out {:.6f} ({:.0f} s)\n", epoch, loss,
               ObjectiveLoss(data.HeldOut, current, settings), seconds());
    std::fflush(stdout);
  });
  const std::vector<int16_t> file = net.Quantised();
  WriteNetworkFile(arguments.Out, file);
  fmt::print("wrote {} ({} bytes)\n", arguments.Out, file.size() * sizeof(int16_t));

  const int width = settings.Width;
  ReportPrediction("handcrafted", data, [](const TTrainPosition& p) { return p.Reference; });
  // Evaluates the very integers that were written, so the loss includes the effect of rounding the
  // weights.
  ReportPrediction("network", data, [&](const TTrainPosition& p) { return QuantisedEvaluation(file, width, p); });
  ReportPrediction("search", data, [](const TTrainPosition& p) { return p.Score; });
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<TArguments> arguments = ParseArguments(argc, argv);
  if (!arguments) {
    fmt::print(stderr,
               "usage: vessick_train_nnue --out FILE [--width 256] [--epochs 30] [--seed 1] [--threads 4] "
               "[--batch 4096] [--rate 0.001] [--score-weight 0.5] [--from FILE] [--score-lookahead 0] DATA...\n");
    // Exit code 2 stands for wrong usage, 1 for a run that failed or had too few positions.
    return 2;
  }
  try {
    return Run(*arguments);
  } catch (const std::exception& error) {
    fmt::print(stderr, "vessick_train_nnue: {}\n", error.what());
    return 1;
  }
}
