/*
 * Takes the runner through the step kinds that need little or no engine: explaining, selecting
 * squares, setting up pieces, collecting stars, quizzes, fixed lines and demos. Each test feeds
 * input to an opened step and reads the state, feedback, overlays and star counts it leaves. Much
 * of the input is deliberately repeated, illegal or off the board, to pin down what counts as a
 * mistake and what is ignored. Squares run from 0 at a1 to 63 at h8, rank by rank.
 */
#include "TutorialRunnerFixture.h"
#include "U_TutorialStrings.h"

namespace {

constexpr const char* Explain = R"({"kind": "explain", "text": "Hello"})";

// mode decides whether one of the two correct squares is enough ("any") or both are needed
// ("all").
std::string SelectStep(const std::string& mode) {
  return R"({"kind": "selectSquares", "text": "t", "placement": "8/8/8/8/8/8/8/8", "correct": ["a1", "h8"],
             "mode": ")" +
         mode + "\"}";
}

}  // namespace

TEST_F(TutorialRunnerTest, EnteringAStepRaisesItsEventsInOrder) {
  Open(std::string(Explain) + R"(, {"kind": "quiz", "text": "Read", "question": "Which?",
          "choices": [{"text": "a", "correct": true}, {"text": "b"}]})");
  // An explain step asks for nothing, so it can be left at once and has nothing to retry.
  EXPECT_TRUE(Runner->CanNext());
  EXPECT_FALSE(Runner->CanRetry());
  Runner->Next();
  // Open has emptied the log, so these are the second step's events alone. A quiz joins its text
  // and question with a blank line, and the feedback of the previous step is cleared before the
  // overlays are drawn.
  EXPECT_EQ(Log, (std::vector<std::string>{"step 1", "position", "text Read\n\nWhich?", "feedback 0", "overlays"}));
  EXPECT_EQ(Runner->StepIndex(), 1);
  EXPECT_EQ(Runner->State(), rsAwaitingInput);
}

TEST_F(TutorialRunnerTest, ALessonWithoutStepsDoesNothing) {
  // The lesson has a planned kind but no steps. Each call below has to cope with that, including
  // the ones given squares off the board.
  TLesson lesson;
  lesson.Planned = {skQuiz};
  TLessonRunner runner(lesson, Engine);
  bool raised = false;
  runner.OnStepStarted = [&](int) { raised = true; };
  runner.Start();
  runner.Next();
  runner.Retry();
  runner.Hint();
  runner.MoveAttempted(Coord("e2e4"));
  runner.SquareClicked(200);
  runner.PiecePlaced(Pawn, -3);
  EXPECT_FALSE(raised);
  // With no current step the index is -1, and Step() still returns something usable, a step of the
  // explain kind.
  EXPECT_EQ(runner.StepIndex(), -1);
  EXPECT_FALSE(runner.CanHint() || runner.CanRetry() || runner.CanShowWhy() || runner.CanNext() || runner.CanResume() ||
               runner.CanTakeBack() || runner.Awaiting());
  EXPECT_EQ(runner.GetStepStars(0), 0);
  EXPECT_EQ(runner.Step().Kind, skExplain);
  EXPECT_TRUE(runner.TrayPieces().empty());
  EXPECT_EQ(runner.TargetsFrom(12), 0u);
}

TEST_F(TutorialRunnerTest, SelectingSquares) {
  Open(SelectStep("any"));
  Runner->SquareClicked(9);
  // The same wrong square clicked again is not a second mistake.
  Runner->SquareClicked(9);
  EXPECT_EQ(Runner->Mistakes(), 1);
  EXPECT_EQ(Feedback, SNotQuite);
  EXPECT_EQ(Overlays.back().Style, osDanger);
  Runner->SquareClicked(63);
  EXPECT_EQ(Runner->State(), rsStepComplete);
  EXPECT_EQ(Completed, std::vector<int>{2});

  Open(SelectStep("all"));
  // Square 64 is off the board and is ignored. Neither it nor the repeated click on a1 below costs
  // a star, so the step still ends with 3.
  Runner->SquareClicked(64);
  Runner->SquareClicked(0);
  EXPECT_EQ(Runner->State(), rsAwaitingInput);
  EXPECT_EQ(Mark, fmGood);
  EXPECT_EQ(Overlays.back().Kind, okBadge);
  EXPECT_EQ(Overlays.back().Squares, std::vector<int>{0});
  Runner->SquareClicked(0);
  EXPECT_EQ(Runner->State(), rsAwaitingInput);
  Runner->SquareClicked(63);
  EXPECT_EQ(Runner->State(), rsStepComplete);
  EXPECT_EQ(Runner->GetStepStars(0), 3);
}

