// One-time initialisation of the engine's process-wide tables and libraries,
// and the mailbox walking tables of the engine board.
#pragma once

#include <cstdint>

// Ray directions in table order.
enum TRayDirection : int { RayE, RaySE, RayS, RaySW, RayW, RayNW, RayN, RayNE };

// For each square and direction the squares met walking to the edge, nearest
// first, ended by -1.
extern int8_t PrecomputedRays[64][8][8];
// King neighbours in the order +1, -7, -8, -9, -1, +7, +8, +9 and knight
// targets in the order +17, +15, +6, +10, -15, -6, -17, -10, each list ended
// by -1.
extern int8_t PrecomputedKingMoves[64][9];
extern int8_t PrecomputedKnightMoves[64][9];

// Fills the three tables from the board geometry, once; later calls find them
// filled.
void PrecomputeMoveTables();

// When the engine's initialisation opens the NNUE vector kernels: at once, or
// left to a later OpenNnueKernels.
enum class TKernelOpening { AtInitialisation, Later };

// Initialises the chess core and every engine unit once; safe to call many
// times and from several threads. The first call decides when the kernels
// are opened.
void InitEngineUnits(TKernelOpening kernels = TKernelOpening::AtInitialisation);
