/*
 * Runs a game controller through single turns and whole scripted games, and checks its board, the
 * engine, the clock and the order of the logged events. A person's move is made by Play on the
 * main thread; the computer's scripted Find then runs on a worker, and its result waits in the
 * fake queue until WaitIdle or SettleStoppedGame serves it. Checks placed between Play and that
 * wait therefore see the game while the computer thinks. Engine and clock are shared between
 * tests, so table-driven tests begin every row with NewGame before setting roles and position. The
 * fixture's finishedCount carries over from row to row unless it is reset.
 */
#include <algorithm>
#include <atomic>
#include <stdexcept>

#include "GameControllerFixture.h"

namespace {

using Lines = std::vector<std::string>;

// The lines of Log from the first one that starts with Prefix.
Lines From(const Lines& lines, const std::string& prefix) {
  // With no matching line the search yields the end of the list and the result is empty, so a
  // missing event shows up as a failed comparison.
  const auto at =
      std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
  return Lines(at, lines.end());
}

}  // namespace

// A person's move is recorded, shown square by square, timed and passed to
// the computer, whose reply comes from its worker thread and is applied on
// the main thread; then the person's turn starts with pondering.
TEST_F(GameControllerTest, PersonMoveThenComputerReply) {
  Answer("e7e5", 35);
  ASSERT_TRUE(Play("e2", "e4"));
  // The queue has not been served yet, so these events must have fired by the time Play returns.
  // Squares count from a1 = 0 in rows of eight: e2 is 8 + 4 = 12 and e4 is 24 + 4 = 28.
  EXPECT_EQ(Log(), (Lines{"recorded 0 12 28", "square e2", "square e4", "presented", "nav", "turn", "before"}));
  EXPECT_TRUE(game->Busy());
  EXPECT_TRUE(engine.Searching);
  EXPECT_FALSE(game->CanPlayerMove());
  EXPECT_FALSE(Play("d2", "d4")) << "refused while the computer thinks";

  Clear();
  ASSERT_TRUE(WaitIdle());
  EXPECT_NE(computer.WorkerThread, std::this_thread::get_id());
  // The computer rated its own move at +35, but it plays Black, and scores are reported from
  // White's side, hence -35. The score comes before the record of its move, and no "before"
  // follows because no search starts on a person's turn.
  EXPECT_EQ(Log(), (Lines{"score 1 -35", "recorded 1 52 36", "square e7", "square e5", "presented", "nav", "turn"}));
  EXPECT_EQ(computer.PonderCalls, 1);
  EXPECT_EQ(computer.PonderSide, White);

  EXPECT_EQ(game->MoveNumber, 2);
  EXPECT_EQ(game->PlyCount(), 2);
  EXPECT_EQ(engine.Player, White);
  EXPECT_EQ(engine.CurrentBoard, game->History[2]);
  EXPECT_EQ(game->Board[Sq("e5")], -Pawn);
  // The starting position counts too: one start plus two plies gives three.
  EXPECT_EQ(engine.PositionHistoryCount(), 3);
  for (int ply : {0, 1}) {
    EXPECT_TRUE(game->PlyClocks[ply].Known);
    // The clock began at 600000 ms, which leaves ten seconds of slack for a slow run. UsedMs stays
    // at -1 under this time control.
    EXPECT_GT(game->PlyClocks[ply].LeftMs, 590000);
    EXPECT_EQ(game->PlyClocks[ply].UsedMs, -1);
  }
  EXPECT_EQ(game->GameResult, "*");
  EXPECT_TRUE(clock.Running());
  EXPECT_EQ(clock.ActiveSide(), White);
}

// A book move announces itself in the place where a searched move reports its score. The log is
// cleared after the person's move, so its first line belongs to the reply, which is ply 1 counting
// from zero.
TEST_F(GameControllerTest, BookMoveReportsItsPly) {
  Answer("e7e5", 0, true);
  ASSERT_TRUE(Play("e2", "e4"));
  Clear();
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(Log().front(), "book 1");
}

