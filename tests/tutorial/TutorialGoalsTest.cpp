/*
 * Checks EvaluateGoal against fixed chess positions. A table drives the first test: each row
 * becomes a lesson step plus an attempt, and the returned verdict, game result, text and status
 * are compared. The second test reuses one attempt object and changes its history, start balance
 * and learner between calls, so its blocks depend on their order. Positions come from FEN strings,
 * which also supply the side to move.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../core/RulesFixture.h"
#include "U_TutorialGoals.h"
#include "U_TutorialStrings.h"

namespace {

// The two rook pairs differ only in the side to move, and that decides some verdicts. Survive at
// 10 of 10 moves is pending while Black is to move and achieved once White is, so the opponent's
// reply must come first. Winning or losing material waits in the same way.
constexpr const char* RookUpWhiteToMove = "4k3/8/8/8/8/8/8/R3K3 w - - 0 1";
constexpr const char* RookUpBlackToMove = "4k3/8/8/8/8/8/8/R3K3 b - - 0 1";
constexpr const char* RookDownWhiteToMove = "r3k3/8/8/8/8/8/8/4K3 w - - 0 1";
constexpr const char* RookDownBlackToMove = "r3k3/8/8/8/8/8/8/4K3 b - - 0 1";
// The rook on a8 checks along the eighth rank and Black's own pawns on f7, g7 and h7 block the
// king's escape. WhiteMated mirrors this on the first rank.
constexpr const char* BlackMated = "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1";
constexpr const char* WhiteMated = "6k1/8/8/8/8/8/5PPP/r5K1 w - - 0 1";
// The king on a8 is not attacked, but the queen on c7 covers a7, b7 and b8, so Black has no move.
constexpr const char* BlackStalemated = "k7/2Q5/1K6/8/8/8/8/8 b - - 0 1";

struct TGoalCase {
  TPlayOutGoal goal;
  int moveLimit;
  const char* fen;
  int learnerMoves;
  bool promoted;
  bool resigned;
  TGoalVerdict verdict;
  TGameResult result;
  std::string text;
};

}  // namespace

// Mating the opponent achieves every goal listed here, even promotion or survival, while a full
// game counts as achieved whether it is won, lost, drawn or resigned.
TEST(EvaluateGoal, VerdictsByGoal) {
  // The same move count can mean opposite things: with White to move after 10 of 10 moves,
  // pgSurvive is achieved but pgCheckmate has run out of moves. Promotion and reaching the square
  // count at once, with Black still to reply.
  const TGoalCase cases[] = {
      // The learner plays White; the goal square is a1 and the material to win 3.
      {pgSurvive, 10, RookUpBlackToMove, 10, false, false, gvPending, grNone, ""},
      {pgSurvive, 10, RookUpWhiteToMove, 10, false, false, gvAchieved, grNone, SGoalHeld},
      {pgSurvive, 10, WhiteMated, 10, false, false, gvFailed, grLoss, SGoalMated},
      {pgSurvive, 10, RookUpWhiteToMove, 9, false, false, gvPending, grNone, ""},
      {pgDrawHeld, 10, RookDownBlackToMove, 3, false, false, gvPending, grNone, ""},
      {pgDrawHeld, 10, RookDownWhiteToMove, 3, false, false, gvFailed, grNone, SGoalMaterialLost},
      {pgDrawHeld, 10, BlackStalemated, 3, false, false, gvAchieved, grDraw, "A draw: stalemate. Well defended!"},
      {pgWinMaterial, 0, RookUpBlackToMove, 3, false, false, gvPending, grNone, ""},
      {pgWinMaterial, 0, RookUpWhiteToMove, 3, false, false, gvAchieved, grNone, SGoalMaterialWon},
      {pgCheckmate, 10, RookUpWhiteToMove, 10, false, false, gvFailed, grNone,
       "Not quite: the goal was to do it within 10 moves. Try again!"},
      {pgCheckmate, 0, BlackStalemated, 3, false, false, gvFailed, grDraw,
       "The game is drawn (stalemate), and here we were playing to win. Try again!"},
      {pgCheckmate, 0, "4k3/8/8/8/8/8/8/4K3 w - - 0 1", 3, false, false, gvFailed, grDraw,
       "The game is drawn (neither side has enough material left to checkmate), and here we were playing to win. "
       "Try again!"},
      {pgCheckmate, 0, "4k3/8/8/8/8/8/8/R3K3 w - - 100 80", 3, false, false, gvFailed, grDraw,
       "The game is drawn (fifty moves without a capture or a pawn move), and here we were playing to win. Try "
       "again!"},
      {pgCheckmate, 0, BlackMated, 3, false, false, gvAchieved, grWin, SGoalCheckmate},
      {pgPromote, 0, BlackMated, 3, false, false, gvAchieved, grWin, SGoalCheckmate},
      {pgReachSquare, 0, BlackMated, 3, false, false, gvAchieved, grWin, SGoalCheckmate},
      {pgWinMaterial, 0, BlackMated, 3, false, false, gvAchieved, grWin, SGoalCheckmate},
      {pgSurvive, 10, BlackMated, 3, false, false, gvAchieved, grWin, SGoalCheckmate},
      {pgPromote, 0, RookUpBlackToMove, 3, true, false, gvAchieved, grNone, SGoalPromoted},
      {pgPromote, 0, RookUpBlackToMove, 3, false, false, gvPending, grNone, ""},
      {pgReachSquare, 0, "4k3/8/8/8/8/8/8/R3K3 b - - 0 1", 3, false, false, gvAchieved, grNone, SGoalReached},
      {pgReachSquare, 0, "4k3/8/8/8/8/8/8/r3K3 b - - 0 1", 3, false, false, gvPending, grNone, ""},
      {pgCheckmate, 0, RookUpBlackToMove, 3, false, true, gvFailed, grLoss, SGameResigned},
      {pgFullGame, 0, RookUpWhiteToMove, 3, false, true, gvAchieved, grLoss, SGameResigned},
      {pgFullGame, 0, WhiteMated, 30, false, false, gvAchieved, grLoss, SGameLost},
      {pgFullGame, 0, BlackMated, 30, false, false, gvAchieved, grWin, SGameWon},
      {pgFullGame, 0, BlackStalemated, 30, false, false, gvAchieved, grDraw, "A draw: stalemate. Well defended!"},
  };
  for (const TGoalCase& c : cases) {
    TLessonStep step;
    step.Kind = skPlayOut;
    step.Goal = c.goal;
    step.MoveLimit = c.moveLimit;
    step.GoalMaterial = 3;
    // Squares count from a1 as 0, so the white rook on a1 has reached the goal. A black rook there
    // leaves it pending.
    step.GoalSquare = 0;
    const TFenPosition position = FromFEN(c.fen);
    TGoalAttempt attempt;
    attempt.LearnerMoves = c.learnerMoves;
    attempt.Promoted = c.promoted;
    attempt.Resigned = c.resigned;
    const TGoalOutcome outcome = EvaluateGoal(step, position.Board, position.Side, attempt);
    SCOPED_TRACE(std::string(c.fen) + " goal " + std::to_string(c.goal));
    EXPECT_EQ(outcome.Verdict, c.verdict);
    EXPECT_EQ(outcome.GameResult, c.result);
    EXPECT_EQ(outcome.Text, c.text);
    // The expected status is computed from the board with no history, so rows need not state it.
    EXPECT_EQ(outcome.Status, GameStatus(position.Board, position.Side, {}));
  }
}

TEST(EvaluateGoal, RepetitionDrawsAndMaterialCountsFromTheStart) {
  TLessonStep step;
  step.Kind = skPlayOut;
  const TFenPosition position = FromFEN(RookUpWhiteToMove);
  const std::string key = RepetitionKey(position.Board, position.Side);
  TGoalAttempt attempt;
  // The key stands twice in the history, and the position being judged is its third occurrence.
  attempt.History = {key, "other", key};
  const TGoalOutcome drawn = EvaluateGoal(step, position.Board, position.Side, attempt);
  EXPECT_EQ(drawn.Verdict, gvFailed);
  EXPECT_EQ(drawn.Status, gsRepetition);
  EXPECT_EQ(drawn.Text,
            "The game is drawn (the same position three times), and here we were playing to win. Try again!");

  step.Goal = pgWinMaterial;
  step.GoalMaterial = 3;
  // The repetition must go before the material checks, or the position would still count as drawn.
  attempt.History.clear();
  // A rook counts 5, so starting from 5 gains 0 of the needed 3. Starting from 2 gains exactly 3,
  // which is enough.
  attempt.StartBalance = 5;
  EXPECT_EQ(EvaluateGoal(step, position.Board, position.Side, attempt).Verdict, gvPending);
  attempt.StartBalance = 2;
  EXPECT_EQ(EvaluateGoal(step, position.Board, position.Side, attempt).Verdict, gvAchieved);

  const TFenPosition black = FromFEN(RookUpBlackToMove);
  attempt.Learner = Black;
  // The balance is seen from the learner's side: Black goes from -8 to -5, again a gain of 3.
  attempt.StartBalance = -8;
  EXPECT_EQ(EvaluateGoal(step, black.Board, black.Side, attempt).Verdict, gvAchieved);
}
