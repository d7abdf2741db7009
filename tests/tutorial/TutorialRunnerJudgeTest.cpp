/*
 * Checks how the runner judges moves: by an accepted list, by engine scores, by mates it sees on
 * the board, and by the result of a played-out game. Most tests open one step, make a move, look
 * at the state while a request is pending, then deliver a reply and look again. Scores in a reply
 * are from the view of the side that was asked to move. The later tests cover what surrounds a
 * verdict: refutations, overlays, praise and stars.
 */
#include <algorithm>

#include "TutorialRunnerFixture.h"
#include "U_TutorialStrings.h"

namespace {

constexpr const char* PawnFEN = "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1";
// White mates with e2e8, b8e8, e1e8.
constexpr const char* MateInTwoFEN = "1r4k1/5ppp/8/8/8/8/4RPPP/4R1K1 w - - 0 1";
constexpr const char* BackRankFEN = "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1";
// c1c7 leaves the black king on a8 without a move and not in check, which is stalemate.
constexpr const char* StalemateFEN = "k7/8/1K6/8/8/8/8/2Q5 w - - 0 1";
// g2g4 allows d8h4 mate.
constexpr const char* FoolsMateFEN = "rnbqkbnr/pppp1ppp/8/4p3/8/5P2/PPPPP1PP/RNBQKBNR w KQkq - 0 2";
// White's legal moves are a1a2, h2h3 and h2h4, and each of them allows h8a8 mate.
constexpr const char* DoomedFEN = "7r/8/8/8/8/8/2k4P/K7 w - - 0 1";

}  // namespace

// Two searches decide. The first gives White's best score before the move, the second Black's
// score after it, and their sum is what the move lost. With 120 and -80 the loss is 40, over the
// limit of 30, so the move is rejected; with 120 and -100 it is 20 and the move passes.
TEST_F(TutorialRunnerTest, WithinCentipawnsAddsTheBestScoreAndTheReplyScore) {
  Open(FindMoveStep(PawnFEN, R"("acceptEngine": {"withinCp": 30})"));
  const struct {
    int replyScore;
    TRunnerState state;
  } cases[] = {{-80, rsShowingFeedback}, {-100, rsStepComplete}};
  for (const auto& c : cases) {
    Runner->Retry();
    // Both passes share one engine, so the list is emptied to let the checks below count from
    // request 0.
    Engine->Requests.clear();
    Move("e2e4");
    EXPECT_EQ(Runner->State(), rsEvaluating);
    // The pawn already stands on e4 (square 28) while the verdict is pending.
    EXPECT_EQ(Shown[28], Pawn);
    ASSERT_EQ(Engine->Requests.size(), 1u);
    EXPECT_EQ(Engine->Requests[0].Limits.Level, 8);
    EXPECT_EQ(Engine->Requests[0].Side, White);
    // The best move differs from the one played, so its score alone settles nothing and a second
    // search follows.
    Engine->Reply(LegalOn(PawnFEN, "e2e3"), 120);
    ASSERT_EQ(Engine->Requests.size(), 2u);
    EXPECT_EQ(Engine->Requests[1].Limits.Level, 7);
    EXPECT_EQ(Engine->Requests[1].Side, Black);
    EXPECT_EQ(Engine->Requests[1].Positions.back()[28], Pawn);
    Engine->Reply(NoMove, c.replyScore);
    EXPECT_EQ(Runner->State(), c.state) << c.replyScore;
  }
  Runner->Retry();
  Engine->Requests.clear();
  Move("e2e4");
  // The engine's best move is the one played, so it is accepted without a second search.
  Engine->Reply(LegalOn(PawnFEN, "e2e4"), 5);
  EXPECT_EQ(Runner->State(), rsStepComplete);
  EXPECT_EQ(Engine->Requests.size(), 1u);
}

