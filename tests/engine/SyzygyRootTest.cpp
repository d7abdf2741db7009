/*
 * Checks how the engine turns endgame-table results into a root move, both on the real tables and
 * on a scripted probe library. Each test builds a board from a placement and wraps two callbacks
 * in a context: how often a board has occurred, and how it evaluates. It then calls the engine and
 * compares the outputs, such as move, score and report text. Because the callbacks are fakes,
 * repetition and evaluation can be steered independently of what the tables say.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "SyzygyTestSupport.h"

namespace {

constexpr const char* RookWin = "8/8/8/8/4k3/8/8/R3K3";
constexpr const char* RookWinFromD1 = "8/8/8/8/4k3/8/8/3RK3";

int NoRepetition(const TBoard&, int) { return 0; }
int Level(const TBoard&, int) { return 0; }

// White likes its king on high squares (or on low ones).
int KingHigh(const TBoard& board, int side) { return side * board[BoardWhiteKing]; }
int KingLow(const TBoard& board, int side) { return -KingHigh(board, side); }

// The boards after the named moves have occurred twice already.
std::function<int(const TBoard&, int)> Repeated(const char* placement, std::vector<const char*> moves) {
  // One board is made per move, each from the starting placement, so the moves are alternatives
  // and not a line of play.
  std::vector<TBoard> boards;
  for (const char* text : moves) {
    TBoard board = BoardOf(placement);
    const TCoordMove move = Coord(text);
    const int from = move.FromSquare;
    const int to = move.ToSquare;
    board[to] = board[from];
    board[from] = Empty;
    // King without a minus sign is White's, so only a White king move updates the stored king
    // square.
    if (board[to] == King) board[BoardWhiteKing] = static_cast<int8_t>(to);
    boards.push_back(board);
  }
  // Captured by value, because the returned function outlives the local vector.
  return [boards](const TBoard& board, int) {
    for (const TBoard& b : boards) {
      // Only the 64 squares are compared; the side to move is ignored. Two earlier occurrences
      // would make the candidate move the third.
      if (std::equal(b.begin(), b.begin() + 64, board.begin())) return 2;
    }
    return 0;
  };
}

TTablebaseRootContext Context(std::function<int(const TBoard&, int)> occurrences,
                              std::function<int(const TBoard&, int)> evaluate) {
  return {std::move(occurrences), std::move(evaluate)};
}

TEST_F(SyzygyTablesTest, RootDecisionsByDtz) {
  struct TCase {
    const char* Name;
    const char* Placement;
    int Side;
    TTablebaseRootContext Context;
    const char* Move;
    int WDL;
    std::string Report;
  };
  // a1a5 has DTZ 25. Once its board counts as repeated, the choice falls to DTZ 27, which e1e2 and
  // e1d2 share, and the king's square decides: e2 under KingHigh, d2 under KingLow. The expected
  // probe counts are one above the number of legal moves: 15 moves give 16, 7 give 8 and 17 give
  // 18.
  const std::vector<TCase> cases = {
      {"a win takes the smallest DTZ", RookWin, White, Context(NoRepetition, Level), "a1a5", WdlWin,
       "Syzygy DTZ win: a1a5 (DTZ 25, 16 probes)"},
      {"a third repetition is avoided, equal DTZ goes by evaluation", RookWin, White,
       Context(Repeated(RookWin, {"a1a5"}), KingHigh), "e1e2", WdlWin, "Syzygy DTZ win: e1e2 (DTZ 27, 16 probes)"},
      {"the other evaluation picks the other move", RookWin, White, Context(Repeated(RookWin, {"a1a5"}), KingLow),
       "e1d2", WdlWin, "Syzygy DTZ win: e1d2 (DTZ 27, 16 probes)"},
      {"with every win repeating, the fastest stays", RookWin, White,
       Context([](const TBoard&, int) { return 2; }, Level), "a1a5", WdlWin,
       "Syzygy DTZ win: a1a5 (DTZ 25, 16 probes)"},
      {"a loss takes the largest DTZ", "8/8/8/8/8/2k5/8/K6Q", Black, Context(NoRepetition, Level), "c3d4", WdlLoss,
       "Syzygy DTZ loss: c3d4 (DTZ 16, 8 probes)"},
      {"a draw keeps a drawing move", "8/8/4k3/8/3r4/8/2R5/K7", White, Context(NoRepetition, Level), "a1b1", WdlDraw,
       "Syzygy DTZ draw: a1b1 (DTZ 0, 18 probes)"},
  };
  for (const TCase& c : cases) {
    TTablebaseRootDecision decision;
    ASSERT_TRUE(DecideTablebaseRootMove(Tables, BoardOf(c.Placement), c.Side, 0, c.Context, decision)) << c.Name;
    EXPECT_EQ(MoveText(decision.Move), c.Move) << c.Name;
    EXPECT_EQ(decision.WDL, c.WDL) << c.Name;
    // The root counts as ply 0, so a win scores the full 90000.
    EXPECT_EQ(decision.Score, WdlToScore(c.WDL, 0)) << c.Name;
    EXPECT_EQ(decision.Report, c.Report) << c.Name;
  }
}

TEST_F(SyzygyTablesTest, NoRootDecisionWhereTheTablesCannotAnswer) {
  TBoard board = BoardOf(RookWin);
  // King and rook stand on their home squares, so the right is plausible. Syzygy tables hold no
  // positions with castling rights, and the call must give up before a probe is counted.
  board[BoardWhiteLong] = 1;
  TTablebaseRootDecision decision;
  EXPECT_FALSE(DecideTablebaseRootMove(Tables, board, White, 0, Context(NoRepetition, Level), decision));
  EXPECT_TRUE(decision.Move.IsNone());
  EXPECT_EQ(decision.Probes, 0);
}

TEST_F(FakeProbeTest, WithoutDtzTheBestWdlDecidesAndProgressBreaksTies) {
  TSyzygyTablebase tables;
  ASSERT_TRUE(tables.Initialize(FakeLibrary, Folder("tables")));
  // With the root query failing there is no DTZ, so the moves have to be ranked by WDL alone.
  Fake.SetRoot(FathomProbeFailed, {});
  Fake.SetWdl(0);  // every position is lost for its side to move
  const char* placement = "8/8/8/8/8/2k5/4P3/K7";
  // White has four moves, two by the king and two by the pawn, and after each one Black is
  // reported lost, so all four look like wins. The expected picks are pawn moves, and marking e2e3
  // as repeated shifts the choice to e2e4.
  const std::vector<std::pair<TTablebaseRootContext, std::string>> cases = {
      {Context(NoRepetition, Level), "Syzygy win: e2e3 (5 probes)"},
      {Context(Repeated(placement, {"e2e3"}), Level), "Syzygy win: e2e4 (5 probes)"},
  };
  for (const auto& [context, report] : cases) {
    TTablebaseRootDecision decision;
    ASSERT_TRUE(DecideTablebaseRootMove(tables, BoardOf(placement), White, 0, context, decision));
    EXPECT_EQ(decision.Report, report);
    EXPECT_EQ(decision.Score, 90000);
    EXPECT_EQ(decision.Probes, 5);
  }
}

TEST_F(SyzygyTablesTest, SearchedMovesCheckedAgainstTheTables) {
  struct TCase {
    const char* Name;
    const char* TablesMove;
    const char* SearchedMove;
    int Score;
    int Halfmove;
    int Occurrences;
    bool Accepted;
    int MatePlies;
    std::string Report;
  };
  // Mate plies are 99999 minus the score: 99992 gives 7 and 99972 gives 27, while 400 counts as no
  // mate. At halfmove 95 a mate in 7 would end on 102, past the 100 plies of the fifty-move rule.
  // d1d3 puts the rook beside the Black king, which gives the searched move its chance. Scores 400
  // and 200, and halfmoves 10 and 50, bracket the limits for accepting it.
  const std::vector<TCase> cases = {
      {"a mate beyond the fifty-move rule", "e1f2", "e1e2", 99992, 95, 0, false, 7, ""},
      {"the tables mate sooner", "e1f2", "e1e2", 99972, 10, 0, false, 27,
       "Syzygy root: the search mates in 27 plies, the tables in 25: the tables' move is played"},
      {"the search mates sooner", "e1f2", "e1e2", 99978, 10, 0, true, 21,
       "Syzygy root: the search mates in 21 plies with e1e2, and the tables agree it wins (DTZ 27)"},
      {"a mate the tables call a draw", "e1f2", "d1d3", 99978, 10, 0, false, 21, ""},
      {"the tables' move hangs the rook", "d1d3", "e1e2", 400, 10, 0, true, 0,
       "Syzygy root: no mate in sight, the search plays e1e2 and the tables agree it wins (DTZ 27, halfmove 10)"},
      {"a search score too small", "d1d3", "e1e2", 200, 10, 0, false, 0, ""},
      {"nothing hangs after the tables' move", "e1f2", "e1e2", 400, 10, 0, false, 0, ""},
      {"too late for the fifty-move rule", "d1d3", "e1e2", 400, 50, 0, false, 0, ""},
      {"the searched move repeats", "d1d3", "e1e2", 400, 10, 1, false, 0, ""},
  };
  const TBoard board = BoardOf(RookWinFromD1);
  const auto moveOf = [&](const char* text) { return UncheckedMove(board, text); };
  for (const TCase& c : cases) {
    const TSearchedMoveCheck check{moveOf(c.TablesMove), moveOf(c.SearchedMove), c.Score, c.Halfmove};
    const int occurrences = c.Occurrences;
    // The same count is reported for every board, and one earlier occurrence is already enough to
    // refuse the searched move.
    const auto context = Context([occurrences](const TBoard&, int) { return occurrences; }, Level);
    TMove move;
    // Starting values that no case expects, so an output left unwritten would show.
    int matePlies = -1;
    std::string report = "stale";
    EXPECT_EQ(AcceptSearchedMove(Tables, board, White, check, context, move, matePlies, report), c.Accepted) << c.Name;
    EXPECT_EQ(matePlies, c.MatePlies) << c.Name;
    EXPECT_EQ(report, c.Report) << c.Name;
    // A refused move comes back as none, even where mate plies or a report are filled in.
    EXPECT_EQ(move.IsNone(), !c.Accepted) << c.Name;
  }
}

}  // namespace
