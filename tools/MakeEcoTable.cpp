// Builds the opening table resource from an ECO classification file in which
// each entry is a code, a quoted name and numbered SAN moves ended by "*";
// lines starting with "#" are comments. Codes are cut to three characters and
// each SAN move is matched against the SAN of the legal moves; entries that
// do not convert are reported and dropped, entries without moves skipped.
//
//   make_eco_table SOURCE OUTPUT           writes the table to OUTPUT
//   make_eco_table --check SOURCE TABLE    exit 0 when TABLE is what SOURCE gives
//
// Exit codes: 0 success, 1 failure, 2 usage, 77 when SOURCE is missing.
#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "U_ChessTypes.h"
#include "U_CoordinateText.h"
#include "U_FEN.h"
#include "U_LocalGameRules.h"

namespace {

constexpr int ExitMissingSource = 77;

struct TEcoEntry {
  std::string Code;
  std::string Name;
  std::vector<std::string> SAN;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string WithoutComments(const std::string& text) {
  std::istringstream in(text);
  std::string kept;
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with('#')) kept += line + '\n';
  }
  return kept;
}

// "12.Nf3" and "12...Nf6" name their moves without the number; check and
// annotation marks are dropped.
std::string BareSAN(std::string token) {
  if (const size_t dot = token.find_last_of('.'); dot != std::string::npos) token.erase(0, dot + 1);
  while (!token.empty() && std::string_view("+#!?").find(token.back()) != std::string_view::npos) {
    token.pop_back();
  }
  return token;
}

// Reads every entry; answers nothing when the text is not in the expected
// form.
std::optional<std::vector<TEcoEntry>> ReadEntries(const std::string& source) {
  std::istringstream in(WithoutComments(source));
  std::vector<TEcoEntry> entries;
  TEcoEntry entry;
  while (in >> entry.Code) {
    in >> std::ws;
    if (in.get() != '"' || !std::getline(in, entry.Name, '"')) return std::nullopt;
    entry.SAN.clear();
    std::string token;
    while (in >> token && token != "*") {
      if (const std::string san = BareSAN(token); !san.empty()) entry.SAN.push_back(san);
    }
    if (token != "*") return std::nullopt;
    entries.push_back(entry);
  }
  return entries;
}

std::optional<TMove> FindSANMove(const TBoard& board, int side, const std::string& san) {
  for (const TMove& move : LegalMoves(board, side)) {
    if (BareSAN(SANOfMove(board, side, move)) == san) return move;
  }
  return std::nullopt;
}

// The coordinate moves of the entry from the start position; the first SAN
// move that matches no legal move is reported instead.
bool ConvertMoves(const TEcoEntry& entry, std::string& moves, std::string& failure) {
  TBoard board;
  int side = White;
  ParseFEN(StartPositionFEN, board, side, true);
  moves.clear();
  for (size_t ply = 0; ply < entry.SAN.size(); ++ply) {
    const std::optional<TMove> move = FindSANMove(board, side, entry.SAN[ply]);
    if (!move) {
      failure = fmt::format("ply {} \"{}\" is no legal move", ply + 1, entry.SAN[ply]);
      return false;
    }
    if (ply > 0) moves += ' ';
    moves += CoordMoveToText(MoveToCoord(board, *move));
    PlayMove(board, side, *move);
  }
  return true;
}

std::string BuildTable(const std::vector<TEcoEntry>& entries) {
  std::string table;
  int written = 0;
  int dropped = 0;
  for (const TEcoEntry& entry : entries) {
    if (entry.SAN.empty()) continue;
    std::string moves;
    std::string failure;
    if (!ConvertMoves(entry, moves, failure)) {
      std::cerr << fmt::format("dropped {} \"{}\": {}\n", entry.Code, entry.Name, failure);
      ++dropped;
      continue;
    }
    table += fmt::format("{} {}\t{}\n", entry.Code.substr(0, 3), entry.Name, moves);
    ++written;
  }
  std::cerr << fmt::format("{} lines written, {} dropped\n", written, dropped);
  return table;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const bool check = args.size() == 3 && args[0] == "--check";
  if (!check && args.size() != 2) {
    std::cerr << "usage: make_eco_table SOURCE OUTPUT | make_eco_table --check SOURCE TABLE\n";
    return 2;
  }
  const std::string& sourcePath = args[check ? 1 : 0];
  const std::string& tablePath = args[check ? 2 : 1];
  if (!std::filesystem::exists(sourcePath)) {
    std::cerr << "no ECO source at " << sourcePath << "\n";
    return ExitMissingSource;
  }
  InitChessCore();
  const std::optional<std::vector<TEcoEntry>> entries = ReadEntries(ReadFile(sourcePath));
  if (!entries) {
    std::cerr << "the ECO source is not in the expected form\n";
    return 1;
  }
  const std::string table = BuildTable(*entries);
  if (check) {
    const bool same = ReadFile(tablePath) == table;
    std::cerr << (same ? "the table matches its source\n" : "the table differs from what its source gives\n");
    return same ? 0 : 1;
  }
  std::ofstream(tablePath, std::ios::binary) << table;
  return 0;
}
