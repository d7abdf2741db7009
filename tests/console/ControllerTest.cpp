// The controller in this process, for what a protocol session cannot reach:
// a search that ends without a move, an exception that escapes the main
// loop, the move choices made without a search, and the handshake answered
// before there is an engine.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "EngineProcess.h"
#include "TestEnvironment.h"
#include "U_BitboardPosition.h"
#include "U_CECP.h"
#include "U_Engine.h"
#include "U_FEN.h"
#include "U_TimeControl.h"

struct TCECPControllerTestAccess {
  // The engine plays engineSide from fen; nothing thinks.
  static void SetUp(TCECPController& c, const std::string& fen, int engineSide) {
    ASSERT_TRUE(c.SetBoardFromFEN(fen)) << fen;
    c.FForceMode = false;
    c.FEngineSide = engineSide;
  }
  // The state of a think of the engine's own move at the current position.
  static void BeginThink(TCECPController& c) {
    c.FThinkRootBoard = GlobalEngine->CurrentBoard;
    c.FThinkRootSide = c.FSideToMove;
    c.FThinkActive = true;
    c.FThinkResponseSent = false;
  }
  // The state of a ponder search on the predicted reply.
  static bool BeginPonder(TCECPController& c, TMove prediction) {
    c.FPonderMove = prediction;
    if (!c.PlayPredictedMove()) return false;
    BeginThink(c);
    c.FPonderActive = true;
    return true;
  }
  static void TakePonderHit(TCECPController& c) { c.TakePonderHit(); }
  static void SetForegroundActive(TCECPController& c, bool active) { c.FForegroundActive = active; }
  static void HandleCommandException(TCECPController& c, const std::string& line, const std::exception& e) {
    c.HandleCommandException(line, e);
  }
  static void CommandLevel(TCECPController& c, const std::string& args) { c.CommandLevel(args); }
  static void SendEngineMove(TCECPController& c, TMove move) { c.SendEngineMove(move); }
  static void PlayEmergencyMove(TCECPController& c, int side) {
    c.PlayEmergencyMove(GlobalEngine->CurrentBoard, side, "test");
  }
  static bool ResponseSent(const TCECPController& c) { return c.FThinkResponseSent; }
  static bool ForceMode(const TCECPController& c) { return c.FForceMode; }
  static int SideToMove(const TCECPController& c) { return c.FSideToMove; }
};

namespace {

using TAccess = TCECPControllerTestAccess;

// Standard output of this process goes to a file while the object lives.
class TCapturedOutput {
 public:
  TCapturedOutput() : FPath(MakeTempFolder("stdout") + "/out.txt") {
    std::fflush(stdout);
    FSaved = dup(STDOUT_FILENO);
    const int file = open(FPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(file, STDOUT_FILENO);
    close(file);
  }
  ~TCapturedOutput() { Restore(); }
  // Ends the capture; answers what was written.
  std::string Text() {
    Restore();
    return ReadWholeFile(FPath);
  }

 private:
  void Restore() {
    if (FSaved < 0) return;
    std::fflush(stdout);
    dup2(FSaved, STDOUT_FILENO);
    close(FSaved);
    FSaved = -1;
  }
  std::string FPath;
  int FSaved = -1;
};

class ControllerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Engine = new TEngine(false);
    GlobalEngine = Engine;
  }
  static void TearDownTestSuite() {
    GlobalEngine = nullptr;
    delete Engine;
  }
  void SetUp() override { Controller = std::make_unique<TCECPController>(std::vector<std::string>{}); }

  static inline TEngine* Engine = nullptr;
  std::unique_ptr<TCECPController> Controller;
};

TPosition PositionOf(const std::string& fen) {
  TBoard board{};
  int side = White;
  EXPECT_TRUE(ParseFEN(fen, board, side)) << fen;
  return TPosition::FromMailbox(board, side);
}

TListMoves SearchLegalMoves(const TPosition& position) {
  TListMoves moves;
  moves.fill(NoMove);
  int tactical = 0;
  position.GenerateSearchLegalMoves(moves, tactical);
  return moves;
}

}  // namespace

TEST_F(ControllerTest, ASearchWithoutAMoveIsAnsweredByTheRealPosition) {
  const struct {
    const char* FEN;
    const char* Reply;  // its beginning
    bool Force;
  } cases[] = {
      // Legal moves remain: an emergency move, not a claim.
      {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "move ", false},
      {"k7/8/1QK5/8/8/8/8/8 b - - 0 1", "1/2-1/2 {stalemate}", true},
      {"k7/1Q6/1K6/8/8/8/8/8 b - - 0 1", "resign", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.FEN);
    SetUp();
    int side = White;
    TBoard board{};
    ASSERT_TRUE(ParseFEN(c.FEN, board, side));
    TAccess::SetUp(*Controller, c.FEN, side);
    TAccess::BeginThink(*Controller);
    TCapturedOutput output;
    TAccess::SendEngineMove(*Controller, NoMove);
    const std::string text = output.Text();
    EXPECT_TRUE(text.starts_with(c.Reply)) << text;
    EXPECT_TRUE(TAccess::ResponseSent(*Controller));
    EXPECT_EQ(TAccess::ForceMode(*Controller), c.Force);
  }
}

