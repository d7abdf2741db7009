// Whole games between the controller and the engine at small node limits.
#include <filesystem>

#include "GameControllerFixture.h"
#include "U_EngineComputerPlayer.h"
#include "U_LocalGameRules.h"

namespace {

using Lines = std::vector<std::string>;

// The halfmove clock is the engine's to keep.
bool SamePosition(const TBoard& a, const TBoard& b) {
  return std::equal(a.begin(), a.begin() + BoardHalfmove, b.begin());
}

class GameAgainstEngineTest : public GameControllerTest {
 protected:
  TEngineComputerPlayer player{engine, clock};

  void SetUp() override {
    GameControllerTest::SetUp();
    game = std::make_unique<TGameController>(engine, clock, queue, player);
    Bind();
    game->OnMoveRecorded = [this](int ply, int from, int to) {
      Record("recorded " + std::to_string(ply));
      moves.push_back({from, to});
    };
    engine.SetSearchNodeLimit(4000);
    clock.ConfigureFixedPerMove(5000);
    game->NewGame();
    Clear();
  }
  void TearDown() override {
    GameControllerTest::TearDown();
    engine.SetSearchNodeLimit(0);
  }

  // Every played move was legal where it was played, and History holds the
  // positions it led to.
  void ExpectLegalGame(const TBoard& start, int side) {
    TBoard board = start;
    for (size_t ply = 0; ply < moves.size(); ++ply) {
      TMove move;
      ASSERT_TRUE(
          FindLegalMove(board, side,
                        TCoordMove{static_cast<int8_t>(moves[ply].first), static_cast<int8_t>(moves[ply].second), 0},
                        move) ||
          FindLegalMove(
              board, side,
              TCoordMove{static_cast<int8_t>(moves[ply].first), static_cast<int8_t>(moves[ply].second), Queen}, move))
          << "ply " << ply;
      PlayMove(board, side, move);
      for (int square = 0; square < 64; ++square) ASSERT_EQ(game->History[ply + 1][square], board[square]);
    }
  }

  std::vector<std::pair<int, int>> moves;
};

}  // namespace

// The engine plays both sides from the book into its search until the game
// ends or is stopped; every move is legal and the events keep their order.
TEST_F(GameAgainstEngineTest, EnginePlaysBothSides) {
  Sides(true, true);
  const TBoard start = game->Board;
  game->Go();
  // The book is chosen at random; the game goes on until the search has
  // played too.
  const auto searched = [this] {
    const Lines lines = Log();
    return std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("score ", 0) == 0; });
  };
  ASSERT_TRUE(queue.ServeUntil(
      [&] { return engine.GameOver || game->MoveNumber >= 100 || (game->MoveNumber >= 24 && searched()); }, 120000));
  game->AbortGame();
  ASSERT_TRUE(SettleStoppedGame());
  ExpectLegalGame(start, White);
  const Lines lines = Log();
  int before = 0, reported = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == "before") ++before;
    if (lines[i].rfind("book ", 0) == 0 || lines[i].rfind("score ", 0) == 0) {
      ++reported;
      ASSERT_LT(i + 1, lines.size());
      EXPECT_EQ(lines[i + 1].rfind("recorded ", 0), 0u) << "the move follows its score";
    }
  }
  EXPECT_GE(before, static_cast<int>(moves.size()));
  EXPECT_EQ(reported, static_cast<int>(moves.size()));
  EXPECT_TRUE(Logged("book 0"));
  EXPECT_TRUE(searched());
  EXPECT_TRUE(SamePosition(engine.CurrentBoard, game->Board));
}

TEST_F(GameAgainstEngineTest, EngineMatesAtOnce) {
  Sides(true, false);
  SetPosition("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
  game->Go();
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(game->Board[Sq("a8")], Rook);
  EXPECT_EQ(game->GameResult, "1-0");
  EXPECT_EQ(finishedCount, 1);
  EXPECT_TRUE(Logged("score 0 99998"));
  EXPECT_EQ(engine.Player, White);
}

// A person's move, then the engine's reply from its search; pondering goes
// on meanwhile and stops when the person moves.
TEST_F(GameAgainstEngineTest, PersonAgainstTheEngine) {
  Sides(false, true);
  SetPosition("r3k2r/ppp2ppp/2n5/3q4/8/2N5/PPP2PPP/R2QK2R w KQkq - 0 1");
  ASSERT_TRUE(Play("a2", "a4"));
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(game->MoveNumber, 2);
  EXPECT_TRUE(Logged("score 1 " + std::to_string(-engine.LastSearchScore)));
  EXPECT_EQ(engine.Player, White);
  EXPECT_TRUE(SamePosition(engine.CurrentBoard, game->Board));
  EXPECT_EQ(engine.Pondering(), !engine.LastCommittedPonderMove().IsNone());
  const std::vector<TMove> replies = LegalMoves(game->Board, White);
  ASSERT_FALSE(replies.empty());
  ASSERT_TRUE(game->TryHumanMove(replies.front().From, replies.front().To, replies.front().Piece));
  EXPECT_TRUE(game->Busy());
  EXPECT_FALSE(engine.Pondering()) << "the person's move stops the pondering";
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(game->MoveNumber, 4);
}

TEST_F(GameAgainstEngineTest, TablebaseMoveReportsTheTableScore) {
  const std::string tables = VESSICK_SOURCE_DIR "/../shared/data/syzygy34";
  if (!std::filesystem::is_directory(tables)) GTEST_SKIP() << "no tables in " << tables;
  ASSERT_TRUE(engine.InitializeSyzygy(VESSICK_BIN_DIR "/libFathomProbe.so", tables));
  Sides(true, false);
  SetPosition("8/8/8/8/4k3/8/8/R3K3 w - - 0 1");
  game->Go();
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(game->MoveNumber, 1);
  const Lines lines = Log();
  const auto score =
      std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("score 0 ", 0) == 0; });
  ASSERT_NE(score, lines.end());
  EXPECT_GE(std::stoi(score->substr(8)), 85000);
}

// Closing while the engine searches a long move: the search is aborted
// however early the close comes, and the window may close once it has ended.
TEST_F(GameAgainstEngineTest, CloseDuringALongSearch) {
  engine.SetSearchNodeLimit(0);
  clock.ConfigureFixedPerMove(60000);
  Sides(false, true);
  SetPosition("r3k2r/ppp2ppp/2n5/3q4/8/2N5/PPP2PPP/R2QK2R w KQkq - 0 1");
  ASSERT_TRUE(Play("a2", "a4"));
  int closable = 0;
  EXPECT_FALSE(game->CloseQuery([&closable] { ++closable; }));
  ASSERT_TRUE(SettleStoppedGame());
  EXPECT_EQ(closable, 1);
  EXPECT_EQ(game->MoveNumber, 1);
}
