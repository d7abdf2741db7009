/*
 * Fills the ray, king and knight tables by stepping file and rank from each square, and runs the
 * engine's one-time start-up. InitEngineUnits prepares the chess core, Zobrist keys, these tables,
 * NNUE and time control in that order. It and PrecomputeMoveTables have separate once flags, so
 * the tables can also be filled alone. One of the two must run before the tables are read: they
 * start as zeros, and 0 is a square, not an end mark.
 */
#include "U_Precompute.h"

#include <mutex>

#include "U_ChessTypes.h"
#include "U_NNUE.h"
#include "U_TimeControl.h"
#include "U_Transposition.h"

int8_t PrecomputedRays[64][8][8];
int8_t PrecomputedKingMoves[64][9];
int8_t PrecomputedKnightMoves[64][9];

namespace {

struct TStep {
  int File, Rank;
};

// The eight directions in ray order; also the king's steps.
constexpr TStep Compass[8] = {{1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}};

// Fills list with the squares reached from square by each step that stays on
// the board, then -1.
template <size_t N, size_t M>
void FillTargets(int8_t (&list)[M], int square, const TStep (&steps)[N]) {
  int count = 0;
  for (const TStep& step : steps) {
    // File and rank are tested apart because a plain offset would wrap: square 7 plus 1 is 8, on
    // the next rank.
    const int file = FileOf(square) + step.File;
    const int rank = RankOf(square) + step.Rank;
    if (file >= 0 && file < 8 && rank >= 0 && rank < 8) list[count++] = static_cast<int8_t>(rank * 8 + file);
  }
  for (; count < static_cast<int>(M); ++count) list[count] = -1;
}

void FillRays(int square) {
  for (int d = 0; d < 8; ++d) {
    int count = 0;
    for (int file = FileOf(square) + Compass[d].File, rank = RankOf(square) + Compass[d].Rank;
         file >= 0 && file < 8 && rank >= 0 && rank < 8; file += Compass[d].File, rank += Compass[d].Rank) {
      PrecomputedRays[square][d][count++] = static_cast<int8_t>(rank * 8 + file);
    }
    // A ray has at most 7 squares, so slot 7 always holds an end mark.
    for (; count < 8; ++count) PrecomputedRays[square][d][count] = -1;
  }
}

}  // namespace

void PrecomputeMoveTables() {
  static std::once_flag once;
  std::call_once(once, [] {
    static constexpr TStep KnightSteps[8] = {{1, 2}, {-1, 2}, {-2, 1}, {2, 1}, {1, -2}, {2, -1}, {-1, -2}, {-2, -1}};
    for (int square = 0; square < 64; ++square) {
      FillRays(square);
      FillTargets(PrecomputedKingMoves[square], square, Compass);
      FillTargets(PrecomputedKnightMoves[square], square, KnightSteps);
    }
  });
}

void InitEngineUnits(TKernelOpening kernels) {
  static std::once_flag once;
  std::call_once(once, [kernels] {
    InitChessCore();
    InitZobristKeys();
    PrecomputeMoveTables();
    InitNnue(kernels == TKernelOpening::AtInitialisation);
    InitTimeControl();
  });
}