// Before the engine is made only the opening lines that need none are run;
// the first other line and every line after it stay queued for the engine.
TEST_F(ControllerTest, HandshakeIsAnsweredWhileThereIsNoEngine) {
  const std::string input = "xboard\nPROTOVER 2\nping 7\nprotover 2\n";
  bool given = false;
  auto reader = std::make_unique<TCECPReader>([&](char* buffer, size_t size) -> size_t {
    if (given) return 0;
    given = true;
    return input.copy(buffer, size);
  });
  TWakeEvent wake;
  reader->Start(wake);
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(HangLimitMs);
  while (!reader->Finished() && std::chrono::steady_clock::now() < giveUp) wake.Wait(50);
  ASSERT_TRUE(reader->Finished());
  TCECPReader& queue = *reader;
  GlobalEngine = nullptr;
  TCECPController early({});
  early.Start(std::move(reader));
  TCapturedOutput output;
  early.AnswerHandshake();
  const std::string text = output.Text();
  GlobalEngine = Engine;
  EXPECT_TRUE(text.starts_with("feature ") && text.ends_with(" done=1\n")) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  std::vector<std::string> left;
  for (std::string line; queue.Dequeue(line);) left.push_back(line);
  EXPECT_EQ(left, (std::vector<std::string>{"ping 7", "protover 2", "quit"}));
}

TEST_F(ControllerTest, AnEmergencyWithoutALegalMoveAnswersTheThink) {
  TAccess::SetUp(*Controller, "k7/8/1QK5/8/8/8/8/8 b - - 0 1", Black);
  TAccess::BeginThink(*Controller);
  TCapturedOutput output;
  TAccess::PlayEmergencyMove(*Controller, Black);
  EXPECT_EQ(output.Text(), "1/2-1/2 {stalemate}\n");
  EXPECT_TRUE(TAccess::ResponseSent(*Controller));
  EXPECT_TRUE(TAccess::ForceMode(*Controller));
}

TEST_F(ControllerTest, LoopRecoveryMovesOnlyForAThink) {
  // The engine (White) has moved and ponders on the reply e8d8.
  TAccess::SetUp(*Controller, "4k3/8/8/8/8/8/8/R3K3 b - - 0 1", White);
  const TBoard before = Engine->CurrentBoard;
  ASSERT_TRUE(TAccess::BeginPonder(*Controller, TMove{60, 59, -King, 0}));
  {
    TCapturedOutput output;
    Controller->HandleApplicationException(std::runtime_error("boom"));
    EXPECT_EQ(output.Text(), "");
  }
  EXPECT_EQ(TAccess::SideToMove(*Controller), Black);
  EXPECT_EQ(Engine->CurrentBoard, before);
  EXPECT_FALSE(TAccess::ResponseSent(*Controller));

  // On the engine's own turn with nothing thinking it waits too.
  TAccess::SetUp(*Controller, "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", White);
  {
    TCapturedOutput output;
    Controller->HandleApplicationException(std::runtime_error("boom"));
    EXPECT_EQ(output.Text(), "");
  }
  EXPECT_EQ(TAccess::SideToMove(*Controller), White);

  // A think owes its move: the recovery plays one.
  TAccess::BeginThink(*Controller);
  TCapturedOutput output;
  Controller->HandleApplicationException(std::runtime_error("boom"));
  EXPECT_TRUE(output.Text().starts_with("move "));
  EXPECT_EQ(TAccess::SideToMove(*Controller), Black);
}

// A command that fails inside a search (from the engine's poll) gets its
// error line; the search, whose board is not the game's, still owes the move.
TEST_F(ControllerTest, ACommandFailingDuringASearchLeavesTheMoveToTheSearch) {
  for (const bool pondering : {false, true}) {
    SCOPED_TRACE(pondering ? "pondering" : "thinking");
    SetUp();
    if (pondering) {
      TAccess::SetUp(*Controller, "4k3/8/8/8/8/8/8/R3K3 b - - 0 1", White);
      ASSERT_TRUE(TAccess::BeginPonder(*Controller, TMove{60, 59, -King, 0}));
    } else {
      TAccess::SetUp(*Controller, "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", White);
      TAccess::BeginThink(*Controller);
      TAccess::SetForegroundActive(*Controller, true);
    }
    // The search stands a few plies deep, the rook on h5.
    Engine->CurrentBoard[0] = Empty;
    Engine->CurrentBoard[39] = Rook;
    TCapturedOutput output;
    TAccess::HandleCommandException(*Controller, "draw", std::runtime_error("boom"));
    EXPECT_EQ(output.Text(), "Error (std::runtime_error: boom): draw\n");
    EXPECT_FALSE(TAccess::ResponseSent(*Controller));
    TAccess::SetForegroundActive(*Controller, false);
  }
}

