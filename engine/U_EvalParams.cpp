/*
 * Ties the global integers that hold the evaluation weights to text names, bounds and steps
 * through one table of pointers, built on first use. Readers of a weight need no lookup, while a
 * write by name reaches the same storage. A parameter file is split into lines, each line is
 * parsed into a name and a number, and SetEvalParam clamps and stores it. Listing and saving walk
 * the same table, so their output can be loaded again. The weights have no lock, so changes must
 * not overlap with reads on other threads.
 */
#include "U_EvalParams.h"

#include <fmt/format.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

// These starting values are not clamped, so a new default must lie within the bounds given in
// BuildRegistry; otherwise saving and reloading would change it.
int32_t EvalUndevelopedMinor = 16;
int32_t EvalEarlyQueenBase = 14;
int32_t EvalEarlyQueenPerMinor = 6;
int32_t EvalEarlyQueenAdvanced = 6;
int32_t EvalCastledKingBonus = 42;
int32_t EvalCastlingRightBonus = 6;
int32_t EvalNoCastlingRightsPenalty = 24;
int32_t EvalCentralKingPenalty = 30;
// The braces fill the fields in the order the struct declares them, so reordering fields there
// would reassign these numbers.
TKingPressureWeights EvalKingPressure{6, 10, 10, 14, 22, 3};
int32_t EvalBishopPairMG = 24;
int32_t EvalBishopPairEG = 36;
int32_t EvalRookPairMG = 8;
int32_t EvalRookPairEG = 12;
int32_t EvalDoubledPawnMG = 14;
int32_t EvalDoubledPawnEG = 20;
int32_t EvalIsolatedPawnMG = 12;
int32_t EvalIsolatedPawnEG = 10;
int32_t EvalShelterFrontPawn = 10;
int32_t EvalShelterSecondPawn = 1;
int32_t EvalShelterHolePenalty = 12;
int32_t EvalShelterMissingFile = 12;
int32_t EvalShelterMissingKingFile = 8;
int32_t EvalShelterMissingOpenFile = 6;
int32_t EvalShelterMissingOpenKingFile = 4;
int32_t EvalStormNear = 12;
int32_t EvalStormFar = 7;
int32_t EvalStormFar2 = 0;
int32_t EvalKnightMobilityMG = 4;
int32_t EvalKnightMobilityEG = 3;
int32_t EvalTrappedKnightMG = 28;
int32_t EvalTrappedKnightEG = 22;
int32_t EvalMinorPawnAttackedMG = 22;