// One search of the position after the move is enough here, made for Black, who is to move. The
// score -99997 is a mate soon enough and passes; -99995 is a mate that comes too late and is
// rejected.
TEST_F(TutorialRunnerTest, MateInNKeepsTheInclusiveBound) {
  Open(FindMoveStep(MateInTwoFEN, R"("acceptEngine": {"mateIn": 2})"));
  const struct {
    int score;
    TRunnerState state;
  } cases[] = {{3 - 100000, rsStepComplete}, {5 - 100000, rsShowingFeedback}};
  for (const auto& c : cases) {
    Runner->Retry();
    Move("e2e8");
    ASSERT_EQ(Runner->State(), rsEvaluating);
    // Requests pile up over the two passes, so the newest one is read rather than the first.
    EXPECT_EQ(Engine->Requests.back().Limits.Level, 6);
    EXPECT_EQ(Engine->Requests.back().Side, Black);
    Engine->Reply(NoMove, c.score);
    EXPECT_EQ(Runner->State(), c.state) << c.score;
  }
}

// A mate in one can be checked on the board itself, so both the verdict and the missed-mate
// feedback come without a request. The same holds whether the step names the mate by mateIn or
// lists the move.
TEST_F(TutorialRunnerTest, MateInOneNeverSearchesAndAWrongAnswerHearsOfTheMissedMate) {
  for (const char* keys : {R"("acceptEngine": {"mateIn": 1})", R"("accept": ["a1a8"])"}) {
    Open(FindMoveStep(BackRankFEN, keys));
    Move("g1f1");
    EXPECT_EQ(Runner->State(), rsShowingFeedback) << keys;
    EXPECT_EQ(Feedback, SBlunderMissedMate) << keys;
    Runner->Retry();
    Move("a1a8");
    EXPECT_EQ(Runner->State(), rsStepComplete) << keys;
    EXPECT_TRUE(Engine->Requests.empty()) << keys;
  }
}

TEST_F(TutorialRunnerTest, StaleAndLateRepliesDoNothing) {
  Open(FindMoveStep(PawnFEN, R"("acceptEngine": {"withinCp": 30})"));
  Move("e2e4");
  // Copied, not referenced: the next Move appends to Requests, which may relocate its elements.
  const TFakeTutorialEngine::TRequest first = Engine->Requests.back();
  Runner->Retry();
  // This reply would have accepted e2e4, but Retry has already dropped the question it answers.
  first.Done(first.Id, LegalOn(PawnFEN, "e2e4"), 0);
  EXPECT_EQ(Runner->State(), rsAwaitingInput);
  Move("e2e4");
  const TFakeTutorialEngine::TRequest second = Engine->Requests.back();
  // An id other than the pending one is ignored, and the runner goes on waiting for the right one.
  second.Done(second.Id + 1, LegalOn(PawnFEN, "e2e4"), 0);
  EXPECT_EQ(Runner->State(), rsEvaluating);
  second.Done(second.Id, LegalOn(PawnFEN, "e2e4"), 0);
  EXPECT_EQ(Runner->State(), rsStepComplete);
  // A second delivery of an answered request must not reopen or spoil the completed step.
  second.Done(second.Id, NoMove, 0);
  EXPECT_EQ(Runner->State(), rsStepComplete);
}

// With no engine to ask, the runner must not stay in rsEvaluating, which nothing would ever end.
// The move counts as an ordinary mistake.
TEST_F(TutorialRunnerTest, WithoutAnEngineAnUnlistedAnswerIsRejectedAtOnce) {
  Open(FindMoveStep(PawnFEN, R"("acceptEngine": {"withinCp": 30})"), false);
  Move("e2e4");
  EXPECT_EQ(Runner->State(), rsShowingFeedback);
  EXPECT_EQ(Runner->Mistakes(), 1);
}

