// Self-play data generation: fixed-depth games of the global engine from
// random or listed openings; the quiet positions of each finished game are
// appended to a text file with the search score and the game's result.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "U_ChessTypes.h"
#include "U_ConsoleAccess.h"

class TEngine;

// 64-bit xorshift (13, 7, 17); a zero seed starts from 1, as zero would stay zero.
class TXorShift64 {
 public:
  explicit TXorShift64(uint64_t seed) : FState(seed == 0 ? 1 : seed) {}
  uint64_t Next() {
    FState ^= FState << 13;
    FState ^= FState >> 7;
    FState ^= FState << 17;
    return FState;
  }
  // A random index below count (count above 0).
  uint64_t Below(uint64_t count) { return Next() % count; }

 private:
  uint64_t FState;
};

struct TDatagenArguments {
  std::string OutFile;
  int Games = 0;
  int Depth = 6;
  uint64_t Seed = 0;
  int Window = 400;       // first-search |score| above which a game restarts
  int Adjudicate = 1500;  // sustained |score| that ends a game; 0 off
};

constexpr std::string_view DatagenUsage =
    "datagen usage: datagen <out.txt> <games> [depth] [seed] [window] [adjudicate] -- quote a path containing "
    "spaces; window: first-search |score| that restarts a game (default 400); adjudicate: sustained |score| that "
    "ends one (default 1500, 0 off)";

// OUT GAMES [DEPTH] [SEED] [WINDOW] [ADJUDICATE]; OUT may be quoted. A number
// that does not parse keeps its default, the others are clamped; nullopt
// without OUT or without GAMES above 0.
std::optional<TDatagenArguments> ParseDatagenArguments(std::string_view args, uint64_t defaultSeed);

// The millisecond tick in the low half, the process id in the high half.
uint64_t DefaultDatagenSeed();

struct TDatagenSample {
  TBoard Board{};
  int8_t SideToMove = White;
  int ScoreWhite = 0;
  int Ply = 0;
};

// "FEN | score | result | ply", the FEN with full-move number 1.
std::string DatagenSampleLine(const TDatagenSample& sample, std::string_view result);

// Plays and writes the games with their progress, error and summary lines.
// Openings come from DatagenBookOpenings when it holds lines. Throws when the
// output file cannot be opened.
void RunDatagen(TEngine& engine, const TDatagenArguments& arguments, const TConsoleAccess& console);
