// The search profiles that Lazy SMP hands out to helper engines and the
// statistics each engine keeps of its share of a multi-threaded search.
#pragma once

#include <array>
#include <cstdint>

#include "U_ChessTypes.h"

// How much late-move reduction an engine applies; written into every table
// entry the engine stores.
enum TSearchProfile : uint8_t { spNormal, spConservative, spAggressive };
// Which non-normal profiles the helpers receive.
enum TSmpProfileMix : uint8_t { smMixed, smConservative, smAggressive };

// What one engine did in its last search; counted only while statistics are on.
struct TSmpSearchStats {
  int64_t TTProbes = 0;
  int64_t TTHits = 0;
  int64_t TTCutoffs = 0;
  int64_t BetaCutoffs = 0;
  int64_t LMRs = 0;
  int64_t ReductionSum = 0;
  int64_t Researches = 0;
  int64_t RootBiases = 0;
  uint64_t Started = 0;  // ms
  uint64_t Elapsed = 0;  // ms
  TMove InitialMove = NoMove;
  TMove FinalMove = NoMove;
  int Score = 0;
  int Depth = 0;
};

// One bit for each of 8192 sampled positions (1024 bytes).
constexpr int SmpVisitWords = 128;
using TSmpVisitMap = std::array<uint64_t, SmpVisitWords>;