namespace {

// A weight missing from this list still works in the evaluation but cannot be set by name, listed,
// loaded or saved. Inserting an entry in the middle shifts the indexes that GetEvalParam takes.
std::vector<TEvalParam> BuildRegistry() {
  std::vector<TEvalParam> r;
  const auto RegisterEvalParam = [&r](const char* name, int32_t* value, int32_t minimum, int32_t maximum,
                                      int32_t step) {
    // The stored addresses belong to globals, so they stay valid for the whole run, also in copies
    // of an entry.
    r.push_back({name, value, minimum, maximum, step});
  };
  RegisterEvalParam("undeveloped_minor", &EvalUndevelopedMinor, 0, 60, 2);
  RegisterEvalParam("early_queen_base", &EvalEarlyQueenBase, 0, 60, 2);
  RegisterEvalParam("early_queen_per_minor", &EvalEarlyQueenPerMinor, 0, 30, 1);
  RegisterEvalParam("early_queen_advanced", &EvalEarlyQueenAdvanced, 0, 30, 1);
  RegisterEvalParam("castled_king_bonus", &EvalCastledKingBonus, 0, 90, 3);
  RegisterEvalParam("castling_right_bonus", &EvalCastlingRightBonus, 0, 30, 1);
  RegisterEvalParam("no_castling_rights_penalty", &EvalNoCastlingRightsPenalty, 0, 80, 2);
  RegisterEvalParam("central_king_penalty", &EvalCentralKingPenalty, 0, 90, 3);
  // These six point at single fields of one struct, which lets each be tuned alone while the
  // evaluation passes the struct whole.
  RegisterEvalParam("attack_weight_pawn", &EvalKingPressure.Pawn, 0, 30, 1);
  RegisterEvalParam("attack_weight_knight", &EvalKingPressure.Knight, 0, 40, 1);
  RegisterEvalParam("attack_weight_bishop", &EvalKingPressure.Bishop, 0, 40, 1);
  RegisterEvalParam("attack_weight_rook", &EvalKingPressure.Rook, 0, 50, 2);
  RegisterEvalParam("attack_weight_queen", &EvalKingPressure.Queen, 0, 70, 2);
  RegisterEvalParam("attack_outer_ring", &EvalKingPressure.OuterRing, 0, 20, 1);
  RegisterEvalParam("bishop_pair_mg", &EvalBishopPairMG, 0, 90, 3);
  RegisterEvalParam("bishop_pair_eg", &EvalBishopPairEG, 0, 90, 3);
  // The rook pair may turn into a penalty, hence the negative lower bound.
  RegisterEvalParam("rook_pair_mg", &EvalRookPairMG, -30, 40, 2);
  RegisterEvalParam("rook_pair_eg", &EvalRookPairEG, -30, 40, 2);
  RegisterEvalParam("doubled_pawn_mg", &EvalDoubledPawnMG, 0, 50, 2);
  RegisterEvalParam("doubled_pawn_eg", &EvalDoubledPawnEG, 0, 60, 2);
  // The floor is 6, so this term cannot be switched off by name: isolated_pawn_mg=0 stores 6.
  RegisterEvalParam("isolated_pawn_mg", &EvalIsolatedPawnMG, 6, 50, 2);
  RegisterEvalParam("isolated_pawn_eg", &EvalIsolatedPawnEG, 6, 50, 2);
  RegisterEvalParam("shelter_front_pawn", &EvalShelterFrontPawn, 0, 40, 2);
  RegisterEvalParam("shelter_second_pawn", &EvalShelterSecondPawn, 0, 20, 1);
  RegisterEvalParam("shelter_hole_penalty", &EvalShelterHolePenalty, 0, 40, 2);
  RegisterEvalParam("shelter_missing_file", &EvalShelterMissingFile, 0, 40, 2);
  RegisterEvalParam("shelter_missing_king_file", &EvalShelterMissingKingFile, 0, 30, 1);
  RegisterEvalParam("shelter_missing_open_file", &EvalShelterMissingOpenFile, 0, 30, 1);
  RegisterEvalParam("shelter_missing_open_king_file", &EvalShelterMissingOpenKingFile, 0, 30, 1);
  RegisterEvalParam("storm_near", &EvalStormNear, 0, 45, 2);
  RegisterEvalParam("storm_far", &EvalStormFar, 0, 35, 1);
  RegisterEvalParam("storm_far2", &EvalStormFar2, 0, 30, 1);
  RegisterEvalParam("knight_mobility_mg", &EvalKnightMobilityMG, 1, 20, 1);
  RegisterEvalParam("knight_mobility_eg", &EvalKnightMobilityEG, 1, 20, 1);
  RegisterEvalParam("trapped_knight_mg", &EvalTrappedKnightMG, 0, 80, 2);
  RegisterEvalParam("trapped_knight_eg", &EvalTrappedKnightEG, 0, 80, 2);
  RegisterEvalParam("minor_pawn_attacked_mg", &EvalMinorPawnAttackedMG, 0, 60, 2);
  return r;
}

// Built on first use; registration never touches the values.
const std::vector<TEvalParam>& Registry() {
  // A local static is initialised once even if threads arrive together, and the returned reference
  // stays valid afterwards.
  static const std::vector<TEvalParam> registry = BuildRegistry();
  return registry;
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Only A to Z are folded, so the result does not depend on the locale.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Blanks and control characters at both ends.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  // The result is a view into the caller's text and must not outlive it. Bytes from 128 up are
  // kept because the comparison is unsigned.
  return text;
}

// A decimal 32-bit integer with an optional sign, and nothing else.
bool ParseInt32(std::string_view text, int32_t& value) {
  // std::from_chars takes no plus sign; the digit test stops "+-5" from passing as -5.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (text.empty() || text.front() < '0' || text.front() > '9') return false;
  }
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // For "12x" the number 12 is already in value when this returns False, so callers must go by the
  // result.
  return error == std::errc() && end == text.data() + text.size();
}

