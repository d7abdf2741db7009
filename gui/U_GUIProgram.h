// The desktop program: the application, the global engine, the windows in
// their order of creation, and the event loop until the main window closes.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "U_GUI.h"
#include "U_ReviewServices.h"

class TCustomBoardForm;
class TGUIMatch;
class TNewGameForm;
class TSplashForm;

// The program's windows. The splash is made first and shown at once; the
// windows behind it are made as soon as it is on screen, in this order: the
// main window (hidden until the splash has gone), the match runner, the New
// game form and the custom colours form. They are destroyed in the reverse
// order.
struct TProgramForms {
  explicit TProgramForms(const TGUIServices& services);
  ~TProgramForms();

  // Shows the splash with the warning for durationMs (a click ends it
  // sooner). The other windows are made once the splash has been painted
  // and ReadyToMake holds, the main window in one turn of the event loop
  // and the rest in the next, so that the splash answers a click between
  // them; the main window is revealed, once, when the splash has faded and
  // the windows are made, whichever comes last, in a turn of its own.
  void ShowSplash(int durationMs, const std::string& warning);
  // Runs once every window is made.
  std::function<void(TGUIForm&)> OnWindowsMade;
  // Whether what the windows start with is ready, so that making them waits
  // for nothing (asked again every 10 ms until it holds); empty: at once.
  std::function<bool()> ReadyToMake;

  std::unique_ptr<TSplashForm> Splash;
  std::unique_ptr<TGUIForm> Main;
  std::unique_ptr<TGUIMatch> Match;
  std::unique_ptr<TNewGameForm> NewGame;
  std::unique_ptr<TCustomBoardForm> CustomBoard;

 private:
  void MakeWindowsWhenReady();
  void NextTurn(const std::function<void()>& step);
  void Reveal();

  TGUIServices FServices;
  bool FWindowsMade = false;
  bool FRevealWhenMade = false;
  bool FRetryPending = false;
};

// The splash's warning for the network start-up loaded and the tables the
// engine opened; empty when there is nothing to warn about.
using TStartupWarning = std::function<std::string(int tablebaseMaxPieces)>;

// What drives the whole program from outside, as a benchmark does: the dialog
// seam the main window asks through (null: the program's own boxes), and
// what runs just before the splash is shown, with the event loop to come.
struct TProgramDriver {
  TDialogSeam* Dialogs = nullptr;
  std::function<void(TProgramForms&)> OnStart;
};

// Answers the program's exit code. Services are the lesson and review
// windows the main window opens; without a warning the splash shows none.
int RunWindowProgram(int argc, char** argv, const TWindowServices& services, const TStartupWarning& warning,
                     const TProgramDriver& driver = {});
