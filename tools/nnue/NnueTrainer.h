// Training of the network on self-play positions: the squared error between
// the win expectation of the network's output and a blend of the search
// score's expectation and the game's result, minimised by Adam over shuffled
// mini-batches on several threads.
//
// The result depends only on the data, the settings and the seed: each batch
// is cut into a fixed number of slices whose gradients are summed in slice
// order, whatever the number of threads.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "NnueTrainData.h"
#include "NnueTrainNet.h"

struct TTrainSettings {
  int Width = 256;
  int Epochs = 30;
  uint64_t Seed = 1;
  int Threads = 4;
  int BatchSize = 4096;
  float LearningRate = 0.001f;
  // The share of the search score's expectation in the target; the rest is
  // the game's result.
  float ScoreWeight = 0.5f;
  // Centipawns of the logistic win expectation 1 / (1 + e^(-cp / Scale)).
  float Scale = 200;
  // The network file training starts from, of width Width; empty for random
  // weights drawn from Seed.
  std::vector<int16_t> Start;
};

// 1 / (1 + e^(-centipawns / scale)).
double WinExpectation(double centipawns, double scale);

// The mean squared miss of the results by the expectation of evaluate's
// centipawns, over positions.
double ResultLoss(const std::vector<TTrainPosition>& positions, double scale,
                  const std::function<int(const TTrainPosition&)>& evaluate);

// The scale among 50, 55, ..., 1000 that fits the results best.
double BestScale(const std::vector<TTrainPosition>& positions,
                 const std::function<int(const TTrainPosition&)>& evaluate);

// The mean training objective of net over positions.
double ObjectiveLoss(const std::vector<TTrainPosition>& positions, const TTrainNet& net,
                     const TTrainSettings& settings);

// Called after every epoch with its number, its mean training loss and the
// network as it stands.
using TEpochReport = std::function<void(int epoch, double loss, const TTrainNet& net)>;

TTrainNet TrainNetwork(std::vector<TTrainPosition> positions, const TTrainSettings& settings,
                       const TEpochReport& report = {});
