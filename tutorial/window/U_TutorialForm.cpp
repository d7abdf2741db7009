/*
 * Builds the tutorial window, switches it between home page and lesson, and takes it down again.
 * Board and panel events reach the current runner through Act, while home page and timer callbacks
 * run inside Guarded, which turns exceptions into messages. ShowHome and StartLesson are the two
 * main transitions: the first drops the runner and resets the board, the second records progress
 * before opening the lesson. Closing goes through done and FormCloseQuery, which must stop the
 * engine first and can refuse. Prepare works on the board and frames, so it needs a fully
 * constructed form.
 */
#include "U_TutorialForm.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <climits>
#include <exception>

#include "U_BoardRender.h"
#include "U_FormTheme.h"
#include "U_Platform.h"
#include "U_QtMainThreadQueue.h"
#include "U_Settings.h"
#include "U_TutorialBoard.h"
#include "U_TutorialHome.h"
#include "U_TutorialLesson.h"
#include "U_TutorialStrings.h"

namespace {

constexpr int DefaultWidth = 1120;
constexpr int DefaultHeight = 780;
// At this width the side column's fixed 380 pixels leave 360 for the board, as the row has no
// margins or spacing.
constexpr int MinimumWidth = 740;
constexpr int MinimumHeight = 460;
constexpr int SideWidth = 380;
constexpr int SidePaddingLeft = 12;
constexpr int SidePadding = 24;
constexpr int TimerIntervalMs = 100;
constexpr int EngineHashMegabytes = 16;
constexpr int ShutdownTimeoutMs = 3000;

// The custom and pen styles must be handled before the clamp, which would otherwise turn them into
// one of the three pictures. Any other value goes to the nearest entry: -1 gives the first and 7
// the third.
QImage WindowBackground(int boardStyle, TAlphaColor dark) {
  if (boardStyle == CustomColoursBoardStyle) return MakeBackgroundBitmap(dark);
  if (boardStyle == PenBoardStyle) return MakeBackgroundBitmap(PenBackgroundColor);
  static const char* const names[] = {"WOODBACKGROUND", "BLUEBACKGROUND", "MARBLEBACKGROUND"};
  return LoadResourceBitmap(names[std::clamp(boardStyle, 0, 2)]);
}

}  // namespace

// The stop function holds only a weak reference, so keeping it does not keep the adapter alive. If
// the adapter has already gone there is nothing to stop and it reports success.
TTutorialEngineHandle MakeTutorialEngine(int hashMegabytes) {
  auto engine = std::make_shared<TTutorialEngine>(hashMegabytes, std::make_shared<TQtMainThreadQueue>());
  return {engine, [adapter = std::weak_ptr<TTutorialEngine>(engine)](int timeoutMs) {
            const auto held = adapter.lock();
            return !held || held->Shutdown(timeoutMs);
          }};
}

// The form lives on the stack and exec blocks, so the window and its engine handle are released
// before this returns. A null mainForm is allowed: the window is then neither attached nor
// centred.
void ShowTutorial(QWidget* mainForm, int boardStyle, int pieceSet, TAlphaColor light, TAlphaColor dark,
                  TTutorialSeams seams) {
  try {
    if (!seams.Dialogs) seams.Dialogs = std::make_shared<TQtDialogSeam>(mainForm);
    TTutorialForm form(std::move(seams));
    form.Prepare(boardStyle, pieceSet, light, dark);
    if (mainForm) {
      // windowHandle is null until the native window exists, and winId forces its creation. The
      // form has no parent widget, so the link to the main window is made here by hand.
      form.winId();
      if (QWindow* own = form.windowHandle()) own->setTransientParent(mainForm->window()->windowHandle());
      // Centres on the main window's frame: with its centre at (960, 540) and a form of 1120 by
      // 780, the corner goes to (400, 150).
      form.move(mainForm->window()->frameGeometry().center() - QPoint(form.width() / 2, form.height() / 2));
    }
    form.exec();
  } catch (const std::exception& e) {
    // A new dialog seam is made here because seams has already been moved into the form.
    TQtDialogSeam(mainForm).Information(e.what());
  }
}

