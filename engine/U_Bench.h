// The engine bench: a fixed-depth search of sixteen positions, each from
// scratch on one thread, with the nodes and the time they took. The same run
// gives the same node count every time, so it pins the search's behaviour.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class TEngine;

struct TBenchResult {
  int Depth = 0;
  int64_t Nodes = 0;
  int64_t QNodes = 0;
  int64_t ElapsedMs = 0;

  int64_t NodesPerSecond() const { return ElapsedMs < 1 ? 0 : Nodes * 1000 / ElapsedMs; }
  // "bench depth D nodes N time T ms nps S qnodes Q"
  std::string Text() const;
};

constexpr int BenchPositionCount = 16;
extern const std::array<const char*, BenchPositionCount> BenchPositions;

// Searches every bench position at the depth (clamped to 1..30) after
// clearing the table and the search memory. False, with the number of the
// position, when a position cannot be set up; the engine is left at the last
// position searched.
bool RunBench(TEngine& engine, int depth, TBenchResult& result, int& rejectedPosition);

// Sets up a bench position on the engine; False when it is refused.
using TBenchSetUp = std::function<bool(const std::string& fen)>;
// The same with each position set up by setUp, before the table and the
// search memory are cleared.
bool RunBench(TEngine& engine, int depth, const TBenchSetUp& setUp, TBenchResult& result, int& rejectedPosition);
