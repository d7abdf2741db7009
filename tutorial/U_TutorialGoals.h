// Whether a play-out against the engine is won, lost or still going on,
// judged after every move of either side, with what the coach says.
#pragma once

#include <string>
#include <vector>

#include "U_LocalGameRules.h"
#include "U_TutorialTypes.h"

enum TGoalVerdict { gvPending, gvAchieved, gvFailed };
// From the learner's point of view.
enum TGameResult { grNone, grWin, grDraw, grLoss };

struct TGoalAttempt {
  int Learner = White;
  int LearnerMoves = 0;
  int StartBalance = 0;  // the learner's material balance at the start, in pawns
  bool Promoted = false;
  std::vector<std::string> History;  // repetition keys before the current position, oldest first
  bool Resigned = false;
};

struct TGoalOutcome {
  TGoalVerdict Verdict = gvPending;
  TGameStatus Status = gsPlaying;
  TGameResult GameResult = grNone;  // set when the game itself ended
  std::string Text;                 // lesson markup; empty while pending
};

// Board is the current position with Side to move.
TGoalOutcome EvaluateGoal(const TLessonStep& step, const TBoard& board, int side, const TGoalAttempt& attempt);
std::string DrawReasonText(TGameStatus status);
TGoalOutcome MakeOutcome(TGameStatus status, TGoalVerdict verdict, const std::string& text);