void ApplyLine(std::string_view line) {
  line = Trim(line);
  // A "#" starts a comment only at the beginning of a line. In "storm_near=12 # note" the value
  // fails to parse and the whole line is skipped.
  if (line.empty() || line.front() == '#') return;
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos || equals == 0) return;
  int32_t value = 0;
  if (!ParseInt32(Trim(line.substr(equals + 1)), value)) return;
  // The result is dropped on purpose of the format: a name not in the registry has no effect and
  // does not stop the load.
  SetEvalParam(Trim(line.substr(0, equals)), value);
}

}  // namespace

int EvalParamCount() { return static_cast<int>(Registry().size()); }

TEvalParam GetEvalParam(int index) {
  if (index < 0 || index >= EvalParamCount()) {
    throw std::out_of_range(fmt::format("evaluation parameter index {} outside 0..{}", index, EvalParamCount() - 1));
  }
  // The copy's Value still points at the live weight, so writing through it changes the evaluation
  // without any clamp.
  return Registry()[static_cast<size_t>(index)];
}

bool SetEvalParam(std::string_view name, int32_t value) {
  // The entries are const, but the integers they point to are not, which is what permits the
  // store. For storm_near, 60 is stored as 45 and -5 as 0.
  for (const TEvalParam& param : Registry()) {
    if (!SameNameIgnoringCase(param.Name, name)) continue;
    *param.Value = value < param.Minimum ? param.Minimum : value > param.Maximum ? param.Maximum : value;
    return true;
  }
  return false;
}

std::string DumpEvalParams() {
  std::string text;
  for (const TEvalParam& param : Registry()) text += fmt::format("{}={}\n", param.Name, *param.Value);
  return text;
}

bool LoadEvalParams(const std::string& fileName) {
  std::error_code error;
  // With the error_code argument a failed lookup gives False instead of an exception; a path that
  // is a directory gives False too.
  if (!std::filesystem::is_regular_file(fileName, error)) return false;
  std::ifstream file(fileName, std::ios::binary);
  if (!file) throw std::runtime_error(fmt::format("Cannot open file \"{}\"", fileName));
  // The extra parentheses keep this from being parsed as a function declaration. The lines below
  // are views into text, which therefore has to live until the loop ends.
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) throw std::runtime_error(fmt::format("Cannot read file \"{}\"", fileName));

  std::string_view rest = text;
  // A UTF-8 byte order mark would otherwise become part of the first name and make it unknown.
  if (rest.substr(0, 3) == "\xEF\xBB\xBF") rest.remove_prefix(3);
  // Lines end with LF, CR LF or CR.
  while (!rest.empty()) {
    const size_t end = rest.find_first_of("\r\n");
    ApplyLine(rest.substr(0, end));
    if (end == std::string_view::npos) break;
    // Only one character is removed, so CR LF produces an extra empty line that ApplyLine skips:
    // "a=1\r\nb=2" is read as "a=1", "" and "b=2".
    rest.remove_prefix(end + 1);
  }
  return true;
}

bool SaveEvalParams(const std::string& fileName) {
  std::ofstream file(fileName, std::ios::binary | std::ios::trunc);
  if (!file) throw std::runtime_error(fmt::format("Cannot create file \"{}\"", fileName));
  for (const TEvalParam& param : Registry()) file << fmt::format("{}={}\n", param.Name, *param.Value);
  // Buffered output may fail only when it is flushed, so the file is closed before its state is
  // tested.
  file.close();
  if (!file) throw std::runtime_error(fmt::format("Cannot write file \"{}\"", fileName));
  // Failures leave by exception, so the result is True whenever the function returns.
  return true;
}
