// Teaches one lesson: walks its steps on a board of its own, judges the
// learner's input (with the engine where the step asks for it), and tells
// the window what to show through events raised only when set. Main thread
// only; every operation checks the state first and ignores input that does
// not fit it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "U_ChessTypes.h"
#include "U_TutorialEngine.h"
#include "U_TutorialFeedback.h"
#include "U_TutorialGoals.h"
#include "U_TutorialTypes.h"

enum TRunnerState {
  rsPresenting,       // a demo plays its line, advanced by the window's timer
  rsAwaitingInput,    // the learner may act (explain steps wait for Next)
  rsEvaluating,       // the engine judges a find-move answer
  rsShowingFeedback,  // a wrong answer or a failed goal is shown
  rsOpponentMoving,   // the engine finds the opponent's reply in a play-out
  rsConfirming,       // the coach asks whether to play a blunder
  rsStepComplete,
  rsLessonComplete,
};

enum TFeedbackMark { fmNone, fmGood, fmBad, fmInfo };

using TPositionEvent = std::function<void(const TBoard& board, int side, const TMove& lastMove, bool animate)>;
using TOverlaysEvent = std::function<void(const std::vector<TOverlayItem>& items)>;
using TFeedbackEvent = std::function<void(TFeedbackMark mark, const std::string& text)>;
using TStarsEvent = std::function<void(int stepIndex, int stars)>;

// 3 without mistakes or hints, 2 with one of them, else 1.
int StepStars(int mistakes, int hints);
int ResultStars(TGameResult result);
// The mean of the entries above 0, rounded half up; 3 when there are none.
int LessonStars(const std::vector<int>& stepStars);
// The two texts an empty line apart when both are given.
std::string JoinParagraphs(const std::string& first, const std::string& second);

class TLessonRunner {
 public:
  // Engine may be null: nothing is then searched.
  TLessonRunner(TLesson lesson, std::shared_ptr<ITutorialEngine> engine);
  ~TLessonRunner();
  TLessonRunner(const TLessonRunner&) = delete;
  TLessonRunner& operator=(const TLessonRunner&) = delete;

  void Start();
  void Next();
  void Retry();
  // The window's demo timer: True when a ply was played.
  bool AdvanceDemo();

  void MoveAttempted(const TCoordMove& move);
  void SquareClicked(int square);
  void PiecePlaced(int piece, int square);
  void QuizAnswered(int choice);
  void Hint();
  void ShowWhy();
  void Resume();
  void Confirm(bool play);
  void TakeBack();
  void Resign();
  // The engine adapter's callback.
  void EngineReplied(int id, const TMove& move, int score);

  bool CanHint() const;
  bool CanRetry() const;
  bool CanShowWhy() const;
  bool CanNext() const;
  bool CanResume() const;
  bool CanTakeBack() const;
  bool Awaiting() const { return FAwait != awNone; }
  // The best stars of a step so far: 0 for explain and demo steps and for
  // an index outside the lesson, -1 until an interactive step is completed.
  int GetStepStars(int index) const;
  uint64_t TargetsFrom(int square) const;
  std::vector<int8_t> TrayPieces() const;

  const TLesson& Lesson() const { return FLesson; }
  // The current step; an empty step when none is current.
  TLessonStep Step() const;
  int StepIndex() const { return FStepIndex; }
  TRunnerState State() const { return FState; }
  const TBoard& Board() const { return FBoard; }
  int Side() const { return FSide; }
  int Mistakes() const { return FMistakes; }
  int HintsUsed() const { return FHintsUsed; }
  const std::vector<int>& WrongChoices() const { return FWrongChoices; }
  // In full-game play-outs: ask before playing a blunder.
  bool Coach = true;

  std::function<void(int stepIndex)> OnStepStarted;
  TPositionEvent OnPosition;
  TOverlaysEvent OnOverlays;
  std::function<void(const std::string& text)> OnText;
  TFeedbackEvent OnFeedback;
  TStarsEvent OnStepCompleted;
  std::function<void(int stars)> OnLessonCompleted;
  std::function<void()> OnEngineReplied;

 private:
  enum TAwait { awNone, awOpponent, awWhy, awJudgeBest, awJudgeMove, awJudgeMate };

  const TLessonStep* Current() const;
  bool IsKind(TStepKind kind) const;
  void GoToStep(int index);
  void BeginStep();
  void NotifyPosition(bool animate);
  void NotifyFeedback(TFeedbackMark mark, const std::string& text);
  void ShowBoard(const TBoard& board, int side, const TMove& lastMove, bool animate);
  void ApplyMove(const TMove& move, bool animate);
  void CollectMove(const TCoordMove& attempt);
  void SequenceMove(const TCoordMove& attempt);
  void CancelEngine();

  void FindMoveAttempt(const TCoordMove& attempt);
  void PlayOutMove(const TCoordMove& attempt);
  void PlayLearnerMove(const TMove& move);
  bool CheckGoal(bool resigned);
  void AskOpponent();
  void OpponentReplied(const TMove& move);
  void Ask(TAwait await, std::vector<TBoard> positions, int side, TEngineLimits limits);
  void FinishJudging(bool accepted);
  void RejectMove(const TMove& move, bool alreadyShown);
  void ExplainAttempt(const TWrongMove& wrong);
  bool ExpectsMateInOne() const;
  std::vector<std::string> HistoryKeys() const;
  void StartWhySearch();
  void ShowRefutation(const TMove& reply);
  void CompleteStep(const std::string& text, TFeedbackMark mark);
  void CompleteLesson();
  std::string NextPraise();
  void PublishOverlays();

  TLesson FLesson;
  std::shared_ptr<ITutorialEngine> FEngine;
  int FStepIndex = -1;
  TRunnerState FState = rsPresenting;
  TBoard FBoard{};
  int FSide = White;
  int FLearner = White;
  TMove FLastMove = NoMove;
  std::vector<TBoard> FGame;
  int FMistakes = 0;
  int FHintsUsed = 0;
  std::vector<int> FStepStars;
  int FPly = 0;
  std::vector<int> FFound;
  int FWrongSquare = NoSquare;
  std::vector<int> FWrongChoices;
  uint64_t FCollected = 0;
  int FMoves = 0;
  int FStartBalance = 0;
  bool FPromoted = false;
  TGameResult FResult = grNone;
  TAwait FAwait = awNone;
  int FAwaiting = 0;
  bool FOpponentAskedAgain = false;  // a reply without a move was asked for once more
  TMove FPending = NoMove;
  int FJudgeBest = 0;
  TMove FShown = NoMove;
  TMove FWhyMove = NoMove;
  TMove FWhyReply = NoMove;
  bool FWhyShown = false;
  int FPraise = 0;
  std::vector<TOverlayItem> FPlyOverlays;
  std::vector<TOverlayItem> FHintOverlays;
  std::vector<TOverlayItem> FFeedbackOverlays;
};
