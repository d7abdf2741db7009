#include <fmt/core.h>

#include "U_ChessTypes.h"

int main() {
  InitChessCore();
  fmt::print("The Vessick Tarvel 0.300\n");
  return 0;
}
