// The side panel of the tutorial window while no lesson is open: a title
// with a settings button, a notice when something could not be read, a card
// offering the lesson to continue, a button
// to skip the basic courses, and a scrolling list of courses, each a header
// (title and stars earned) over a grid of lesson cards. It shows what the
// window gives it and reports clicks; it reads neither courses nor progress.
#pragma once

#include <QFrame>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "U_TutorialForm_Model.h"
#include "U_TutorialTitle.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

inline constexpr int LessonCardWidth = 148;
inline constexpr int LessonCardHeight = 82;
inline constexpr int LessonCardGap = 8;

// How a grid of cards fits a flow of that width: cards per row (at least
// one), rows, and the flow's height.
struct TFlowFit {
  int PerRow = 1;
  int Rows = 0;
  int Height = 0;
};
TFlowFit FitFlow(double width, int cards);

// The tooltip of a lesson card: the whole title in bold over the lesson's
// objective, each on one line and shown as it stands.
QString LessonCardTip(const std::string& title, const std::string& objective);

// One lesson on the home panel; clickable unless it is coming soon. Its
// tooltip names the whole title and the lesson's objective.
class TLessonCard : public QFrame {
  Q_OBJECT

 public:
  TLessonCard(QWidget* parent, const std::string& id, const std::string& title, int stars, TLessonCardState state,
              const std::string& objective);
  const std::string& LessonId() const { return FId; }
  TLessonCardState State() const { return FState; }
  void ApplyPalette();
  std::function<void()> OnClick;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  std::string FId;
  TLessonCardState FState;
};

// The cards of one course in rows, refitted whenever its width changes.
class TCardFlow : public QWidget {
  Q_OBJECT

 public:
  explicit TCardFlow(QWidget* parent);
  void Add(TLessonCard* card);
  const std::vector<TLessonCard*>& Cards() const { return FCards; }
  void Fit();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::vector<TLessonCard*> FCards;
};

class TTutorialHomeFrame : public QFrame {
  Q_OBJECT

 public:
  explicit TTutorialHomeFrame(QWidget* parent = nullptr);

  // Panel, continue card and lesson cards take the board palette's colours.
  void ApplyPalette();
  // Removes every course and card.
  void Clear();
  // A course header and an empty grid that later lessons go into.
  void AddCourse(const std::string& title, int earned, int possible);
  // A card in the last course's grid; nothing before the first course.
  void AddLesson(const std::string& id, const std::string& title, int stars, TLessonCardState state,
                 const std::string& objective = "");
  // The continue card shows Caption for lesson Id; an empty Id hides it.
  void SetContinue(const std::string& id, const std::string& caption);
  void SetSkipVisible(bool visible);
  // The notice shows Text; an empty Text hides it.
  void SetNotice(const std::string& text);

  // Raised only when assigned.
  std::function<void(const std::string& lessonId)> OnOpenLesson;
  std::function<void()> OnSkipBasics;
  std::function<void(QWidget* settingsButton)> OnSettings;

  const std::vector<TCardFlow*>& Flows() const { return FFlows; }

  QFrame* Panel;
  QLabel* TitleLabel;
  QPushButton* SettingsButton;
  QLabel* NoticeLabel;
  QFrame* ContinueCard;
  TFittedLabel* ContinueLabel;
  QPushButton* ContinueButton;
  QPushButton* SkipButton;
  QScrollArea* Scroll;

 private:
  void BuildHeader(QVBoxLayout* layout);
  void BuildContinueCard(QVBoxLayout* layout);
  void BuildScroll(QVBoxLayout* layout);

  std::string FContinueId;
  QWidget* FContent;
  QVBoxLayout* FContentLayout;
  std::vector<TCardFlow*> FFlows;
  TCardFlow* FFlow = nullptr;
};
