// The open lesson: the runner joined to the board and the panel, the
// controls kept in step with the runner, and the timer that paces
// demonstrations and takes back wrong moves.
#include "U_TutorialForm.h"

#include <algorithm>

#include "U_Settings.h"
#include "U_TutorialBoard.h"
#include "U_TutorialHome.h"
#include "U_TutorialLesson.h"
#include "U_TutorialStrings.h"

namespace {

// The delay counts from the first UpdateControls call that finds the runner able to resume, not
// from the move itself.
constexpr int ResumeDelayMs = 1500;    // a rejected move stays on the board this long
constexpr int WhyDelayMs = 2600;       // the refutation stays this long after the why button
constexpr int ResumePostponeMs = 300;  // while an engine reply is awaited or a piece slides
// The first ply follows sooner than the later ones: 650 ms after UpdateControls finds a
// demonstration presenting, then 1300 ms between plies.
constexpr int DemoFirstPlyMs = 650;
constexpr int DemoPlyMs = 1300;
constexpr int DemoPostponeMs = 200;  // while a piece slides

TBadgeMark BadgeOf(TFeedbackMark mark) {
  switch (mark) {
    case fmGood: return bmGood;
    case fmBad: return bmBad;
    case fmInfo: return bmInfo;
    case fmNone: break;
  }
  return bmNone;
}

// The board takes input only while the runner awaits it. A quiz or a demonstration falls to the
// default and leaves the board inert; quiz answers come from the panel's choice buttons instead.
TBoardInput InputFor(TRunnerState state, TStepKind kind) {
  if (state != rsAwaitingInput) return biNone;
  switch (kind) {
    case skSelectSquares: return biSquares;
    case skCollect:
    case skFindMove:
    case skSequence:
    case skPlayOut: return biMoves;
    case skSetup: return biSetup;
    default: return biNone;
  }
}

}  // namespace

// Drops the old runner and its deadlines before touching the board, then creates, wires and starts
// the new one. Wiring must come before Start, or whatever Start raises would reach neither board
// nor panel. The course index serves only to decide whether legal moves are shown.
void TTutorialForm::OpenLesson(const TLesson& lesson, int courseIndex) {
  FRunner.reset();
  FResumeAt = FDemoAt = 0;
  // An empty tray key matches the empty tray set below. A choices key always holds a colon, so an
  // empty one forces the next UpdateChoices to rebuild.
  FTrayKey.clear();
  FChoicesKey.clear();
  FLastState = rsLessonComplete;
  FBoard->SetTray({});
  FBoard->SetOverlays({});
  FBoard->SetInverted(lesson.Orientation < 0);
  FBoard->SetShowLegalMoves(LegalMovesWanted(FCourses, courseIndex, ReadIntegerSetting("TutorialLegalMoves", 0)));
  FHome->hide();
  FPanel->show();
  FPanel->ShowLesson(lesson.Title, int(lesson.Steps.size()));
  FRunner = std::make_unique<TLessonRunner>(lesson, FEngine.Engine);
  FRunner->Coach = ReadBoolSetting("TutorialCoach", true);
  WireRunner();
  FRunner->Start();
  UpdateControls();
}

void TTutorialForm::WireRunner() {
  TLessonRunner& runner = *FRunner;
  // A new step voids both deadlines, so a delay begun in the previous step cannot fire in this
  // one.
  runner.OnStepStarted = [this](int index) {
    FResumeAt = FDemoAt = 0;
    FChoicesKey.clear();
    FPanel->SetStep(index);
  };
  runner.OnPosition = [this](const TBoard& board, int, const TMove& lastMove, bool animate) {
    FBoard->SetPosition(board, lastMove, animate);
  };
  runner.OnOverlays = [this](const std::vector<TOverlayItem>& items) { FBoard->SetOverlays(items); };
  runner.OnText = [this](const std::string& text) { FPanel->SetText(text); };
  runner.OnFeedback = [this](TFeedbackMark mark, const std::string& text) { FPanel->SetFeedback(BadgeOf(mark), text); };
  runner.OnStepCompleted = [this](int, int) { UpdateControls(); };
  runner.OnEngineReplied = [this] { UpdateControls(); };
  runner.OnLessonCompleted = [this](int stars) { LessonCompleted(stars); };
}

void TTutorialForm::WirePanel() {
  TTutorialLessonFrame& panel = *FPanel;
  panel.OnHint = [this] { Act([](TLessonRunner& r) { r.Hint(); }); };
  panel.OnRetry = [this] {
    Act([this](TLessonRunner& r) {
      FResumeAt = FDemoAt = 0;
      r.Retry();
    });
  };
  panel.OnWhy = [this] {
    Act([this](TLessonRunner& r) {
      r.ShowWhy();
      // Set before Act calls UpdateControls, which finds a deadline already present and so does
      // not replace it with the shorter ResumeDelayMs.
      FResumeAt = Now() + WhyDelayMs;
    });
  };
  panel.OnNext = [this] { Act([](TLessonRunner& r) { r.Next(); }); };
  panel.OnConfirm = [this](bool play) { Act([play](TLessonRunner& r) { r.Confirm(play); }); };
  panel.OnTakeBack = [this] { Act([](TLessonRunner& r) { r.TakeBack(); }); };
  panel.OnResign = [this] { Act([](TLessonRunner& r) { r.Resign(); }); };
  panel.OnChoice = [this](int index) { Act([index](TLessonRunner& r) { r.QuizAnswered(index); }); };
  // The last three callbacks leave the lesson or replace it, so they use Guarded alone and, unlike
  // Act, need no runner.
  panel.OnBack = [this] { Guarded([this] { ShowHome(); }); };
  panel.OnHome = [this] { Guarded([this] { ShowHome(); }); };
  panel.OnNextLesson = [this] { Guarded([this] { OpenNextLesson(); }); };
}

