/*
 * Plays and inspects the main window as a user would, with mouse and keys on the offscreen form.
 * Most tests open the window with a new game, some then set up a position of their own, and they
 * wait for animations, searches or workers through WaitFor, which serves events and moves the tick
 * on. The game, the drawn board, the move list and the clocks are then compared with each other.
 * The later tests measure geometry and single pixels.
 */
#include <QLabel>
#include <QMenuBar>

#include "GUIFormFixture.h"
#include "U_FormTheme.h"

TEST_F(GUIFormTest, PersonPlaysTheEngineOnTheDrawnBoard) {
  Open();
  Drag("e2", "e4");
  // MoveNumber counts plies, so 2 means that the engine has answered. The reply may still be
  // sliding across the board, hence the second wait.
  ASSERT_TRUE(WaitFor([this] { return form->Game().MoveNumber == 2; }));
  ASSERT_TRUE(WaitIdle());
  THistoryFrame& history = *form->HistoryFrame();
  EXPECT_EQ(history.Grid()->item(0, 0)->text(), "1");
  EXPECT_EQ(history.Grid()->item(0, 1)->text(), "e2e4");
  EXPECT_EQ(history.Grid()->item(0, 2)->text().size(), 4);
  // The first move of a game stands at index 2 of the history, as in the promotion test below.
  EXPECT_EQ(history.History()[2], "e2e4");
  EXPECT_FALSE(history.EvalText().empty());
  EXPECT_EQ(form->DisplayBoard()[Sq("e4")], Pawn);
  EXPECT_EQ(form->DisplayBoard()[Sq("e2")], Empty);
  // The person's clock runs now, and the clocks show it.
  EXPECT_TRUE(clock.Running());
  EXPECT_EQ(clock.ActiveSide(), White);
  // Refreshes the faces at once, without waiting for the window to do so.
  form->ClocksFrame()->UpdateClocks();
  EXPECT_EQ(form->ClocksFrame()->Face(White).Colour, BoardPalette.ActiveWhite);
  EXPECT_NE(form->ClocksFrame()->Face(Black).Colour, BoardPalette.ActiveBlack);
  EXPECT_FALSE(history.Navigating());
}

TEST_F(GUIFormTest, ClickDuringTheIntroShowsAllPiecesAndAPieceDroppedOffTheBoardGoesBack) {
  Open();
  // The click below proves something just while pieces are still waiting to appear.
  ASSERT_NE(form->IntroPending(), 0u);
  QWidget* image = form->BoardImage();
  QTest::mousePress(image, Qt::LeftButton, {}, At("g1"));
  EXPECT_EQ(form->IntroPending(), 0u);
  EXPECT_TRUE(form->DragImage()->isVisible());
  EXPECT_EQ(form->DisplayBoard()[Sq("g1")], Empty);  // lifted
  // The lifted piece grows with the tick, which WaitFor moves on by 20 per turn.
  ASSERT_TRUE(WaitFor([this] { return form->LiftScale() > 1.19; }));
  // A negative x lies left of the board, so the release hits no square.
  QTest::mouseMove(image, QPoint(-30, 40));
  QTest::mouseRelease(image, Qt::LeftButton, {}, QPoint(-30, 40));
  // The drawn position has the knight back right after the release, while the drag image is still
  // travelling home.
  EXPECT_EQ(form->DisplayBoard()[Sq("g1")], Knight);
  ASSERT_TRUE(WaitIdle());  // the piece settles back on its square
  EXPECT_EQ(form->IntroPending(), 0u);
  EXPECT_EQ(form->Game().MoveNumber, 0);
  // Pressing and releasing on one square is a refused move as well.
  Drag("b1", "b1");
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(form->DisplayBoard()[Sq("b1")], Knight);
  EXPECT_EQ(form->Game().MoveNumber, 0);
}

TEST_F(GUIFormTest, PawnReachingTheLastRankBecomesAQueen) {
  Open();
  // Both sides are played by persons, so no engine reply disturbs the position.
  Position("8/P6k/8/8/8/8/8/K7 w - - 0 1", false, false);
  Drag("a7", "a8");
  // Checked before the wait: the queen is there on release, not after an animation.
  EXPECT_EQ(form->DisplayBoard()[Sq("a8")], Queen);
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(form->DisplayBoard()[Sq("a7")], Empty);
  EXPECT_EQ(form->HistoryFrame()->History()[2], "a7a8");
}