// Empty seams get their defaults first, since the later steps use them: CreateBoard hands the
// clock to the board, and LoadCourses reads through Courses. ShowHome comes last because it
// dereferences FProgress and shows the courses and notice prepared before it.
TTutorialForm::TTutorialForm(TTutorialSeams seams, QWidget* parent) : QDialog(parent), FSeams(std::move(seams)) {
  FClock = FSeams.Clock ? FSeams.Clock : std::function<int64_t()>(NowMs);
  if (!FSeams.MakeEngine) FSeams.MakeEngine = [] { return MakeTutorialEngine(EngineHashMegabytes); };
  if (!FSeams.Courses) FSeams.Courses = EmbeddedCourseResource;
  if (!FSeams.Dialogs) FSeams.Dialogs = std::make_shared<TQtDialogSeam>(this);
  setWindowTitle(SWindowCaption);
  setMinimumSize(MinimumWidth, MinimumHeight);
  resize(std::max(ReadIntegerSetting("TutorialWidth", DefaultWidth), MinimumWidth),
         std::max(ReadIntegerSetting("TutorialHeight", DefaultHeight), MinimumHeight));
  // Installed on the whole application, so keys are seen before the focused child gets them;
  // eventFilter has to sort out other windows itself.
  qApp->installEventFilter(this);
  BuildLayout();
  CreateBoard();
  CreateFrames();
  FTimer = new QTimer(this);
  FTimer->setInterval(TimerIntervalMs);
  connect(FTimer, &QTimer::timeout, this, [this] { Guarded([this] { TimerTick(); }); });
  FTimer->start();
  BuildSettingsMenu();
  const bool coursesFailed = !LoadCourses();
  FProgress = std::make_unique<TTutorialProgress>(FSeams.ProgressFile, FSeams.ProgressWriter);
  FProgress->Load();
  // In this case the home notice already says that progress is not saved, so the first failed save
  // does not open a second message.
  FSaveFailureTold = FProgress->Damaged() && FProgress->DamagedCopy().empty();
  FNotice = HomeNotice(*FProgress, coursesFailed);
  FEngine = FSeams.MakeEngine();
  ShowHome();
}

// The filter and timer go first so that neither calls into a half-destroyed form. The runner is
// released before the engine it uses.
TTutorialForm::~TTutorialForm() {
  qApp->removeEventFilter(this);
  FTimer->stop();
  FRunner.reset();
  FEngine = {};
  FRetiredEngines.clear();
}

void TTutorialForm::BuildLayout() {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  FBoardHost = new QWidget(this);
  auto* hostLayout = new QVBoxLayout(FBoardHost);
  hostLayout->setContentsMargins(0, 0, 0, 0);
  row->addWidget(FBoardHost, 1);
  FSide = new QWidget(this);
  FSide->setFixedWidth(SideWidth);
  FSideLayout = new QVBoxLayout(FSide);
  FSideLayout->setContentsMargins(SidePaddingLeft, SidePadding, SidePadding, SidePadding);
  FSideLayout->setSpacing(0);
  row->addWidget(FSide);
}

void TTutorialForm::CreateBoard() {
  FBoard = new TTutorialBoard(FBoardHost);
  FBoardHost->layout()->addWidget(FBoard);
  FBoard->SetClock(FClock);
  FBoard->SetShowCoordinates(ReadBoolSetting("TutorialCoordinates", true));
  FBoard->AnimationMs = ReadIntegerSetting("TutorialAnimationMs", 260);
  FBoard->OnResized = [this] { BoardResized(); };
  // The runner is looked up at each call, so the board needs no rewiring when lessons change.
  // Without one, an empty set of targets is returned.
  FBoard->OnQueryTargets = [this](int square) { return FRunner ? FRunner->TargetsFrom(square) : uint64_t{0}; };
  FBoard->OnMoveAttempted = [this](const TCoordMove& move) { Act([&](TLessonRunner& r) { r.MoveAttempted(move); }); };
  FBoard->OnSquareClicked = [this](int square) { Act([&](TLessonRunner& r) { r.SquareClicked(square); }); };
  FBoard->OnPiecePlaced = [this](int8_t piece, int square) {
    Act([&](TLessonRunner& r) { r.PiecePlaced(piece, square); });
  };
}

