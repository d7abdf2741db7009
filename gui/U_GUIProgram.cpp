#include "U_GUIProgram.h"

#include <QApplication>

#include <future>

#include "U_Engine.h"
#include "U_CustomBoard.h"
#include "U_EngineComputerPlayer.h"
#include "U_FormTheme.h"
#include "U_ImagePreload.h"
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

void TProgramForms::MakeWindows() {
  if (Main) return;
  Main = std::make_unique<TGUIForm>(FServices);
  Match = std::make_unique<TGUIMatch>(*Main);
  NewGame = std::make_unique<TNewGameForm>(Main.get());
  CustomBoard = std::make_unique<TCustomBoardForm>(*Main);
  Main->SplashVisible = [splash = Splash.get()] { return splash->isVisible(); };
  Main->AskNewGame = [form = NewGame.get()](TGUIForm::TNewGameChoice& choice) { return form->Ask(choice); };
  if (OnWindowsMade) OnWindowsMade(*Main);
}

void TProgramForms::ShowSplash(int durationMs, const std::string& warning) {
  Splash->OnFirstPaint = [this] { MakeWindows(); };
  Splash->ShowStartup(durationMs, warning, [this] {
    MakeWindows();
    Main->Guarded([main = Main.get()] { main->RevealAfterSplash(); });
  });
}

int RunWindowProgram(int argc, char** argv, const TWindowServices& services, const TStartupWarning& warning) {
  // The engine is made while the application connects to the display, and
  // the main window's images decode while the splash is made and shown.
  std::future<std::unique_ptr<TEngine>> making =
      std::async(std::launch::async, [] { return std::make_unique<TEngine>(false); });
  QApplication app(argc, argv);
  const auto images = std::make_shared<TPreloadedImages>(ResourceImageSource(), TGUIForm::ImagesAtCreation());
  InitFormTheme();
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
    TProgramForms forms(TGUIServices{engine, clock, queue, computer, nullptr, {}, images});
    forms.OnWindowsMade = [&services](TGUIForm& form) {
      GUIForm = &form;
      form.SetServices(services);
      form.OnRevealed = [&form] { form.WelcomeTour(); };
    };
    forms.ShowSplash(3000, warning ? warning(engine.TablebaseMaxPieces()) : std::string());
    code = QApplication::exec();
  }
  GlobalEngine = nullptr;
  return code;
}
