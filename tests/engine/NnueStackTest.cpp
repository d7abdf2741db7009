#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "EngineTestAccess.h"
#include "NnueTestNetwork.h"
#include "U_FEN.h"
#include "U_NNUE.h"

namespace {

using A = TEngineTestAccess;

// Starting points rich in captures, castling, en passant and promotions.
const char* const Starts[] = {
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
};

// An engine whose search keeps the accumulator stack over a position linked
// to its board, as a search sets it up.
class NnueStack : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(LoadNnueNet(SaveNetwork(RandomNetwork(512, 31, 128)))); }
  void TearDown() override { LoadNnueNet(""); }

  void Begin(const char* fen) {
    int side = White;
    ASSERT_TRUE(ParseFEN(fen, engine->CurrentBoard, side));
    pos = TPosition::FromMailboxLinked(engine->CurrentBoard, side);
    TNnueStackEntry& root = A::NnueStack(*engine)[0];
    NnueRefreshAccumulator(engine->CurrentBoard, root.Acc);
    root.Delta.KingSq = NnueKingSquaresOf(engine->CurrentBoard);
    root.Computed = true;
    engine.get()->*A::NnueTop = 0;
    engine.get()->*A::NnueActive = true;
  }
  void Make(const TMove& move, TPositionUndo& undo) {
    ASSERT_TRUE(pos.MakeMove(move, undo));
    A::NnuePush(*engine, undo, pos.PieceOnSquare(move.To));
  }
  void Unmake(const TPositionUndo& undo) {
    --(engine.get()->*A::NnueTop);
    pos.UnmakeMove(undo);
  }

  std::unique_ptr<TEngine> engine = TEngine::CreateDetached(1);
  TPosition pos;
};

// Random walks of up to 20 plies, taking moves back now and then and
// evaluating only some nodes, so that entries are brought up to date several
// plies at a time. With verification on, every evaluation compares the
// incremental accumulator with a full refresh.
TEST_F(NnueStack, IncrementalUpdatesThroughMakeAndUnmakeEqualARefresh) {
  engine->SetNnueVerify(true);
  std::mt19937 random(5);
  for (bool kernels : {false, true}) {
    SetNnueUseKernels(kernels);
    for (const char* fen : Starts) {
      for (int walk = 0; walk < 30; ++walk) {
        Begin(fen);
        std::vector<TPositionUndo> undos;
        for (int step = 0; step < 40; ++step) {
          const TListMoves moves = pos.GenerateLegalMoves();
          int count = 0;
          while (!moves[count].IsNone()) ++count;
          if (!undos.empty() && (count == 0 || undos.size() == 20 || random() % 4 == 0)) {
            Unmake(undos.back());
            undos.pop_back();
          } else if (count > 0) {
            undos.emplace_back();
            Make(moves[random() % count], undos.back());
          }
          if (random() % 3 == 0) {
            const int side = pos.SideToMove;
            ASSERT_NO_THROW(engine->Evaluate(side)) << fen;
            EXPECT_EQ(engine->Evaluate(side), NnueEvaluateBoard(engine->CurrentBoard, side) - 5) << fen;
          }
        }
      }
    }
  }
}

TEST_F(NnueStack, VerificationReportsADesync) {
  Begin(Starts[0]);
  TPositionUndo undo;
  Make(pos.GenerateLegalMoves()[0], undo);
  engine->Evaluate(Black);
  for (int16_t& v : A::NnueStack(*engine)[1].Acc.Vals[1]) v = static_cast<int16_t>(v + 300);
  EXPECT_NO_THROW(engine->Evaluate(Black));
  engine->SetNnueVerify(true);
  try {
    engine->Evaluate(Black);
    FAIL() << "no desync reported";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()).rfind("NNUE accumulator desync: incremental ", 0), 0u) << e.what();
    EXPECT_NE(std::string(e.what()).find(", refresh "), std::string::npos) << e.what();
  }
}

TEST_F(NnueStack, RefusesThe128thEntry) {
  Begin("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
  TPositionUndo undo;
  undo.Move = {0, 8, Rook, 0};
  undo.MovedPiece = Rook;
  for (int i = 1; i < NnueStackEntries; ++i) A::NnuePush(*engine, undo, Rook);
  EXPECT_EQ(engine.get()->*A::NnueTop, NnueStackEntries - 1);
  try {
    A::NnuePush(*engine, undo, Rook);
    FAIL() << "no overflow reported";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "NNUE accumulator stack overflow");
  }
}

}  // namespace
