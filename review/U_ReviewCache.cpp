/*
 * Keeps game reviews as text files, one per key, and accepts an entry back only when it fits the
 * game it is loaded into. The key is a hash of the start position, the moves and the analysis
 * signature. An entry holds five header lines, one line per move and a closing digest. Loading
 * checks the digest first, then the header, then replays the stored lines on the caller's boards.
 * The game passed to TryLoad must therefore already have its moves with their Before, Side and
 * Move, which the entry does not supply.
 */
#include "U_ReviewCache.h"

#include <openssl/evp.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "U_FEN.h"
#include "U_LocalGameRules.h"
#include "U_Settings.h"
#include "U_TextFiles.h"

namespace fs = std::filesystem;

namespace {

// Part of both the key and the first line of an entry, so changing it leaves existing entries
// unfound by key and refused on loading.
constexpr const char* FormatTag = "vessick-review-1";
constexpr const char* ByteOrderMark = "\xEF\xBB\xBF";
constexpr const char* EntryExtension = ".review";
// The last line of an entry: this prefix and the SHA-256 of every line before
// it, each ended by a line feed.
constexpr std::string_view DigestPrefix = "sha256:";
constexpr int32_t LargestDepth = 1000;

void AppendInteger(std::string& text, int64_t value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  text.append(buffer, result.ptr);
}

// A move from 12 to 28 with piece 1 becomes 12.28.1 in a stored line and 12,28,1 in the key text.
void AppendMoveItem(std::string& text, const TMove& move, char separator) {
  AppendInteger(text, move.From);
  text += separator;
  AppendInteger(text, move.To);
  text += separator;
  AppendInteger(text, move.Piece);
}

// Empty fields are kept, so n separators give n + 1 fields: "a||b" gives three, and an empty text
// gives one empty field.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, start)) {
    fields.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  fields.push_back(text.substr(start));
  return fields;
}

// The whole field must be a decimal integer within low..high.
bool ParseInteger(const std::string& field, int64_t low, int64_t high, int64_t& value) {
  const char* end = field.data() + field.size();
  // from_chars stops at the first character it cannot use, so comparing its end with the field's
  // is what refuses "12x".
  const auto result = std::from_chars(field.data(), end, value);
  return result.ec == std::errc() && result.ptr == end && !field.empty() && value >= low && value <= high;
}

// The range is checked in 64 bits before narrowing; otherwise 300 read into an int8_t would wrap
// to 44. A failed parse leaves out unchanged.
template <typename T>
bool ParseIntegerAs(const std::string& field, int64_t low, int64_t high, T& out) {
  int64_t value = 0;
  if (!ParseInteger(field, low, high, value)) return false;
  out = static_cast<T>(value);
  return true;
}

bool ParseExpected(const std::string& field, float& expected) {
  double value = 0;
  const char* end = field.data() + field.size();
  const auto result = std::from_chars(field.data(), end, value, std::chars_format::fixed);
  if (result.ec != std::errc() || result.ptr != end || field.empty()) return false;
  // from_chars also reads "inf" and "nan", and a NaN would pass both comparisons, hence the finite
  // check.
  if (!std::isfinite(value) || value < 0 || value > 100) return false;
  expected = static_cast<float>(value);
  return true;
}

bool ParsePV(const std::string& field, std::vector<TMove>& pv) {
  for (const std::string& item : Split(field, ' ')) {
    // An empty field splits into one empty item; skipping it makes an empty PV valid.
    if (item.empty()) continue;
    const std::vector<std::string> parts = Split(item, '.');
    TMove move{-1, -1, -1, 0};
    if (parts.size() < 3 || !ParseIntegerAs(parts[0], 0, 63, move.From) || !ParseIntegerAs(parts[1], 0, 63, move.To) ||
        !ParseIntegerAs(parts[2], -King, King, move.Piece))
      return false;
    pv.push_back(move);
  }
  return true;
}

// Lowercase hexadecimal SHA-256 of the text; empty when the digest fails.
std::string Sha256Hex(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1) return {};
  static constexpr char Hex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    // High half of the byte first: 163 is 10 * 16 + 3 and gives "a3".
    hex += Hex[digest[i] >> 4];
    hex += Hex[digest[i] & 15];
  }
  return hex;
}

std::string DigestLine(const std::string& covered) { return std::string(DigestPrefix) + Sha256Hex(covered); }

// The lines without the digest line; False when that line is missing or
// does not match them.
bool CutDigest(std::vector<std::string>& lines) {
  if (lines.empty()) return false;
  const std::string stored = std::move(lines.back());
  lines.pop_back();
  std::string covered;
  // Each line gets a plain line feed again, as Save hashed it, so an entry whose line ends became
  // CR LF still matches.
  for (const std::string& line : lines) covered += line + "\n";
  return stored == DigestLine(covered);
}

