/*
 * Fits the float network to blended targets with Adam over mini-batches, and measures how well
 * networks and evaluations predict. Each epoch reshuffles the trainer's positions and walks them
 * in batches: the slices of a batch gather their gradients in parallel, then Step sums them and
 * moves the weights. ParallelFor joins its threads before it returns, so the weights are only read
 * while gradients are gathered and only written once that is done. The moments and the shuffle
 * state carry over from batch to batch and epoch to epoch. The loss functions keep no state of
 * their own.
 */
#include "NnueTrainer.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <thread>

namespace {

// Float sums depend on how they are grouped, so another value here gives slightly different
// weights for the same seed.
constexpr int Slices = 8;
constexpr float Beta1 = 0.9f;
constexpr float Beta2 = 0.999f;
constexpr float AdamEpsilon = 1e-8f;
// The learning rate falls along a half cosine to this share of its start.
constexpr double FinalRateShare = 0.05;

float Sigmoid(float x) { return 1.0f / (1.0f + std::exp(-x)); }

// The win expectation the network learns for a position.
float TargetOf(const TTrainPosition& position, const TTrainSettings& settings) {
  // With Scale 200 and ScoreWeight 0.5, a score of 200 in a game with Result 1 gives 0.5 * 0.731 +
  // 0.5 * 1 = 0.866.
  return settings.ScoreWeight * Sigmoid(position.Score / settings.Scale) + (1 - settings.ScoreWeight) * position.Result;
}

// Built twice, for AVX2 and for plain processors, with the choice made at run time. Each element
// is a single independent addition, so both builds give the same sums.
__attribute__((target_clones("avx2", "default"))) void AddInto(float* out, const float* in, size_t n) {
  for (size_t i = 0; i < n; ++i) out[i] += in[i];
}

// Runs work(index) for index 0..count-1 on up to threads threads; which
// thread takes an index does not change what it computes.
template <typename F>
void ParallelFor(int count, int threads, const F& work) {
  // A jthread joins when it is destroyed, so the function returns only after every index is done.
  // An exception that escapes work would end the program, as no thread catches it.
  std::vector<std::jthread> pool;
  const int used = std::clamp(threads, 1, count);
  for (int t = 0; t < used; ++t) {
    pool.emplace_back([&, t] {
      // Thread t takes every used-th index: with 8 indices on 3 threads, thread 0 does 0, 3, 6,
      // thread 1 does 1, 4, 7 and thread 2 does 2, 5.
      for (int i = t; i < count; i += used) work(i);
    });
  }
}

class TTrainer {
 public:
  TTrainer(std::vector<TTrainPosition> positions, const TTrainSettings& settings)
      : FPositions(std::move(positions)),
        FSettings(settings),
        FNet(settings.Width),
        FMoment(FNet.Size()),
        FVariance(FNet.Size()),
        FGradient(FNet.Size()) {
    if (settings.Start.empty()) {
      FNet.Randomise(settings.Seed);
    } else {
      FNet.Load(settings.Start);
    }
    // The order of positions follows the seed even when the weights come from Start.
    FShuffle = settings.Seed ^ 0x5DEECE66DULL;
    for (auto& slice : FSlices) slice.Gradient.resize(FNet.Size());
  }

  // Moves the network out at the end, so a trainer can run only once. The loss reported adds up
  // what each batch measured before its own step, so it describes the weights on their way through
  // the epoch and not quite the network handed to report.
  TTrainNet Run(const TEpochReport& report) {
    for (int epoch = 1; epoch <= FSettings.Epochs; ++epoch) {
      Shuffle();
      const double rate = RateOf(epoch);
      double loss = 0;
      // The last batch may be short: 10000 positions at 4096 give batches of 4096, 4096 and 1808.
      for (size_t start = 0; start < FPositions.size(); start += FSettings.BatchSize) {
        const size_t end = std::min(FPositions.size(), start + FSettings.BatchSize);
        loss += Batch(start, end, static_cast<float>(rate));
      }
      if (report) report(epoch, loss / static_cast<double>(std::max<size_t>(FPositions.size(), 1)), FNet);
    }
    return std::move(FNet);
  }

 private:
  struct TSlice {
    std::vector<float> Gradient;
    double Loss = 0;
  };

