// The console engine alone, whatever the switches.
#include "U_CommandLine.h"
#include "U_Startup.h"

int main(int argc, char** argv) {
  SetCommandLineArguments(argc, argv);
  RunConsoleEngine(CommandLineArguments());
}