// The line's move is one of the position's legal moves (its piece bytes
// only come back from the PV).
bool MoveIsLegal(const TMove& move, const TBoard& position, int side) {
  for (const TMove& candidate : LegalMoves(position, side)) {
    if (candidate.From == move.From && candidate.To == move.To) return true;
  }
  return false;
}

// Every move of the line is legal in turn from the position.
bool ReplaysLegally(const std::vector<TMove>& pv, const TBoard& position, int side) {
  TBoard board = position;
  for (const TMove& move : pv) {
    bool legal = false;
    for (const TMove& candidate : LegalMoves(board, side)) {
      if (SameMove(candidate, move)) {
        // Plays the generator's record, not the stored move, whose fourth field was not saved and
        // is read as 0. PlayMove also passes the turn, so the next round generates the other
        // side's moves.
        PlayMove(board, side, candidate);
        legal = true;
        break;
      }
    }
    if (!legal) return false;
  }
  return true;
}

bool LineFitsMove(const TReviewLine& line, const TReviewMove& move) {
  return line.Valid && MoveIsLegal(line.Move, move.Before, move.Side) &&
         ReplaysLegally(line.PV, move.Before, move.Side);
}

// Lines end at a line feed, a carriage return or both; a byte-order mark is skipped.
std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  std::string text = content.str();
  if (text.rfind(ByteOrderMark, 0) == 0) text.erase(0, 3);
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\n' && c != '\r') {
      line += c;
      continue;
    }
    // Takes CR LF as one line end; counting it twice would insert empty lines and shift the fixed
    // places of the header lines.
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    lines.push_back(std::move(line));
    line.clear();
  }
  // Keeps a last line without a line end. A final line feed adds no empty line, so the digest
  // stays the last element.
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

// Fields are the ply, the analysed flag, the played line, then any number of best lines. Low and
// high are both index, so the stored ply must equal the move's place counted from 0, and Save
// relies on Ply holding that number.
bool LoadMoveLine(const std::string& text, int32_t index, TReviewMove& move) {
  const std::vector<std::string> fields = Split(text, '|');
  int32_t ply = -1;
  if (fields.size() < 3 || !ParseIntegerAs(fields[0], index, index, ply)) return false;
  move.Analysed = fields[1] == "1";
  if (!ParseLineText(fields[2], move.Played)) return false;
  move.Best.clear();
  for (size_t i = 3; i < fields.size(); ++i) {
    TReviewLine line;
    if (!ParseLineText(fields[i], line) || !LineFitsMove(line, move)) return false;
    move.Best.push_back(std::move(line));
  }
  // A move not analysed may have no played line, but one that is present must still be legal.
  if (!move.Analysed) return !move.Played.Valid || LineFitsMove(move.Played, move);
  // An analysed move's played line is the game's move and what followed it.
  return LineFitsMove(move.Played, move) && !move.Played.PV.empty() && SameMove(move.Played.PV[0], move.Move) &&
         !move.Best.empty();
}

}  // namespace

// Writes from/to/expected/score/depth/tablebase/PV, for example 12/28/54.2500/35/18/0/12.28.1 with
// a PV of one move. ParseLineText reads the same order, so both must change together. QuietPlies
// is not written.
std::string LineToText(const TReviewLine& line) {
  std::string text;
  AppendInteger(text, line.Move.From);
  text += '/';
  AppendInteger(text, line.Move.To);
  text += '/';
  char buffer[64];
  // to_chars ignores the locale, so the decimal point is the one ParseExpected reads. Four
  // decimals make 54.25 into 54.2500.
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(line.Expected), std::chars_format::fixed, 4);
  text.append(buffer, result.ptr);
  text += '/';
  AppendInteger(text, line.Score);
  text += '/';
  AppendInteger(text, line.Depth);
  text += line.FromTablebase ? "/1/" : "/0/";
  for (size_t i = 0; i < line.PV.size(); ++i) {
    if (i > 0) text += ' ';
    AppendMoveItem(text, line.PV[i], '.');
  }
  return text;
}

bool ParseLineText(const std::string& text, TReviewLine& line) {
  line = TReviewLine{};
  line.Move = TMove{-1, -1, -1, -1};
  const std::vector<std::string> fields = Split(text, '/');
  if (fields.size() < 6) return false;
  int8_t from = -1, to = -1;
  if (!ParseIntegerAs(fields[0], -1, 63, from) || !ParseIntegerAs(fields[1], -1, 63, to) ||
      !ParseExpected(fields[2], line.Expected) ||
      !ParseIntegerAs(fields[3], -InfiniteScore, InfiniteScore, line.Score) ||
      !ParseIntegerAs(fields[4], 0, LargestDepth, line.Depth))
    return false;
  line.Move.From = from;
  line.Move.To = to;
  line.FromTablebase = fields[5] == "1";
  if (fields.size() >= 7 && !ParsePV(fields[6], line.PV)) return false;
  // A line without a move (from or to -1) is the absent line of a move not analysed.
  line.Valid = !IsNoMove(line.Move);
  // An absent line must not carry moves either.
  if (!line.Valid) return line.PV.empty();
  // The first two fields hold only the squares; the piece comes back from the PV's first move when
  // that has the same squares.
  if (!line.PV.empty() && line.PV[0].From == from && line.PV[0].To == to) line.Move = line.PV[0];
  return true;
}

