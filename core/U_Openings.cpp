/*
 * Parses a text table of openings into a map keyed by move text, then names a game by growing such
 * a key one ply at a time and looking up each prefix. The first lookup parses the embedded table,
 * and later ones share it.
 */
#include "U_Openings.h"

#include <algorithm>

namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

void AddOpeningLine(std::string_view line, TOpeningTable& table) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const size_t tab = line.find('\t');
  if (tab == std::string_view::npos || tab == 0) return;
  const std::string_view moves = line.substr(tab + 1);
  table.Names.insert_or_assign(std::string(moves), std::string(line.substr(0, tab)));
  // Plies are the blanks plus one: "e2e4 e7e5" has one blank and counts 2.
  const int plies = 1 + static_cast<int>(std::count(moves.begin(), moves.end(), ' '));
  table.MaxPlies = std::max(table.MaxPlies, plies);
}

}  // namespace

TOpeningTable ParseOpeningTable(std::string_view text) {
  if (text.starts_with(ByteOrderMark)) text.remove_prefix(ByteOrderMark.size());
  TOpeningTable table;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    AddOpeningLine(text.substr(0, end), table);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return table;
}

TLazyOpeningTable::TLazyOpeningTable(std::function<std::string_view()> source) : FSource(std::move(source)) {}

const TOpeningTable& TLazyOpeningTable::Get() {
  // If the source throws, the flag stays unset and the next call tries again.
  std::call_once(FLoaded, [this] { FTable = ParseOpeningTable(FSource()); });
  return FTable;
}

const TOpeningTable& LoadOpeningTable() {
  static TLazyOpeningTable table(EcoOpeningsResource);
  return table.Get();
}

std::string OpeningName(const std::vector<std::string>& moves, int maxPlies) {
  const TOpeningTable& table = LoadOpeningTable();
  const int plies = std::min({maxPlies, table.MaxPlies, static_cast<int>(moves.size())});
  std::string key;
  std::string name;
  for (int k = 0; k < plies; ++k) {
    if (k > 0) key += ' ';
    key += moves[k];
    // A miss does not end the search, because a longer prefix may be listed when a shorter one is
    // not.
    if (const auto found = table.Names.find(key); found != table.Names.end()) name = found->second;
  }
  return name;
}
