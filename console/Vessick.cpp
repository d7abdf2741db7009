/*
 * Sets up the command line and chess core, prints a banner, exits.
 */
#include <fmt/core.h>

#include "U_ChessTypes.h"
#include "U_CommandLine.h"

int main(int argc, char** argv) {
  SetCommandLineArguments(argc, argv);
  InitChessCore();
  fmt::print("The Vessick Tarvel 0.300\n");
  return 0;
}
