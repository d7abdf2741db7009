/*
 * Drives the board with mouse events and checks what it reports to its owner through callbacks.
 * Presses end up in Touched and requested moves in Moves, while the board's own selection,
 * targets, drag and picker are read back directly. The board asks the owner for target squares but
 * does not judge moves by them. The tests go through the three input modes: moves, squares and
 * setup.
 */
#include "BoardFixture.h"

namespace {

// Square numbers are rank x 8 + file from a1 = 0, so c3 is 2 x 8 + 2 = 18.
constexpr int e1 = 4, a3 = 16, c3 = 18, e4 = 28, d5 = 35, e5 = 36, a5 = 32, a6 = 40, a7 = 48, a8 = 56;

// White pawns on a7 and e4, a black pawn on d5.
const std::string Position = "4k3/P7/8/3p4/4P3/8/8/4K3 w - - 0 1";

class BoardInputTest : public BoardFixture {
 protected:
  // The query reads TargetsOf through this at the time of each call, so a test can change the map
  // later and the next selection sees it. A square without an entry yields 0, no targets.
  void SetUp() override {
    BoardFixture::SetUp();
    ShowFen(Position);
    Board->SetInput(biMoves);
    Board->OnQueryTargets = [this](int square) { return TargetsOf[square]; };
  }

  // Expects exactly one move and then clears the list, so each later call judges just the moves
  // made since.
  void ExpectMove(int from, int to, int promotion) {
    ASSERT_EQ(Moves.size(), 1u);
    EXPECT_EQ(Moves[0].FromSquare, from);
    EXPECT_EQ(Moves[0].ToSquare, to);
    EXPECT_EQ(Moves[0].Promotion, promotion);
    Moves.clear();
  }

