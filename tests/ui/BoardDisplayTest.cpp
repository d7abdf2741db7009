/*
 * Drives the tutorial board as a live widget: a test sets a position, art or overlays, moves the
 * fake clock, lets the event loop run, and then reads the board's state or grabs its pixels.
 * Moving the clock alone changes nothing on screen; a turn of the event loop has to follow before
 * the board catches up. Tests that concern the time before the first layout, or missing images,
 * build a board of their own, because the fixture's is already laid out with its art built.
 */
#include <QImage>

#include <algorithm>
#include <cmath>

#include "BoardFixture.h"

namespace {

// Squares count from a1 = 0 along each rank, so e4 is 3 * 8 + 4 = 28 and d8 is 7 * 8 + 3 = 59.
constexpr int e2 = 12, e4 = 28, d8 = 59, d7 = 51, a1 = 0;

const std::string Start = "3qk3/8/8/8/8/8/4P3/4K3 w - - 0 1";
const std::string AfterE4 = "3qk3/8/8/8/4P3/8/8/4K3 b - - 0 1";
const std::string AfterQd7 = "4k3/3q4/8/8/4P3/8/8/4K3 w - - 0 1";

// The image source of the program less some names, as if those images were missing.
class MissingImages : public IBoardImageSource {
 public:
  explicit MissingImages(std::vector<std::string> missing) : FMissing(std::move(missing)) {}
  QImage Image(const std::string& name) const override {
    // A null image is how a source says it has no such picture; the renderer turns that into
    // EBoardResourceError.
    if (std::find(FMissing.begin(), FMissing.end(), name) != FMissing.end()) return {};
    return ResourceImageSource()->Image(name);
  }

