// The network being trained, in floating point, laid out as the engine's file:
// 768 feature rows of W, W hidden biases, 2W output weights (the side to
// move's perspective, then the other's), one output bias.
//
// The float network is the engine's integer one with the scales taken out:
// an accumulator value of 1.0 is 255 in the file, an output weight of 1.0 is
// 64, and the output, times 400, is centipawns. Training keeps every value in
// the range its integer form allows, so the written file gives what the
// float network computes but for rounding.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "NnueTrainData.h"

constexpr int TrainInputs = 768;
constexpr float ActivationScale = 255;
constexpr float OutputWeightScale = 64;
// Centipawns per unit of output at the engine's default output scale.
constexpr float CentipawnsPerUnit = 400;

class TTrainNet {
 public:
  explicit TTrainNet(int width);

  int Width() const { return FWidth; }
  size_t Size() const { return FParams.size(); }
  float* Params() { return FParams.data(); }
  const float* Params() const { return FParams.data(); }

  size_t HiddenBiasOffset() const { return static_cast<size_t>(TrainInputs) * FWidth; }
  size_t OutputWeightOffset() const { return HiddenBiasOffset() + FWidth; }
  size_t OutputBiasOffset() const { return OutputWeightOffset() + 2 * static_cast<size_t>(FWidth); }

  // Small random weights drawn from seed; the same seed gives the same net.
  void Randomise(uint64_t seed);
  // The values of a network file of this width, scales taken out; throws
  // std::invalid_argument when the file is of another width.
  void Load(const std::vector<int16_t>& file);
  // Pulls every value back into the range its integer form holds.
  void Clip();
  // The largest magnitude value i may take.
  float Limit(size_t i) const;

  // The network's output in units (times 400 for centipawns) for the side to
  // move; the hidden accumulators of both perspectives are left in us and
  // them (W values each).
  float Forward(const TTrainPosition& position, float* us, float* them) const;

  // The file's 16-bit values.
  std::vector<int16_t> Quantised() const;

 private:
  int FWidth;
  std::vector<float> FParams;
};

// The engine's integer output for the side to move, in centipawns, computed
// from the file's values with the engine's formula at output scale 400.
int QuantisedEvaluation(const std::vector<int16_t>& file, int width, const TTrainPosition& position);

// Writes the values as little-endian 16-bit integers; throws on failure.
void WriteNetworkFile(const std::string& path, const std::vector<int16_t>& file);
// The values of a network file; throws std::runtime_error when it cannot be
// read or is no whole number of 16-bit values.
std::vector<int16_t> ReadNetworkFile(const std::string& path);
// The hidden width of a network file of count values; 0 when no width fits.
int NetworkFileWidth(size_t count);

// out[i] += row[i] over n values (the hot loop of training).
void AddRow(float* out, const float* row, int n);