// Refused moves change nothing and fire nothing.
TEST_F(GameControllerTest, RefusedPersonMoves) {
  struct Case {
    const char* fen;
    const char* from;
    const char* to;
    int promotion;
  };
  const Case cases[] = {
      {StartPositionFEN, "e7", "e5", 0},                       // not the mover's turn
      {StartPositionFEN, "e3", "e4", 0},                       // empty square
      {StartPositionFEN, "e2", "e5", 0},                       // not generated
      {"4k3/4r3/8/8/8/8/4B3/4K3 w - - 0 1", "e2", "d3", 0},    // pinned bishop
      {"4k3/8/8/8/8/8/3r4/4K3 w - - 0 1", "e1", "e2", 0},      // king into check
      {"4k3/8/8/8/8/5r2/8/4K2R w K - 0 1", "e1", "g1", 0},     // castling through f1
      {"3k4/P7/8/8/8/8/8/4K3 w - - 0 1", "a7", "a8", -Queen},  // wrong promotion code
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fen) + " " + c.from + c.to);
    game->NewGame();
    Sides(false, false);
    // The position is set last because it also clears the log; otherwise events from the new game
    // would break the check that a refusal fires nothing.
    SetPosition(c.fen);
    const TBoard before = game->Board;
    EXPECT_FALSE(Play(c.from, c.to, c.promotion));
    EXPECT_EQ(game->Board, before);
    EXPECT_EQ(engine.CurrentBoard, before);
    EXPECT_EQ(game->MoveNumber, 0);
    EXPECT_TRUE(Log().empty());
  }
  // These squares lie just outside the board, so the move must be turned down before either one is
  // used as an index.
  EXPECT_FALSE(game->TryHumanMove(-1, 0, 0));
  EXPECT_FALSE(game->TryHumanMove(64, 0, 0));
}