TEST_F(TutorialRunnerTest, SettingUpNeedsEverySquareOfTheTarget) {
  Open(R"({"kind": "setup", "text": "t", "placement": "8/8/8/8/8/8/8/KR6", "start": "8/8/8/8/8/8/8/K6p"})");
  // The tray holds what the target needs and the board lacks: the king already stands on a1, so
  // just the rook is left.
  EXPECT_EQ(Runner->TrayPieces(), std::vector<int8_t>{Rook});
  Runner->PiecePlaced(King, 0);  // right piece, square already filled
  EXPECT_EQ(Runner->Mistakes(), 1);
  EXPECT_EQ(Feedback, "Not quite: the king does not belong on {sq:a1}.");
  Runner->PiecePlaced(Rook, 2);
  EXPECT_EQ(Runner->Mistakes(), 2);
  // A square outside 0 to 63 or an unknown piece code is dropped without a mistake.
  Runner->PiecePlaced(Rook, 64);
  Runner->PiecePlaced(Rook, -1);
  Runner->PiecePlaced(9, 1);
  EXPECT_EQ(Runner->Mistakes(), 2);
  // An empty tray is not enough to finish. The whole board has to match, including squares that
  // should be empty.
  Runner->PiecePlaced(Rook, 1);
  EXPECT_TRUE(Runner->TrayPieces().empty());
  EXPECT_EQ(Runner->State(), rsAwaitingInput);  // the black pawn on h1 is not in the target

  Open(R"({"kind": "setup", "text": "t", "placement": "8/8/8/8/8/8/8/KR6", "start": "8/8/8/8/8/8/8/K7"})");
  Runner->PiecePlaced(Rook, 1);
  EXPECT_EQ(Runner->State(), rsStepComplete);
  EXPECT_EQ(Shown[1], Rook);
}

TEST_F(TutorialRunnerTest, CollectingStars) {
  const std::string step =
      R"({"kind": "collect", "text": "t", "placement": "8/8/8/8/8/8/8/R6p", "targets": ["a8", "h8"], "par": 2})";
  Open(step);
  // Moves that cannot be made are explained, each for its own reason, but they are not counted as
  // mistakes.
  Move("b1b2");
  EXPECT_EQ(Mark, fmBad);
  EXPECT_EQ(Feedback, "There is no piece on {sq:b1} to move.");
  Move("h1h2");
  EXPECT_EQ(Feedback, "That pawn belongs to your opponent. You are playing the White pieces.");
  Move("a1b2");
  EXPECT_EQ(Feedback, SIllegalRook);
  Runner->MoveAttempted(TCoordMove{0, 70, 0});
  Runner->MoveAttempted(TCoordMove{-5, 8, 0});
  EXPECT_EQ(Feedback, SIllegalRook);
  // An index outside the lesson gives 0, while a step that is not completed yet gives -1.
  EXPECT_EQ(Runner->GetStepStars(-1), 0);
  EXPECT_EQ(Runner->GetStepStars(1), 0);
  EXPECT_EQ(Runner->GetStepStars(0), -1);
  EXPECT_EQ(Runner->Mistakes(), 0);
  // The result is a bit set with one bit for each square; bit 7 is h1, so capturing the pawn is
  // not offered.
  EXPECT_EQ(Runner->TargetsFrom(0) & (uint64_t{1} << 7), 0u);  // h1 is the pawn's

  Move("a1a8");
  ASSERT_EQ(Overlays.back().Kind, okStar);
  EXPECT_EQ(Overlays.back().Squares, std::vector<int>{63});
  // A detour of two moves: the rook leaves a8 and returns, so the step takes 4 moves against a par
  // of 2.
  Move("a8a5");
  Move("a5a8");
  Move("a8h8");
  EXPECT_EQ(Runner->State(), rsStepComplete);
  EXPECT_GE(Runner->Mistakes(), 2);
  EXPECT_EQ(Feedback, "Every star collected, in 4 moves. It can be done in 2: shall we try again?");
  for (const TOverlayItem& item : Overlays) EXPECT_NE(item.Kind, okStar);

  Runner->Retry();
  // Retry puts the stars back and restarts the move count but keeps the mistakes, so a second try
  // cannot wipe out the first.
  EXPECT_EQ(Runner->Mistakes(), 2);
  Move("a1a8");
  Move("a8h8");
  EXPECT_EQ(Feedback, "Splendid! Every star in 2 moves.");
}

