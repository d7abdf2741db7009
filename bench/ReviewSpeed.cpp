// The review of one game from the start position at one preset, forwards as
// the review window's first pass goes, with the network the program starts
// with: prints the plies, the nodes and searches of the analysis, its wall
// time and the processor time of its thread. It uses only what every build
// of the review has, so bench/compare_review.sh builds it against an earlier
// checkout as well and times the two side by side.
// Usage: review_speed quick|standard|deep MOVE... (coordinates, like e2e4 or a7a8q)
#include <time.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "U_CoordinateText.h"
#include "U_FEN.h"
#include "U_LocalGameRules.h"
#include "U_ReviewAnalysis.h"
#include "U_Startup.h"

namespace {

constexpr int HashMegabytes = 64;

double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

bool ReadPreset(const std::string& text, TReviewPreset& preset) {
  const std::vector<std::string> names{"quick", "standard", "deep"};
  for (size_t i = 0; i < names.size(); ++i) {
    if (text != names[i]) continue;
    preset = static_cast<TReviewPreset>(i);
    return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  TReviewPreset preset = rpStandard;
  if (argc < 3 || !ReadPreset(argv[1], preset)) {
    std::fprintf(stderr, "usage: review_speed quick|standard|deep MOVE...\n");
    return 2;
  }
  StartProgram({});
  TReviewGameInput input;
  int side = White;
  ParseFEN(StartPositionFEN, input.StartBoard, side);
  TBoard board = input.StartBoard;
  for (int i = 2; i < argc; ++i) {
    TCoordMove coord;
    TMove move;
    if (!TryParseCoordMove(argv[i], coord) || !FindLegalMove(board, side, coord, move)) {
      std::fprintf(stderr, "not a legal move: %s\n", argv[i]);
      return 1;
    }
    PlayMove(board, side, move);
    input.Moves.push_back(move);
  }
  TReviewAnalyser analyser(HashMegabytes);
  TReviewOptions options = DefaultReviewOptions(preset);
  options.Backwards = false;
  const auto start = std::chrono::steady_clock::now();
  const double processorStart = ThreadSeconds();
  const TReviewGame game = analyser.Analyse(input, options);
  const double processor = ThreadSeconds() - processorStart;
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
  std::printf("plies %zu nodes %lld searches %d wall %.3f processor %.3f\n", game.Moves.size(),
              static_cast<long long>(analyser.NodesSearched()), analyser.SearchesRun(), wall.count(), processor);
  return game.Complete ? 0 : 1;
}