// Runs one action on the runner and then brings the controls into step with the state it left.
// Without an open lesson it does nothing.
void TTutorialForm::Act(const std::function<void(TLessonRunner&)>& action) {
  Guarded([&] {
    if (!FRunner) return;
    action(*FRunner);
    UpdateControls();
  });
}

void TTutorialForm::LessonCompleted(int stars) {
  FProgress->RecordStars(FLessonId, stars);
  SaveProgress();
  // Input is switched off here because UpdateControls returns early for a completed lesson and
  // would leave the board as it was.
  FBoard->SetInput(biNone);
  FPanel->ShowComplete(stars, !NextLessonAfter(FCourses, FLessonId).empty());
}

// Derives every control from the runner's current state, so it can be called after any change and
// as often as needed. It does nothing without a runner, with a step index out of range or once the
// lesson is complete.
void TTutorialForm::UpdateControls() {
  if (!FRunner) return;
  const TLessonRunner& runner = *FRunner;
  const int index = runner.StepIndex();
  const int count = int(runner.Lesson().Steps.size());
  const TRunnerState state = runner.State();
  if (index < 0 || index >= count || state == rsLessonComplete) return;
  const TLessonStep& step = runner.Lesson().Steps[index];
  FBoard->SetInput(InputFor(state, step.Kind));
  UpdateTray();
  UpdateChoices();
  FPanel->SetButtons(runner.CanHint(), runner.CanRetry(), runner.CanShowWhy(), runner.CanNext(),
                     step.Kind == skDemo ? SReplay : SRetry, index == count - 1 ? SFinish : SNext);
  FPanel->SetGameButtons(
      state == rsConfirming, runner.CanTakeBack(),
      step.Kind == skPlayOut && step.Goal == pgFullGame && (state == rsAwaitingInput || state == rsOpponentMoving));
  // Only the change into evaluation shows the thinking note; a later refresh in the same state
  // leaves the feedback alone.
  if (state == rsEvaluating && FLastState != rsEvaluating) FPanel->SetFeedback(bmInfo, SThinking);
  FLastState = state;
  // Zero means no deadline. Arming only from zero keeps repeated refreshes from pushing it back:
  // set at 10000 for 11500, it stays 11500 when this runs again at 10400.
  if (runner.CanResume() && FResumeAt == 0) FResumeAt = Now() + ResumeDelayMs;
  if (step.Kind == skDemo && state == rsPresenting && FDemoAt == 0) FDemoAt = Now() + DemoFirstPlyMs;
}

// The tray is set again only when its content differs. Pieces 1 and -2 give the key "1,-2,"; the
// commas keep 1, 2 apart from 12.
void TTutorialForm::UpdateTray() {
  const std::vector<int8_t> pieces = FRunner->TrayPieces();
  std::string key;
  for (int8_t piece : pieces) key += std::to_string(piece) + ",";
  if (key == FTrayKey) return;
  FTrayKey = key;
  FBoard->SetTray(pieces);
}

void TTutorialForm::UpdateChoices() {
  const TLessonRunner& runner = *FRunner;
  const TLessonStep step = runner.Step();
  const bool awaiting = runner.State() == rsAwaitingInput;
  std::vector<std::string> texts;
  if (step.Kind == skQuiz)
    for (const TQuizChoice& choice : step.Choices) texts.push_back(choice.Text);
  // The key holds all that changes the buttons within a step: step 2, awaiting, with choices 0 and
  // 3 wrong gives "2:1,0,3". An equal key spares the panel from rebuilding its buttons at each
  // refresh.
  std::string key = std::to_string(runner.StepIndex()) + ":" + (awaiting ? "1" : "0");
  for (int wrong : runner.WrongChoices()) key += "," + std::to_string(wrong);
  if (key == FChoicesKey) return;
  FChoicesKey = key;
  FPanel->SetChoices(texts, runner.WrongChoices(), awaiting);
}

void TTutorialForm::TimerTick() {
  if (!FRunner) return;
  const int64_t now = Now();
  if (FResumeAt != 0 && now >= FResumeAt) {
    if (FRunner->Awaiting() || FBoard->Sliding()) {
      FResumeAt = now + ResumePostponeMs;
    } else {
      // Cleared before Resume, so that UpdateControls can arm a new deadline.
      FResumeAt = 0;
      FRunner->Resume();
      UpdateControls();
    }
  }
  // Both are tested again, since Resume may have run callbacks that changed them. A demonstration
  // armed just above lies later than now and waits for another tick.
  if (!FRunner || FDemoAt == 0 || now < FDemoAt) return;
  if (FBoard->Sliding()) {
    FDemoAt = now + DemoPostponeMs;
    return;
  }
  FDemoAt = 0;
  // Set before UpdateControls, which would otherwise give a demonstration still presenting the
  // shorter first-ply delay.
  if (FRunner->AdvanceDemo()) FDemoAt = now + DemoPlyMs;
  UpdateControls();
}