TEST_F(TutorialRunnerTest, TheCoachAsksOnlyAboutRealBlundersInAFullGame) {
  // Only the first case raises the question. The others go through because the coach is off, the
  // goal is not a full game, the move ends the game by stalemate, or the move merely misses a mate
  // without allowing one.
  const struct {
    const char* fen;
    const char* goal;
    bool coach;
    const char* move;
    TRunnerState state;
  } cases[] = {
      {FoolsMateFEN, "fullGame", true, "g2g4", rsConfirming},
      {FoolsMateFEN, "fullGame", false, "g2g4", rsOpponentMoving},
      {FoolsMateFEN, "checkmate", true, "g2g4", rsOpponentMoving},
      {StalemateFEN, "fullGame", true, "c1c7", rsStepComplete},
      {BackRankFEN, "fullGame", true, "g1f1", rsOpponentMoving},
  };
  for (const auto& c : cases) {
    Open(PlayOutStep(c.fen, c.goal));
    Runner->Coach = c.coach;
    Move(c.move);
    EXPECT_EQ(Runner->State(), c.state) << c.fen << " " << c.goal;
  }
  // Coach is left alone here, so this also shows that it is on by default.
  Open(PlayOutStep(FoolsMateFEN, "fullGame"));
  Move("g2g4");
  EXPECT_EQ(Mark, fmInfo);
  EXPECT_EQ(Feedback,
            "Are you sure? Look out! After that, your opponent has checkmate with Qh4#. Before each move, "
            "ask what your opponent threatens.");
  // Declining takes the move back and clears the question, leaving the board as it was before
  // g2g4.
  Runner->Confirm(false);
  EXPECT_EQ(Runner->State(), rsAwaitingInput);
  EXPECT_EQ(Mark, fmNone);
  EXPECT_EQ(Runner->Board(), FromFEN(FoolsMateFEN).Board);
  Move("g2g4");
  Runner->Confirm(true);
  EXPECT_EQ(Runner->State(), rsOpponentMoving);
  // The start and the position after g2g4: the declined first try has left no trace in the
  // history.
  EXPECT_EQ(Engine->Requests.back().Positions.size(), 2u);
}

TEST_F(TutorialRunnerTest, FullGamesEarnStarsByTheirResult) {
  Open(PlayOutStep(BackRankFEN, "fullGame"));
  Move("a1a8");
  EXPECT_EQ(Completed.back(), 3);
  EXPECT_EQ(Mark, fmGood);
  EXPECT_EQ(Feedback, SGameWon);

  Open(PlayOutStep(StalemateFEN, "fullGame"));
  Move("c1c7");
  EXPECT_EQ(Completed.back(), 2);

  Open(PlayOutStep(DoomedFEN, "fullGame"));
  // Since no move avoids the mate, the coach raises no question and the opponent is asked at once.
  Move("h2h3");
  ASSERT_EQ(Runner->State(), rsOpponentMoving);
  // The position after h2h3 is rebuilt here because the reply has to be a legal move for Black in
  // it. PlayMove also passes the turn in side.
  TBoard after = FromFEN(DoomedFEN).Board;
  int side = White;
  PlayMove(after, side, LegalOn(DoomedFEN, "h2h3"));
  Engine->Reply(LegalMove(TFenPosition{after, side}, "h8a8"), 99999);
  EXPECT_EQ(Runner->State(), rsStepComplete);
  EXPECT_EQ(Completed.back(), 1);
  EXPECT_EQ(Mark, fmInfo);
  EXPECT_EQ(Feedback, SGameLost);

  Open(PlayOutStep(DoomedFEN, "fullGame"));
  // Resigning works before any move has been made and earns the same single star as a loss.
  Runner->Resign();
  EXPECT_EQ(Completed.back(), 1);
  EXPECT_EQ(Mark, fmInfo);
  EXPECT_EQ(Feedback, SGameResigned);
}

TEST_F(TutorialRunnerTest, TakingBackReturnsToTheStart) {
  Open(PlayOutStep(StartPositionFEN, "fullGame"));
  EXPECT_FALSE(Runner->CanTakeBack());
  Move("e2e4");
  const TFakeTutorialEngine::TRequest& request = Engine->Requests.back();
  EXPECT_EQ(request.Side, Black);
  Engine->Reply(LegalMove(TFenPosition{request.Positions.back(), Black}, "e7e5"), 0);
  EXPECT_EQ(Runner->State(), rsAwaitingInput);
  ASSERT_TRUE(Runner->CanTakeBack());
  // One call undoes both plies, e7e5 and e2e4, so White is to move again and nothing is left to
  // take back.
  Runner->TakeBack();
  EXPECT_EQ(Runner->Board(), FromFEN(StartPositionFEN).Board);
  EXPECT_EQ(Runner->Side(), White);
  EXPECT_FALSE(Runner->CanTakeBack());
}

