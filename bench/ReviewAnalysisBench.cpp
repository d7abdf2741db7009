// Review speed: moves analysed per second at each preset on one fixed game,
// beside /usr/games/stockfish searching the same positions at the same node
// budget with three lines (skipped when it is not installed); and a cache
// hit's delivery (skeleton, load, classification) beside a fresh analysis.
// bench/compare_review.sh times this game and a real one beside an earlier build.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "EngineProcess.h"
#include "TestEnvironment.h"
#include "U_CoordinateText.h"
#include "U_FEN.h"
#include "U_LocalGameRules.h"
#include "U_Precompute.h"
#include "U_ReviewAnalysis.h"
#include "U_ReviewCache.h"
#include "U_ReviewClassify.h"

namespace {

constexpr const char* PeerPath = "/usr/games/stockfish";
// A short open game with captures, checks and a recapture.
const char* const GameMoves[] = {"e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "g8f6", "f3g5",
                                 "d7d5", "e4d5", "f6d5", "g5f7", "e8f7", "d1f3", "f7e6"};

// Turns the coordinate texts into legal moves by replaying them from the start position, since
// each text can only be resolved on the board its predecessors leave. The parse and lookup results
// are not checked, so an edit of GameMoves must keep the whole sequence legal.
TReviewGameInput FixedGame() {
  InitEngineUnits();
  TReviewGameInput input;
  int side = White;
  ParseFEN(StartPositionFEN, input.StartBoard, side);
  TBoard board = input.StartBoard;
  for (const char* text : GameMoves) {
    TCoordMove coord;
    TMove move;
    TryParseCoordMove(text, coord);
    FindLegalMove(board, side, coord, move);
    // Also passes the turn: nothing else in the loop changes side, and the next lookup needs it.
    PlayMove(board, side, move);
    input.Moves.push_back(move);
  }
  return input;
}

// The FEN of the position before each move of the fixed game.
std::vector<std::string> FixedPositions() {
  const TReviewGameInput input = FixedGame();
  std::vector<std::string> fens;
  TBoard board = input.StartBoard;
  int side = input.StartSide;
  for (size_t i = 0; i < input.Moves.size(); ++i) {
    // Taken before the move is played, so the position after the last move is not listed. Two
    // plies share a move number: i = 0 and 1 give 1, i = 13 gives 7.
    fens.push_back(BoardToFEN(board, side, 1 + static_cast<int>(i) / 2));
    PlayMove(board, side, input.Moves[i]);
  }
  return fens;
}

void AnalyseFixedGame(benchmark::State& state) {
  const TReviewGameInput input = FixedGame();
  // Built outside the timed loop, so its construction is not measured; with more iterations the
  // same analyser would serve every pass.
  TReviewAnalyser analyser(64);
  const TReviewOptions options = DefaultReviewOptions(static_cast<TReviewPreset>(state.range(0)));
  int64_t moves = 0;
  for (auto _ : state) {
    const TReviewGame game = analyser.Analyse(input, options);
    moves += static_cast<int64_t>(game.Moves.size());
  }
  // kIsRate divides the total by the elapsed time: 14 moves in 7 seconds show as 2.
  state.counters["moves/s"] = benchmark::Counter(static_cast<double>(moves), benchmark::Counter::kIsRate);
  state.counters["plies"] = static_cast<double>(input.Moves.size());
  state.counters["nodes"] = static_cast<double>(analyser.NodesSearched());
  state.counters["searches"] = static_cast<double>(analyser.SearchesRun());
}
BENCHMARK(AnalyseFixedGame)->DenseRange(rpQuick, rpDeep)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void CacheHitDelivery(benchmark::State& state) {
  const TReviewGameInput input = FixedGame();
  TReviewAnalyser analyser(16);
  const TReviewOptions options = DefaultReviewOptions(rpQuick);
  TReviewCache cache(MakeTempFolder("review-bench"));
  // The key covers the start position, side, moves and the analyser's signature for these options;
  // the entry is written once, before timing starts.
  const std::string key =
      TReviewCache::KeyOf(input.StartBoard, input.StartSide, input.Moves, analyser.Signature(options));
  if (!cache.Save(key, analyser.Analyse(input, options))) {
    state.SkipWithError("the cache could not be written");
    return;
  }
  for (auto _ : state) {
    // Each pass starts from a new skeleton, which TryLoad completes from the entry. Classification
    // comes last because it works on the loaded game with the analyser's thresholds.
    TReviewGame game = analyser.Skeleton(input);
    if (!cache.TryLoad(key, game)) {
      state.SkipWithError("the cache entry did not load");
      return;
    }
    ReclassifyGame(game, analyser.Thresholds());
    benchmark::DoNotOptimize(game);
  }
}
BENCHMARK(CacheHitDelivery)->Unit(benchmark::kMicrosecond)->UseRealTime();

void PeerAnalysesSamePositions(benchmark::State& state) {
  if (access(PeerPath, X_OK) != 0) {
    state.SkipWithError("stockfish is not installed");
    return;
  }
  TEngineProcess peer(PeerPath, {});
  peer.SendLine("uci");
  peer.WaitForLine("uciok");
  peer.SendLine("setoption name Threads value 1");
  peer.SendLine("setoption name MultiPV value 3");
  // readyok comes only once the options have been taken in, so this setup stays out of the timed
  // loop.
  peer.SendLine("isready");
  peer.WaitForLine("readyok");
  const std::vector<std::string> fens = FixedPositions();
  // The budget applies to each position in turn, with the three lines sharing it.
  const int64_t nodes = PresetNodes(static_cast<TReviewPreset>(state.range(0)));
  int64_t moves = 0;
  for (auto _ : state) {
    peer.SendLine("ucinewgame");
    for (const std::string& fen : fens) {
      peer.SendLine("position fen " + fen);
      peer.SendLine("go nodes " + std::to_string(nodes));
      if (!peer.WaitForLine("bestmove")) {
        state.SkipWithError("stockfish stopped answering");
        return;
      }
      ++moves;
    }
  }
  state.counters["moves/s"] = benchmark::Counter(static_cast<double>(moves), benchmark::Counter::kIsRate);
}
// Wall time matters here: the searching happens in another process, whose processor time would not
// show in this one's.
BENCHMARK(PeerAnalysesSamePositions)
    ->DenseRange(rpQuick, rpDeep)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace
