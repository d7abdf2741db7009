/*
 * Plays moves through the engine's search make and unmake and, after each step, compares the state
 * they keep incrementally with a fresh computation from the board. Begin opens the search state on
 * a position, Make and Unmake push and pop a line of undo records, and TearDown closes the state
 * again. Random walks and one scripted line drive these helpers. The last test needs none of them
 * and checks the capture, near-king and pin predicates on single positions.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "NnueTestNetwork.h"
#include "SearchFixture.h"
#include "U_NNUE.h"

namespace {

using A = TEngineTestAccess;

// Castling both ways, en passant, promotions with and without capture.
const char* const WalkStarts[] = {
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    "r3k2r/8/8/8/3pPp2/8/8/R3K2R b KQkq e3 0 1",
};

class SearchBoardState : public SearchFixture {
 protected:
  // Opens the search state on a position. The order matters: the running hash is seeded from the
  // finished board before the state begins, because Make only saves and passes on that value and
  // the first comparison needs a correct start.
  void Begin(const char* fen) {
    SetPosition(fen);
    Engine.get()->*A::HashActive = true;
    Engine.get()->*A::BoardHash = ComputeZobristKey(Engine->CurrentBoard);
    A::BeginSearchBoardState(*Engine, Side());
  }
  // The random walk also calls this by hand before the next Begin, and the framework calls it once
  // more after the test, so closing a state that is already closed has to work.
  void TearDown() override {
    A::EndSearchBoardState(*Engine);
    Engine.get()->*A::HashActive = false;
  }

  const TPosition& Pos() const { return Engine.get()->*A::SearchBitboardPosition; }

  // Every view equals a fresh computation from the board bytes.
  void ExpectViewsInStep(const char* where) {
    SCOPED_TRACE(where);
    const TBoard& board = Engine->CurrentBoard;
    const TPosition& pos = Pos();
    ASSERT_TRUE(pos.IsConsistent());
    ASSERT_TRUE(std::equal(board.begin(), board.begin() + 64, pos.Squares.begin()));
    const TPosition fresh = TPosition::FromMailbox(board, pos.SideToMove);
    // Piece codes are signed and run from -King to King, so the slot for code 0 is compared too.
    for (int piece = -King; piece <= King; ++piece) ASSERT_EQ(pos.PieceBitboards[piece], fresh.PieceBitboards[piece]);
    ASSERT_EQ(pos.Occupied, fresh.Occupied);
    ASSERT_EQ(pos.CastlingRights, fresh.CastlingRights);
    ASSERT_EQ(pos.EnPassantSquare, fresh.EnPassantSquare);
    ASSERT_EQ(board[BoardWhiteKing], pos.WhiteKingSquare);
    ASSERT_EQ(board[BoardBlackKing], pos.BlackKingSquare);
    int mg = 0, eg = 0;
    // The sums run over all 64 squares without skipping empty ones, so the tables must have
    // entries for code 0 as well.
    for (int s = 0; s < 64; ++s) {
      mg += PieceSquareMG[board[s]][s];
      eg += PieceSquareEG[board[s]][s];
    }
    ASSERT_EQ(Engine.get()->*A::PstMG, mg);
    ASSERT_EQ(Engine.get()->*A::PstEG, eg);
    ASSERT_EQ(Engine.get()->*A::BoardHash, ComputeZobristKey(board));
    if (NnueNetLoaded) {
      TNnueAccumulator refreshed;
      NnueRefreshAccumulator(board, refreshed);
      const TNnueAccumulator& incremental = A::NnueCurrentAccumulator(*Engine);
      for (int half = 0; half < 2; ++half) {
        ASSERT_TRUE(std::equal(refreshed.Vals[half], refreshed.Vals[half] + NnueHiddenWidth, incremental.Vals[half]));
      }
    }
  }

  struct TMade {
    TPositionUndo Undo;
    uint64_t Hash = 0;
  };
  // The moves made and not yet taken back, oldest first. Undo records fit only the position right
  // after their move, so they are used strictly from the back.
  std::vector<TMade> Line;

  void Make(TMove move) {
    TMade made;
    // Read before the move changes it, since UnmakeSearchMove is handed the earlier hash as an
    // argument.
    made.Hash = Engine.get()->*A::BoardHash;
    A::MakeSearchMove(*Engine, move, made.Undo);
    Line.push_back(made);
  }
  void Unmake() {
    A::UnmakeSearchMove(*Engine, Line.back().Undo, Engine->CurrentBoard, Line.back().Hash);
    Line.pop_back();
  }
};

}  // namespace

// Random walks of up to 24 plies that take moves back now and then, with and
// without a network, so that the accumulator stack is brought up to date
// several plies at a time.
TEST_F(SearchBoardState, FourViewsStayInStepThroughLongRandomLines) {
  // The fixed seed makes every run walk the same lines. The generator is not reseeded between the
  // two passes, so the pass with a network goes on with new draws.
  std::mt19937 random(11);
  for (bool network : {false, true}) {
    if (network) {
      ASSERT_TRUE(LoadNnueNet(SaveNetwork(RandomNetwork(256, 7, 128))));
    }
    for (const char* fen : WalkStarts) {
      Begin(fen);
      const TBoard start = Engine->CurrentBoard;
      for (int step = 0; step < 400; ++step) {
        const TListMoves moves = Engine->GenMoves(Engine->CurrentBoard, Pos().SideToMove, 0, false);
        int count = 0;
        while (!moves[count].IsNone()) ++count;
        // With a move available and fewer than 24 plies made, three draws out of four go forward
        // and the fourth takes a move back. At 24 plies, or in mate or stalemate, the walk can
        // only go back, and with an empty line it may stand still for a step.
        if (count > 0 && Line.size() < 24 && random() % 4 != 0) {
          Make(moves[random() % count]);
        } else if (!Line.empty()) {
          Unmake();
        }
        ExpectViewsInStep(fen);
        // A failed ASSERT leaves only the helper it stands in, so the loop has to stop itself.
        if (HasFailure()) break;
      }
      while (!Line.empty()) Unmake();
      // The comparison reaches 7 entries past the 64 squares, so the state stored behind them must
      // return too.
      EXPECT_TRUE(std::equal(start.begin(), start.begin() + 71, Engine->CurrentBoard.begin())) << fen;
      TearDown();
    }
  }
  LoadNnueNet("");
}

// Each move prepares a later one: Black's castling clears a8 for White's rook, and White's
// castling brings the rook that the pawn takes.
TEST_F(SearchBoardState, CastlingEnPassantAndPromotionKeepTheViews) {
  Begin("r3k2r/8/8/8/3pPp2/8/6p1/R3K2R b KQkq e3 0 1");
  Make(Move("d4e3"));  // en passant: the pawn leaves e4, not e3
  ExpectViewsInStep("en passant");
  Make(Move("e1g1"));
  ExpectViewsInStep("short castling");
  Make(Move("e8c8"));
  ExpectViewsInStep("long castling");
  Make(Move("a1a8"));
  ExpectViewsInStep("a rook leaves its corner");
  Make(Move("g2f1q"));  // takes the rook that castling put on f1
  ExpectViewsInStep("promotion capture");
  while (!Line.empty()) Unmake();
  ExpectViewsInStep("back at the start");
}

TEST(SearchPredicates, CaptureNearKingAndPinThreat) {
  TBoard board{};
  int side = White;
  ASSERT_TRUE(ParseFEN("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2", board, side));
  // Squares count from a1 = 0 along the ranks, so 36 is e5 and 43 is d6. The square d6 is empty,
  // so looking at the target alone would miss this capture.
  EXPECT_TRUE(A::IsCaptureMove(board, TMove{36, 43, Pawn, 0})) << "e5xd6 en passant";
  EXPECT_FALSE(A::IsCaptureMove(board, TMove{36, 44, Pawn, 0})) << "straight ahead is no capture";

  auto engine = TEngine::CreateDetached(1);
  SetEnginePosition(*engine, "4k3/8/8/8/8/8/6P1/4K3 w - - 0 1");
  // Both g2 (14) and g3 (22) lie two king steps from e1, so a limit of 2 accepts the move and a
  // limit of 1 refuses it.
  EXPECT_TRUE(A::MoveNearKing(*engine, TMove{14, 22, Pawn, 0}, 2)) << "g2 is two files from the own king";
  EXPECT_FALSE(A::MoveNearKing(*engine, TMove{14, 22, Pawn, 0}, 1));

  // Pins is true only where the piece behind the pawn is worth more than the slider, a queen
  // behind it against a rook. A knight behind it, or a rook against a queen, does not count, nor
  // does a file without a pawn in between.
  struct Case {
    const char* Fen;
    TMove Move;
    bool Pins;
  };
  // The rook goes to a1 and lines up the a4 pawn with the piece behind it.
  for (const Case c : {Case{"q3k3/8/8/8/p7/8/8/1R2K3 w - - 0 1", TMove{1, 0, Rook, 0}, true},
                       Case{"n3k3/8/8/8/p7/8/8/1R2K3 w - - 0 1", TMove{1, 0, Rook, 0}, false},
                       Case{"r3k3/8/8/8/p7/8/8/1Q2K3 w - - 0 1", TMove{1, 0, Queen, 0}, false},
                       Case{"q3k3/8/8/8/8/8/8/1R2K3 w - - 0 1", TMove{1, 0, Rook, 0}, false}}) {
    ASSERT_TRUE(ParseFEN(c.Fen, board, side));
    EXPECT_EQ(A::SliderPinsPawn(board, c.Move, White), c.Pins) << c.Fen;
  }
}