void TTutorialForm::CreateFrames() {
  FHome = new TTutorialHomeFrame(FSide);
  FSideLayout->addWidget(FHome);
  FHome->OnOpenLesson = [this](const std::string& id) { Guarded([&] { StartLesson(id); }); };
  FHome->OnSkipBasics = [this] {
    Guarded([this] {
      WriteBoolSetting("TutorialSkipBasics", true);
      ShowHome();
    });
  };
  FHome->OnSettings = [this](QWidget* anchor) { Guarded([&] { ShowSettingsMenu(anchor); }); };
  FPanel = new TTutorialLessonFrame(FSide);
  FSideLayout->addWidget(FPanel);
  FPanel->hide();
  WirePanel();
}

// False does not mean that nothing loaded: FCourses keeps whatever LoadAllCourses returned, and
// the home page is built from that.
bool TTutorialForm::LoadCourses() {
  std::vector<std::string> errors;
  FCourses = LoadAllCourses(FSeams.Courses, errors);
  if (FSeams.Trace)
    for (const std::string& line : errors) FSeams.Trace("Tutorial: " + line);
  return errors.empty();
}

void TTutorialForm::Prepare(int boardStyle, int pieceSet, TAlphaColor light, TAlphaColor dark) {
  try {
    FBackground = QPixmap::fromImage(WindowBackground(boardStyle, dark));
  } catch (const EBoardResourceError&) {
    FBackground = QPixmap();  // the plain window colour
  }
  update();
  FBoard->SetArt(boardStyle, pieceSet, light, dark);
  FHome->ApplyPalette();
  FPanel->ApplyPalette();
}

void TTutorialForm::paintEvent(QPaintEvent* event) {
  // A null pixmap is how Prepare records that the background picture could not be loaded.
  if (FBackground.isNull()) {
    QDialog::paintEvent(event);
    return;
  }
  QPainter painter(this);
  painter.drawTiledPixmap(rect(), FBackground);
}

// Also used to leave a lesson, so everything a lesson may have set is undone: pending times,
// input, tray, overlays and board orientation. The runner goes first, so no lesson is active while
// the board is reset. The cards are rebuilt from FProgress each time, which brings in newly earned
// stars.
void TTutorialForm::ShowHome() {
  FRunner.reset();
  FLessonId.clear();
  FResumeAt = FDemoAt = 0;
  FBoard->SetInput(biNone);
  FBoard->SetTray({});
  FTrayKey.clear();
  FBoard->SetOverlays({});
  FBoard->SetInverted(false);
  FBoard->SetPosition(StartPositionBoard(), NoMove, false);
  const THomePage page = BuildHomePage(FCourses, *FProgress, ReadBoolSetting("TutorialSkipBasics", false));
  FHome->Clear();
  for (const THomeCourse& course : page.Courses) {
    FHome->AddCourse(course.Title, course.Earned, course.Possible);
    for (const THomeLesson& lesson : course.Lessons)
      FHome->AddLesson(lesson.Id, lesson.Title, lesson.Stars, lesson.State, lesson.Objective);
  }
  FHome->SetContinue(page.ContinueId, page.ContinueCaption);
  FHome->SetSkipVisible(page.SkipVisible);
  FHome->SetNotice(FNotice);
  FPanel->hide();
  FHome->show();
}

void TTutorialForm::StartLesson(const std::string& id) {
  const TLessonPlace place = FindLesson(FCourses, id);
  // An unknown id or a lesson without steps is ignored before any state changes, so the current
  // page stays as it is.
  if (!place.Lesson || place.Lesson->Steps.empty()) return;
  const TLesson lesson = *place.Lesson;
  FLessonId = id;
  FCourseIndex = place.CourseIndex;
  FNotice.clear();
  // Both progress changes are made before the save so that one write holds them. A failed write
  // does not stop the lesson, because SaveProgress handles the exception itself.
  FProgress->MarkStarted(id);
  FProgress->LastLesson = id;
  SaveProgress();
  OpenLesson(lesson, place.CourseIndex);
}

void TTutorialForm::RunSuppliedLesson(const TLesson& lesson) {
  FLessonId.clear();
  // An index beyond any real course keeps rules for the early courses from applying. Unlike
  // StartLesson, this path neither marks the lesson as started nor saves.
  FCourseIndex = INT_MAX;
  OpenLesson(lesson, FCourseIndex);
}

void TTutorialForm::OpenNextLesson() {
  const std::string next = NextLessonAfter(FCourses, FLessonId);
  if (next.empty())
    ShowHome();
  else
    StartLesson(next);
}

