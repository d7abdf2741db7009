// The review window over a scripted runner: statuses through the real
// panel, keys, clicks on the board, the pause while shown, and the layout.
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include "ReviewSessionFakes.h"
#include "U_ReviewForm.h"
#include "U_ReviewForm_Layout.h"
#include "U_ReviewPanel.h"
#include "U_TutorialBoard.h"
#include "U_TutorialWidgets.h"

namespace {

struct TFormRig {
  TFakeRunner* Runner = nullptr;
  std::unique_ptr<TReviewForm> Form;

  TFormRig() {
    auto runner = std::make_unique<TFakeRunner>();
    // Taken before the move into the form, which owns the runner from then on.
    Runner = runner.get();
    Form = std::make_unique<TReviewForm>(nullptr, std::move(runner), [] { return std::make_unique<TFakeRunner>(); });
  }

  // Builds the moves on a board of its own, because each text is only legal after the ones before
  // it, then hands the form the untouched opening position with the whole list.
  void Prepare(const std::vector<std::string>& moves, TReviewPreset preset = rpDeep) {
    TBoard board = FromFen(OpeningFen).Board;
    int side = White;
    std::vector<TMove> played;
    for (const std::string& text : moves) {
      played.push_back(LegalMove(board, side, text));
      PlayMove(board, side, played.back());
    }
    Form->Prepare(0, 0, 0, 0, FromFen(OpeningFen).Board, White, played, preset, "Anna", "Boris", "", {}, 1);
  }

  // Answers the latest job as a finished analysis: the skeleton made from that job's own input
  // gets every move marked as analysed. It needs a Prepare before it, or there is no last job to
  // answer.
  void FinishAll() {
    TReviewGame game = Runner->Skeleton(Runner->Last().Input);
    for (TReviewMove& move : game.Moves) move.Analysed = true;
    game.Complete = true;
    Runner->Finish(Runner->Last(), game);
  }

  // The reviewed game in the shown window.
  void ShowReviewed(const std::vector<std::string>& moves) {
    Prepare(moves);
    FinishAll();
    Form->show();
    // Real clicks need a window that is on screen with its layout done. On a failure only this
    // helper returns, not the test.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
  }