 private:
  std::vector<std::string> FMissing;
};

using BoardDisplayTest = BoardFixture;

TEST_F(BoardDisplayTest, AnAnimatedPositionBeforeTheFirstLayoutShowsAtOnce) {
  TTutorialBoard board;
  // Without a layout there are no squares to slide between, so the animation is skipped and the
  // position taken over directly.
  board.SetPosition(FenBoard(AfterE4), TMove{e2, e4, 1, 0}, true);
  EXPECT_FALSE(board.Sliding());
  EXPECT_EQ(board.Shown(), FenBoard(AfterE4));
  EXPECT_EQ(board.Pixels(), 0);
  board.resize(200, 200);
  board.show();
  // The board leaves 24 pixels on each side: 200 - 48 = 152, which is eight cells of 19.
  EXPECT_EQ(board.Pixels(), 152);
  EXPECT_EQ(board.Drawn(), FenBoard(AfterE4));
}

TEST(BoardFirstLayoutTest, TheArtIsBuiltInTheTurnAfterTheFirstLayoutNotDuringIt) {
  TTutorialBoard board;
  board.SetArt(4, 6, 0, 0);  // the pen board, the dearest to build
  board.resize(448, 448);
  board.show();
  EXPECT_EQ(board.Pixels(), 400);
  // The layout already knows its size here while the costly art is still outstanding, so the
  // window can appear without waiting for it.
  EXPECT_FALSE(board.ArtBuilt());
  ASSERT_TRUE(WaitFor([&] { return board.ArtBuilt(); }));
  const QImage picture = board.grab().toImage();
  const QPointF a1Centre = board.BoardRect().topLeft() + board.SquareRect(a1).center();
  // Pixel (2, 2) lies in the margin outside the board, so a difference shows that squares were
  // really painted.
  EXPECT_NE(picture.pixel(a1Centre.toPoint()), board.grab().toImage().pixel(2, 2));
}

// A change to the pen board shows its plain picture at once; the picture
// resampled at the board's size is made on a worker and shows in a later turn.
TEST_F(BoardDisplayTest, ThePenBoardsResampledPictureIsMadeOnAWorker) {
  Board->SetArt(4, -1, 0, 0);
  // Read before the event loop runs again, because a later turn may already have taken the
  // worker's picture and emptied the order.
  const TBoardRenderer::TPenBoardOrder order = Board->Renderer().PenBoardWanted();
  ASSERT_TRUE(order.Art) << "the style change resampled it";
  EXPECT_EQ(order.Size, Board->Pixels());
  const QImage plain = Board->grab().toImage();
  ASSERT_TRUE(WaitFor([&] { return !Board->Renderer().PenBoardWanted().Art; }));
  EXPECT_NE(Board->grab().toImage(), plain);
}

TEST_F(BoardDisplayTest, MoveAndReplySlideOneAfterTheOtherOnTheClock) {
  ShowFen(Start);
  Board->SetPosition(FenBoard(AfterE4), TMove{e2, e4, 1, 0}, true);
  Board->SetPosition(FenBoard(AfterQd7), TMove{d8, d7, -5, 0}, true);
  ASSERT_TRUE(Board->Sliding());
  EXPECT_TRUE(Board->DragVisible());
  EXPECT_EQ(Board->DragCentre(), At(e2));
  // The moving pawn is drawn apart from the board, so both its squares must be empty or it would
  // be seen twice.
  EXPECT_EQ(Board->Drawn()[e2], Empty);
  EXPECT_EQ(Board->Drawn()[e4], Empty);

  Now += 130;
  ASSERT_TRUE(WaitFor([&] { return Board->DragCentre() != At(e2); }));
  // Half of the 260 a slide lasts covers three quarters of the way, which fits a slide that slows
  // down: 1 - (1 - 0.5)^2 = 0.75.
  EXPECT_EQ(Board->DragCentre(), At(e2) + 0.75 * (At(e4) - At(e2)));
  Now += 130;
  ASSERT_TRUE(WaitFor([&] { return Board->Shown() == FenBoard(AfterE4); }));
  EXPECT_EQ(Board->DragCentre(), At(d8));  // the reply waits on its square
  // The reply first rests for 220 and then slides for 260, so both spans must pass before the
  // board is still.
  Now += 220 + 260;
  ASSERT_TRUE(WaitFor([&] { return !Board->Sliding(); }));
  EXPECT_EQ(Board->Drawn(), FenBoard(AfterQd7));
  EXPECT_FALSE(Board->DragVisible());
}

TEST_F(BoardDisplayTest, APositionWithoutAnimationDropsTheQueuedSlides) {
  ShowFen(Start);
  Board->SetPosition(FenBoard(AfterE4), TMove{e2, e4, 1, 0}, true);
  Board->SetPosition(FenBoard(AfterQd7), TMove{d8, d7, -5, 0}, true);
  Board->SetPosition(FenBoard(Start), NoMove, false);
  EXPECT_FALSE(Board->Sliding());
  EXPECT_FALSE(Board->DragVisible());
  EXPECT_EQ(Board->Drawn(), FenBoard(Start));
  Now += 5000;
  // Nothing should happen here, so there is no condition to wait for; real time must pass to give
  // a leftover timer its chance to fire.
  QTest::qWait(50);
  EXPECT_EQ(Board->Shown(), FenBoard(Start));
}

TEST_F(BoardDisplayTest, FillsLieBeneathThePieces) {
  ShowFen("4k3/8/8/8/4R3/8/8/4K3 w - - 0 1");
  // Cells are 50 wide, so an offset of 22 from the centre stays inside the square, 3 pixels from
  // its edge and clear of the rook.
  const QPoint rookCentre = At(e4).toPoint(), corner = (At(e4) + QPointF(-22, -22)).toPoint();
  const QImage plain = Board->grab().toImage();
  TOverlayItem highlight;
  highlight.Kind = okHighlight;
  highlight.Style = osDanger;
  highlight.Squares = {e4};
  Board->SetOverlays({highlight});
  const QImage marked = Board->grab().toImage();
  EXPECT_NE(marked.pixel(corner), plain.pixel(corner));
  EXPECT_EQ(marked.pixel(rookCentre), plain.pixel(rookCentre));  // the rook is drawn again over the fill
}

TEST_F(BoardDisplayTest, PulseRunsOnlyWhileAnItemPulses) {
  TOverlayItem star;
  star.Kind = okStar;
  star.Style = osTarget;
  star.Squares = {e4};
  star.Pulse = true;
  Board->SetOverlays({star});
  Now += 350;
  // The range only waits until a tick has seen the new time; the exact value, about 0.293, is
  // checked next.
  ASSERT_TRUE(WaitFor([&] { return Board->PulsePhase() > 0.2f && Board->PulsePhase() < 0.4f; }));
  EXPECT_NEAR(Board->PulsePhase(), 1 - std::cos(3.14159265 / 4), 1e-5);
  star.Pulse = false;
  Board->SetOverlays({star});
  // Without a pulsing item the phase rests at 1, at once and without waiting for a tick.
  EXPECT_FLOAT_EQ(Board->PulsePhase(), 1.0f);
  Now += 350;
  QTest::qWait(50);
  EXPECT_FLOAT_EQ(Board->PulsePhase(), 1.0f);
}

TEST_F(BoardDisplayTest, ArtThatCannotBeHadOrIsOutOfRangeKeepsTheArt) {
  const auto emptySquare = [](TTutorialBoard& board) {
    const QPointF a1Centre = board.BoardRect().topLeft() + board.SquareRect(a1).center();
    return board.grab().toImage().pixel(a1Centre.toPoint());
  };
  TTutorialBoard board(nullptr,
                       std::make_shared<MissingImages>(std::vector<std::string>{"BLUECHESSBOARD", "CHESSPIECES3"}));
  board.resize(448, 448);
  board.show();
  ASSERT_TRUE(WaitFor([&] { return board.ArtBuilt(); }));
  const QRgb wood = emptySquare(board);
  // The renderer throws for art it cannot load. SetArt has to keep that from its caller and leave
  // the old art showing.
  EXPECT_NO_THROW(board.SetArt(1, 2, 0, 0));
  EXPECT_EQ(emptySquare(board), wood);
  EXPECT_NO_THROW(board.SetArt(9, -1, 0, 0));
  EXPECT_EQ(emptySquare(board), wood);
  board.SetArt(3, 0, 0xFFFF0000, 0xFF0000FF);
  const QRgb custom = emptySquare(board);  // a1 is a dark square
  // Noise and lighting shift pure blue a little, so the limits leave room instead of asking for
  // 255 and 0.
  EXPECT_GT(qBlue(custom), 200);
  EXPECT_LT(qRed(custom), 30);
  EXPECT_EQ(board.Pixels(), 400);
}

}  // namespace
