// A large game file opened for the review: the choice among its games, made
// on their tags with only the chosen game replayed, beside reading every game
// of it. The file is 15,238 copies of one 35-move game, about 10 MB.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <string>
#include <vector>

#include "U_ChessTypes.h"
#include "U_ReviewGameText.h"

namespace {

constexpr int GameCount = 15238;

// The clock note in braces gives the parser a comment to get past.
constexpr const char* Movetext =
    "1. e4 {[%clk 0:05:00]} e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 6. Re1 b5 7. Bb3 d6 8. c3 O-O 9. h3 Nb8 "
    "10. d4 Nbd7 11. Nbd2 Bb7 12. Bc2 Re8 13. Nf1 Bf8 14. Ng3 g6 15. a4 c5 16. d5 c4 17. Bg5 h6 18. Be3 Nc5 "
    "19. Qd2 h5 20. Bg5 Be7 21. Ra3 Kg7 22. Rea1 Qc7 23. Nf5+ gxf5 24. Bxf6+ Bxf6 25. Qg5+ Kf8 26. Qxf6 Nd7 "
    "27. Qh6+ Ke7 28. exf5 Kd8 29. Ng5 Qc5 30. Nxf7+ Kc7 31. Qd2 Rf8 32. Ng5 Rf6 33. Ne6+ Kb6 34. axb5 axb5 "
    "35. Rxa8 Bxa8 1-0";

// Only the round and the player numbers differ between copies: game 1 has players 2 and 3, game
// 15238 has 30476 and 30477. The blank lines end the tag section and the movetext, as PGN expects.
std::string LargeFile() {
  std::string text;
  for (int i = 1; i <= GameCount; ++i) {
    text += fmt::format(
        "[Event \"Club match\"]\n[Site \"?\"]\n[Date \"2026.01.01\"]\n[Round \"{}\"]\n[White \"Player {}\"]\n"
        "[Black \"Player {}\"]\n[Result \"1-0\"]\n[TimeControl \"300\"]\n[ECO \"C92\"]\n"
        "[WhiteElo \"2100\"]\n[BlackElo \"2050\"]\n[Termination \"normal\"]\n\n{}\n\n",
        i, 2 * i, 2 * i + 1, Movetext);
  }
  return text;
}

void ChooseOneGameOfALargeFile(benchmark::State& state) {
  InitChessCore();
  const std::string text = LargeFile();
  // Picks the final game, index 15237, so the choice falls at the far end of the text; an empty
  // list would give -1.
  const auto last = [](const std::vector<TPGNGame>& games) { return static_cast<int>(games.size()) - 1; };
  for (auto _ : state) {
    TPGNGame game;
    std::string error;
    if (!ParseGameText(text, last, game, error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(game.Moves.data());
  }
  // A plain figure in millions of bytes, not a rate.
  state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(ChooseOneGameOfALargeFile)->Unit(benchmark::kMillisecond)->Iterations(3);

// Reads all 15238 games from the same text as the benchmark above. The vector lives inside the
// loop, so growing and freeing it is part of the measured time.
void ReadEveryGameOfALargeFile(benchmark::State& state) {
  InitChessCore();
  const std::string text = LargeFile();
  for (auto _ : state) {
    std::vector<TPGNGame> games;
    int failed = 0;
    ParsePGNText(text, games, failed);
    benchmark::DoNotOptimize(games.data());
  }
}
BENCHMARK(ReadEveryGameOfALargeFile)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
