/*
 * Checks how the engine ranks moves for search and how it learns from earlier results. The tests
 * write killers, counter moves, history and root scores straight into the engine's private tables
 * through TEngineTestAccess, then let ScoreMoves sort a generated list and compare the move texts.
 * The update tests go the other way: they call the history updates and read the tables back.
 * Squares count from a1 = 0 to h8 = 63, and colour index 0 is White. The last test covers the
 * exchange values that push losing captures to the end.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SearchFixture.h"

namespace {

using A = TEngineTestAccess;

// White: Qd1xd5 loses the queen to e6xd5, e4xf5 and e4xd5 win or trade, and
// every other move is quiet. Black's last move was b7b6.
constexpr const char* TierPosition = "6k1/p7/1p2p3/3p1n2/4P3/8/PPP3PP/3Q2K1 w - - 0 1";

class MoveOrdering : public SearchFixture {
 protected:
  void SetUp() override { SetPosition(TierPosition); }

  // ScoreMoves sorts the list in place, so the texts are read back from the same list up to its
  // empty end move. It also fills See, whose entries line up with the sorted moves and not with
  // the generator's order.
  std::vector<std::string> Ordered(int ply, TMove ttMove) {
    TListMoves moves = Engine->GenMoves(Engine->CurrentBoard, White, ply, false);
    A::ScoreMoves(*Engine, moves, White, ply, ttMove, true, Threats, Checks, See);
    std::vector<std::string> texts;
    for (int i = 0; !moves[i].IsNone(); ++i) texts.push_back(TEngine::MoveToText(moves[i]));
    return texts;
  }
  // The generator's quiet moves without the named ones, in generator order.
  std::vector<std::string> OtherQuietMoves(const std::vector<std::string>& named) {
    std::vector<std::string> rest;
    const TListMoves moves = Engine->GenMoves(Engine->CurrentBoard, White, 0, false);
    for (int i = 0; !moves[i].IsNone(); ++i) {
      const std::string text = TEngine::MoveToText(moves[i]);
      if (A::IsCaptureMove(Engine->CurrentBoard, moves[i])) continue;
      if (std::find(named.begin(), named.end(), text) == named.end()) rest.push_back(text);
    }
    return rest;
  }
  // Gives each quiet tier its own moves, so that a swap of two tiers shows in the order. The
  // counter move is found through the move stored at ply - 1, so ply must be at least 1 and the
  // stored from and to squares must match the table's indexes.
  void SetQuietMemory() {
    const int ply = 2;
    Engine->KillerMove[ply] = Move("h2h3");
    Engine->KillerMove2[ply] = Move("a2a3");
    (Engine.get()->*A::SearchMovePath)[ply - 1] = TMove{49, 41, -Pawn, 0};  // b7b6
    (Engine.get()->*A::CounterMoves)[49][41] = Move("g2g3");
    (Engine.get()->*A::HistoryScores)[0][9][25] = 3000;   // b2b4
    (Engine.get()->*A::HistoryScores)[0][10][18] = 2000;  // c2c3
  }

  TMoveFlagArray Threats{};
  TMoveFlagArray Checks{};
  TMoveSeeValues See{};
};

}  // namespace

TEST_F(MoveOrdering, TiersComeOutInOrderWithStableTies) {
  SetQuietMemory();
  // From the front: the table move, winning captures with the bigger victim first, both killers,
  // the counter move, then quiet moves by history. Quiet moves without a score keep generator
  // order, and the losing queen capture comes last, even behind those.
  std::vector<std::string> expected = {"d1d2", "e4f5", "e4d5", "h2h3", "a2a3", "g2g3", "b2b4", "c2c3"};
  for (const std::string& quiet : OtherQuietMoves(expected)) expected.push_back(quiet);
  expected.push_back("d1d5");
  for (bool searchPosition : {false, true}) {
    SCOPED_TRACE(searchPosition ? "search position" : "mailbox board");
    // From here the scoring can use the search's own position instead of the mailbox board; the
    // order and the exchange values must not depend on which one is used.
    if (searchPosition) A::BeginSearchBoardState(*Engine, White);
    EXPECT_EQ(Ordered(2, Move("d1d2")), expected);
    // The queen capture is the last entry: 100 - 900 + 100 = -700.
    EXPECT_EQ(See[expected.size() - 1], -700) << "Qxd5 exd5 exd5: a queen for two pawns";
    EXPECT_EQ(See[1], NoSeeValue) << "pawn takes knight needs no exchange search";
    A::EndSearchBoardState(*Engine);
  }
}

TEST_F(MoveOrdering, RootScoresRankBelowTheTableMoveAndAboveEveryOtherTier) {
  auto& valid = Engine.get()->*A::RootMoveOrderingValid;
  auto& scores = Engine.get()->*A::RootMoveOrderingScores;
  // The table move gets a root score as well, to show that it is still ranked first. The -90000
  // would drop b2b3 below the captures if it were not limited.
  for (const auto& [text, score] : {std::pair{"c2c4", 123}, std::pair{"b2b3", -90000}, std::pair{"d1d2", 40000}}) {
    const TMove move = Move(text);
    valid[move.From][move.To] = true;
    scores[move.From][move.To] = score;
  }
  const std::vector<std::string> order = Ordered(0, Move("d1d2"));
  ASSERT_GE(order.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 5),
            (std::vector<std::string>{"d1d2", "c2c4", "b2b3", "e4f5", "e4d5"}))
      << "a root score below -40000 still counts as -40000";
}

TEST_F(MoveOrdering, HistoryUpdatesFollowTheirFormulas) {
  const TMove quiet = Move("b2b4");
  // Stored at ply 0 and used by updates at ply 1: its target square 41 selects the continuation
  // entry, and its from and to squares select the counter move.
  const TMove previous{49, 41, -Pawn, 0};
  (Engine.get()->*A::SearchMovePath)[0] = previous;
  A::UpdateHistoryBonus(*Engine, quiet, White, 1, 12);
  EXPECT_EQ((Engine.get()->*A::HistoryScores)[0][9][25], 2000) << "16 * 144 capped at 2000";
  EXPECT_EQ((Engine.get()->*A::PieceHistory)[0][Pawn][25], 2000);
  EXPECT_EQ(A::ContinuationHistory(*Engine)[0][41][9][25], 2000);
  EXPECT_EQ((Engine.get()->*A::CounterMoves)[49][41], quiet);

  A::UpdateHistoryMalus(*Engine, quiet, White, 1, 3);
  // Depth 3 gives a malus of 8 * 9 = 72. The shares truncate to 4 and 9, so history falls to 1924
  // and the continuation score, with its smaller limit of 16000, to 1919.
  EXPECT_EQ((Engine.get()->*A::HistoryScores)[0][9][25], 2000 - 72 - 2000 * 72 / 30000);
  EXPECT_EQ(A::ContinuationHistory(*Engine)[0][41][9][25], 2000 - 72 - 2000 * 72 / 16000);
  EXPECT_EQ((Engine.get()->*A::CounterMoves)[49][41], quiet) << "a malus leaves the counter move";

  (Engine.get()->*A::HistoryScores)[0][9][25] = 30000;
  // Ply 0 has no move before it, so this update runs without a previous move to pair with.
  A::UpdateHistoryBonus(*Engine, quiet, White, 0, 5);
  EXPECT_EQ((Engine.get()->*A::HistoryScores)[0][9][25], 30000);

  A::UpdateCaptureHistoryBonus(*Engine, Black, Knight, 20, Bishop, 1);
  EXPECT_EQ((Engine.get()->*A::CaptureHistory)[1][Knight][20][Bishop], 16);
  A::UpdateCaptureHistoryBonus(*Engine, Black, 7, 20, Bishop, 1);  // no such piece kind: ignored

  Engine->ClearKillers();
  EXPECT_EQ((Engine.get()->*A::HistoryScores)[0][9][25], 0);
  EXPECT_EQ((Engine.get()->*A::CaptureHistory)[1][Knight][20][Bishop], 0);
  EXPECT_TRUE((Engine.get()->*A::CounterMoves)[49][41].IsNone());
  EXPECT_EQ((Engine.get()->*A::LMRReductions)[10][30], 3) << "the reduction tables are rebuilt";
}

TEST_F(MoveOrdering, ANewGameBuildsTheReductionTablesForChangedParameters) {
  Engine->TuneLmrBase = 0;
  Engine->TuneLmrDivisor = 600;
  Engine->ClearKillers();
  auto whole = std::make_unique<TLMRReductions>();
  auto frac = std::make_unique<TLMRReductionsFrac>();
  BuildLMRTables(*whole, *frac, 0, 600);
  // Whole tables are compared, so an entry left over from the default parameters would show.
  EXPECT_EQ(Engine.get()->*A::LMRReductions, *whole);
  EXPECT_EQ(Engine.get()->*A::LMRReductionsFrac, *frac);
  EXPECT_EQ((Engine.get()->*A::LMRReductions)[10][30], 1) << "ln 10 * ln 30 / 6; the default parameters give 3";
}

TEST(ExchangeMailbox, CapturesOnTheMailboxBoard) {
  struct Case {
    const char* Fen;
    TMove Move;
    int Value;
  };
  // Each value is the material balance for White after best play on the target square. Queen takes
  // a defended pawn: 100 - 900 = -800. In the pin case a legal recapture would make it 500 - 500 =
  // 0 instead of 500. The quiet rook move to d4 simply loses the rook to the e5 pawn. En passant
  // lands on an empty square but still counts the pawn on d5.
  for (const Case c : {
           Case{"4k3/8/8/3n4/4P3/8/8/4K3 w - - 0 1", TMove{28, 35, Pawn, 1}, 320},
           Case{"4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1", TMove{3, 35, Queen, 1}, -800},
           // The e6 bishop may not recapture: it shields its king from the e1 rook.
           Case{"4k3/8/4b3/3r4/8/8/8/3RR2K w - - 0 1", TMove{3, 35, Rook, 1}, 500},
           Case{"4k3/8/8/4p3/8/8/8/3RK3 w - - 0 1", TMove{3, 27, Rook, 0}, -500},
           Case{"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2", TMove{36, 43, Pawn, 1}, 100},
       }) {
    TBoard board{};
    int side = White;
    ASSERT_TRUE(ParseFEN(c.Fen, board, side)) << c.Fen;
    EXPECT_EQ(A::StaticExchangeMailbox(board, c.Move, White), c.Value) << c.Fen;
  }
}