// Two useless replies leave the runner in rsOpponentMoving with no third request, so a failing
// engine cannot cause an endless loop. The learner can still retry or resign.
TEST_F(TutorialRunnerTest, AnOpponentWithoutAMoveIsAskedOnceMoreAndNeverHandsOverItsPieces) {
  Open(PlayOutStep(StartPositionFEN, "fullGame"));
  Move("e2e4");
  ASSERT_EQ(Engine->Requests.size(), 1u);
  Engine->Reply(NoMove, 0);
  EXPECT_EQ(Runner->State(), rsOpponentMoving);
  ASSERT_EQ(Engine->Requests.size(), 2u);
  Engine->Reply(LegalOn(StartPositionFEN, "d2d4"), 0);  // a move of the wrong side counts as none
  EXPECT_EQ(Runner->State(), rsOpponentMoving);
  EXPECT_EQ(Engine->Requests.size(), 2u);
  // Square 52 is e7. A black pawn offers no targets even though it is Black's turn and the engine
  // has given up.
  EXPECT_EQ(Runner->TargetsFrom(52), 0u);
  EXPECT_TRUE(Runner->CanRetry());
  Runner->Resign();
  EXPECT_EQ(Runner->State(), rsStepComplete);
}

TEST_F(TutorialRunnerTest, WhyShowsTheWrongMoveAndItsRefutationOnce) {
  Open(R"({"kind": "sequence", "text": "t", "fen": ")" + std::string(FoolsMateFEN) +
       R"(", "line": [{"move": "e2e4"}]})");
  Move("g2g4");
  ASSERT_EQ(Runner->State(), rsShowingFeedback);
  EXPECT_EQ(Overlays.back().Kind, okBadge);
  EXPECT_EQ(Overlays.back().Style, osDanger);
  // The badge marks g4 (square 30), where the wrong move ended.
  EXPECT_EQ(Overlays.back().Squares, std::vector<int>{30});
  Runner->Resume();
  EXPECT_EQ(Runner->State(), rsAwaitingInput);
  ASSERT_TRUE(Runner->CanShowWhy());
  // The refutation is a mate found on the board, so no request is made. The black queen appears on
  // h4 (square 31) with an arrow from d8 (59), and the explanation is then used up.
  Runner->ShowWhy();
  EXPECT_EQ(Runner->State(), rsShowingFeedback);
  EXPECT_EQ(Shown[31], -Queen);
  EXPECT_EQ(Overlays.back().Kind, okArrow);
  EXPECT_EQ(Overlays.back().FromSquare, 59);
  EXPECT_EQ(Overlays.back().ToSquare, 31);
  EXPECT_TRUE(Engine->Requests.empty());
  EXPECT_FALSE(Runner->CanShowWhy());

  // Without a known refutation the engine is asked for one.
  Open(FindMoveStep(PawnFEN, R"("accept": ["e2e4"])"));
  Move("e2e3");
  // Asked directly from the feedback, without Resume first.
  Runner->ShowWhy();
  ASSERT_EQ(Engine->Requests.size(), 1u);
  EXPECT_EQ(Engine->Requests[0].Positions.size(), 2u);
  EXPECT_EQ(Engine->Requests[0].Side, Black);
  TBoard after = FromFEN(PawnFEN).Board;
  int side = White;
  PlayMove(after, side, LegalOn(PawnFEN, "e2e3"));
  // The engine's reply is played on the shown board and drawn as the refutation: the black king
  // lands on d7 (square 51).
  Engine->Reply(LegalMove(TFenPosition{after, side}, "e8d7"), 0);
  EXPECT_EQ(Overlays.back().Kind, okArrow);
  EXPECT_EQ(Overlays.back().ToSquare, 51);
  EXPECT_EQ(Shown[51], -King);
}

