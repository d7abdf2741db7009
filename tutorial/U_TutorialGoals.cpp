/*
 * Judges a play-out position from the step's goal and the counters in TGoalAttempt, which the
 * caller keeps up to date. EvaluateGoal tests in a fixed order: resignation, a game that has
 * ended, the goal itself, then the move limit. A mate or draw on the board therefore settles the
 * matter before any material or move count is looked at.
 */
#include "U_TutorialGoals.h"

#include <fmt/printf.h>

#include "U_TutorialStrings.h"

namespace {

TGoalOutcome GameOver(TGameStatus status, TGoalVerdict verdict, TGameResult result, const std::string& text) {
  TGoalOutcome outcome = MakeOutcome(status, verdict, text);
  outcome.GameResult = result;
  return outcome;
}

bool LearnerStandsOn(const TBoard& board, int learner, int square) {
  // Piece codes carry their side's sign, so the product is positive only for the learner's own
  // piece. The range test must come first, as it guards the index.
  return square >= 0 && square < 64 && board[square] * learner > 0;
}

}  // namespace

std::string DrawReasonText(TGameStatus status) {
  switch (status) {
    case gsStalemate: return SDrawStalemate;
    case gsInsufficientMaterial: return SDrawMaterial;
    case gsFiftyMoves: return SDrawFifty;
    case gsRepetition: return SDrawRepetition;
    default: return {};
  }
}

TGoalOutcome MakeOutcome(TGameStatus status, TGoalVerdict verdict, const std::string& text) {
  TGoalOutcome outcome;
  outcome.Status = status;
  outcome.Verdict = verdict;
  outcome.Text = text;
  return outcome;
}

TGoalOutcome EvaluateGoal(const TLessonStep& step, const TBoard& board, int side, const TGoalAttempt& attempt) {
  const TGameStatus status = GameStatus(board, side, attempt.History);
  // With the learner to move the opponent has just replied, so a checkmate here is the learner's
  // loss.
  const bool learnerToMove = side == attempt.Learner;
  const bool fullGame = step.Goal == pgFullGame;
  // A full game only has to be played to its end, so even a loss achieves it.
  if (attempt.Resigned) return GameOver(status, fullGame ? gvAchieved : gvFailed, grLoss, SGameResigned);
  if (status == gsCheckmate && learnerToMove) {
    return fullGame ? GameOver(status, gvAchieved, grLoss, SGameLost) : GameOver(status, gvFailed, grLoss, SGoalMated);
  }
  if (status == gsCheckmate) return GameOver(status, gvAchieved, grWin, fullGame ? SGameWon : SGoalCheckmate);
  if (status != gsPlaying) {
    const bool drawIsEnough = step.Goal == pgDrawHeld || step.Goal == pgSurvive || fullGame;
    return drawIsEnough ? GameOver(status, gvAchieved, grDraw, fmt::sprintf(SGoalDrawn, DrawReasonText(status)))
                        : GameOver(status, gvFailed, grDraw, fmt::sprintf(SGoalDrawNotEnough, DrawReasonText(status)));
  }
  const int gain = MaterialBalance(board, attempt.Learner) - attempt.StartBalance;
  if (step.Goal == pgPromote && attempt.Promoted) return MakeOutcome(status, gvAchieved, SGoalPromoted);
  if (step.Goal == pgReachSquare && LearnerStandsOn(board, attempt.Learner, step.GoalSquare)) {
    return MakeOutcome(status, gvAchieved, SGoalReached);
  }
  // Being down two pawns is still accepted: a start balance of 1 and a balance of -1 give -2,
  // while -2 gives -3 and fails.
  if (step.Goal == pgDrawHeld && learnerToMove && gain < -2) return MakeOutcome(status, gvFailed, SGoalMaterialLost);
  // Waiting for the reply keeps a piece that is taken back at once from counting as won.
  if (step.Goal == pgWinMaterial && learnerToMove && gain >= step.GoalMaterial) {
    return MakeOutcome(status, gvAchieved, SGoalMaterialWon);
  }
  // The goal tests stand above this one, so reaching the goal on the last allowed move still
  // succeeds. A limit of 0 never ends the play-out.
  if (learnerToMove && step.MoveLimit >= 1 && attempt.LearnerMoves >= step.MoveLimit) {
    if (step.Goal == pgDrawHeld || step.Goal == pgSurvive) return MakeOutcome(status, gvAchieved, SGoalHeld);
    return MakeOutcome(status, gvFailed, fmt::sprintf(SGoalOutOfMoves, step.MoveLimit));
  }
  return MakeOutcome(status, gvPending, "");
}