TEST_F(GUIFormTest, FinishedGameIsToldOnceAndItsMovesCanBeStepped) {
  Open();
  Position(StartPositionFEN, false, false);
  // The shortest mate, 1. f3 e5 2. g4 Qh4, in four plies. Each move has to settle before the next
  // drag starts.
  for (const auto& [from, to] : {std::pair{"f2", "f3"}, {"e7", "e5"}, {"g2", "g4"}, {"d8", "h4"}}) {
    Drag(from, to);
    ASSERT_TRUE(WaitIdle()) << from;
  }
  ASSERT_EQ(dialogs.Told.size(), 1u);
  THistoryFrame& history = *form->HistoryFrame();
  // Stepping through the moves opens with the end of the game; during play, in the first test,
  // Navigating is false.
  ASSERT_TRUE(history.Navigating());
  TGameController& game = form->Game();
  form->activateWindow();
  form->BoardImage()->setFocus();
  QTest::keyClick(form->BoardImage(), Qt::Key_Home);
  EXPECT_EQ(game.MoveNumber, 0);
  EXPECT_EQ(form->DisplayBoard()[Sq("f2")], Pawn);
  QTest::keyClick(form->BoardImage(), Qt::Key_Down);  // the window steps by one ply
  EXPECT_EQ(game.MoveNumber, 1);
  // In the move list Down steps by a full move, and only once.
  history.Grid()->setFocus();
  QTest::keyClick(history.Grid(), Qt::Key_Down);
  // From ply 1 a full move leads to 3. If the window handled the same key as well, the result
  // would be 4.
  EXPECT_EQ(game.MoveNumber, 3);
  EXPECT_EQ(history.ViewPly(), 3);
  QTest::keyClick(history.Grid(), Qt::Key_End);
  EXPECT_EQ(game.MoveNumber, 4);
  // The graph seeks too.
  QWidget* graph = history.GraphBox();
  // Two sixtieths of the graph's width picks ply 2 here.
  QTest::mousePress(graph, Qt::LeftButton, {}, QPoint(graph->width() * 2 / 60, graph->height() / 2));
  QTest::mouseRelease(graph, Qt::LeftButton, {}, QPoint(graph->width() * 2 / 60, graph->height() / 2));
  EXPECT_EQ(game.MoveNumber, 2);
  // Going to the last ply again with End must not repeat the result message.
  EXPECT_EQ(dialogs.Told.size(), 1u);
}

TEST_F(GUIFormTest, ClosingDuringAComputerMoveClosesOnceTheSearchHasStopped) {
  Open();
  // Without a node limit and with an hour on the clock, the engine is still searching when the
  // window is asked to close.
  engine.SetSearchNodeLimit(0);
  clock.ConfigureSuddenDeath(3600000);
  Position("r1bqk2r/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQkq - 0 8", false, true);
  clock.StartGame(White);
  Drag("f1", "d3");
  ASSERT_TRUE(WaitFor([this] { return form->Busy() && engine.Searching; }));
  // The first close is refused but remembered: the window stays until the search has ended and
  // then disappears without a second request.
  EXPECT_FALSE(form->close()) << "the window does not wait for the search";
  EXPECT_TRUE(form->isVisible());
  ASSERT_TRUE(WaitFor([this] { return !form->isVisible(); }));
  EXPECT_FALSE(form->Busy());
}

// A change to the pen board shows its plain picture at once; the picture
// resampled at the board's size is made on a worker and shows in a later turn.
TEST_F(GUIFormTest, ThePenBoardsResampledPictureIsMadeOnAWorker) {
  Open();
  form->ApplyBoardStyle(4);
  const TBoardRenderer& renderer = form->Renderer();
  const TBoardRenderer::TPenBoardOrder order = renderer.PenBoardWanted();
  // Art is set as long as a resampled picture is still owed; the worker's result clears it.
  ASSERT_TRUE(order.Art) << "the style change resampled it";
  EXPECT_EQ(order.Size, renderer.BoardSize());
  // Taken before WaitFor serves any events, because the worker's picture could replace the plain
  // one in the first turn.
  const QImage plain = Opaque(form->BoardImage()->grab().toImage());
  ASSERT_TRUE(WaitFor([&] { return !renderer.PenBoardWanted().Art; }));
  EXPECT_NE(Opaque(form->BoardImage()->grab().toImage()), plain);
}

TEST_F(GUIFormTest, DistractionFreeHidesTheMenusAndHistoryAndLeavingRestoresTheSidebar) {
  Open();
  const QRect clocks = form->ClocksFrame()->geometry();
  form->ToggleDistractionFree(true);
  EXPECT_FALSE(form->menuBar()->isVisible());
  EXPECT_FALSE(form->HistoryFrame()->isVisible());
  EXPECT_TRUE(form->isFullScreen());
  form->ToggleDistractionFree(false);
  EXPECT_TRUE(form->HistoryFrame()->isVisible());
  // This comes to 290, the width that the layout test of the clocks frame uses.
  EXPECT_EQ(form->ClocksFrame()->width(), 326 - 12 - 24);
  EXPECT_EQ(form->ClocksFrame()->x(), 12);
  EXPECT_EQ(form->ClocksFrame()->geometry(), clocks);
}