// A promotion code of 0 stands for the queen, and a code with the wrong sign for the mover is
// refused instead of being corrected.
TEST_F(GameControllerTest, PromotionChoosesTheGeneratedPiece) {
  struct Case {
    int promotion;
    int expected;  // 0: refused
  };
  for (const Case c : {Case{0, Queen}, Case{Queen, Queen}, Case{Knight, Knight}, Case{Rook, Rook}, Case{-Knight, 0}}) {
    SCOPED_TRACE(c.promotion);
    game->NewGame();
    Sides(false, false);
    SetPosition("3k4/P7/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(Play("a7", "a8", c.promotion), c.expected != 0);
    // The expected value serves twice: 0 means the move is refused, and it is also what an
    // untouched a8 holds.
    EXPECT_EQ(game->Board[Sq("a8")], c.expected);
  }
}

// The controller's own board update agrees with the engine's make-move over
// castling, en passant, promotion and captures on the rook corners, and
// reports every square it changes.
TEST_F(GameControllerTest, BoardFollowsTheEngineMakeMove) {
  // A separate engine makes the comparison move, so the shared engine's board changes only through
  // the controller.
  const auto oracle = TEngine::CreateDetached(1);
  struct Step {
    const char* from;
    const char* to;
  };
  struct Game {
    const char* fen;
    std::vector<Step> moves;
  };
  // The first game has en passant by both sides (e5 takes d6, h4 takes g3) and castling on both
  // wings. The second promotes on b8 and then promotes again while capturing the rook on h1, which
  // must also cost White the right to castle.
  const Game games[] = {
      {"r3k2r/pppq1ppp/8/3pP3/8/8/1PPQ1PPP/R3K2R w KQkq d6 0 1",
       {{"e5", "d6"},
        {"e8", "c8"},
        {"e1", "g1"},
        {"h7", "h5"},
        {"a1", "a3"},
        {"h5", "h4"},
        {"g2", "g4"},
        {"h4", "g3"}}},
      {"8/1P6/8/7k/8/8/6p1/4K2R w K - 0 1", {{"b7", "b8"}, {"g2", "h1"}}},
      // A bishop takes the rook in its corner; a rook that comes back later
      // must not castle.
      {"r3k3/8/1r6/8/8/8/6B1/4K3 w q - 0 1", {{"g2", "a8"}, {"b6", "b8"}, {"e1", "e2"}, {"b8", "a8"}, {"e2", "e1"}}},
  };
  for (const Game& g : games) {
    SCOPED_TRACE(g.fen);
    game->NewGame();
    Sides(false, false);
    SetPosition(g.fen);
    for (const Step& s : g.moves) {
      SCOPED_TRACE(std::string(s.from) + s.to);
      const TBoard before = game->Board;
      oracle->CurrentBoard = before;
      // The oracle has to move before Play does, because engine.Player still names the mover here.
      // MoveOn takes the first generated promotion while Play with code 0 takes the queen, so the
      // two agree only as long as the queen is generated first.
      oracle->MakeMove(MoveOn(before, engine.Player, std::string(s.from) + s.to));
      Clear();
      ASSERT_TRUE(Play(s.from, s.to));
      // The range covers the squares and the state bytes up to and including en passant; bytes
      // beyond that are not compared.
      for (int i = 0; i <= BoardEnPassant; ++i) EXPECT_EQ(game->Board[i], oracle->CurrentBoard[i]) << "byte " << i;
      for (int square = 0; square < 64; ++square) {
        // The check goes one way: a changed square must be reported, while an extra report passes.
        // For e5 takes d6 en passant that means e5, d6 and also d5, where the captured pawn stood.
        if (before[square] != game->Board[square]) {
          EXPECT_TRUE(Logged("square " + SquareToText(square)));
        }
      }
    }
  }
  // The last game's rook is back on a8 with the king at home: no castling.
  for (const TMove& m : game->LegalMovesFrom(Sq("e8"))) EXPECT_NE(m.To, Sq("c8"));
  EXPECT_EQ(game->Board[BoardBlackLong], 0);
}

// The rook's two squares are reported between the king's origin and its destination, so a change
// in the order of the board writes shows up here. The king's square is also kept in a board byte
// of its own, which must follow the king to g1.
TEST_F(GameControllerTest, CastlingReportsRookSquaresInWriteOrder) {
  Sides(false, false);
  SetPosition("4k3/8/8/8/8/8/8/4K2R w K - 0 1");
  ASSERT_TRUE(Play("e1", "g1"));
  EXPECT_EQ(From(Log(), "square"),
            (Lines{"square e1", "square h1", "square f1", "square g1", "presented", "nav", "turn"}));
  EXPECT_EQ(game->Board[BoardWhiteKing], Sq("g1"));
}

// Each ending is reported once, with its text and result.
TEST_F(GameControllerTest, EndingsByThePersonsMove) {
  struct Case {
    const char* fen;
    const char* from;
    const char* to;
    const char* text;
    const char* result;
  };
  // In the first row the rook mates along the back rank, with Black's king shut in by its own
  // pawns. In the second the queen on g6 covers g7, g8 and h7 without giving check, so any quiet
  // white move leaves Black stalemated.
  const Case cases[] = {
      {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "a1", "a8", "White wins !", "1-0"},
      {"7k/8/6Q1/8/8/8/8/K7 w - - 0 1", "a1", "b1", "Draw by stalemate.", "1/2-1/2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    game->NewGame();
    finishedCount = 0;
    // Black is a computer although it never gets to answer: had the roles been two people, an idle
    // controller after the end would prove nothing.
    Sides(false, true);
    SetPosition(c.fen);
    ASSERT_TRUE(Play(c.from, c.to));
    EXPECT_EQ(finishedCount, 1);
    EXPECT_TRUE(Logged(std::string("finished ") + c.text));
    EXPECT_EQ(game->GameResult, c.result);
    EXPECT_TRUE(engine.GameOver);
    EXPECT_FALSE(game->LocalClockEnabled);
    EXPECT_FALSE(clock.Running());
    EXPECT_FALSE(game->Busy()) << "no search starts after the end";
    // A second ending with the opposite result must neither overwrite the first nor fire another
    // event.
    game->EndGame("Black wins !");
    EXPECT_EQ(game->GameResult, c.result);
    EXPECT_EQ(finishedCount, 1);
  }
}

TEST_F(GameControllerTest, EndTextGivesTheResult) {
  // The result is read from the wording alone. A side that loses gives the point to the other, and
  // the lower-case row shows that the match is case-sensitive and that text it does not recognise
  // counts as a draw.
  const std::pair<const char*, const char*> cases[] = {
      {"White wins !", "1-0"},
      {"Black loses on time.", "1-0"},
      {"White resigns. Black wins !", "0-1"},
      {"White loses on time.", "0-1"},
      {"Draw on time: the opponent has insufficient mating material.", "1/2-1/2"},
      {"white wins", "1/2-1/2"},
  };
  for (const auto& [text, result] : cases) {
    game->NewGame();
    finishedCount = 0;
    game->EndGame(text);
    EXPECT_EQ(game->GameResult, result) << text;
    EXPECT_EQ(finishedCount, 1);
    EXPECT_TRUE(Logged(std::string("finished ") + text));
  }
}

// A draw by rule is told as a message and leaves the clock role set.
TEST_F(GameControllerTest, DrawsByRule) {
  struct Case {
    const char* fen;
    std::vector<std::pair<const char*, const char*>> moves;
    const char* reason;
  };
  // The knights return home twice, so the starting position stands after plies 0, 4 and 8, which
  // makes three. Taking the queen leaves two bare kings. The last row starts at a halfmove clock
  // of 99, and one quiet rook move brings it to 100.
  const Case cases[] = {
      {StartPositionFEN,
       {{"g1", "f3"}, {"g8", "f6"}, {"f3", "g1"}, {"f6", "g8"}, {"g1", "f3"}, {"g8", "f6"}, {"f3", "g1"}, {"f6", "g8"}},
       "threefold repetition"},
      {"4k3/8/8/8/8/8/3q4/4K3 w - - 0 1", {{"e1", "d2"}}, "insufficient material"},
      {"4k3/8/8/8/8/8/8/R3K3 w - - 99 80", {{"a1", "a2"}}, "the fifty-move rule"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    game->NewGame();
    finishedCount = 0;
    Sides(false, false);
    SetPosition(c.fen);
    for (const auto& [from, to] : c.moves) ASSERT_TRUE(Play(from, to));
    EXPECT_EQ(Log().back(), std::string("message Draw by ") + c.reason);
    EXPECT_EQ(game->GameResult, "1/2-1/2");
    EXPECT_TRUE(engine.GameOver);
    EXPECT_TRUE(game->LocalClockEnabled);
    EXPECT_EQ(finishedCount, 0);
    // In the last two rows it is Black's turn and the king could step to e7, so only the finished
    // game can be the reason for the refusal.
    EXPECT_FALSE(Play("e8", "e7"));
  }
}

TEST_F(GameControllerTest, TimeForfeits) {
  struct Case {
    const char* fen;
    bool blackComputer;
    const char* text;
    const char* result;
  };
  // When White's flag falls against a bare king the game is drawn, since Black could not mate;
  // against a full army the same flag loses.
  const Case cases[] = {
      {StartPositionFEN, false, "White loses on time.", "0-1"},
      {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", false, "Draw on time: the opponent has insufficient mating material.",
       "1/2-1/2"},
      {StartPositionFEN, true, "Black loses on time.", "1-0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The time control is set before NewGame so that the new game starts with it. The person gets
    // 30 ms and then sleeps for 60; in the computer's row White needs ample time, and Black's
    // clock is cut down later.
    clock.ConfigureSuddenDeath(c.blackComputer ? 600000 : 30);
    game->NewGame();
    finishedCount = 0;
    Sides(false, c.blackComputer);
    SetPosition(c.fen);
    if (c.blackComputer) {
      // The person moves in time; the computer's clock is nearly out.
      computer.Find = [this](int side) {
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        return TComputerMoveResult{MoveOn(computer.Game.Positions.back(), side, "e7e5")};
      };
      ASSERT_TRUE(Play("e2", "e4"));
      {
        // The worker is already thinking at this point, so the remaining time is changed under the
        // clock's own lock.
        std::lock_guard lock(clock.Monitor());
        clock.SetRemainingTime(Black, 30);
      }
      ASSERT_TRUE(WaitIdle());
      EXPECT_EQ(game->MoveNumber, 1) << "the late move is not played";
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(60));
      // No clock tick has run yet: the attempt to move notices the fallen flag by itself, ends the
      // game and leaves the move unplayed.
      EXPECT_FALSE(Play("e2", "e4"));
      EXPECT_EQ(game->MoveNumber, 0);
    }
    EXPECT_EQ(game->GameResult, c.result);
    EXPECT_EQ(finishedCount, 1);
    EXPECT_TRUE(Logged(std::string("finished ") + c.text));
    // A later tick sees the same expired clock and must not report the loss a second time.
    game->ClockTick();
    EXPECT_EQ(finishedCount, 1);
  }
}

// White has 20 ms and waits 40, so the flag is down before the first tick. The tick leaves it
// alone while the hook reports an outside game, and an unset hook means the game is timed here.
TEST_F(GameControllerTest, ClockTickCallsTheFlag) {
  clock.ConfigureSuddenDeath(20);
  game->NewGame();
  Sides(false, true);
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  game->IsExternalGame = [] { return true; };
  game->ClockTick();
  EXPECT_EQ(finishedCount, 0) << "an outside game is not timed here";
  game->IsExternalGame = nullptr;
  game->ClockTick();
  game->ClockTick();
  EXPECT_EQ(finishedCount, 1);
  EXPECT_EQ(game->GameResult, "0-1");
  EXPECT_FALSE(game->CanUndo()) << "no take-back once a flag fell";
}

// A computer move that mates ends the game at once.
TEST_F(GameControllerTest, ComputerMateAndMateClaims) {
  struct Case {
    const char* move;
    const char* result;
  };
  // Both moves come with the same mate score of 99998, but only a1a8 gives mate. The controller
  // must decide by the position on the board, not by the score.
  for (const Case c : {Case{"a1a8", "1-0"}, Case{"a1a2", "*"}}) {
    SCOPED_TRACE(c.move);
    game->NewGame();
    finishedCount = 0;
    Sides(true, false);
    SetPosition("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
    const int historyBefore = engine.PositionHistoryCount();
    Answer(c.move, 99998);
    game->Go();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(game->GameResult, c.result);
    EXPECT_EQ(game->MoveNumber, 1);
    if (std::string(c.result) == "1-0") {
      EXPECT_EQ(finishedCount, 1);
      EXPECT_TRUE(Logged("finished White wins !"));
      // A mating move ends the game before the turn is handed over: the engine's side to move
      // stays White, no clock time is recorded for the ply, and the engine's position history does
      // not grow.
      EXPECT_EQ(engine.Player, White);
      EXPECT_TRUE(game->PlyClocks.empty() || !game->PlyClocks[0].Known);
      EXPECT_EQ(engine.PositionHistoryCount(), historyBefore);
    } else {
      // A mate claimed for a move that does not mate goes on as a move.
      EXPECT_EQ(engine.Player, Black);
      EXPECT_TRUE(game->PlyClocks[0].Known);
    }
  }
}

// A computer that returns no move has its ending decided by whether its king is in check. In the
// first row the knight on f7 attacks the king boxed in on h8, which is mate; in the second the
// king on h8 is not attacked but has no square to go to, which is a draw.
TEST_F(GameControllerTest, ComputerWithoutAMove) {
  struct Case {
    const char* fen;
    const char* text;
  };
  const Case cases[] = {
      {"6rk/5Npp/8/8/8/8/8/6K1 b - - 0 1", "White wins !"},
      {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "Draw"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    game->NewGame();
    finishedCount = 0;
    Sides(false, true);
    SetPosition(c.fen);
    Answer("");
    game->ForceComputerMove(Black);
    ASSERT_TRUE(WaitIdle());
    // The empty move still gets a ply record, with -1 for both squares.
    EXPECT_TRUE(Logged("recorded 0 -1 -1"));
    EXPECT_TRUE(Logged(std::string("finished ") + c.text));
    EXPECT_EQ(finishedCount, 1);
  }
}

// A failed or senseless search plays nothing, invents no result and leaves
// the game as it was, with the engine's board put back.
TEST_F(GameControllerTest, EngineFailuresPlayNothing) {
  struct Case {
    const char* name;
    std::function<TComputerMoveResult(TEngine&, int)> find;
    const char* error;
    bool onWorker;  // an exception is reported on the worker thread
  };
  const Case cases[] = {
      {"exception with a stale move",
       [](TEngine& e, int) -> TComputerMoveResult {
         e.CurrentBoard[Sq("e7")] = Empty;  // a search that broke mid-way
         throw std::runtime_error("boom");
       },
       "error Engine error: std::runtime_error: boom", true},
      {"illegal move",
       [](TEngine&, int) {
         return TComputerMoveResult{TMove{static_cast<int8_t>(Sq("e7")), static_cast<int8_t>(Sq("e4")), -Pawn, 0}, 50,
                                    false};
       },
       "error Engine error: illegal move e7e4", false},
      {"no move while moves exist", [](TEngine&, int) { return TComputerMoveResult{}; },
       "error Engine error: the search found no move", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game->NewGame();
    finishedCount = 0;
    errorThread = {};
    Sides(false, true);
    Clear();
    // The row is captured by reference, which holds because the table outlives the loop and the
    // worker is waited for within the same pass.
    computer.Find = [this, &c](int side) { return c.find(engine, side); };
    ASSERT_TRUE(Play("e2", "e4"));
    const TBoard position = game->Board;
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(Logged(c.error));
    EXPECT_EQ(From(Log(), "error").size(), 2u) << "the error, then the navigation update";
    // 52 to 28 is e7 to e4, the illegal move of the second row; a result must be checked before it
    // is recorded.
    EXPECT_FALSE(Logged("recorded 1 52 28"));
    EXPECT_EQ(game->Board, position);
    EXPECT_EQ(engine.CurrentBoard, position);
    EXPECT_EQ(engine.Player, Black);
    EXPECT_EQ(game->MoveNumber, 1);
    EXPECT_EQ(game->GameResult, "*");
    EXPECT_EQ(finishedCount, 0);
    EXPECT_FALSE(engine.GameOver);
    EXPECT_FALSE(engine.Searching);
    EXPECT_FALSE(clock.Running()) << "the failure is no loss on time";

    // An exception is reported from the worker itself, while a bad result is noticed only when the
    // queue is served, and so on the main thread.
    EXPECT_EQ(errorThread != std::this_thread::get_id(), c.onWorker);

    // The game goes on once the engine answers again.
    Answer("e7e5");
    // Black is still to move after the failure, so Go asks the computer for the same turn again,
    // without a new game.
    game->Go();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(game->MoveNumber, 2);
  }
}

TEST_F(GameControllerTest, ComputerMoveWaitsForItsAnimation) {
  // The test stands in for the window: it keeps each completion callback and decides when the
  // glide ends.
  std::vector<TProc> dones;
  game->OnAnimateMove = [&](int origin, int destination, int piece, TProc done) {
    Record("animate " + SquareToText(origin) + SquareToText(destination) + " " + std::to_string(piece));
    dones.push_back(std::move(done));
  };
  Answer("e7e5");
  ASSERT_TRUE(Play("e2", "e4"));
  // Waiting for Busy alone is deliberate. WaitIdle also waits for the animation, which cannot end
  // before the test calls its callback.
  ASSERT_TRUE(queue.ServeUntil([&] { return !game->Busy(); }));
  EXPECT_TRUE(game->Animating());
  EXPECT_EQ(Log().back(), "animate e7e5 -1");
  EXPECT_EQ(game->Board[Sq("e7")], -Pawn) << "committed only at the end of the glide";
  EXPECT_FALSE(Play("d2", "d4"));
  EXPECT_FALSE(game->CanUndo());

  // A stopped game drops the animation; its late Done plays nothing, even
  // once another animation is pending.
  game->AbortGame();
  EXPECT_FALSE(game->Animating());
  EXPECT_TRUE(Logged("cancelled"));
  game->NewGame();
  Sides(false, true);
  Answer("d7d5");
  ASSERT_TRUE(Play("d2", "d4"));
  ASSERT_TRUE(queue.ServeUntil([&] { return !game->Busy(); }));
  ASSERT_EQ(dones.size(), 2u);
  // This callback belongs to the aborted game. If it were accepted, it would play e7e5 or finish
  // the pending d7d5, so e7, e5 and the animation state are checked afterwards.
  dones[0]();
  EXPECT_TRUE(game->Animating());
  EXPECT_EQ(game->Board[Sq("e7")], -Pawn);
  EXPECT_EQ(game->Board[Sq("e5")], Empty);

  Clear();
  dones[1]();
  EXPECT_FALSE(game->Animating());
  // The move was already recorded before the glide began; only the board change, the presentation
  // and the handover of the turn wait for its end.
  EXPECT_EQ(Log(), (Lines{"square d7", "square d5", "presented", "nav", "turn"}));
  EXPECT_EQ(game->MoveNumber, 2);
  // Calling a completion twice must not play the move twice.
  dones[1]();
  EXPECT_EQ(game->MoveNumber, 2);
}

// A computer "search" that clears the abort when it starts, as the engine's
// does, and runs until aborted afterwards.
class AbortableSearch {
 public:
  AbortableSearch(TEngine& engine, int startDelayMs) : FEngine(engine), FStartDelayMs(startDelayMs) {}
  TComputerMoveResult operator()(int side) {
    std::this_thread::sleep_for(std::chrono::milliseconds(FStartDelayMs));
    // This wipes out any abort requested before the search began, so a single request can be lost
    // and has to be repeated.
    FEngine.TimeIsUp = false;
    Started = true;
    while (!FEngine.TimeIsUp && !Release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // An aborted search still returns a legal pawn move, so a controller that wrongly applied it
    // would be caught by the move number.
    return {TMove{static_cast<int8_t>(Sq("e7")), static_cast<int8_t>(Sq("e5")), static_cast<int8_t>(Pawn * side), 0}};
  }
  // Written on the worker and read by the test on the main thread, hence atomic.
  std::atomic<bool> Started{false};
  std::atomic<bool> Release{false};

 private:
  TEngine& FEngine;
  int FStartDelayMs;
};

// Stopping the game or closing the window while the computer thinks returns
// at once: the main thread does not wait for the worker. The search is
// aborted on every clock tick, since an abort made before it started is lost,
// and the stopped game is shown, or the window may close, once the worker has
// returned.
TEST_F(GameControllerTest, StopAndCloseReturnAtOnceAndSettleWhenTheSearchEnds) {
  for (const bool closing : {false, true}) {
    SCOPED_TRACE(closing ? "close" : "stop");
    game->NewGame();
    finishedCount = 0;
    Sides(false, true);
    // Find is a copyable std::function, but the atomics make the search non-copyable, so it is
    // held by shared pointer; that also lets the test read Started afterwards.
    auto search = std::make_shared<AbortableSearch>(engine, 0);
    // While this is set the worker stays short of the search, so the stop or close below is
    // certain to come before the search clears the abort flag.
    auto held = std::make_shared<std::atomic<bool>>(true);
    computer.Find = [search, held](int side) {
      while (*held) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return (*search)(side);
    };
    ASSERT_TRUE(Play("e2", "e4"));
    bool served = false;
    // A marker in the queue: if stopping or closing waited by serving queued calls, it would have
    // run by the time they return.
    queue.Queue([&served] { served = true; });
    Clear();
    int closable = 0;
    if (closing) {
      EXPECT_FALSE(game->CloseQuery([&closable] { ++closable; }));
    } else {
      game->AbortGame();
    }
    EXPECT_FALSE(served) << "no wait serves the main thread's queue";
    EXPECT_TRUE(game->Busy());
    EXPECT_TRUE(engine.GameOver);
    EXPECT_FALSE(game->LocalClockEnabled);
    EXPECT_FALSE(clock.Running());
    EXPECT_FALSE(Logged("position"));

    *held = false;
    // The wait has to tick the clock, because the tick is what repeats the abort; merely serving
    // the queue would leave the search running.
    ASSERT_TRUE(SettleStoppedGame());
    EXPECT_TRUE(search->Started);
    EXPECT_FALSE(engine.Searching);
    EXPECT_EQ(game->GameResult, "*");
    EXPECT_EQ(game->MoveNumber, 1) << "the aborted search's move is not played";
    EXPECT_EQ(finishedCount, 0);
    EXPECT_EQ(closable, closing ? 1 : 0);
    // A stopped game shows its position once the worker is back, while a closing window gets its
    // callback instead.
    EXPECT_EQ(Logged("position"), !closing);
  }
}

// An ending decided while the worker runs waits for it: the search is
// aborted on every tick and the text is delivered once the worker is back.
TEST_F(GameControllerTest, EndingDuringASearchIsDeliveredByItsCompletion) {
  Sides(false, true);
  auto search = std::make_shared<AbortableSearch>(engine, 0);
  computer.Find = [search](int side) {
    while (!search->Release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return (*search)(side);
  };
  ASSERT_TRUE(Play("e2", "e4"));
  // The result is fixed at once, but the finish event is held back and its text kept in
  // PendingGameMessage until the worker returns.
  game->EndGame("Black resigns. White wins !");
  EXPECT_EQ(game->GameResult, "1-0");
  EXPECT_EQ(finishedCount, 0);
  EXPECT_EQ(game->PendingGameMessage, "Black resigns. White wins !");
  for (int tick = 0; tick < 2; ++tick) {
    // The flag is lowered by hand before each tick, so every tick has to raise it anew. The search
    // itself cannot disturb it, being held back until Release.
    engine.TimeIsUp = false;
    game->ClockTick();
    EXPECT_TRUE(engine.TimeIsUp);
  }
  // Release opens the gate and also ends the search loop, so WaitIdle can finish although it never
  // ticks the clock.
  search->Release = true;
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(finishedCount, 1);
  EXPECT_EQ(game->MoveNumber, 1);
  EXPECT_TRUE(game->PendingGameMessage.empty());
}

TEST_F(GameControllerTest, UndoTakesBackToThePersonsTurn) {
  struct Case {
    bool whiteComputer;
    bool blackComputer;
    int pliesPlayed;
    int expectedMoveNumber;
  };
  const Case cases[] = {
      {false, true, 2, 0},   // person and computer: back to the person's move
      {false, false, 3, 2},  // two people: one ply
      {true, true, 2, 2},    // two computers: nothing
      {true, false, 1, 1},   // the person (Black) moved once: nothing before the computer's first move
  };
  const char* moves[][2] = {{"e2", "e4"}, {"e7", "e5"}, {"g1", "f3"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.whiteComputer) + std::to_string(c.blackComputer));
    game->NewGame();
    // The opening plies are played as two people so that no search starts; the roles under test
    // are set only afterwards.
    Sides(false, false);
    for (int i = 0; i < c.pliesPlayed; ++i) ASSERT_TRUE(Play(moves[i][0], moves[i][1]));
    Sides(c.whiteComputer, c.blackComputer);
    // Plants a known time on ply 0, so the row that goes back to the start can see the record
    // being erased.
    game->RecordMoveClock(0, White, 1234);
    computer.PonderCalls = 0;
    game->UndoMove();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(game->MoveNumber, c.expectedMoveNumber);
    EXPECT_EQ(game->PlyCount(), c.expectedMoveNumber);
    if (c.expectedMoveNumber < c.pliesPlayed) {
      EXPECT_EQ(game->Board, game->History[c.expectedMoveNumber]);
      EXPECT_EQ(engine.CurrentBoard, game->Board);
      EXPECT_EQ(engine.Player, c.expectedMoveNumber % 2 == 0 ? White : Black);
      // The engine keeps the start plus one position per ply left: going back to move 2 leaves
      // three.
      EXPECT_EQ(engine.PositionHistoryCount(), c.expectedMoveNumber + 1);
      // The slots of undone plies must be emptied, since the first empty slot marks where the game
      // ends.
      EXPECT_FALSE(TGameController::IsSet(game->History[c.pliesPlayed]));
      EXPECT_FALSE(game->PlyClocks[c.expectedMoveNumber].Known);
      EXPECT_EQ(game->GameResult, "*");
    }
  }
}

TEST_F(GameControllerTest, UndoReopensAnEndedGame) {
  Sides(false, true);
  SetPosition("6k1/1p3ppp/8/8/8/8/8/R5K1 w - - 0 1");
  Answer("b7b6");
  ASSERT_TRUE(Play("a1", "a2"));
  ASSERT_TRUE(WaitIdle());
  ASSERT_TRUE(Play("a2", "a8"));
  ASSERT_EQ(game->GameResult, "1-0");
  // Only the mating ply is taken back, because no reply followed it: the move number goes from 3
  // to 2 and it is the person's turn again. Mating a second time then counts as a new ending.
  game->UndoMove();
  EXPECT_EQ(game->MoveNumber, 2);
  EXPECT_EQ(game->GameResult, "*");
  EXPECT_FALSE(engine.GameOver);
  EXPECT_TRUE(game->LocalClockEnabled);
  EXPECT_TRUE(Play("a2", "a8"));
  EXPECT_EQ(finishedCount, 2);
}

TEST_F(GameControllerTest, NavigationStopsAtTheFirstEmptySlot) {
  Sides(false, false);
  // The moves are e2e4, e7e5 and g1f3 as square numbers, for example g1 = 6 and f3 = 16 + 5 = 21.
  ASSERT_TRUE(game->ReplayMoves({TMove{12, 28, 1, 0}, TMove{52, 36, -1, 0}, TMove{6, 21, 2, 0}}));
  EXPECT_EQ(game->PlyCount(), 3);
  EXPECT_EQ(engine.Player, Black);
  EXPECT_EQ(engine.PositionHistoryCount(), 4);
  EXPECT_FALSE(game->ReplayMoves({TMove{52, 36, -1, 0}})) << "no such move here";

  game->TakeBack();
  EXPECT_EQ(game->MoveNumber, 2);
  EXPECT_EQ(game->Board, game->History[2]);
  game->GoForward();
  game->GoForward();
  EXPECT_EQ(game->MoveNumber, 3);
  // Plies 0 to 3 are filled. The values tried are one below the start, the first empty slot, the
  // last slot of the 2048, and two beyond the end; each leaves the view where it was.
  for (int ply : {-1, 4, 2047, 2048, 9999}) {
    game->SeekToPly(ply);
    EXPECT_EQ(game->MoveNumber, 3) << ply;
  }
  game->SeekToPly(0);
  EXPECT_EQ(game->MoveNumber, 0);
  EXPECT_EQ(engine.CurrentBoard, game->History[0]);
  game->TakeBack();
  EXPECT_EQ(game->MoveNumber, 0);
  EXPECT_EQ(engine.Player, Black) << "navigation leaves the side to move";

  // Viewing an earlier ply, the game cannot go on from there.
  game->SeekToPly(1);
  EXPECT_FALSE(game->CanUndo());
  EXPECT_FALSE(Play("d7", "d6"));
  game->ForceComputerMove(Black);
  EXPECT_FALSE(game->Busy());
  EXPECT_EQ(game->PlyCount(), 3);
  game->SeekToPly(3);
  EXPECT_TRUE(game->CanUndo());
  EXPECT_TRUE(Play("d7", "d6"));
}

// Both tables grow on demand: a request for 3000 gives 6002 history slots, twice 3001, and a time
// for ply 3 gives 67 clock records, 3 + 64. New entries start out empty, and a smaller request
// does not shrink the history.
TEST_F(GameControllerTest, HistoryAndClockRecordsGrow) {
  EXPECT_EQ(game->History.size(), 2048u);
  game->GrowHistory(3000);
  ASSERT_EQ(game->History.size(), 6002u);
  EXPECT_TRUE(std::none_of(game->History.begin() + 2048, game->History.end(), TGameController::IsSet));
  game->GrowHistory(10);
  EXPECT_EQ(game->History.size(), 6002u);

  // A negative ply or a negative time is dropped without creating any records.
  game->RecordMoveClock(-1, White, 5);
  game->RecordMoveClock(3, White, -1);
  EXPECT_TRUE(game->PlyClocks.empty());
  game->RecordMoveClock(3, White, 4500);
  ASSERT_EQ(game->PlyClocks.size(), 67u);
  EXPECT_TRUE(game->PlyClocks[3].Known);
  EXPECT_EQ(game->PlyClocks[3].LeftMs, 4500);
  EXPECT_EQ(game->PlyClocks[3].UsedMs, -1);
  EXPECT_FALSE(game->PlyClocks[2].Known);
  EXPECT_EQ(game->PlyClocks[2].LeftMs, 0);
  // 2 to the power of 40 milliseconds does not fit in 32 bits, so the stored time is capped at the
  // largest value instead of wrapping round.
  game->RecordMoveClock(4, White, int64_t{1} << 40);
  EXPECT_EQ(game->PlyClocks[4].LeftMs, INT32_MAX);
}

TEST_F(GameControllerTest, PersonsTurnStartsAFixedPerMoveClock) {
  clock.ConfigureFixedPerMove(2000);
  for (const bool whiteComputer : {false, true}) {
    game->NewGame();
    Sides(whiteComputer, true);
    // The clock is stopped first so that, if it runs afterwards, the call under test started it.
    // With a computer as White it must stay stopped with no active side, which reads as 0.
    clock.Stop();
    game->StartHumanPerMoveTurn();
    EXPECT_EQ(clock.Running(), !whiteComputer);
    EXPECT_EQ(clock.ActiveSide(), whiteComputer ? 0 : White);
  }
}
