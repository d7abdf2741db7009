#include "U_GUIProgram.h"

#include <QApplication>

#include <memory>

#include "U_Engine.h"
#include "U_EngineComputerPlayer.h"
#include "U_FormTheme.h"
#include "U_GUI.h"
#include "U_GUI_Match.h"
#include "U_QtMainThreadQueue.h"
#include "U_TimeControl.h"

int RunWindowProgram(int argc, char** argv, const TWindowServices& services) {
  QApplication app(argc, argv);
  InitFormTheme();
  TEngine engine(false);
  GlobalEngine = &engine;
  TChessTimeControl& clock = GlobalTimeControl();
  clock.ConfigureFixedPerMove(1000);
  TQtMainThreadQueue queue;
  TEngineComputerPlayer computer(engine, clock);
  auto form = std::make_unique<TGUIForm>(TGUIServices{engine, clock, queue, computer, nullptr, {}});
  GUIForm = form.get();
  form->SetServices(services);
  auto match = std::make_unique<TGUIMatch>(*form);
  form->RevealAfterSplash();
  const int code = QApplication::exec();
  match.reset();
  form.reset();
  GlobalEngine = nullptr;
  return code;
}
