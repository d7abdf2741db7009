// One search of an engine as the windows ask for it, in the order every
// caller drives a search: the position with its game, the limits, the root
// moves left out, the search over the whole score window, then its results.
// The lines of a request for several are searched one after the other, each
// with the moves of the lines before it left out. The console engine drives
// its engine itself.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "U_ChessTypes.h"

class TEngine;

struct TEngineLimits {
  int Level = 99;  // iterations 1..min(Level, 63)
  // The engine may move Level by the time the search took.
  bool AdaptiveLevel = false;
  int TimeMs = 0;  // hard limit of the search
  // Nodes per search; none leaves the engine's own limit.
  std::optional<int64_t> NodeBudget;
};

struct TEngineLine {
  TMove Move = NoMove;  // From -1 when the search found none
  int Score = 0;        // centipawns for the searching side
  int Depth = 0;        // the last completed iteration
  // The committed principal variation, from the searched position.
  std::vector<TMove> PV;
};

struct TEngineRequest {
  // The game up to the position to search, oldest first; the sides alternate
  // backwards from Side, and the earlier positions only let the engine see
  // repetitions. Empty: the engine's board and game as they stand.
  std::vector<TBoard> Positions;
  int Side = White;
  // None: the limits the engine holds, as a caller that prepared the time
  // from the clock left them.
  std::optional<TEngineLimits> Limits;
  std::vector<TMove> ExcludedMoves;
  int MultiPV = 1;
  // After each line, before the next is searched; answers whether to go on.
  // It may search the engine again: the next line restores what it needs.
  std::function<bool(const TEngineLine& line)> OnLine;
};

struct TEngineResult {
  // What the first search found: the best move, its score, depth and line,
  // also when it found no move.
  TEngineLine Best;
  // The lines found, in the order searched; a search that finds no move, or
  // a move of an earlier line, ends them.
  std::vector<TEngineLine> Lines;
  int64_t Nodes = 0;  // of all its searches
  int Searches = 0;
  int Level = 0;  // the engine's level after the searches
};

// The side to move in the first of Count positions whose last has Side to move.
int FirstSideToMove(int count, int side);

// Runs the request on the calling thread. A search that raises leaves the
// engine idle at the searched position and passes the exception on.
TEngineResult RunEngineSearch(TEngine& engine, const TEngineRequest& request);
