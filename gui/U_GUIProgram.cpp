/*
 * Starts the program behind a splash and runs it until the event loop ends. The engine and the
 * board art are prepared in parallel; once the art is ready, the windows are made in separate
 * turns of the event loop so that the splash can keep painting. The reveal waits for both the
 * splash's end and the finished windows, whichever comes last.
 */
#include "U_GUIProgram.h"

#include <QApplication>
#include <QTimer>

#include <future>

#include "U_BoardArtCache.h"
#include "U_Engine.h"
#include "U_CustomBoard.h"
#include "U_EngineComputerPlayer.h"
#include "U_FormTheme.h"
#include "U_Platform.h"
#include "U_GUI_Match.h"
#include "U_NewGame.h"
#include "U_QtMainThreadQueue.h"
#include "U_Splash2.h"
#include "U_TimeControl.h"

namespace {

TTickSource SplashTick(const TTickSource& tick) {
  if (tick) return tick;
  return [] { return static_cast<uint64_t>(NowMs()); };
}

}  // namespace

TProgramForms::TProgramForms(const TGUIServices& services)
    : Splash(std::make_unique<TSplashForm>(SplashTick(services.Tick))), FServices(services) {}

// The other forms were built on Main, so they go first; NewGame is also its Qt child, which Main
// would otherwise delete a second time. The callbacks holding plain pointers to NewGame and Splash
// are cleared before Main goes.
TProgramForms::~TProgramForms() {
  Splash->OnFirstPaint = nullptr;
  CustomBoard.reset();
  NewGame.reset();
  if (Main) {
    Main->AskNewGame = nullptr;
    Main->SplashVisible = nullptr;
  }
  Match.reset();
  Main.reset();
  Splash.reset();
}

// The first paint starts the making of the windows. If the splash ends before they are made,
// FRevealWhenMade leaves the reveal to MakeWindowsWhenReady.
void TProgramForms::ShowSplash(int durationMs, const std::string& warning) {
  Splash->OnFirstPaint = [this] { MakeWindowsWhenReady(); };
  Splash->ShowStartup(durationMs, warning, [this] {
    FRevealWhenMade = true;
    if (FWindowsMade)
      Reveal();
    else
      MakeWindowsWhenReady();
  });
}

// The splash is the timer's context object, so a step still waiting when it is destroyed does not
// run.
void TProgramForms::NextTurn(const std::function<void()>& step) { QTimer::singleShot(0, Splash.get(), step); }

// Each turn of the event loop makes one part: the main window, then the
// other windows; the reveal comes in a turn of its own.
void TProgramForms::MakeWindowsWhenReady() {
  // Both the first paint and the splash's end lead here. If the end comes between the two steps,
  // it makes the remaining windows, and the turn already waiting stops at this test.
  if (FWindowsMade) return;
  if (ReadyToMake && !ReadyToMake()) {
    // One retry is kept waiting at a time, however many callers find the art unfinished.
    if (FRetryPending) return;
    FRetryPending = true;
    QTimer::singleShot(10, Splash.get(), [this] {
      FRetryPending = false;
      MakeWindowsWhenReady();
    });
    return;
  }
  if (!Main) {
    Main = std::make_unique<TGUIForm>(FServices);
    Main->SplashVisible = [splash = Splash.get()] { return splash->isVisible(); };
    NextTurn([this] { MakeWindowsWhenReady(); });
    return;
  }
  Match = std::make_unique<TGUIMatch>(*Main);
  NewGame = std::make_unique<TNewGameForm>(Main.get());
  CustomBoard = std::make_unique<TCustomBoardForm>(*Main);
  Main->AskNewGame = [form = NewGame.get()](TGUIForm::TNewGameChoice& choice) { return form->Ask(choice); };
  FWindowsMade = true;
  // The callback runs before the reveal, which needs the services and OnRevealed it sets.
  if (OnWindowsMade) OnWindowsMade(*Main);
  if (FRevealWhenMade) NextTurn([this] { Reveal(); });
}

void TProgramForms::Reveal() {
  Main->Guarded([main = Main.get()] { main->RevealAfterSplash(); });
}

int RunWindowProgram(int argc, char** argv, const TWindowServices& services, const TStartupWarning& warning,
                     const TProgramDriver& driver) {
  // The engine is made while the application connects to the display, and
  // the boards' art is prepared while the splash is made and shown, the art
  // the main window starts with first.
  std::future<std::unique_ptr<TEngine>> making =
      std::async(std::launch::async, [] { return std::make_unique<TEngine>(false); });
  QApplication app(argc, argv);
  const TGUIForm::TArtOrder art = TGUIForm::ArtToPrepare();
  const TArtPreparation preparation(ResourceImageSource(), art.Boards, art.Sheets);
  InitFormTheme();
  // Waits for the engine, and rethrows here anything its constructor threw on the other thread.
  const std::unique_ptr<TEngine> made = making.get();
  TEngine& engine = *made;
  engine.TouchTablePagesInBackground();
  GlobalEngine = &engine;
  TChessTimeControl& clock = GlobalTimeControl();
  clock.ConfigureFixedPerMove(1000);
  TQtMainThreadQueue queue;
  TEngineComputerPlayer computer(engine, clock);
  int code = 0;
  {
    // The block destroys the forms before the queue, the player, the clock's user and the engine
    // they refer to, and before GlobalEngine is cleared.
    TProgramForms forms(TGUIServices{engine, clock, queue, computer, driver.Dialogs, {}, nullptr});
    forms.ReadyToMake = [&preparation, &art] { return preparation.Ready(art.Board, art.Sheet); };
    forms.OnWindowsMade = [&services](TGUIForm& form) {
      GUIForm = &form;
      form.SetServices(services);
      form.OnRevealed = [&form] { form.WelcomeTour(); };
    };
    if (driver.OnStart) driver.OnStart(forms);
    forms.ShowSplash(3000, warning ? warning(engine.TablebaseMaxPieces()) : std::string());
    code = QApplication::exec();
  }
  GlobalEngine = nullptr;
  return code;
}
