// Starts the real program's windows, plays a few moves against the engine and
// saves pictures of them: the splash, the window in every board style, the
// board seen from Black, and the distraction-free board. Run under a virtual
// display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bin/vessick_screenshots docs
#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QThread>

#include <cstdio>
#include <functional>
#include <string>

#include "U_ChessTypes.h"
#include "U_CoordinateText.h"
#include "U_Engine.h"
#include "U_EngineComputerPlayer.h"
#include "U_FormTheme.h"
#include "U_GUI.h"
#include "U_GUIProgram.h"
#include "U_GameController.h"
#include "U_Precompute.h"
#include "U_QtMainThreadQueue.h"
#include "U_Splash2.h"
#include "U_Startup.h"
#include "U_TimeControl.h"

namespace {

// Runs the event loop until done holds or the limit passes.
bool Wait(const std::function<bool()>& done, int limitMs = 60000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > limitMs) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return true;
}

void Settle(int ms) {
  QElapsedTimer timer;
  timer.start();
  Wait([&] { return timer.elapsed() > ms; });
}

bool Save(QWidget& window, const std::string& folder, const std::string& name) {
  const std::string path = folder + "/" + name;
  const bool saved = window.grab().save(QString::fromStdString(path));
  std::printf("%s %s\n", saved ? "wrote" : "could not write", path.c_str());
  return saved;
}

int Square(const char* name) {
  int square = -1;
  TryParseSquare(name, square);
  return square;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const std::string folder = argc > 1 ? argv[1] : "docs";
  InitChessCore();
  InitEngineUnits();
  InitFormTheme();
  TEngine engine(false);
  GlobalEngine = &engine;
  TChessTimeControl& clock = GlobalTimeControl();
  engine.SetSearchNodeLimit(20000);
  TQtMainThreadQueue queue;
  TEngineComputerPlayer computer(engine, clock);
  TProgramForms forms(TGUIServices{engine, clock, queue, computer, nullptr, {}});
  TGUIForm& form = *forms.Main;
  forms.ShowSplash(3000, StartupStatusMessage(engine.TablebaseMaxPieces()));
  Settle(1300);  // the shine halfway across
  bool ok = Save(*forms.Splash, folder, "splash.png");
  forms.Splash->Image1Click();
  Wait([&] { return form.Revealed(); });
  form.resize(1100, 790);
  clock.ConfigureSuddenDeath(300000);
  TGameController& game = form.Game();
  game.NewGame();
  game.Go();
  Wait([&] { return form.IntroPending() == 0; });
  const char* moves[][2] = {{"e2", "e4"}, {"g1", "f3"}, {"f1", "c4"}, {"d2", "d3"}};
  for (const auto& move : moves) {
    Wait([&] { return !game.Busy() && !game.Animating(); });
    if (!game.TryHumanMove(Square(move[0]), Square(move[1]), 0)) break;
  }
  Wait([&] { return !game.Busy() && !game.Animating(); });
  Settle(1500);
  ok = Save(form, folder, "main-window.png") && ok;
  const char* styles[] = {"wooden", "blue", "marble", "custom", "pen"};
  const int startStyle = GUIBoardStyle;
  for (int style = 0; style < 5; ++style) {
    form.ApplyBoardStyle(style);
    Settle(800);
    ok = Save(form, folder, std::string("board-style-") + styles[style] + ".png") && ok;
  }
  form.ApplyBoardStyle(startStyle);
  GUIBoardFlipped = true;
  form.DrawAll();
  form.BoardArea()->update();
  Settle(300);
  ok = Save(form, folder, "main-window-flipped.png") && ok;
  GUIBoardFlipped = false;
  form.ToggleDistractionFree(true);
  Settle(800);
  ok = Save(form, folder, "distraction-free.png") && ok;
  form.ToggleDistractionFree(false);
  Settle(300);
  game.CloseQuery();
  GlobalEngine = nullptr;
  return ok ? 0 : 1;
}
