// Self-play data generation: games of the global engine at a fixed node
// budget per move, from opening-table lines or listed positions followed by
// random plies; the quiet positions of each finished game are appended to a
// binary file of self-play records with the search score and the game's
// result. A run on a file that holds games goes on after its last whole game.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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
  int Games = 0;  // the number of the last game to play
  int Nodes = 5000;
  uint64_t Seed = 0;
  int Window = 400;       // first-search |score| above which a game restarts
  int Adjudicate = 1500;  // sustained |score| that ends a game; 0 off
};

constexpr std::string_view DatagenUsage =
    "datagen usage: datagen <out.bin> <games> [nodes] [seed] [window] [adjudicate] -- quote a path containing "
    "spaces; games: the number of the last game, a file holding games goes on after them; nodes: per move "
    "(default 5000); window: first-search |score| that restarts a game (default 400); adjudicate: sustained "
    "|score| that ends one (default 1500, 0 off)";

// OUT GAMES [NODES] [SEED] [WINDOW] [ADJUDICATE]; OUT may be quoted. A number
// that does not parse keeps its default, the others are clamped; nullopt
// without OUT or without GAMES above 0.
std::optional<TDatagenArguments> ParseDatagenArguments(std::string_view args, uint64_t defaultSeed);

// The millisecond tick in the low half, the process id in the high half.
uint64_t DefaultDatagenSeed();

// Plays and writes the games with their progress, error and summary lines.
// Openings come from DatagenBookOpenings when it holds lines, else from the
// opening table. A partly written game at the end of the file is cut off
// first. Throws when the output file cannot be opened.
void RunDatagen(TEngine& engine, const TDatagenArguments& arguments, const TConsoleAccess& console);
