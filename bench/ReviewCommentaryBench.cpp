// Commentary of a real game move by move (features, motifs, facts and text
// for each shown move, as the review window builds them), and one whole
// annotated export of it. The engine figures are set by hand: a line that
// follows the game, so that the lines, motifs and facts have real work to do.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "U_BitboardPosition.h"
#include "U_FEN.h"
#include "U_LocalGameRules.h"
#include "U_ReviewPGN.h"

namespace {

constexpr const char* GameText =
    "[Event \"Casual game\"]\n\n1. e4 e5 2. Nf3 d6 3. d4 Bg4 4. dxe5 Bxf3 5. Qxf3 dxe5 6. Bc4 Nf6 7. Qb3 Qe7 "
    "8. Nc3 c6 9. Bg5 b5 10. Nxb5 cxb5 11. Bxb5+ Nbd7 12. O-O-O Rd8 13. Rxd7 Rxd7 14. Rd1 Qe6 15. Bxd7+ Nxd7 "
    "16. Qb8+ Nxb8 17. Rd8# 1-0\n";

TReviewGame ReviewedGame() {
  InitChessCore();
  std::vector<TPGNGame> games;
  int failed = 0;
  ParsePGNText(GameText, games, failed);
  const TPGNGame& pgn = games.at(0);
  TReviewGame game;
  game.StartBoard = pgn.StartBoard;
  TBoard board = pgn.StartBoard;
  int side = pgn.StartSide;
  for (size_t i = 0; i < pgn.Moves.size(); ++i) {
    TReviewMove m;
    m.Ply = static_cast<int>(i);
    m.Side = static_cast<int8_t>(side);
    m.Move = pgn.Moves[i];
    m.Before = board;
    m.SAN = SANOfMove(board, side, m.Move);
    m.Analysed = true;
    m.Played.Valid = true;
    m.Played.Move = m.Move;
    m.Played.PV.assign(pgn.Moves.begin() + static_cast<long>(i),
                       pgn.Moves.begin() + static_cast<long>(std::min(pgn.Moves.size(), i + 6)));
    m.Played.Expected = 50;
    m.Best = {m.Played};
    m.Loss = i % 7 == 6 ? 12.0f : 0.0f;
    m.Classification = i % 7 == 6 ? mcMistake : mcBest;
    PlayMove(board, side, m.Move);
    m.After = board;
    game.Moves.push_back(m);
  }
  return game;
}

void CommentsPerSecond(benchmark::State& state) {
  const TReviewGame game = ReviewedGame();
  const TCommentaryOptions options = DefaultCommentaryOptions();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(CommentaryForMove(game.Moves[i], {}, options));
    i = (i + 1) % game.Moves.size();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(CommentsPerSecond)->Unit(benchmark::kMicrosecond);

void WholeAnnotatedExport(benchmark::State& state) {
  const TReviewGame game = ReviewedGame();
  TPGNExportOptions options = DefaultPGNExportOptions();
  options.CommentEveryMove = true;
  const TPGNTags tags = DefaultPGNTags();
  for (auto _ : state) benchmark::DoNotOptimize(ExportAnnotatedPGN(game, tags, options));
}
BENCHMARK(WholeAnnotatedExport)->Unit(benchmark::kMillisecond);

}  // namespace