TEST_F(TutorialRunnerTest, TheStepsOwnOverlaysLeaveTheBoardOnceAMoveChangesIt) {
  // Searches the whole list, because the runner adds items of its own, such as the last-move
  // highlight.
  const auto hasArrowFrom = [this](int square) {
    return std::any_of(Overlays.begin(), Overlays.end(),
                       [&](const TOverlayItem& item) { return item.Kind == okArrow && item.FromSquare == square; });
  };
  const std::string arrow = R"("overlays": [{"type": "arrow", "from": "e2", "to": "e4"}])";
  Open(FindMoveStep(PawnFEN, arrow + R"(, "accept": ["e2e4"])"));
  EXPECT_TRUE(hasArrowFrom(12));
  Move("e1d1");  // rejected: the board goes back to the step's position
  Runner->Resume();
  EXPECT_TRUE(hasArrowFrom(12));
  Move("e2e4");
  ASSERT_EQ(Runner->State(), rsStepComplete);
  EXPECT_FALSE(hasArrowFrom(12));
  EXPECT_EQ(Overlays.front().Kind, okHighlight);  // the move just played
  EXPECT_EQ(Overlays.front().Style, osLastMove);

  Open(R"({"kind": "sequence", "text": "t", "fen": ")" + std::string(PawnFEN) + R"(", )" + arrow +
       R"(, "line": [{"move": "e2e4", "overlays": [{"type": "arrow", "from": "e8", "to": "e7"}]},
                     {"move": "e8e7"}, {"move": "e1e2"}]})");
  // The runner plays e8e7 by itself after this move. The arrow that belongs to e2e4 is still shown
  // after that reply, while the step's own arrow from e2 is gone.
  Move("e2e4");
  ASSERT_EQ(Runner->State(), rsAwaitingInput);
  EXPECT_FALSE(hasArrowFrom(12));
  EXPECT_TRUE(hasArrowFrom(60));  // the played ply's own
}

TEST_F(TutorialRunnerTest, PraiseRotatesAcrossStepsAndTheLessonAveragesItsStars) {
  const std::string select = R"({"kind": "selectSquares", "text": "t", "placement": "8/8/8/8/8/8/8/8",
                                 "correct": ["a1"]})";
  Open(select + "," + select + "," + select + "," + select + "," + select);
  std::vector<std::string> praise;
  for (int step = 0; step < 5; ++step) {
    // One wrong click costs the second step a star but does not disturb the praise, which moves on
    // with each completed step and starts over at the fifth.
    if (step == 1) Runner->SquareClicked(9);
    Runner->SquareClicked(0);
    praise.push_back(Feedback);
    Runner->Next();
  }
  EXPECT_EQ(praise, (std::vector<std::string>{SPraise1, SPraise2, SPraise3, SPraise4, SPraise1}));
  EXPECT_EQ(Completed, (std::vector<int>{3, 2, 3, 3, 3}));
  // The mean of 3, 2, 3, 3, 3 is 2.8, which rounds to 3.
  EXPECT_EQ(LessonStarsGot, 3);
  EXPECT_EQ(Runner->State(), rsLessonComplete);
  Runner->Retry();
  EXPECT_EQ(Runner->State(), rsLessonComplete);
}

TEST(LessonStars, MeanRoundedHalfUp) {
  // 3, 2, 2 has a mean of 2.33 and gives 2, while 2, 3 has 2.5 and gives 3. An empty list and one
  // holding just zeros both give full stars.
  const struct {
    std::vector<int> stars;
    int lesson;
  } cases[] = {{{3, 2, 2}, 2}, {{3, 3, 2}, 3}, {{1, 1, 2}, 1}, {{}, 3}, {{2, 3}, 3}, {{1, 2}, 2}, {{0, 0}, 3}};
  for (const auto& c : cases) EXPECT_EQ(LessonStars(c.stars), c.lesson);
  // Both arguments weigh the same: each one costs a star, so a sum of 0, 1 or 2 leaves 3, 2 or 1.
  EXPECT_EQ(StepStars(0, 0), 3);
  EXPECT_EQ(StepStars(0, 1), 2);
  EXPECT_EQ(StepStars(1, 1), 1);
  EXPECT_EQ(ResultStars(grWin), 3);
  EXPECT_EQ(ResultStars(grDraw), 2);
  EXPECT_EQ(ResultStars(grNone), 1);
}
