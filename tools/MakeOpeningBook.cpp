// Builds the embedded opening book from the opening table: every position
// on a line of the table gets the line's next move as a book move, weighted
// by the number of lines that play that move there (transpositions meet by
// key). The book is sorted by key and, within a key, by weight, heaviest
// first, as Polyglot books are.
//
//   make_opening_book TABLE OUTPUT   (see GeneratorMain.h for --check)
#include <fmt/format.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "GeneratorMain.h"
#include "U_CoordinateText.h"
#include "U_FEN.h"
#include "U_LocalGameRules.h"
#include "U_OpeningBook.h"
#include "U_Openings.h"
#include "U_Precompute.h"

namespace {

using TMoveCounts = std::map<std::pair<uint64_t, uint16_t>, int>;

// Counts the line's moves; False at the first move that is not legal.
bool CountLine(const std::string& line, TMoveCounts& counts) {
  TBoard board;
  int side = White;
  ParseFEN(StartPositionFEN, board, side, true);
  std::istringstream moves(line);
  for (std::string text; moves >> text;) {
    TCoordMove coord;
    TMove move;
    if (!TryParseCoordMove(text, coord) || !FindLegalMove(board, side, coord, move)) return false;
    ++counts[{TOpeningBook::PositionKey(board, side), PolyglotMoveOf(board, move)}];
    PlayMove(board, side, move);
  }
  return true;
}

std::string BuildBook(const TOpeningTable& table) {
  TMoveCounts counts;
  int dropped = 0;
  for (const auto& [moves, name] : table.Names) {
    if (!CountLine(moves, counts)) {
      std::cerr << fmt::format("dropped \"{}\": {}\n", name, moves);
      ++dropped;
    }
  }
  std::vector<TPolyglotBookEntry> entries;
  for (const auto& [keyAndMove, count] : counts) {
    entries.push_back({keyAndMove.first, keyAndMove.second, static_cast<uint16_t>(std::min(count, 65535)), 0});
  }
  std::sort(entries.begin(), entries.end(), [](const TPolyglotBookEntry& a, const TPolyglotBookEntry& b) {
    if (a.Key != b.Key) return a.Key < b.Key;
    if (a.Weight != b.Weight) return a.Weight > b.Weight;
    return a.EncodedMove < b.EncodedMove;
  });
  std::cerr << fmt::format("{} lines read, {} dropped, {} entries\n", table.Names.size(), dropped, entries.size());
  return EncodeBookEntries(entries);
}

}  // namespace

int main(int argc, char** argv) {
  InitEngineUnits();
  return RunGenerator(argc, argv, "make_opening_book", [](const std::string& table) -> std::optional<std::string> {
    return BuildBook(ParseOpeningTable(table));
  });
}
