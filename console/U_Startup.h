// Start-up shared by the window and the console engine: the working folder,
// the evaluation files named on the command line (or the default network),
// the search for the program's resource files, the optional trace log and the
// warning text of the splash screen.
#pragma once

#include <string>
#include <vector>

#include "U_ProgramFiles.h"
// Why the start-up network was rejected; empty when it was not.
extern std::string NnueLoadFailure;

// What the start-up switches ask for. Every argument is examined in order and
// a later switch overrides an earlier one; the value that follows
// "--evalparams" or "--nnue" is examined as an argument of its own as well.
struct TStartupSwitches {
  std::string EvalParamsFile;
  std::string NnuePath;
  bool NnueGiven = false;
  bool Trace = false;
};

TStartupSwitches ReadStartupSwitches(const std::vector<std::string>& arguments);

// Initialises the engine units, makes the executable's folder the current
// folder, reads the start-up switches and loads the evaluation files. A
// network that cannot be loaded is reported by one line on standard output.
void StartProgram(const std::vector<std::string>& arguments);

// The console engine: starts the clock, enters the executable's folder, reads
// the input waiting by then, answers the opening lines that need no engine,
// then does the rest of what StartProgram does (the engine units, the
// network), creates the global engine and runs the console loop; never
// returns. An exception while they are set up is appended to the start-up
// error log and ends the process with exit code 1.
[[noreturn]] void RunConsoleEngine(const std::vector<std::string>& arguments);

// Loads the network named by the switches or, without one, the default
// network when it can be found.
void StartupLoadEvalFiles(const TStartupSwitches& switches);

// The splash warning for the loaded network and tablebases; empty when there
// is nothing to warn about.
std::string StartupStatusMessage(int tablebaseMaxPieces);
