#include "U_GUIProgram.h"

#include <QApplication>

#include "U_Engine.h"
#include "U_CustomBoard.h"
#include "U_EngineComputerPlayer.h"
#include "U_FormTheme.h"
#include "U_GUI_Match.h"
#include "U_NewGame.h"
#include "U_QtMainThreadQueue.h"
#include "U_Splash2.h"
#include "U_Startup.h"
#include "U_TimeControl.h"

TProgramForms::TProgramForms(const TGUIServices& services)
    : Main(std::make_unique<TGUIForm>(services)),
      Match(std::make_unique<TGUIMatch>(*Main)),
      Splash(std::make_unique<TSplashForm>([main = Main.get()] { return main->Now(); })),
      NewGame(std::make_unique<TNewGameForm>(Main.get())),
      CustomBoard(std::make_unique<TCustomBoardForm>(*Main)) {
  Main->SplashVisible = [splash = Splash.get()] { return splash->isVisible(); };
  Main->AskNewGame = [form = NewGame.get()](TGUIForm::TNewGameChoice& choice) { return form->Ask(choice); };
}

TProgramForms::~TProgramForms() {
  CustomBoard.reset();
  NewGame.reset();
  Main->AskNewGame = nullptr;
  Main->SplashVisible = nullptr;
  Splash.reset();
  Match.reset();
  Main.reset();
}

void TProgramForms::ShowSplash(int durationMs, const std::string& warning) {
  TGUIForm* main = Main.get();
  Splash->ShowStartup(durationMs, warning, [main] { main->Guarded([main] { main->RevealAfterSplash(); }); });
}

int RunWindowProgram(int argc, char** argv, const TWindowServices& services) {
  QApplication app(argc, argv);
  InitFormTheme();
  TEngine engine(false);
  GlobalEngine = &engine;
  TChessTimeControl& clock = GlobalTimeControl();
  clock.ConfigureFixedPerMove(1000);
  TQtMainThreadQueue queue;
  TEngineComputerPlayer computer(engine, clock);
  int code = 0;
  {
    TProgramForms forms(TGUIServices{engine, clock, queue, computer, nullptr, {}});
    TGUIForm* form = forms.Main.get();
    GUIForm = form;
    form->SetServices(services);
    form->OnRevealed = [form] { form->WelcomeTour(); };
    forms.ShowSplash(3000, StartupStatusMessage(engine.TablebaseMaxPieces()));
    code = QApplication::exec();
  }
  GlobalEngine = nullptr;
  return code;
}
