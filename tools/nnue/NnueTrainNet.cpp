/*
 * Keeps the parameters of a small evaluation network as floats for training and converts them to
 * and from the 16-bit values of a network file. Memory and file share one flat order: a row of
 * weights per input feature, the hidden biases, the output weights for the side to move and then
 * for the opponent, and a single output bias. Randomise or Load fills the parameters, Forward
 * evaluates with them, and Quantised produces the values that QuantisedEvaluation runs in integer
 * arithmetic. A change of order has to be made in all of these together.
 */
#include "NnueTrainNet.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

static_assert(std::endian::native == std::endian::little, "the network file is written in place as little-endian");

namespace {

// Kept below the integer limits: an output weight of at most 127 lets the
// engine's vector kernels run the net, and feature weights of at most 505
// keep 32 rows plus a bias inside 16 bits.
constexpr float FeatureLimit = 1.98f;
// Divided by the scale so that the weight, once multiplied by it in Quantised, comes to at most
// 127.
constexpr float OutputWeightLimit = 127.0f / OutputWeightScale;
constexpr float OutputBiasLimit = 1.98f;
constexpr int EngineOutputScale = 400;

// Advances the caller's state, so successive calls continue one sequence fixed by the seed.
uint64_t SplitMix(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// Uniform in -range..range, the same on every platform.
float Uniform(uint64_t& state, float range) {
  // The top 53 bits fit a double exactly, which gives a value from 0 up to but not including 1.
  const double unit = static_cast<double>(SplitMix(state) >> 11) * 0x1.0p-53;
  return static_cast<float>((2 * unit - 1) * range);
}

// -0.3 gives 0, 0.5 gives 0.25 and 1.7 gives 1. QuantisedEvaluation repeats this in integers with
// a clamp to 0..255.
float SquaredClipped(float x) {
  const float c = std::clamp(x, 0.0f, 1.0f);
  return c * c;
}

// Saturates at the 16-bit limits, where a bare cast would wrap to the other sign.
int16_t Rounded(float value, float scale) {
  return static_cast<int16_t>(std::clamp<long>(std::lround(value * scale), INT16_MIN, INT16_MAX));
}

}  // namespace

// Compiled both for AVX2 and for the baseline, with the version chosen at run time by the
// processor. It is the inner loop of Forward, run once per piece and perspective.
__attribute__((target_clones("avx2", "default"))) void AddRow(float* out, const float* row, int n) {
  for (int i = 0; i < n; ++i) out[i] += row[i];
}

// The 771 rows are the input rows, one row of hidden biases and two of output weights; the extra
// value is the output bias. Width 256 gives 197377 parameters.
TTrainNet::TTrainNet(int width) : FWidth(width), FParams(static_cast<size_t>(771) * width + 1, 0.0f) {}

void TTrainNet::Randomise(uint64_t seed) {
  uint64_t state = seed;
  // Random weights make the hidden units differ; with equal ones they would all compute the same
  // sum.
  for (size_t i = 0; i < HiddenBiasOffset(); ++i) FParams[i] = Uniform(state, 0.1f);
  // A positive bias starts the units on the sloping part of the activation, since the clipped
  // square is flat at and below 0.
  for (size_t i = HiddenBiasOffset(); i < OutputWeightOffset(); ++i) FParams[i] = 0.1f;
  // The range shrinks as the output sums more terms: width 128 has 256 weights and gives 1/16.
  const float outputRange = 1.0f / std::sqrt(static_cast<float>(2 * FWidth));
  for (size_t i = OutputWeightOffset(); i < OutputBiasOffset(); ++i) FParams[i] = Uniform(state, outputRange);
  FParams[OutputBiasOffset()] = 0;
}

// The inverse of Quantised but for rounding and clipping. A file of the wrong size is refused
// before any parameter changes, and values beyond the training limits are pulled in by Clip.
void TTrainNet::Load(const std::vector<int16_t>& file) {
  if (file.size() != FParams.size()) {
    throw std::invalid_argument(fmt::format("a network of {} values is not of width {}", file.size(), FWidth));
  }
  const size_t output = OutputWeightOffset();
  for (size_t i = 0; i < output; ++i) FParams[i] = file[i] / ActivationScale;
  for (size_t i = output; i < OutputBiasOffset(); ++i) FParams[i] = file[i] / OutputWeightScale;
  FParams.back() = file.back() / (ActivationScale * OutputWeightScale);
  Clip();
}

// Gives the bound of a single parameter; it must agree with the ranges Clip applies.
float TTrainNet::Limit(size_t i) const {
  if (i < OutputWeightOffset()) return FeatureLimit;
  return i < OutputBiasOffset() ? OutputWeightLimit : OutputBiasLimit;
}

void TTrainNet::Clip() {
  const size_t output = OutputWeightOffset();
  std::for_each(FParams.begin(), FParams.begin() + output,
                [](float& v) { v = std::clamp(v, -FeatureLimit, FeatureLimit); });
  // Stops one short of the end, because the last value is the output bias with its own limit.
  std::for_each(FParams.begin() + output, FParams.end() - 1,
                [](float& v) { v = std::clamp(v, -OutputWeightLimit, OutputWeightLimit); });
  FParams.back() = std::clamp(FParams.back(), -OutputBiasLimit, OutputBiasLimit);
}

// The caller supplies us and them with room for FWidth floats each. They are left holding the
// hidden sums before clipping.
float TTrainNet::Forward(const TTrainPosition& position, float* us, float* them) const {
  const int w = FWidth;
  const float* biases = FParams.data() + HiddenBiasOffset();
  const int own = position.SideToMove == White ? 0 : 1;
  // Indexed by perspective: with Black to move, half 0 (White's) goes to them and half 1 to us.
  // The first set of output weights thus always meets the side to move.
  float* halves[2] = {own == 0 ? us : them, own == 0 ? them : us};
  for (int p = 0; p < 2; ++p) {
    std::copy_n(biases, w, halves[p]);
    for (int i = 0; i < position.Count; ++i) {
      AddRow(halves[p], FParams.data() + static_cast<size_t>(position.Features[p][i]) * w, w);
    }
  }
  const float* weights = FParams.data() + OutputWeightOffset();
  float sum = FParams[OutputBiasOffset()];
  for (int i = 0; i < w; ++i) sum += SquaredClipped(us[i]) * weights[i] + SquaredClipped(them[i]) * weights[w + i];
  return sum;
}

std::vector<int16_t> TTrainNet::Quantised() const {
  std::vector<int16_t> file(FParams.size());
  const size_t output = OutputWeightOffset();
  for (size_t i = 0; i < output; ++i) file[i] = Rounded(FParams[i], ActivationScale);
  for (size_t i = output; i < OutputBiasOffset(); ++i) file[i] = Rounded(FParams[i], OutputWeightScale);
  // The output bias is added to products of an activation and a weight, so it carries both scales.
  file.back() = Rounded(FParams.back(), ActivationScale * OutputWeightScale);
  return file;
}

// The width must be the one the file was made with, as every offset is computed from it.
int QuantisedEvaluation(const std::vector<int16_t>& file, int width, const TTrainPosition& position) {
  const size_t biases = static_cast<size_t>(TrainInputs) * width;
  std::vector<int16_t> acc[2];
  for (int p = 0; p < 2; ++p) {
    acc[p].assign(file.begin() + static_cast<ptrdiff_t>(biases), file.begin() + static_cast<ptrdiff_t>(biases + width));
    for (int i = 0; i < position.Count; ++i) {
      const int16_t* row = file.data() + static_cast<size_t>(position.Features[p][i]) * width;
      // Sums are held in 16 bits; the limit on feature weights is what keeps them from wrapping.
      for (int j = 0; j < width; ++j) acc[p][j] = static_cast<int16_t>(acc[p][j] + row[j]);
    }
  }
  const std::vector<int16_t>& us = acc[position.SideToMove == White ? 0 : 1];
  const std::vector<int16_t>& them = acc[position.SideToMove == White ? 1 : 0];
  const int16_t* weights = file.data() + biases + width;
  // Needs 64 bits: a term can reach 255 * 255 * 127, about 8.3 million, and 512 of those exceed a
  // 32-bit integer.
  int64_t sum = 0;
  for (int j = 0; j < width; ++j) {
    const int64_t u = std::clamp<int>(us[j], 0, 255);
    const int64_t t = std::clamp<int>(them[j], 0, 255);
    sum += u * u * weights[j] + t * t * weights[width + j];
  }
  const int64_t bias = file[biases + 3 * static_cast<size_t>(width)];
  // Squaring brought in the factor 255 twice, so one is divided out before the bias is added. A
  // sum of 2550000 gives 10000, a bias of 200 makes it 10200, and 10200 * 400 / 16320 is 250.
  // Multiplying before dividing keeps the precision.
  return static_cast<int>((sum / 255 + bias) * EngineOutputScale / 16320);
}

void WriteNetworkFile(const std::string& path, const std::vector<int16_t>& file) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size() * sizeof(int16_t)));
  // Closed before the check so that an error in flushing the last bytes is noticed too. The
  // previous contents are already gone by then.
  out.close();
  if (!out) throw std::runtime_error(fmt::format("cannot write {}", path));
}

std::vector<int16_t> ReadNetworkFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(fmt::format("cannot read {}", path));
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (bytes.size() % sizeof(int16_t) != 0) throw std::runtime_error(fmt::format("{} ends inside a value", path));
  std::vector<int16_t> file(bytes.size() / sizeof(int16_t));
  // Copied bytewise, since the string's buffer need not be aligned for 16-bit values.
  std::memcpy(file.data(), bytes.data(), bytes.size());
  return file;
}

// Inverts the size 771 * width + 1: 197377 gives 256. Counts that don't fit give 0, as do 0 and 1.
int NetworkFileWidth(size_t count) { return count % 771 == 1 ? static_cast<int>(count / 771) : 0; }
