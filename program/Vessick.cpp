// The desktop program; with an engine-mode switch the console engine.
#include "U_CECP.h"
#include "U_CommandLine.h"
#include "U_GUIProgram.h"
#include "U_ProgramWindows.h"
#include "U_Startup.h"

int main(int argc, char** argv) {
  SetCommandLineArguments(argc, argv);
  const std::vector<std::string> arguments = CommandLineArguments();
  if (IsEngineMode(arguments)) RunConsoleEngine(arguments);
  StartProgram(arguments);
  return RunWindowProgram(argc, argv, MakeWindowServices(), StartupStatusMessage);
}
