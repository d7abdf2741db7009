// A stand-in probe library for tests: it answers what the test sets and
// counts the calls that reach it, so a test can see what the engine passed
// on and what it kept back. Loading a folder named "refuse" fails; a folder
// named "empty" loads with no tables.
#include <algorithm>
#include <cstdint>
#include <string>

#include "FathomProbe/FathomProbe.h"

// C linkage keeps the names unmangled, and default visibility exports them even from a library
// built with hidden symbols, so they can be looked up by name at run time.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The defaults are what a probe meets before a test sets anything: a largest of 4, a WDL answer of
// 4, and a root answer of 0 with no words.
struct TFakeState {
  int Inits = 0;
  int Frees = 0;
  int Probes = 0;
  uint32_t Largest = 4;
  uint32_t WdlAnswer = 4;
  uint32_t RootAnswer = 0;
  uint32_t RootWords[FathomProbeMaxResults] = {};
  int RootWordCount = 0;
  uint32_t LastEnPassant = 0;
  uint32_t LastRule50 = 0;
  uint32_t LastWhiteToMove = 0;
  uint64_t LastWhite = 0;
  uint64_t LastBlack = 0;
  uint64_t LastPawns = 0;
};

TFakeState State;

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Both probes pass through here, so Probes counts them together. LastRule50 is left out because
// the WDL probe has no such argument; after one, it still holds the value of the last root probe.
void Record(uint64_t white, uint64_t black, uint64_t pawns, uint32_t enPassant, uint32_t whiteToMove) {
  ++State.Probes;
  State.LastWhite = white;
  State.LastBlack = black;
  State.LastPawns = pawns;
  State.LastEnPassant = enPassant;
  State.LastWhiteToMove = whiteToMove;
}

}  // namespace

// Also brings Largest back to 4 after an "/empty" folder has set it to 0; a later init leaves it
// as it is.
FAKE_EXPORT void fake_tb_reset() { State = TFakeState{}; }
FAKE_EXPORT int fake_tb_inits() { return State.Inits; }
FAKE_EXPORT int fake_tb_frees() { return State.Frees; }
FAKE_EXPORT int fake_tb_probes() { return State.Probes; }
FAKE_EXPORT uint32_t fake_tb_last_en_passant() { return State.LastEnPassant; }
FAKE_EXPORT uint32_t fake_tb_last_rule50() { return State.LastRule50; }
FAKE_EXPORT uint32_t fake_tb_last_white_to_move() { return State.LastWhiteToMove; }
FAKE_EXPORT uint64_t fake_tb_last_white() { return State.LastWhite; }
FAKE_EXPORT uint64_t fake_tb_last_black() { return State.LastBlack; }
FAKE_EXPORT uint64_t fake_tb_last_pawns() { return State.LastPawns; }
FAKE_EXPORT void fake_tb_set_wdl(uint32_t answer) { State.WdlAnswer = answer; }

FAKE_EXPORT void fake_tb_set_root(uint32_t answer, const uint32_t* words, int count) {
  State.RootAnswer = answer;
  // Clamped so that the copy stays inside RootWords; words must hold at least the clamped number.
  State.RootWordCount = count < FathomProbeMaxResults ? count : FathomProbeMaxResults;
  std::copy_n(words, State.RootWordCount, State.RootWords);
}

uint32_t vessick_tb_init(const char* path) {
  const std::string folder = path;
  // Returns before Inits is raised, so Inits counts just the loads that succeeded.
  if (EndsWith(folder, "/refuse")) return 0;
  ++State.Inits;
  if (EndsWith(folder, "/empty")) State.Largest = 0;
  return 1;
}

void vessick_tb_free() { ++State.Frees; }

uint32_t vessick_tb_largest() { return State.Largest; }

uint32_t vessick_tb_probe_wdl(uint64_t white, uint64_t black, uint64_t, uint64_t, uint64_t, uint64_t, uint64_t,
                              uint64_t pawns, uint32_t enPassant, uint32_t whiteToMove) {
  Record(white, black, pawns, enPassant, whiteToMove);
  return State.WdlAnswer;
}

uint32_t vessick_tb_probe_root(uint64_t white, uint64_t black, uint64_t, uint64_t, uint64_t, uint64_t, uint64_t,
                               uint64_t pawns, uint32_t rule50, uint32_t enPassant, uint32_t whiteToMove,
                               uint32_t* results) {
  Record(white, black, pawns, enPassant, whiteToMove);
  State.LastRule50 = rule50;
  for (int i = 0; i < State.RootWordCount; ++i) results[i] = State.RootWords[i];
  // Marks the end of the list: with 2 words set, results[2] gets FathomProbeFailed. A full list
  // has no end mark, so results needs room for FathomProbeMaxResults words.
  if (State.RootWordCount < FathomProbeMaxResults) results[State.RootWordCount] = FathomProbeFailed;
  return State.RootAnswer;
}
