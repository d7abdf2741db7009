#include "U_ExpectedScore.h"

#include <algorithm>
#include <cmath>

#include "U_ChessTypes.h"

namespace {

struct TBucket {
  int32_t Threshold;
  float A;  // the score at which a win becomes as likely as not
  float B;  // how quickly the chances change with the score
};

// Little material: a small lead rarely wins (large A); a full board makes
// scores less decisive (large B).
constexpr TBucket Buckets[8] = {
    {0, 320.9792f, 106.6204f},    {2000, 147.3163f, 119.9367f}, {2750, 120.5777f, 126.2986f},
    {3250, 104.0111f, 128.2918f}, {3750, 99.1176f, 141.2350f},  {4250, 86.6140f, 149.2429f},
    {5000, 76.9449f, 163.6984f},  {6000, 65.1203f, 174.3646f},
};

constexpr int32_t ScoreClamp = 2000;

}  // namespace

int32_t MaterialIndex(int32_t pawns, int32_t knights, int32_t bishops, int32_t rooks, int32_t queens) {
  return 60 * pawns + 320 * knights + 330 * bishops + 500 * rooks + 900 * queens;
}

int32_t MaterialBucket(int32_t materialIndex) {
  int32_t bucket = 7;
  while (bucket > 0 && materialIndex < Buckets[bucket].Threshold) --bucket;
  return bucket;
}

float Sigmoid(float x) {
  if (x >= 0) return 1.0f / (1.0f + std::exp(-x));
  const float e = std::exp(x);
  return e / (1.0f + e);
}

void WinDrawLoss(int32_t score, int32_t materialIndex, float& win, float& draw, float& loss) {
  if (score >= DecisiveScore) {
    win = 1, draw = 0, loss = 0;
    return;
  }
  if (score <= -DecisiveScore) {
    win = 0, draw = 0, loss = 1;
    return;
  }
  const float s = static_cast<float>(std::clamp(score, -ScoreClamp, ScoreClamp));
  const TBucket& b = Buckets[MaterialBucket(materialIndex)];
  win = Sigmoid((s - b.A) / b.B);
  loss = Sigmoid((-s - b.A) / b.B);
  draw = std::max(0.0f, 1.0f - win - loss);
}

float ExpectedScore(int32_t score, int32_t materialIndex) {
  float win, draw, loss;
  WinDrawLoss(score, materialIndex, win, draw, loss);
  return win + draw / 2;
}

float ExpectedPercent(int32_t score, int32_t materialIndex) { return 100 * ExpectedScore(score, materialIndex); }