  // From a start of 0.001 over 31 epochs, epoch 1 runs at 0.001, epoch 16 at 0.000525 and epoch 31
  // at 0.00005. A single epoch runs at the full rate, which also avoids dividing by zero.
  double RateOf(int epoch) const {
    const double progress = FSettings.Epochs > 1 ? (epoch - 1.0) / (FSettings.Epochs - 1.0) : 0.0;
    const double share = FinalRateShare + (1 - FinalRateShare) * 0.5 * (1 + std::cos(std::numbers::pi * progress));
    return FSettings.LearningRate * share;
  }

  // Fisher-Yates with a generator of the trainer's own, the same everywhere.
  void Shuffle() {
    // The order is not reset between epochs: each shuffle starts from the one before, so an
    // epoch's order depends on all earlier ones.
    for (size_t i = FPositions.size(); i > 1; --i) {
      FShuffle ^= FShuffle << 13;
      FShuffle ^= FShuffle >> 7;
      FShuffle ^= FShuffle << 17;
      std::swap(FPositions[i - 1], FPositions[FShuffle % i]);
    }
  }

  double Batch(size_t start, size_t end, float rate) {
    const size_t count = end - start;
    ParallelFor(Slices, FSettings.Threads, [&](int s) {
      TSlice& slice = FSlices[s];
      std::fill(slice.Gradient.begin(), slice.Gradient.end(), 0.0f);
      slice.Loss = 0;
      // Each slice needs its own pair, because Forward fills them and Accumulate then overwrites
      // them with gradients.
      std::vector<float> us(FNet.Width()), them(FNet.Width());
      // Multiplying before dividing makes the slices meet without gap or overlap: 10 positions
      // split at 0, 1, 2, 3, 5, 6, 7, 8, 10. With fewer positions than slices some stay empty and
      // add zeros.
      for (size_t i = start + count * s / Slices; i < start + count * (s + 1) / Slices; ++i) {
        slice.Loss += Accumulate(FPositions[i], slice.Gradient.data(), us.data(), them.data());
      }
    });
    Step(rate, static_cast<float>(count));
    double loss = 0;
    for (const TSlice& slice : FSlices) loss += slice.Loss;
    return loss;
  }

  // Adds the gradient of one position's loss; answers the loss.
  double Accumulate(const TTrainPosition& position, float* gradient, float* us, float* them) const {
    const int w = FNet.Width();
    const float toLogit = CentipawnsPerUnit / FSettings.Scale;
    const float predicted = Sigmoid(FNet.Forward(position, us, them) * toLogit);
    const float miss = predicted - TargetOf(position, FSettings);
    // The derivative of the squared miss by the network's raw output, through the sigmoid. At
    // Scale 200 toLogit is 2, so a prediction of 0.6 against a target of 0.5 gives 2 * 0.1 * 0.6 *
    // 0.4 * 2 = 0.096.
    const float g = 2 * miss * predicted * (1 - predicted) * toLogit;

    const float* weights = FNet.Params() + FNet.OutputWeightOffset();
    float* outputGradient = gradient + FNet.OutputWeightOffset();
    float* biasGradient = gradient + FNet.HiddenBiasOffset();
    gradient[FNet.OutputBiasOffset()] += g;
    const int own = position.SideToMove == White ? 0 : 1;
    float* halves[2] = {us, them};
    for (int h = 0; h < 2; ++h) {
      float* acc = halves[h];
      for (int i = 0; i < w; ++i) {
        const float x = acc[i];
        // The activation is the square of the value clipped to 0..1, so its slope is 2x inside
        // that range and zero outside. A saturated or negative accumulator therefore passes
        // nothing back to the rows and biases.
        const bool active = x > 0 && x < 1;
        const float clipped = std::clamp(x, 0.0f, 1.0f);
        outputGradient[h * w + i] += g * clipped * clipped;
        // The accumulator's own gradient, kept in place of the accumulator.
        acc[i] = active ? g * weights[h * w + i] * 2 * x : 0.0f;
      }
      // The hidden biases and feature rows are shared by both perspectives and simply added into
      // an accumulator, so each receives the accumulator's gradient unchanged, once per half.
      AddRow(biasGradient, acc, w);
      // The first half belongs to the side to move: with Black to move, h = 0 reads Features[1]
      // and h = 1 reads Features[0].
      const int perspective = h == 0 ? own : 1 - own;
      for (int i = 0; i < position.Count; ++i) {
        AddRow(gradient + static_cast<size_t>(position.Features[perspective][i]) * w, acc, w);
      }
    }
    return static_cast<double>(miss) * miss;
  }