  // A real left click on the square's centre.
  void Click(int square) {
    TTutorialBoard& board = *Form->Board();
    // SquareRect counts from the board's own corner, so it is shifted by that corner to give
    // widget coordinates for the click.
    const QPointF centre = board.SquareRect(square).translated(board.BoardRect().topLeft()).center();
    QTest::mouseClick(&board, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
  }
};

}  // namespace

// Below 1000 the side takes the full width and the lower half, so 999x1000 starts it at 500. From
// 1000 on it is a column of 440 at the right: 1000 - 440 = 560 and 1220 - 440 = 780.
TEST(ReviewForm, LayoutPutsThePanelBelowUnder1000Pixels) {
  struct TCase {
    int Width, Height;
    QRect Side;
  } const cases[] = {
      {999, 800, QRect(0, 400, 999, 400)},
      {999, 1000, QRect(0, 500, 999, 500)},
      {1000, 800, QRect(560, 0, 440, 800)},
      {1220, 800, QRect(780, 0, 440, 800)},
  };
  for (const TCase& c : cases) {
    const TReviewFormLayout layout = ReviewFormLayout(c.Width, c.Height);
    EXPECT_EQ(layout.Side, c.Side) << c.Width << "x" << c.Height;
    // The panel keeps 12 pixels free at the left and 16 on the other three sides, so a 440x800
    // side leaves it 412x768.
    EXPECT_EQ(layout.Panel, QRect(12, 16, c.Side.width() - 28, c.Side.height() - 32));
    EXPECT_EQ(layout.Bar.left(), 12);
    EXPECT_EQ(layout.Board.left(), 36);
  }

  // The same limit is tried on the live window, to show that resizing really applies the computed
  // layout.
  TFormRig rig;
  rig.Form->show();
  rig.Form->resize(999, 800);
  EXPECT_EQ(rig.Form->Side()->geometry(), QRect(0, 400, 999, 400));
  rig.Form->resize(1000, 800);
  EXPECT_EQ(rig.Form->Side()->geometry(), QRect(560, 0, 440, 800));
}

TEST(ReviewForm, CardFloatsAboveTheBoardsBottomEdge) {
  // The card is centred: (1000 - 460) / 2 = 270. At width 200 it stays 240 wide and so starts at
  // (200 - 240) / 2 = -20.
  EXPECT_EQ(CardFrame(1000), QRect(270, 0, 460, 120));
  EXPECT_EQ(CardFrame(200), QRect(-20, 0, 240, 120));
  // The gap below is 16, so 600 - 150 - 16 = 434. The second case would give -66 and is held at 8.
  EXPECT_EQ(CardTop(600, 150), 434);
  EXPECT_EQ(CardTop(100, 150), 8);
}

TEST(ReviewForm, StatusesReachThePanel) {
  TFormRig rig;
  rig.Prepare({});
  EXPECT_EQ(rig.Form->StatusText(), "looking at the position...");
  rig.FinishAll();
  EXPECT_EQ(rig.Form->StatusText(), "0 moves reviewed");

  // A finished quick review with moves in it is followed by a deep pass, so the status announces
  // that instead of the number of moves.
  rig.Prepare({"e2e4"}, rpQuick);
  rig.FinishAll();
  EXPECT_TRUE(rig.Form->DeepPassScheduled());
  EXPECT_EQ(rig.Form->StatusText(), "checking the review in depth...");
}

TEST(ReviewForm, PauseActsOnlyWhileHidden) {
  TFormRig rig;
  rig.Prepare({"e2e4"});
  rig.Form->show();
  rig.Form->PauseAnalysis();
  // A user looking at the window keeps the analysis; the same call cancels it once the window is
  // hidden.
  EXPECT_EQ(rig.Runner->Cancels, 0);
  rig.Form->hide();
  rig.Form->PauseAnalysis();
  EXPECT_EQ(rig.Runner->Cancels, 1);
  EXPECT_EQ(rig.Form->StatusText(), "review paused for the game on the main board");
}

TEST(ReviewForm, ShiftFFlipsAndCtrlFDoesNot) {
  TFormRig rig;
  rig.Prepare({"e2e4"});
  QTest::keyClick(rig.Form.get(), Qt::Key_F, Qt::ControlModifier);
  EXPECT_FALSE(rig.Form->BoardInverted());
  QTest::keyClick(rig.Form.get(), Qt::Key_F, Qt::ShiftModifier);
  EXPECT_TRUE(rig.Form->BoardInverted());
  EXPECT_TRUE(rig.Form->Bar()->Inverted());
  // Plain F turns the board as Shift+F does, so this second turn restores it.
  QTest::keyClick(rig.Form.get(), Qt::Key_F);
  EXPECT_FALSE(rig.Form->BoardInverted());
}

TEST(ReviewForm, ClicksOnTheMovesSquareShowAndKeepTheCard) {
  TFormRig rig;
  rig.ShowReviewed({"e2e4", "e7e5"});
  ASSERT_GT(rig.Form->Board()->Pixels(), 0);
  const int target = rig.Form->CardSquare();
  rig.Click(target);
  EXPECT_TRUE(rig.Form->CardVisible());
  EXPECT_TRUE(rig.Form->Card()->isVisible());
  rig.Click(target);
  EXPECT_TRUE(rig.Form->Card()->isVisible());
  const QRect card = rig.Form->Card()->geometry();
  // QRect::bottom() is the last row inside the rectangle, so 1 is added to reach the edge before
  // the gap of 16.
  EXPECT_EQ(card.bottom() + 1 + 16, rig.Form->BoardHost()->height());
  rig.Click(Sq("a1"));
  EXPECT_FALSE(rig.Form->Card()->isVisible());
}

// One Escape undoes one layer at a time, so after each press the test checks both what went and
// that the window is still open.
TEST(ReviewForm, EscapeLeavesTheExplorerThenHidesTheCardThenCloses) {
  TFormRig rig;
  rig.ShowReviewed({"e2e4", "e7e5"});
  rig.Form->Session().StartBestLine();
  ASSERT_TRUE(rig.Form->Session().LineActive());
  QTest::keyClick(rig.Form.get(), Qt::Key_Escape);
  EXPECT_FALSE(rig.Form->Session().LineActive());
  EXPECT_TRUE(rig.Form->isVisible());

  rig.Click(rig.Form->CardSquare());
  ASSERT_TRUE(rig.Form->CardVisible());
  QTest::keyClick(rig.Form.get(), Qt::Key_Escape);
  EXPECT_FALSE(rig.Form->CardVisible());
  EXPECT_TRUE(rig.Form->isVisible());

  QTest::keyClick(rig.Form.get(), Qt::Key_Escape);
  EXPECT_FALSE(rig.Form->isVisible());
}

TEST(ReviewForm, ArrowKeysMoveThroughTheGame) {
  TFormRig rig;
  rig.Prepare({"e2e4", "e7e5", "g1f3"});
  rig.FinishAll();
  // Plies count from 0 and a prepared game opens on its last move, here 2 of 0 to 2.
  EXPECT_EQ(rig.Form->SelectedPly(), 2);
  QTest::keyClick(rig.Form.get(), Qt::Key_Left);
  EXPECT_EQ(rig.Form->SelectedPly(), 1);
  EXPECT_EQ(rig.Form->Session().ViewPly(), 1);
  // The board shows the position after the selected move, not the one it was played from.
  EXPECT_EQ(rig.Form->Board()->Shown(), rig.Form->Session().Game().Moves[1].After);
}

// Uses the form's own runner, so this is a real analysis whose result arrives through the event
// loop.
TEST(ReviewForm, RealRunnerReviewsABarePosition) {
  TReviewForm form(nullptr);
  form.Prepare(0, 0, 0, 0, FromFen(OpeningFen).Board, White, {}, rpQuick, "", "", "", {}, 1);
  EXPECT_EQ(form.StatusText(), "looking at the position...");
  QElapsedTimer waited;
  waited.start();
  // Events must be processed here or the status would never change. After 60 seconds the loop
  // gives up, and the check below reports the failure.
  while (form.StatusText() != "0 moves reviewed" && waited.elapsed() < 60000)
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(form.StatusText(), "0 moves reviewed");
  EXPECT_FALSE(form.DeepPassScheduled());
  ASSERT_FALSE(form.Panel()->Comment()->Paragraphs().empty());
  std::string first;
  // A paragraph is split into styled runs, so their texts are joined before the opening words are
  // compared. The move named after them is left open, as it is the engine's choice.
  for (const TTextRun& run : form.Panel()->Comment()->Paragraphs()[0]) first += run.Text;
  EXPECT_EQ(first.rfind("White to play. The engine would play ", 0), 0u) << first;
}