  // The bare 5 is f1, a free square beside the king.
  std::map<int, uint64_t> TargetsOf{{e4, Bits({e5, d5})}, {a7, Bits({a8})}, {e1, Bits({5})}};
};

TEST_F(BoardInputTest, ClickClickMovesCapturesAndReselects) {
  Click(e4);
  EXPECT_EQ(Board->Selected(), e4);
  EXPECT_EQ(Board->Targets(), Bits({e5, d5}));
  // Captures are the targets that hold a piece: d5 has the black pawn, e5 is empty.
  EXPECT_EQ(Board->Captures(), Bits({d5}));
  Click(e1);  // a piece of the same colour takes the selection
  EXPECT_EQ(Board->Selected(), e1);
  EXPECT_TRUE(Moves.empty());

  Click(e4);
  Click(d5);  // an opposing piece is a capture
  ExpectMove(e4, d5, 0);
  EXPECT_EQ(Board->Selected(), -1);

  Click(e4);
  Click(e4);  // a second click on the selection unselects it
  EXPECT_EQ(Board->Selected(), -1);

  Click(e4);
  Click(a3);  // any empty square is tried; the owner judges it
  ExpectMove(e4, a3, 0);

  Click(a3);  // an empty square with nothing selected does nothing
  EXPECT_EQ(Board->Selected(), -1);
  EXPECT_TRUE(Moves.empty());
  // Each press on the board is reported, including those that only select, unselect or hit an
  // empty square.
  EXPECT_EQ(Touched, (std::vector<int>{e4, e1, e4, d5, e4, e4, e4, a3, a3}));
}

TEST_F(BoardInputTest, ADragStartsBeyondFourUnitsAndDropsOnAnotherSquare) {
  Press(At(e4));
  // Exactly 4 units still counts as a click; the drag begins just past that.
  Drag(At(e4) + QPointF(4, 0));
  EXPECT_FALSE(Board->DragVisible());
  EXPECT_EQ(Board->Drawn()[e4], Pawn);
  Drag(At(e4) + QPointF(4.01, 0));
  EXPECT_TRUE(Board->DragVisible());
  EXPECT_EQ(Board->Drawn()[e4], Empty);  // the lifted piece leaves its square
  Drag(At(e5));
  EXPECT_EQ(Board->DragCentre(), At(e5));
  Release(At(e5));
  ExpectMove(e4, e5, 0);
  EXPECT_FALSE(Board->DragVisible());
  // With the drag over, no piece is held back from drawing, so the drawn position equals the shown
  // one again.
  EXPECT_EQ(Board->Drawn(), Board->Shown());
}

TEST_F(BoardInputTest, ADropOutsideOrOnTheStartSquareSendsNothingAndKeepsTheSelection) {
  // The first drop is still inside e4, the other two are beside the board.
  for (QPointF drop : {At(e4) + QPointF(3, 3), QPointF(5, 5), QPointF(440, 200)}) {
    Press(At(e4));
    Drag(At(e4) + QPointF(20, 20));
    Release(drop);
    EXPECT_TRUE(Moves.empty());
    EXPECT_EQ(Board->Selected(), e4);
    EXPECT_EQ(Board->Drawn()[e4], Pawn);
    // Clears the kept selection, so the next round does not press on an already selected square.
    Board->CancelInput();
  }
}

TEST_F(BoardInputTest, PromotionPickerOffersFourPiecesOnTheListedTarget) {
  Click(a7);
  Click(a8);
  ASSERT_TRUE(Board->PickerVisible());
  EXPECT_TRUE(Moves.empty());
  // SquareRect is relative to the board while PickerRect is in widget coordinates, hence the shift
  // by the board's corner.
  const QRectF cells = Board->SquareRect(a8).united(Board->SquareRect(a5)).translated(Board->BoardRect().topLeft());
  EXPECT_EQ(Board->PickerRect(), cells);
  // A right press neither picks a piece nor closes the picker.
  Press(At(a6), Qt::RightButton);
  EXPECT_TRUE(Board->PickerVisible());
  Touched.clear();
  Press(At(a5));  // the knight, farthest from the promotion square
  Release(At(a5));
  ExpectMove(a7, a8, Knight);
  EXPECT_FALSE(Board->PickerVisible());
  // Presses handled by the picker are not passed on as touches.
  EXPECT_TRUE(Touched.empty());

  Click(a7);
  Click(a8);
  Touched.clear();
  Click(e4);  // a press elsewhere only closes the picker
  EXPECT_FALSE(Board->PickerVisible());
  EXPECT_TRUE(Moves.empty());
  EXPECT_TRUE(Touched.empty());
  // Closing the picker drops the pawn's selection too, and e4 needs a second click to be selected.
  EXPECT_EQ(Board->Selected(), -1);
  Click(e4);
  EXPECT_EQ(Board->Selected(), e4);
}

TEST_F(BoardInputTest, APromotionTheOwnerDoesNotListIsSentWithoutPicker) {
  // With a8 missing from the targets the picker stays shut and the move goes out with promotion 0,
  // leaving the decision to the owner.
  TargetsOf[a7] = 0;
  Click(a7);
  Click(a8);
  EXPECT_FALSE(Board->PickerVisible());
  ExpectMove(a7, a8, 0);

  // Without a callback the targets are empty, yet both clicking and dragging still send moves.
  Board->OnQueryTargets = nullptr;
  Click(a7);
  EXPECT_EQ(Board->Targets(), 0u);
  Click(a8);
  EXPECT_FALSE(Board->PickerVisible());
  ExpectMove(a7, a8, 0);
  Press(At(e4));
  Drag(At(e5));
  Release(At(e5));
  ExpectMove(e4, e5, 0);
}

TEST_F(BoardInputTest, PressesDuringASlideAreIgnored) {
  Board->SetPosition(FenBoard("4k3/P7/8/3pP3/8/8/8/4K3 b - - 0 1"), TMove{e4, e5, Pawn, 0}, true);
  // Guards the test: the click below proves nothing unless the slide is still running.
  ASSERT_TRUE(Board->Sliding());
  Click(e1);
  EXPECT_TRUE(Touched.empty());
  EXPECT_EQ(Board->Selected(), -1);
}

TEST_F(BoardInputTest, SquaresModeReportsClicksAndTouchesOffTheBoard) {
  std::vector<int> clicked;
  Board->OnSquareClicked = [&](int s) { clicked.push_back(s); };
  Board->SetInput(biSquares);
  // A press off the board is touched as -1 but gives no square click. No release is needed for
  // either report.
  Press(QPointF(5, 5));
  Press(At(c3));
  EXPECT_EQ(Touched, (std::vector<int>{-1, c3}));
  EXPECT_EQ(clicked, (std::vector<int>{c3}));
  EXPECT_EQ(Board->Selected(), -1);
}

TEST_F(BoardInputTest, SetupModeDropsTrayPiecesOnSquaresOnly) {
  std::vector<std::pair<int, int>> placed;
  Board->OnPiecePlaced = [&](int8_t piece, int square) { placed.push_back({piece, square}); };
  Board->SetInput(biSetup);
  Board->SetTray({Knight, Queen, Knight});
  ASSERT_EQ(Board->TrayRects().size(), 2u);
  // The tray has one slot per kind in fixed order, queen before knight, so the knight is slot 1
  // although it was given first.
  const QPointF knightSlot = Board->TrayRects()[1].center();
  Press(knightSlot);
  Drag(At(c3));
  EXPECT_TRUE(Board->DragVisible());
  Release(At(c3));
  Press(Board->TrayRects()[0].center());
  Release(Board->TrayRects()[1].center());  // off the board
  EXPECT_EQ(placed, (std::vector<std::pair<int, int>>{{Knight, c3}}));
  EXPECT_FALSE(Board->DragVisible());
  EXPECT_EQ(Board->TrayRects().size(), 2u);  // the owner sets the tray again, not the board
}

TEST_F(BoardInputTest, NewPositionsOrientationAndModeCancelTheSelection) {
  Click(e4);
  // Setting the identical position still cancels the selection.
  ShowFen(Position);
  EXPECT_EQ(Board->Selected(), -1);
  Click(e4);
  Board->SetInverted(true);
  EXPECT_EQ(Board->Selected(), -1);
  Click(e4);
  EXPECT_EQ(Board->Selected(), e4);
  EXPECT_EQ(Board->SquareRect(e4), QRectF(150, 150, 50, 50));  // seen from Black
  Board->SetInput(biSquares);
  EXPECT_EQ(Board->Selected(), -1);
}

}  // namespace