  void Step(float rate, float count) {
    ++FSteps;
    // Adam's correction of the moments' bias towards their zero start.
    const float momentShare = 1 - static_cast<float>(std::pow(Beta1, FSteps));
    const float varianceShare = 1 - static_cast<float>(std::pow(Beta2, FSteps));
    const size_t size = FNet.Size();
    const int parts = Slices * 4;
    ParallelFor(parts, FSettings.Threads, [&](int part) {
      // Each part owns its own range of parameters, so no two threads write the same gradient,
      // moment or weight.
      const size_t begin = size * part / parts, end = size * (part + 1) / parts;
      std::fill(FGradient.begin() + begin, FGradient.begin() + end, 0.0f);
      for (const TSlice& slice : FSlices) AddInto(FGradient.data() + begin, slice.Gradient.data() + begin, end - begin);
      float* params = FNet.Params();
      for (size_t i = begin; i < end; ++i) {
        // Dividing by the batch's real count gives the mean gradient, so a short last batch is not
        // scaled down.
        const float g = FGradient[i] / count;
        FMoment[i] = Beta1 * FMoment[i] + (1 - Beta1) * g;
        FVariance[i] = Beta2 * FVariance[i] + (1 - Beta2) * g * g;
        const float limit = FNet.Limit(i);
        // On the first step the corrected moments are just g and g * g, so a weight moves by about
        // rate in the direction against g, however large g is.
        const float step = rate * (FMoment[i] / momentShare) / (std::sqrt(FVariance[i] / varianceShare) + AdamEpsilon);
        params[i] = std::clamp(params[i] - step, -limit, limit);
      }
    });
  }

  std::vector<TTrainPosition> FPositions;
  TTrainSettings FSettings;
  // Must stay declared before the vectors below, since members are initialised in this order and
  // their sizes come from FNet.
  TTrainNet FNet;
  std::vector<float> FMoment, FVariance, FGradient;
  TSlice FSlices[Slices];
  uint64_t FShuffle = 1;
  int64_t FSteps = 0;
};

}  // namespace

// Unlike the loss of an epoch, this holds the network fixed over all positions. It runs on the
// calling thread and gives 0 for no positions.
double ObjectiveLoss(const std::vector<TTrainPosition>& positions, const TTrainNet& net,
                     const TTrainSettings& settings) {
  std::vector<float> us(net.Width()), them(net.Width());
  double sum = 0;
  for (const TTrainPosition& position : positions) {
    const float predicted = Sigmoid(net.Forward(position, us.data(), them.data()) * CentipawnsPerUnit / settings.Scale);
    const double miss = predicted - TargetOf(position, settings);
    sum += miss * miss;
  }
  return positions.empty() ? 0 : sum / static_cast<double>(positions.size());
}

double WinExpectation(double centipawns, double scale) { return 1.0 / (1.0 + std::exp(-centipawns / scale)); }

double ResultLoss(const std::vector<TTrainPosition>& positions, double scale,
                  const std::function<int(const TTrainPosition&)>& evaluate) {
  double sum = 0;
  for (const TTrainPosition& position : positions) {
    const double miss = WinExpectation(evaluate(position), scale) - position.Result;
    sum += miss * miss;
  }
  return positions.empty() ? 0 : sum / static_cast<double>(positions.size());
}

// Evaluates each position once and then tries 191 scales on the stored values, as evaluate may be
// far dearer than the logistic. A tie keeps the smaller scale, and no positions give 50.
double BestScale(const std::vector<TTrainPosition>& positions,
                 const std::function<int(const TTrainPosition&)>& evaluate) {
  std::vector<int> evaluations;
  evaluations.reserve(positions.size());
  for (const TTrainPosition& position : positions) evaluations.push_back(evaluate(position));
  // A mean squared miss is at most 1 while results lie in 0..1, so the first scale tried beats the
  // starting 2.
  double best = 50, bestLoss = 2;
  for (double scale = 50; scale <= 1000; scale += 5) {
    double sum = 0;
    for (size_t i = 0; i < positions.size(); ++i) {
      const double miss = WinExpectation(evaluations[i], scale) - positions[i].Result;
      sum += miss * miss;
    }
    if (sum < bestLoss * static_cast<double>(positions.size())) {
      bestLoss = sum / static_cast<double>(std::max<size_t>(positions.size(), 1));
      best = scale;
    }
  }
  return best;
}

// The trainer shuffles the vector it is given, so a caller that needs its own order must pass a
// copy.
TTrainNet TrainNetwork(std::vector<TTrainPosition> positions, const TTrainSettings& settings,
                       const TEpochReport& report) {
  return TTrainer(std::move(positions), settings).Run(report);
}