TEST_F(ControllerTest, APredictedReplyCountsOnTheOpponentsClock) {
  TAccess::SetUp(*Controller, "4k3/8/8/8/8/8/8/R3K3 b - - 0 1", White);
  TAccess::CommandLevel(*Controller, "40 5 0");
  TChessTimeControl& clock = GlobalTimeControl();
  ASSERT_EQ(clock.MovesUntilControl(Black), 40);
  ASSERT_TRUE(TAccess::BeginPonder(*Controller, TMove{60, 59, -King, 0}));
  TAccess::TakePonderHit(*Controller);
  EXPECT_EQ(clock.MovesUntilControl(Black), 39);
  EXPECT_EQ(clock.ActiveSide(), White);
}

TEST(EmergencyMove, PrefersTheBestExchangeAndAThreatenedPiece) {
  const struct {
    const char* FEN;
    const char* Move;
  } cases[] = {
      // An undefended rook to take.
      {"4k3/8/3r4/8/4N3/8/8/4K3 w - - 0 1", "e4d6"},
      // A pawn attacks the knight: its first safe square, in list order.
      {"4k3/8/8/3p4/4N3/8/8/4K3 w - - 0 1", "e4d2"},
      // Nothing threatened, nothing to win: the first move.
      {"4k3/8/8/8/8/8/8/4K2R w - - 0 1", "e1d1"},
      // Black: the queen that a pawn attacks neither takes the defended pawn
      // nor goes next to the king.
      {"4k3/8/8/8/8/3q4/4P3/4K3 b - - 0 1", "d3b1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.FEN);
    const TPosition position = PositionOf(c.FEN);
    const TMove move = ChooseEmergencyMove(position, position.SideToMove, SearchLegalMoves(position));
    EXPECT_EQ(MoveText(move, position.ToMailbox()), c.Move);
  }
  const TPosition stalemate = PositionOf("k7/8/1QK5/8/8/8/8/8 b - - 0 1");
  EXPECT_TRUE(ChooseEmergencyMove(stalemate, Black, SearchLegalMoves(stalemate)).IsNone());
}

TEST(EmergencyMove, PieceValuesAndMoveTexts) {
  EXPECT_EQ(PieceValue(Pawn), 100);
  EXPECT_EQ(PieceValue(-Knight), 320);
  EXPECT_EQ(PieceValue(Bishop), 330);
  EXPECT_EQ(PieceValue(-Rook), 500);
  EXPECT_EQ(PieceValue(Queen), 900);
  EXPECT_EQ(PieceValue(King), 0);
  EXPECT_EQ(PieceValue(0), 0);
  TBoard board{};
  board[52] = Pawn;  // e7
  board[3] = Queen;  // d1
  EXPECT_EQ(MoveText(TMove{52, 60, Knight, 0}, board), "e7e8n");
  EXPECT_EQ(MoveText(TMove{52, 60, Queen, 0}, board), "e7e8q");
  EXPECT_EQ(MoveText(TMove{52, 60, Rook, 0}, board), "e7e8r");
  EXPECT_EQ(MoveText(TMove{3, 11, Queen, 0}, board), "d1d2");
  board[12] = -Pawn;  // a Black pawn on e2 promoting on e1
  EXPECT_EQ(MoveText(TMove{12, 4, -Bishop, 0}, board), "e2e1b");
}

TEST(ThinkingOutput, ScoresShowCentipawnsTablebaseResultsAndMateDistances) {
  const struct {
    int Score;
    int Shown;
  } cases[] = {
      {-35, -35},    {0, 0},          {84999, 84999},  {85000, 9999},     {90000, 9999},   {-89990, -9999},
      {98999, 9999}, {99998, 100001}, {99996, 100002}, {-99997, -100001}, {99999, 100000}, {150000, 100000},
  };
  for (const auto& c : cases) EXPECT_EQ(DisplayedScore(c.Score), c.Shown) << c.Score;
  EXPECT_EQ(ThinkingLine(12, -35, 1234, 500000, "e2e4 e7e5"), "12 -35 123 500000 e2e4 e7e5");
}
