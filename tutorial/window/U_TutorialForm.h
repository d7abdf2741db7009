// The modal window in which the learner learns the game: a home page of
// courses and lesson cards, and, while a lesson is open, a lesson runner
// joined to the tutorial board and the lesson panel. The window keeps the
// panel's buttons, the board's input and the setup tray in step with the
// runner, paces demonstrations and take-backs with a 100 ms timer, offers a
// settings menu and keeps the learner's progress. It is made for each use
// and freed when it closes.
#pragma once

#include <QDialog>
#include <QPixmap>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "U_DialogSeam.h"
#include "U_TutorialEngine.h"
#include "U_TutorialForm_Model.h"
#include "U_TutorialLoader.h"
#include "U_TutorialProgress.h"
#include "U_TutorialRunner.h"
#include "U_TutorialStyle.h"

class QAction;
class QMenu;
class QTimer;
class QVBoxLayout;
class TTutorialBoard;
class TTutorialHomeFrame;
class TTutorialLessonFrame;

// The engine adapter as the window holds it: the reference its runners use,
// and the stop it asks for before it closes (True when no worker runs any more).
struct TTutorialEngineHandle {
  std::shared_ptr<ITutorialEngine> Engine;
  std::function<bool(int timeoutMs)> Shutdown;
};

// What the window is made with; every empty member takes the program's own.
struct TTutorialSeams {
  std::function<TTutorialEngineHandle()> MakeEngine;  // one adapter of 16 MB over the Qt queue
  TResourceLookup Courses;                            // the embedded course files
  std::function<int64_t()> Clock;                     // NowMs, for the timer and the board's slides
  std::function<void(const std::string&)> Trace;      // nothing is written
  std::string ProgressFile;                           // the progress file in the settings folder
  TProgressWriter ProgressWriter;                     // a whole-file replacement
  std::shared_ptr<TDialogSeam> Dialogs;               // the program's message boxes
};

// A tutorial engine adapter over a private engine of that hash size.
TTutorialEngineHandle MakeTutorialEngine(int hashMegabytes);

// Opens the window on the main window's board art and returns when it is closed.
void ShowTutorial(QWidget* mainForm, int boardStyle, int pieceSet, TAlphaColor light, TAlphaColor dark,
                  TTutorialSeams seams = {});

class TTutorialForm : public QDialog {
  Q_OBJECT

 public:
  explicit TTutorialForm(TTutorialSeams seams = {}, QWidget* parent = nullptr);
  ~TTutorialForm() override;

  // Dresses the window for the main window's board style and piece set.
  void Prepare(int boardStyle, int pieceSet, TAlphaColor light, TAlphaColor dark);
  // Opens a lesson that belongs to no course: legal-move dots only when they
  // are asked for always, and its stars are kept under the empty id.
  void RunSuppliedLesson(const TLesson& lesson);

  // The 100 ms timer's work, and the timer (which a test with a clock of its own stops).
  void TimerTick();
  QTimer* PaceTimer() const { return FTimer; }
  // The window's own keys (key codes as Qt gives them); True when consumed.
  bool FormKeyDown(int key, const QString& text);

  TTutorialBoard* Board() const { return FBoard; }
  TTutorialHomeFrame* Home() const { return FHome; }
  TTutorialLessonFrame* Panel() const { return FPanel; }
  TLessonRunner* Runner() const { return FRunner.get(); }
  const std::string& LessonId() const { return FLessonId; }
  const std::vector<TCourse>& Courses() const { return FCourses; }
  const TTutorialProgress& Progress() const { return *FProgress; }
  int64_t ResumeAt() const { return FResumeAt; }
  int64_t DemoAt() const { return FDemoAt; }
  QWidget* SideHost() const { return FSide; }
  QMenu* SettingsMenu() const { return FMenu; }
  QAction* LegalItem(int tag) const { return FLegalItems[tag]; }
  QAction* SpeedItem(int tag) const { return FSpeedItems[tag]; }
  QAction* CoordinatesItem() const { return FCoordinatesItem; }
  QAction* CoachItem() const { return FCoachItem; }

 protected:
  // Every way of closing comes here (Escape, the close button, reject), so
  // the close query always runs.
  void done(int result) override;
  void paintEvent(QPaintEvent* event) override;
  // The window's keys are seen before the focused control takes them, and
  // its buttons never act as default buttons.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // U_TutorialForm.cpp: creation, home page, closing.
  void BuildLayout();
  void CreateBoard();
  void CreateFrames();
  // False when some course or lesson could not be loaded.
  bool LoadCourses();
  void ShowHome();
  void StartLesson(const std::string& id);
  void OpenNextLesson();
  void SaveProgress();
  bool FormCloseQuery();
  void BoardResized();
  void Guarded(const std::function<void()>& action);
  int64_t Now() const { return FClock(); }

  // U_TutorialForm_Lesson.cpp: the open lesson.
  void OpenLesson(const TLesson& lesson, int courseIndex);
  void WireRunner();
  void WirePanel();
  void LessonCompleted(int stars);
  // Calls the runner's Action and brings the controls up to date; nothing without a runner.
  void Act(const std::function<void(TLessonRunner&)>& action);
  void UpdateControls();
  void UpdateTray();
  void UpdateChoices();

  // U_TutorialForm_Menu.cpp: the settings menu.
  QAction* AddCheckItem(QMenu* menu, const char* caption, const std::function<void()>& click);
  void BuildSettingsMenu();
  void ShowSettingsMenu(QWidget* anchor);
  void RefreshMenuChecks();
  void LegalItemClick(int tag);
  void CoordinatesItemClick();
  void SpeedItemClick(int tag);
  void CoachItemClick();

  TTutorialSeams FSeams;
  std::function<int64_t()> FClock;
  QPixmap FBackground;
  QWidget* FSide = nullptr;
  QVBoxLayout* FSideLayout = nullptr;
  QWidget* FBoardHost = nullptr;
  TTutorialBoard* FBoard = nullptr;
  TTutorialHomeFrame* FHome = nullptr;
  TTutorialLessonFrame* FPanel = nullptr;
  QMenu* FMenu = nullptr;
  std::array<QAction*, 3> FLegalItems{};
  std::array<QAction*, 3> FSpeedItems{};
  QAction* FCoordinatesItem = nullptr;
  QAction* FCoachItem = nullptr;
  std::vector<TCourse> FCourses;
  std::unique_ptr<TTutorialProgress> FProgress;
  // Shown on the home page until the first lesson opens.
  std::string FNotice;
  // The learner knows that the progress is not being saved: told after a
  // failed save, or by the notice of a damaged file left as it was.
  bool FSaveFailureTold = false;
  TTutorialEngineHandle FEngine;
  // Adapters whose worker would not stop when a close was refused; kept
  // until the window goes, so that the refusal costs no second wait.
  std::vector<TTutorialEngineHandle> FRetiredEngines;
  std::unique_ptr<TLessonRunner> FRunner;
  std::string FLessonId;
  int FCourseIndex = -1;
  QTimer* FTimer = nullptr;
  int64_t FResumeAt = 0;
  int64_t FDemoAt = 0;
  TRunnerState FLastState = rsLessonComplete;
  std::string FTrayKey;
  std::string FChoicesKey;
};