TEST_F(GUIFormTest, BoardAndSidebarLineUpAndATinyAreaKeepsTheLastBoard) {
  Open();
  const QRect image = form->BoardImage()->geometry();
  // A multiple of 8 gives each square a whole number of pixels.
  EXPECT_EQ(form->BoardPixels() % 8, 0);
  EXPECT_EQ(form->ClocksFrame()->mapTo(form.get(), QPoint(0, 0)).y(),
            form->BoardImage()->mapTo(form.get(), QPoint(0, 0)).y());
  // The y of image.height() is one row past the picture. The history's bottom is taken the same
  // way, so the two can be compared directly.
  const int boardBottom = form->BoardImage()->mapTo(form.get(), QPoint(0, image.height())).y();
  const QWidget* history = form->HistoryFrame();
  EXPECT_EQ(history->mapTo(form.get(), QPoint(0, history->height())).y(), boardBottom);
  const QWidget* area = form->BoardArea();
  // The board is centred, with an odd spare pixel left on the right. In an area of 701 an image of
  // 600 starts at 50, and 100 + 600 = 701 - 1.
  EXPECT_EQ(image.left() * 2 + image.width(), area->width() - (area->width() - image.width()) % 2);
  const int pixels = form->BoardPixels();
  // Without this the window would refuse to become small enough for the case.
  form->setMinimumSize(0, 0);
  form->resize(400, 100);
  QTest::qWait(1);
  EXPECT_EQ(form->BoardPixels(), pixels);
}

// The frame is one crisp white line two units outside the board, with the
// board's own pixels on its inner side and the background on its outer one.
TEST_F(GUIFormTest, TheBoardFrameIsAOnePixelWhiteLine) {
  Open();
  ASSERT_TRUE(WaitFor([this] { return form->IntroPending() == 0; }));
  // QRect's right() and bottom() are the last pixels inside, so minus 2 and plus 2 below are
  // equally far from the board on both sides.
  const QRect r = form->BoardImage()->geometry();
  const QImage area = form->BoardArea()->grab().toImage();
  const QRgb white = qRgb(255, 255, 255);
  // Forces the alpha to FF, since qRgb returns opaque values and the comparison covers all 32
  // bits.
  const auto rgb = [&area](int x, int y) { return area.pixel(x, y) | 0xFF000000u; };
  for (int y = r.top(); y <= r.bottom(); y += 7) {
    EXPECT_EQ(rgb(r.left() - 2, y), white) << y;
    EXPECT_EQ(rgb(r.right() + 2, y), white) << y;
    for (int x : {r.left() - 3, r.left() - 1, r.right() + 1, r.right() + 3})
      EXPECT_NE(rgb(x, y), white) << x << "," << y;
  }
  for (int x = r.left(); x <= r.right(); x += 7) {
    EXPECT_EQ(rgb(x, r.top() - 2), white) << x;
    EXPECT_EQ(rgb(x, r.bottom() + 2), white) << x;
    for (int y : {r.top() - 3, r.top() - 1, r.bottom() + 1}) EXPECT_NE(rgb(x, y), white) << x << "," << y;
  }
}

// While a match runs the board makes room for the plates: the black one above
// the board, the white one below the file letters; neither covers them.
TEST_F(GUIFormTest, TheMatchPlatesLeaveTheFileLettersFreeAndTheBoardReturnsAfterTheMatch) {
  Open();
  for (const int height : {790, 600}) {
    form->resize(1100, height);
    QTest::qWait(20);
    const QRect before = form->BoardImage()->geometry();
    // A handle that isn't zero and a ProcessRuns that returns true stand for a running match; no
    // process is started.
    form->Match.ProcessHandle = 1;
    form->Match.OpponentName = "Peer";
    form->Match.ProcessRuns = [] { return true; };
    form->UpdateMatchPlates();
    const QRect board = form->BoardImage()->geometry();
    QLabel *whitePlate = nullptr, *blackPlate = nullptr;
    // The plates are found by the start of their text, so changing those words breaks this search.
    for (QLabel* label : form->BoardArea()->findChildren<QLabel*>()) {
      if (label->text().startsWith("White:")) whitePlate = label;
      if (label->text().startsWith("Black:")) blackPlate = label;
    }
    ASSERT_TRUE(whitePlate && blackPlate);
    EXPECT_TRUE(whitePlate->isVisible() && blackPlate->isVisible());
    const int lettersBottom = board.y() + board.height() + 24;  // the file letters' box
    EXPECT_GE(whitePlate->y(), lettersBottom) << height;
    EXPECT_LE(whitePlate->y() + whitePlate->height(), form->BoardArea()->height()) << height;
    // The frame's white line runs two pixels above the board, and the plate has to end before it.
    EXPECT_LE(blackPlate->y() + blackPlate->height(), board.y() - 2) << height;
    EXPECT_GE(blackPlate->y(), 0) << height;
    // An empty view ends the match, and the same update call hides the plates and gives the board
    // its room back. The labels are hidden, not deleted, so the pointers found above can still be
    // used.
    form->Match = TMatchView{};
    form->UpdateMatchPlates();
    EXPECT_FALSE(whitePlate->isVisible());
    EXPECT_EQ(form->BoardImage()->geometry(), before) << height;
  }
}