TEST_F(TutorialRunnerTest, QuizAnswers) {
  Open(R"({"kind": "quiz", "question": "q", "choices": [{"text": "a", "explanation": "No, a is wrong."},
          {"text": "b"}, {"text": "c", "correct": true, "explanation": "Yes: c."}]})");
  Runner->QuizAnswered(0);
  // Neither a choice already marked wrong nor an index past the end changes anything, so the first
  // explanation stays and WrongChoices holds each wrong choice once.
  Runner->QuizAnswered(0);
  Runner->QuizAnswered(5);
  EXPECT_EQ(Feedback, "No, a is wrong.");
  Runner->QuizAnswered(1);
  // Choice b has no explanation of its own, so the general text is used.
  EXPECT_EQ(Feedback, SNotQuite);
  EXPECT_EQ(Runner->WrongChoices(), (std::vector<int>{0, 1}));
  Runner->QuizAnswered(2);
  EXPECT_EQ(Runner->State(), rsStepComplete);
  EXPECT_EQ(Feedback, "Yes: c.");
  EXPECT_EQ(Completed, std::vector<int>{1});
}

TEST_F(TutorialRunnerTest, SequencesEndOnTheirLastPly) {
  const std::string fen = "4k3/8/8/8/8/8/8/4K3 w - - 0 1";
  Open(R"({"kind": "sequence", "text": "t", "fen": ")" + fen + R"(", "line": [
          {"move": "e1e2", "say": "Up."}, {"move": "e8e7", "say": "Me too."}]})");
  Move("e1d1");
  EXPECT_EQ(Runner->State(), rsShowingFeedback);
  Runner->Resume();
  Move("e1e2");
  // The runner plays e8e7 itself, and as that is the last ply the step ends there. The texts of
  // both plies are joined in one feedback.
  EXPECT_EQ(Runner->State(), rsStepComplete);
  EXPECT_EQ(Feedback, "Up.\n\nMe too.");
  EXPECT_EQ(Runner->Board()[52], -King);

  Open(R"({"kind": "sequence", "text": "t", "fen": ")" + fen + R"(", "line": [
          {"move": "e1e2", "alt": ["e1f2"]}, {"move": "e8e7"}, {"move": "e2e3"}]})");
  // The alternative is accepted as this ply, and the runner replies with e8e7. The next ply is
  // still e2e3, so f2e3 is rejected although it is legal.
  Move("e1f2");
  EXPECT_EQ(Runner->State(), rsAwaitingInput);
  EXPECT_EQ(Feedback, SPraise1);
  Move("f2e3");
  EXPECT_EQ(Runner->State(), rsShowingFeedback);
  Runner->Resume();
  // Goes back to the start of the line, not just to the last ply, so e1e2 can be played again.
  Runner->Retry();
  Move("e1e2");
  Move("e2e3");
  EXPECT_EQ(Runner->State(), rsStepComplete);
}

TEST_F(TutorialRunnerTest, ADemoEndsAtAnIllegalPly) {
  Open(R"({"kind": "demo", "fen": "4k3/8/8/8/8/8/8/4K3 w - - 0 1", "line": [
          {"move": "e1e2", "say": "One."}, {"move": "e2e3"}, {"move": "e8e7"}]})");
  EXPECT_EQ(Runner->State(), rsPresenting);
  EXPECT_TRUE(Runner->AdvanceDemo());
  EXPECT_EQ(Feedback, "One.");
  // After e1e2 it is Black's turn, so e2e3 cannot be played. The demo completes there instead of
  // getting stuck, and e8e7 is not reached.
  EXPECT_FALSE(Runner->AdvanceDemo());
  EXPECT_EQ(Runner->State(), rsStepComplete);
  EXPECT_FALSE(Runner->AdvanceDemo());
  EXPECT_TRUE(Runner->CanRetry());
  Runner->Next();
  EXPECT_EQ(LessonStarsGot, 3);
}

TEST_F(TutorialRunnerTest, HintsCountAndShowTheirOverlays) {
  Open(R"({"kind": "selectSquares", "text": "t", "placement": "8/8/8/8/8/8/8/8", "correct": ["a1"],
           "hints": [{"text": "Corner.", "overlays": [{"type": "highlight", "squares": ["a1"]}]}]})");
  ASSERT_TRUE(Runner->CanHint());
  Runner->Hint();
  EXPECT_EQ(Mark, fmInfo);
  EXPECT_EQ(Feedback, "Corner.");
  EXPECT_EQ(Overlays.back().Squares, std::vector<int>{0});
  // The only hint has been given, so no more are offered.
  EXPECT_FALSE(Runner->CanHint());
  Runner->SquareClicked(0);
  // No mistakes and one hint leave 2 stars.
  EXPECT_EQ(Completed, std::vector<int>{2});
}