TReviewCache::TReviewCache(const std::string& folder)
    : FFolder(folder.empty() ? (fs::path(SettingsFolder()) / "review").string() : folder) {}

std::string TReviewCache::EntryPath(const std::string& key) const {
  return (fs::path(FFolder) / (key + EntryExtension)).string();
}

// Moves enter in playing order, each closed by a semicolon. Half of the SHA-256 is kept: 32
// hexadecimal digits, or 128 bits. Any change to this text gives every game a new key.
std::string TReviewCache::KeyOf(const TBoard& startBoard, int startSide, const std::vector<TMove>& moves,
                                const std::string& signature) {
  std::string text = std::string(FormatTag) + "|" + BoardToFEN(startBoard, startSide, 1) + "|";
  for (const TMove& move : moves) {
    AppendMoveItem(text, move, ',');
    text += ';';
  }
  text += "|" + signature;
  return Sha256Hex(text).substr(0, 32);
}

// Any mismatch, read failure or exception gives false. The moves before a refused one have then
// already been overwritten, while Signature and Complete are set only on success.
bool TReviewCache::TryLoad(const std::string& key, TReviewGame& game) const {
  try {
    std::error_code error;
    if (!fs::is_regular_file(EntryPath(key), error)) return false;
    std::vector<std::string> lines = ReadLines(EntryPath(key));
    if (!CutDigest(lines)) return false;
    int64_t count = -1;
    if (lines.size() < 5 || lines[0] != FormatTag || !ParseInteger(lines[3], 0, INT32_MAX, count)) return false;
    // A game of 40 moves needs at least 45 lines, which keeps the index 5 + i below within range.
    if (count != static_cast<int64_t>(game.Moves.size()) || lines.size() < game.Moves.size() + 5) return false;
    for (size_t i = 0; i < game.Moves.size(); ++i) {
      if (!LoadMoveLine(lines[5 + i], static_cast<int32_t>(i), game.Moves[i])) return false;
    }
    game.Signature = lines[1];
    game.Complete = lines[4] == "1";
    return true;
  } catch (...) {
    return false;
  }
}

bool TReviewCache::Save(const std::string& key, const TReviewGame& game) const {
  try {
    std::string text =
        std::string(FormatTag) + "\n" + game.Signature + "\n" + BoardToFEN(game.StartBoard, game.StartSide, 1) + "\n";
    AppendInteger(text, static_cast<int64_t>(game.Moves.size()));
    text += game.Complete ? "\n1\n" : "\n0\n";
    for (const TReviewMove& move : game.Moves) {
      AppendInteger(text, move.Ply);
      text += move.Analysed ? "|1|" : "|0|";
      text += LineToText(move.Played);
      for (const TReviewLine& line : move.Best) text += "|" + LineToText(line);
      text += '\n';
    }
    // Must follow the last move line, since the digest covers all text so far. The byte-order mark
    // is added only when writing and stays outside the digest, as ReadLines strips it before the
    // check.
    text += DigestLine(text) + "\n";
    fs::create_directories(FFolder);
    RemoveStaleTemporaries(FFolder, [](std::string_view name) { return name.ends_with(EntryExtension); });
    std::string reason;
    return WriteFileWhole(EntryPath(key), ByteOrderMark + text, reason);
  } catch (...) {
    return false;
  }
}

// Deleting an entry that does not exist is no error, and other failures are ignored without
// throwing.
void TReviewCache::Delete(const std::string& key) const {
  std::error_code error;
  fs::remove(EntryPath(key), error);
}

std::vector<std::string> TReviewCache::Entries() const {
  std::vector<std::string> entries;
  std::error_code error;
  // A missing folder sets error at once and gives an empty list; an error on the way ends the walk
  // with the entries found so far.
  for (fs::directory_iterator it(FFolder, error), end; !error && it != end; it.increment(error)) {
    if (it->path().extension() == EntryExtension) entries.push_back(it->path().string());
  }
  return entries;
}

void TReviewCache::Clear() const {
  // Goes through a finished list, so no file is removed while the folder is being walked, and one
  // failed removal does not stop the others.
  for (const std::string& path : Entries()) {
    std::error_code error;
    fs::remove(path, error);
  }
}
