// Serves bench/compare_perft.sh: at start one line per reference position,
// "position NAME DEPTH FEN", then "ready"; after that each input line
// "DEPTH FEN" is answered with "nodes N" once the bulk-counting perft of that
// position is done, so that the script times our perft the way it times the
// peer's: wall time from request to answer on a running process.
#include <iostream>
#include <sstream>
#include <string>

#include "BulkPerft.h"
#include "U_FEN.h"
#include "U_Precompute.h"

int main() {
  InitEngineUnits();
  for (const TPerftPosition& p : PerftPositions)
    std::cout << "position " << p.Name << ' ' << p.Depth << ' ' << p.Fen << '\n';
  std::cout << "ready" << std::endl;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream words(line);
    int depth = 0;
    std::string fen;
    words >> depth;
    std::getline(words >> std::ws, fen);
    TBoard board{};
    int side = White;
    if (!ParseFEN(fen, board, side)) {
      std::cout << "error bad position" << std::endl;
      continue;
    }
    TPosition position = TPosition::FromMailbox(board, side);
    std::cout << "nodes " << BulkPerft(position, depth) << std::endl;
  }
}
