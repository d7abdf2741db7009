/*
 * Checks how a change between two boards becomes a sliding piece and how such slides are played in
 * turn. FindSlide names the piece and its two squares, or none when the change has no such
 * explanation. TSlideQueue is driven by Append and Tick with times passed in by the test, so no
 * real clock is involved: Picture gives the board to draw beneath the moving piece, and Shown the
 * position reached so far.
 */
#include <gtest/gtest.h>

#include <string>

#include "U_FEN.h"
#include "U_TutorialBoard_Slides.h"

namespace {

// A FEN that does not parse fails the test but does not stop it. The side to move is read and
// dropped, as slides depend on the board alone.
TBoard Fen(const std::string& fen) {
  TBoard board{};
  int side = White;
  EXPECT_TRUE(ParseFEN(fen, board, side)) << fen;
  return board;
}

// Only the two squares matter here. Even the off-board values 70 and 99 used below fit in an
// int8_t.
TMove Move(int from, int to) { return TMove{int8_t(from), int8_t(to), 0, 0}; }

const TMove None = NoMove;
constexpr int e1 = 4, g1 = 6, f1 = 5, h1 = 7, e2 = 12, e4 = 28, d5 = 35, e5 = 36, d6 = 43, e7 = 52, e8 = 60, d7 = 51,
              d8 = 59;

const std::string CastleBefore = "4k3/8/8/8/8/8/8/4K2R w K - 0 1";
const std::string CastleAfter = "4k3/8/8/8/8/8/8/5RK1 b - - 1 1";
const std::string PassantBefore = "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2";
const std::string PassantAfter = "4k3/8/3P4/8/8/8/8/4K3 b - - 0 2";

// The last move is used when it explains the change; otherwise the boards are compared. That is
// why Move(70, 99) still yields the king from e1 to e2, while a last move between two equal boards
// yields no slide. A promotion reports the pawn that left, not the queen that arrived.
TEST(FindSlideTest, NamesThePieceThatExplainsTheChange) {
  const struct {
    std::string Before, After;
    TMove Last;
    int Piece, From, To;
  } cases[] = {
      {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "4k3/8/8/8/4P3/8/8/4K3 b - - 0 1", Move(e2, e4), Pawn, e2, e4},
      {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "4k3/8/8/8/4P3/8/8/4K3 b - - 0 1", None, Pawn, e2, e4},
      {CastleBefore, CastleAfter, Move(e1, g1), King, e1, g1},
      {CastleBefore, CastleAfter, None, King, e1, g1},          // the king pair wins over the rook's
      {CastleBefore, CastleAfter, Move(h1, f1), Rook, h1, f1},  // a last move that explains it is taken as given
      {PassantBefore, PassantAfter, None, Pawn, e5, d6},
      {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "k3Q3/8/8/8/8/8/8/4K3 b - - 0 1", Move(e7, e8), Pawn, e7, e8},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "3qk3/8/8/8/8/8/8/4K3 w - - 0 1", None, 0, -1, -1},  // new exercise
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", Move(e2, e4), 0, -1, -1},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "4k3/8/8/8/8/8/4K3/8 b - - 0 1", Move(70, 99), King, e1, e2},
  };
  for (const auto& c : cases) {
    const TSlide slide = FindSlide(Fen(c.Before), Fen(c.After), c.Last);
    EXPECT_EQ(slide.Piece, c.Piece) << c.After;
    EXPECT_EQ(slide.FromSquare, c.From) << c.After;
    EXPECT_EQ(slide.ToSquare, c.To) << c.After;
    // The target board is handed over even when no piece slides, so the caller can show it at
    // once.
    EXPECT_EQ(slide.Board, Fen(c.After));
  }
}

class SlideQueueTest : public ::testing::Test {
 protected:
  // Also ends whatever was still sliding, which lets one test play several positions in turn.
  void Start(const std::string& fen) { Queue.ShowAtOnce(Fen(fen)); }
  TSlideQueue Queue;
};

TEST_F(SlideQueueTest, CaptureKeepsTheVictimUntilArrival) {
  Start("4k3/8/3p4/8/8/8/8/3QK3 w - - 0 1");
  const TBoard after = Fen("4k3/8/3Q4/8/8/8/8/4K3 b - - 0 1");
  Queue.Append(after, Move(3, d6), 1000);
  ASSERT_TRUE(Queue.Sliding());
  // The mover is missing from both of its squares while it travels, and the captured pawn stays on
  // d6 until the end.
  EXPECT_EQ(Queue.Picture()[d6], -Pawn);
  EXPECT_EQ(Queue.Picture()[3], Empty);
  Queue.Tick(1130, 260);
  // Half of the 260 has passed but three quarters of the way is done: 1 - 0.5 * 0.5 = 0.75, so the
  // motion is not linear.
  EXPECT_DOUBLE_EQ(Queue.Travel(), 0.75);
  EXPECT_EQ(Queue.Picture()[d6], -Pawn);
  Queue.Tick(1260, 260);
  EXPECT_FALSE(Queue.Sliding());
  EXPECT_EQ(Queue.Picture(), after);
  EXPECT_EQ(Queue.Shown(), after);
}