// A success re-arms the message: with fail, fail, success, fail, the learner is told at the first
// and the fourth save.
void TTutorialForm::SaveProgress() {
  try {
    FProgress->Save();
    FSaveFailureTold = false;
  } catch (const std::exception& e) {
    // Every save writes the whole progress: the next one tries again.
    if (FSeams.Trace) FSeams.Trace(std::string("Tutorial: progress not saved: ") + e.what());
    if (!FSaveFailureTold) {
      FSaveFailureTold = true;
      FSeams.Dialogs->Information(SProgressNotSaved);
    }
  }
}

// Lines the side column up with the drawn board. In a host 780 high, a board drawn from 20 to 760
// gives margins of 20 above and below. Before the board has a size there is nothing to align with.
void TTutorialForm::BoardResized() {
  const QRectF drawn = FBoard->BoardRect();
  if (drawn.height() <= 0) return;
  FSideLayout->setContentsMargins(SidePaddingLeft, int(drawn.top()), SidePadding,
                                  std::max(0, int(FBoardHost->height() - drawn.bottom())));
}

bool TTutorialForm::FormKeyDown(int key, const QString& text) {
  // isHidden reads the frame's own state, so the test works even while the window itself is not on
  // screen.
  if (!FPanel->isHidden()) {
    if (key == Qt::Key_Escape) {
      ShowHome();
      return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Right) {
      if (FPanel->Completed())
        OpenNextLesson();
      else if (FRunner && FRunner->CanNext())
        Act([](TLessonRunner& r) { r.Next(); });
      // Consumed even when the runner cannot go on, so that Enter does not also press the focused
      // button.
      return true;
    }
    if ((text == "h" || text == "H") && FRunner && FRunner->CanHint()) {
      Act([](TLessonRunner& r) { r.Hint(); });
      return true;
    }
    return false;
  }
  if (!FHome->isHidden() && key == Qt::Key_Escape) {
    // Leads to done, so Escape passes the same close query as the close button.
    reject();
    return true;
  }
  return false;
}

bool TTutorialForm::eventFilter(QObject* watched, QEvent* event) {
  auto* widget = qobject_cast<QWidget*>(watched);
  // Message boxes and menus are windows of their own, so their keys pass through untouched.
  if (!widget || widget->window() != this) return false;
  if (event->type() == QEvent::Polish) {
    // QDialog makes its push buttons auto-default, which would let Enter click one. Polish reaches
    // each button before it is first shown, including buttons created later.
    if (auto* button = qobject_cast<QPushButton*>(widget)) button->setAutoDefault(false);
    return false;
  }
  if (event->type() != QEvent::KeyPress) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  // Stays false if the handler throws, and the key then goes on to the control. Qt offers an
  // ignored key to each parent in turn, so FormKeyDown can run again for one press and must change
  // nothing when it returns false.
  bool consumed = false;
  Guarded([&] { consumed = FormKeyDown(key->key(), key->text()); });
  return consumed;
}

void TTutorialForm::done(int result) {
  // If the query throws, this stays false and the window remains open.
  bool canClose = false;
  Guarded([&] { canClose = FormCloseQuery(); });
  if (canClose) QDialog::done(result);
}

// The runner is dropped before the outcome is known, so a refused close still ends the lesson and
// returns to the home page. The wait for the engine is at most the 3000 ms passed to it.
bool TTutorialForm::FormCloseQuery() {
  FRunner.reset();
  if (FEngine.Shutdown && !FEngine.Shutdown(ShutdownTimeoutMs)) {
    // The stopped adapter would leave every later lesson waiting for answers
    // that never come: the window goes on with a fresh one.
    FRetiredEngines.push_back(std::move(FEngine));
    FEngine = FSeams.MakeEngine();
    ShowHome();
    return false;
  }
  // Guarded separately so that a failure to store the size is reported but does not keep the
  // window open.
  Guarded([this] {
    WriteIntegerSetting("TutorialWidth", width());
    WriteIntegerSetting("TutorialHeight", height());
  });
  return true;
}

// Keeps exceptions from escaping into Qt's event loop, which does not support them. It returns
// normally after a failure, so callers that need the outcome set a flag inside the action. A
// message box that itself throws is ignored, as there is no other way left to report it.
void TTutorialForm::Guarded(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& e) {
    try {
      FSeams.Dialogs->Information(e.what());
    } catch (...) {}
  } catch (...) {
    try {
      FSeams.Dialogs->Information("An unexpected error stopped this command.");
    } catch (...) {}
  }
}
