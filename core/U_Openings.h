// Opening names from the embedded ECO table: each line of the table names a
// move sequence from the start position by its ECO code and opening name.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct TOpeningTable {
  // Coordinate moves joined by single blanks -> "code name".
  std::unordered_map<std::string, std::string> Names;
  // The largest number of plies of any line.
  int MaxPlies = 0;
};

// Reads the table text: one line per opening, "code name<TAB>moves". Lines
// without a tab after at least one character are skipped; a later line with
// the same moves replaces an earlier one. A byte-order mark and carriage
// returns before the line feeds are ignored.
TOpeningTable ParseOpeningTable(std::string_view text);

// A table read from its source on first use. Several threads may ask first at
// once: the source is read exactly once, and after that lookups take no lock.
class TLazyOpeningTable {
 public:
  explicit TLazyOpeningTable(std::function<std::string_view()> source);
  const TOpeningTable& Get();

 private:
  std::function<std::string_view()> FSource;
  std::once_flag FLoaded;
  TOpeningTable FTable;
};

// The text of the embedded resource "ECOOPENINGS".
std::string_view EcoOpeningsResource();

// The embedded table, loaded on first use.
const TOpeningTable& LoadOpeningTable();

// "code name" of the longest prefix of Moves (coordinate moves from the start
// position, "e2e4" form), at most MaxPlies long, that the table lists; empty
// when none.
std::string OpeningName(const std::vector<std::string>& moves, int maxPlies);