TEST_F(SlideQueueTest, EnPassantVictimAndCastlingRookChangeAtTheStart) {
  Start(PassantBefore);
  Queue.Append(Fen(PassantAfter), None, 0);
  EXPECT_EQ(Queue.Picture()[d5], Empty);  // the victim is gone at once
  EXPECT_EQ(Queue.Picture()[d6], Empty);  // the mover has not arrived yet
  EXPECT_EQ(Queue.Picture()[e5], Empty);

  // The picture must be the same whether the king's move is given or has to be found from the
  // boards.
  for (const TMove& last : {Move(e1, g1), None}) {
    Start(CastleBefore);
    Queue.Append(Fen(CastleAfter), last, 0);
    EXPECT_EQ(Queue.Current().Piece, King);
    // Only the king slides; the rook stands on its new square from the start.
    EXPECT_EQ(Queue.Picture()[f1], Rook);
    EXPECT_EQ(Queue.Picture()[h1], Empty);
    EXPECT_EQ(Queue.Picture()[e1], Empty);
    EXPECT_EQ(Queue.Picture()[g1], Empty);
  }
}

TEST_F(SlideQueueTest, MoveAndReplyPlayOneAfterTheOtherWithAPause) {
  Start("3qk3/8/8/8/8/8/8/4K3 w - - 0 1");
  const TBoard move = Fen("3qk3/8/8/8/8/8/4K3/8 b - - 0 1");
  const TBoard reply = Fen("4k3/3q4/8/8/8/8/4K3/8 w - - 0 1");
  Queue.Append(move, Move(e1, e2), 0);
  Queue.Append(reply, Move(d8, d7), 10);  // chained on the move, not on the screen
  EXPECT_EQ(Queue.Current().FromSquare, e1);
  // The first slide ends here and the reply becomes current in the same tick, although its own
  // travel has not begun.
  Queue.Tick(260, 260);
  EXPECT_EQ(Queue.Shown(), move);
  ASSERT_TRUE(Queue.Sliding());
  EXPECT_EQ(Queue.Current().FromSquare, d8);
  Queue.Tick(479, 260);
  EXPECT_DOUBLE_EQ(Queue.Travel(), 0);  // still waiting on its square
  // The reply starts at 480, a pause of 220 after the first arrival at 260, so 130 later it is
  // halfway in time. The 10 given to Append does not count.
  Queue.Tick(480 + 130, 260);
  EXPECT_DOUBLE_EQ(Queue.Travel(), 0.75);
  Queue.Tick(480 + 260, 260);
  EXPECT_FALSE(Queue.Sliding());
  EXPECT_EQ(Queue.Shown(), reply);

  Start("3qk3/8/8/8/8/8/8/4K3 w - - 0 1");
  Queue.Append(move, Move(e1, e2), 0);
  Queue.Append(reply, Move(d8, d7), 0);
  const TBoard third = Fen("8/8/8/8/8/8/8/k3K3 w - - 0 1");
  // Drops both the running slide and the waiting reply; the late Tick below shows that neither
  // comes back.
  Queue.ShowAtOnce(third);
  EXPECT_FALSE(Queue.Sliding());
  EXPECT_EQ(Queue.Picture(), third);
  Queue.Tick(5000, 260);
  EXPECT_EQ(Queue.Shown(), third);
}

TEST_F(SlideQueueTest, UnexplainedChangeShowsAtOnceAndZeroDurationStillSlidesOneTick) {
  Start("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
  const TBoard exercise = Fen("3qk3/8/8/8/8/8/8/4K3 w - - 0 1");
  Queue.Append(exercise, None, 0);
  EXPECT_FALSE(Queue.Sliding());
  EXPECT_EQ(Queue.Shown(), exercise);

  const TBoard moved = Fen("3qk3/8/8/8/8/8/4K3/8 b - - 0 1");
  Queue.Append(moved, Move(e1, e2), 100);
  // With a duration of 0 the slide survives a tick at its own start time and ends as soon as time
  // moves on.
  Queue.Tick(100, 0);
  EXPECT_TRUE(Queue.Sliding());
  Queue.Tick(101, 0);
  EXPECT_FALSE(Queue.Sliding());
  EXPECT_EQ(Queue.Shown(), moved);
}

}  // namespace
