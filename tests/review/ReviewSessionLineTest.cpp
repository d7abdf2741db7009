// The review session's best-line explorer, card, clicks and Escape.
#include <gtest/gtest.h>

#include "ReviewMoveBuilder.h"
#include "ReviewSessionFakes.h"

namespace {

// 1.e4 e5 reviewed, Black's move analysed with the best line 1...c5 2.Nf3 d6.
void PrepareAnalysedGame(TSessionRig& rig) {
  // A finished deep review schedules no further pass, so the rig is left idle with one job done.
  rig.Prepare(OpeningFen, {"e2e4", "e7e5"}, rpDeep);
  TReviewGame game = rig.CompleteGame();
  TReviewMove& reply = game.Moves[1];
  // The line starts from the position before e5, because it is the alternative to that move and
  // not its continuation.
  reply.Best = {LineFrom(reply.Before, Black, {"c7c5", "g1f3", "d7d6"}, 20, 48)};
  rig.Runner->Finish(rig.Runner->Last(), game);
}

}  // namespace

TEST(ReviewSessionLine, AnalysedMoveOpensAtStepZeroWithoutAJob) {
  TSessionRig rig;
  PrepareAnalysedGame(rig);
  // A copy, used below to compare the boards shown with those before and after the move.
  const TReviewMove reply = rig.Session->Game().Moves[1];
  rig.Session->StartBestLine();
  ASSERT_TRUE(rig.Session->LineActive());
  EXPECT_FALSE(rig.Session->LineWaiting());
  // The line runner is created on opening, with its cache off, but the stored line makes a job
  // unnecessary.
  EXPECT_TRUE(rig.LineRunner->Jobs.empty());
  EXPECT_FALSE(rig.LineRunner->UseCache);
  EXPECT_EQ(rig.Session->LineStep(), 0);
  // Three moves give steps 0 to 3, where step 0 is the position before the first of them.
  EXPECT_EQ(rig.Session->LineLength(), 3);
  EXPECT_EQ(rig.View.Board, reply.Before);
  EXPECT_EQ(rig.View.PreviewTotal, 3);
  EXPECT_NE(rig.View.Commentary.find("\n\n1...c5 2.Nf3 d6"), std::string::npos) << rig.View.Commentary;

  // Steps are clamped: 9 becomes 3 and, below, -4 becomes 0. After c5, Nf3 and d6 White is to
  // move, while at step 0 it is Black.
  rig.Session->ShowLineStep(9);
  EXPECT_EQ(rig.Session->LineStep(), 3);
  EXPECT_EQ(rig.Session->DisplayedSide(), White);
  EXPECT_EQ(rig.View.Commentary.rfind("**d6**\nUse Back and Forward", 0), 0u) << rig.View.Commentary;
  rig.Session->ShowLineStep(-4);
  EXPECT_EQ(rig.Session->LineStep(), 0);
  EXPECT_EQ(rig.Session->DisplayedSide(), Black);
  rig.Session->ShowLineStep(1);
  EXPECT_EQ(rig.Session->DisplayedSide(), White);

  rig.Session->ShowLineStep(3);
  // Going forward from the last step leaves the explorer and returns to the reviewed move, with
  // the board after it.
  rig.Session->LineForward();
  EXPECT_FALSE(rig.Session->LineActive());
  EXPECT_FALSE(rig.View.Preview);
  EXPECT_EQ(rig.View.Board, reply.After);
  EXPECT_EQ(rig.View.LastMove, reply.Move);
}

TEST(ReviewSessionLine, EscapeBeforeTheAnswerDropsIt) {
  TSessionRig rig;
  PrepareAnalysedGame(rig);
  // Ply -1 is the start position, for which this game holds no line, so opening the explorer has
  // to ask for one.
  rig.Session->GoToPly(-1);
  rig.Session->StartBestLine();
  ASSERT_TRUE(rig.Session->LineWaiting());
  // Copied, because the second opening below adds another job to the list.
  const TFakeJob asked = rig.LineRunner->Last();
  EXPECT_TRUE(asked.Input.Moves.empty());
  EXPECT_EQ(asked.Options.MultiPV, 1);
  EXPECT_EQ(rig.View.Commentary, "Finding the best continuation from this position...");

  // False means that Escape was used up by leaving the explorer.
  EXPECT_FALSE(rig.Session->Escape());
  EXPECT_FALSE(rig.Session->LineActive());
  EXPECT_EQ(rig.LineRunner->Cancels, 1);
  TReviewGame answer;
  answer.Complete = true;
  answer.StartLines = {LineFrom(asked.Input.StartBoard, White, {"e2e4"}, 30, 54)};
  // The fake's Cancel ends nothing, so the answer still arrives, as one already on its way would.
  // It must not reopen the explorer.
  rig.LineRunner->Finish(asked, answer);
  EXPECT_FALSE(rig.Session->LineActive());
  EXPECT_EQ(rig.Session->LineLength(), 0);

  // An answer to an earlier opening does not fill a new one.
  rig.Session->StartBestLine();
  // This answer carries id 1, while the new opening waits for id 2.
  rig.LineRunner->Finish(asked, answer);
  EXPECT_TRUE(rig.Session->LineWaiting());
  rig.LineRunner->Finish(rig.LineRunner->Last(), answer);
  EXPECT_EQ(rig.Session->LineLength(), 1);
  // The second opening reuses the runner made for the first.
  EXPECT_EQ(rig.LineRunnersMade, 1);
}

