// Correction history: per structure key and side to move, how far the static
// evaluation tends to miss the score the search later proves. The engine keeps
// one instance keyed by the two pawn sets and one keyed by the two sets of
// other pieces; the parameter names say pawns for both.
#pragma once

#include <array>
#include <cstdint>

#include "U_ZeroedBlock.h"

enum TCorrectionBound { cbExact, cbLower, cbUpper };

class TPawnCorrectionHistory {
 public:
  static constexpr int TableSize = 65536;
  // Corrections are kept in 1/128 centipawn, at most 128 centipawns either way.
  static constexpr int MaxCorrection = 16384;
  // Scores of this size or more are mate or tablebase scores and are left alone.
  static constexpr int ScoreLimit = 84999;

  static int IndexOf(uint64_t whitePawns, uint64_t blackPawns);

  void Clear();
  // Copies the tables (not the counters, which start at zero).
  void Assign(const TPawnCorrectionHistory& source);

  int Correct(int side, uint64_t whitePawns, uint64_t blackPawns, int rawEval);
  void Learn(int side, uint64_t whitePawns, uint64_t blackPawns, int rawEval, int correctedEval, int score, int depth,
             TCorrectionBound bound);

  int64_t Probes() const { return FProbes; }
  int64_t Updates() const { return FUpdates; }

 private:
  int16_t& Entry(int side, uint64_t whitePawns, uint64_t blackPawns) {
    return (*FValues)[side > 0 ? 0 : 1][IndexOf(whitePawns, blackPawns)];
  }

  TZeroedBlock<std::array<std::array<int16_t, TableSize>, 2>> FValues;  // [0] White to move, [1] Black
  int64_t FProbes = 0;
  int64_t FUpdates = 0;
};
