// The side panel of the tutorial window while a lesson runs: title and back
// button, a row of step dots, the step's marked-up text, quiz choices, a
// feedback box with a badge, the step buttons, the game buttons of play-out
// steps and, at the end, the completion view with the stars earned. It holds
// no lesson logic: the window drives it and forwards its buttons.
#pragma once

#include <QFrame>
#include <QPointF>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "U_TutorialWidgets.h"
#include "U_TutorialTitle.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

enum TStepDotKind { sdDone, sdCurrent, sdAhead };

struct TStepDot {
  QPointF Centre;
  double Radius = 0;
  TStepDotKind Kind = sdAhead;
};

// The dots of Count steps with step Index current, in a strip Height high.
std::vector<TStepDot> StepDots(int count, int index, double height);

class TStepDotsView : public QWidget {
  Q_OBJECT

 public:
  explicit TStepDotsView(QWidget* parent);
  void SetSteps(int count, int index);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int FCount = 0;
  int FIndex = 0;
};

class TTutorialLessonFrame : public QFrame {
  Q_OBJECT

 public:
  explicit TTutorialLessonFrame(QWidget* parent = nullptr);

  void ApplyPalette();
  // A new lesson: title, step count, first step, the lesson view shown.
  void ShowLesson(const std::string& title, int stepCount);
  void SetStep(int index);
  void SetText(const std::string& markup);
  // The box shows exactly when the text is not empty; the badge unless bmNone.
  void SetFeedback(TBadgeMark mark, const std::string& markup);
  void SetChoices(const std::vector<std::string>& texts, const std::vector<int>& wrong, bool enabled);
  void SetButtons(bool hint, bool retry, bool why, bool next, const std::string& retryText,
                  const std::string& nextText);
  void SetGameButtons(bool confirming, bool takeBack, bool resign);
  void ShowComplete(int stars, bool hasNext);
  // The completion view is showing.
  bool Completed() const;

  int StepCount() const { return FStepCount; }
  int StepIndex() const { return FStepIndex; }

  // Raised only when assigned.
  std::function<void()> OnBack, OnHint, OnRetry, OnWhy, OnNext, OnTakeBack, OnResign, OnNextLesson, OnHome;
  std::function<void(bool play)> OnConfirm;
  std::function<void(int index)> OnChoice;

  QFrame* Panel;
  QPushButton* BackButton;
  TFittedLabel* TitleLabel;
  TStepDotsView* StepDotsBox;
  QScrollArea* Scroll;
  TMarkupView* Text;
  QWidget* Choices;
  QFrame* FeedbackBox;
  TBadgeView* Badge;
  TMarkupView* FeedbackText;
  QWidget* CompleteBox;
  QLabel* CompleteTitle;
  TStarsView* CompleteStars;
  QLabel* CompleteText;
  QPushButton* NextLessonButton;
  QPushButton* HomeButton;
  QWidget* GameBar;
  QPushButton* PlayButton;
  QPushButton* ThinkButton;
  QPushButton* TakeBackButton;
  QPushButton* ResignButton;
  QWidget* ButtonBar;
  QPushButton* HintButton;
  QPushButton* RetryButton;
  QPushButton* WhyButton;
  QPushButton* NextButton;

 private:
  void BuildHeader(QVBoxLayout* layout);
  void BuildScroll(QWidget* body);
  void BuildFeedback(QVBoxLayout* content);
  void BuildComplete(QWidget* body);
  void BuildGameBar(QVBoxLayout* layout);
  void BuildButtonBar(QVBoxLayout* layout);
  void RebuildChoices();
  void FitFeedbackBox();
  void Raise(const std::function<void()>& event) const;

  std::vector<std::string> FChoiceTexts;
  std::vector<int> FChoiceWrong;
  bool FChoicesEnabled = false;
  int FStepCount = 0;
  int FStepIndex = 0;
};