TEST(ReviewSessionLine, FinishedPositionOpensNothing) {
  TSessionRig rig;
  // Black is already mated here, so there is no move to look for and no line runner is made.
  rig.Prepare("7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", {}, rpStandard);
  rig.Session->StartBestLine();
  EXPECT_FALSE(rig.Session->LineActive());
  EXPECT_EQ(rig.LineRunnersMade, 0);
}

TEST(ReviewSessionLine, AnswerWithoutALegalFirstMoveClosesTheExplorer) {
  TSessionRig rig;
  rig.Prepare(OpeningFen, {}, rpStandard);
  rig.Session->StartBestLine();
  TReviewGame answer;
  answer.Complete = true;
  answer.StartLines = {LineFrom(FromFen(OpeningFen).Board, White, {"e2e4"}, 30, 54)};
  // Only the target square is changed. The answer is still marked complete and holds a line, so
  // what closes the explorer is that its first move cannot be played.
  answer.StartLines[0].PV[0].To = 40;  // e2 to a6
  rig.LineRunner->Finish(rig.LineRunner->Last(), answer);
  EXPECT_FALSE(rig.Session->LineActive());
  EXPECT_EQ(rig.View.Status, "No best line is available for this position.");
}

TEST(ReviewSessionLine, CardFollowsClicksOnTheMovesSquare) {
  TSessionRig rig;
  PrepareAnalysedGame(rig);
  const int target = rig.Session->CardSquare();
  EXPECT_EQ(target, Sq("e5"));
  rig.Session->BoardSquareClicked(target);
  EXPECT_TRUE(rig.Session->CardVisible());
  EXPECT_EQ(rig.View.Card.Title.rfind("1... e5 - ", 0), 0u) << rig.View.Card.Title;
  EXPECT_EQ(rig.View.Card.Body.rfind("**", 0), 0u);
  // A second click on the same square does not toggle the card; a click on another square hides
  // it.
  rig.Session->BoardSquareClicked(target);
  EXPECT_TRUE(rig.Session->CardVisible());
  rig.Session->BoardSquareClicked(Sq("a1"));
  EXPECT_FALSE(rig.Session->CardVisible());
  EXPECT_FALSE(rig.View.CardShown);

  rig.Session->GoToPly(-1);
  EXPECT_EQ(rig.Session->CardSquare(), -1);
  // The start position has no move, so CardSquare is -1 as well. Comparing the clicked square with
  // it alone would match here and open a card for nothing.
  rig.Session->BoardSquareClicked(-1);
  EXPECT_FALSE(rig.Session->CardVisible());
}

TEST(ReviewSessionLine, EscapeLeavesTheExplorerThenHidesTheCardThenCloses) {
  TSessionRig rig;
  PrepareAnalysedGame(rig);
  rig.Session->StartBestLine();
  EXPECT_FALSE(rig.Session->Escape());
  EXPECT_FALSE(rig.Session->LineActive());
  rig.Session->BoardSquareClicked(rig.Session->CardSquare());
  EXPECT_FALSE(rig.Session->Escape());
  EXPECT_FALSE(rig.Session->CardVisible());
  // True tells the caller that nothing was left to leave or hide, so the window itself may close.
  EXPECT_TRUE(rig.Session->Escape());
}

TEST(ReviewSessionLine, BestMoveShowsTheArrowBeforeTheMove) {
  TSessionRig rig;
  PrepareAnalysedGame(rig);
  EXPECT_TRUE(rig.View.BestEnabled);
  rig.Session->ShowBestMove();
  EXPECT_EQ(rig.View.Board, rig.Session->Game().Moves[1].Before);
  ASSERT_EQ(rig.View.Overlays.size(), 1u);
  EXPECT_EQ(rig.View.Overlays[0].Kind, okArrow);
  EXPECT_EQ(rig.View.Overlays[0].FromSquare, Sq("c7"));
  EXPECT_EQ(rig.View.Overlays[0].ToSquare, Sq("c5"));

  // The first move was given no best line in this game, so there is no arrow to draw and the first
  // overlay is a highlight.
  rig.Session->GoToPly(0);
  rig.Session->ShowBestMove();
  EXPECT_EQ(rig.View.Overlays[0].Kind, okHighlight);
}

TEST(ReviewSessionLine, NewTierOrLanguageRedrawsTheExplorersStep) {
  TSessionRig rig;
  PrepareAnalysedGame(rig);
  rig.Session->StartBestLine();
  rig.Session->ShowLineStep(2);
  // Cleared so that the text checked below can only come from the redraw. Step 2 stands after c5
  // and Nf3, hence the Nf3 heading.
  rig.View.Commentary.clear();
  rig.Session->OptionsChanged();
  EXPECT_TRUE(rig.Session->LineActive());
  EXPECT_EQ(rig.Session->LineStep(), 2);
  EXPECT_EQ(rig.View.Commentary.rfind("**Nf3**\n", 0), 0u) << rig.View.Commentary;
}
