#include "U_ReviewPGN.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>

#include "U_CoordinateText.h"
#include "U_FEN.h"
#include "U_LocalGameRules.h"
#include "U_PGN.h"

namespace {

bool IsBlank(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::vector<std::string> OtherTagLines(std::string_view header) {
  static constexpr const char* Known[] = {"Event", "Site", "Date", "Round", "White", "Black", "Result", "SetUp", "FEN"};
  std::vector<std::string> others;
  for (const std::string& raw : SplitLines(header)) {
    const std::string line = TrimText(raw);
    if (line.size() < 5 || line.front() != '[' || line.back() != ']') continue;
    const size_t space = line.find(' ');
    if (space == std::string::npos || space < 2) continue;
    const std::string_view name = std::string_view(line).substr(1, space - 1);
    const bool known =
        std::any_of(std::begin(Known), std::end(Known), [&](const char* k) { return SameIgnoringCase(k, name); });
    if (!known) others.push_back(line);
  }
  return others;
}

enum TTokenKind { tkMove, tkComment, tkResult };

struct TToken {
  TTokenKind Kind;
  std::string Text;
};

bool IsWordEnd(char c) {
  return c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '(' || c == ';' || c == '{' || c == '$';
}

// Marks that stand beside a move without being one: "!?" written apart from
// its move, "e.p." after an en passant capture, and the points of "12 ...".
bool IsMoveMark(std::string_view word) {
  return word == "e.p." || word.find_first_not_of("!?") == std::string_view::npos ||
         word.find_first_not_of('.') == std::string_view::npos;
}

void AddWord(std::string word, std::vector<TToken>& tokens) {
  if (word == "1-0" || word == "0-1" || word == "1/2-1/2" || word == "*") {
    tokens.push_back({tkResult, word});
    return;
  }
  if (word.rfind("0-0", 0) != 0 && !word.empty() && word[0] >= '0' && word[0] <= '9') {
    const size_t rest = word.find_first_not_of("0123456789.");
    word = rest == std::string::npos ? "" : word.substr(rest);
  }
  if (!word.empty() && !IsMoveMark(word)) tokens.push_back({tkMove, word});
}

size_t LineEnd(std::string_view text, size_t i) {
  const size_t end = text.find_first_of("\r\n", i);
  return end == std::string_view::npos ? text.size() : end;
}

// The position just past the variation that opens at I, its comments
// skipped whole, or npos when the text ends inside it.
size_t VariationEnd(std::string_view text, size_t i) {
  int depth = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '{') {
      const size_t close = text.find('}', i + 1);
      if (close == std::string_view::npos) return std::string_view::npos;
      i = close + 1;
      continue;
    }
    if (c == ';') {
      i = LineEnd(text, i);
      continue;
    }
    if (c == '(') ++depth;
    if (c == ')' && --depth == 0) return i + 1;
    ++i;
  }
  return std::string_view::npos;
}

// False, with the reason, when the text ends inside a comment or variation.
bool TokenizeMovetext(std::string_view text, std::vector<TToken>& tokens, std::string& error) {
  tokens.clear();
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\t' || c == '\n' || c == '\r' || c == ' ') {
      ++i;
    } else if (c == '$') {
      ++i;
      while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    } else if (c == '(') {
      i = VariationEnd(text, i);
      if (i == std::string_view::npos) {
        error = "the text ends inside a variation";
        return false;
      }
    } else if (c == ';') {
      i = LineEnd(text, i);
    } else if (c == '{') {
      const size_t close = text.find('}', i + 1);
      if (close == std::string_view::npos) {
        error = "the text ends inside a comment";
        return false;
      }
      tokens.push_back({tkComment, std::string(text.substr(i + 1, close - i - 1))});
      i = close + 1;
    } else {
      const size_t start = i;
      while (i < text.size() && !IsWordEnd(text[i])) ++i;
      AddWord(std::string(text.substr(start, i - start)), tokens);
    }
  }
  return true;
}

// A number in the invariant format, finite; False for anything else.
bool ReadNumber(std::string_view text, double& value) {
  if (text.empty()) return false;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc() && result.ptr == text.data() + text.size() && std::isfinite(value);
}

// Seconds to milliseconds, or -1 when the value is negative or too large to
// keep.
int32_t SecondsToMs(double seconds) {
  const double ms = seconds * 1000.0;
  if (!(ms >= 0.0) || ms > static_cast<double>(INT32_MAX)) return -1;
  return RoundHalfEven(ms);
}

int32_t ClockLeft(std::string_view comment) {
  const size_t at = comment.find("[%clk");
  if (at == std::string_view::npos) return -1;
  const size_t close = comment.find(']', at + 5);
  if (close == std::string_view::npos || close == at + 5) return -1;
  const std::string inner = TrimText(comment.substr(at + 5, close - at - 5));
  std::vector<std::string_view> parts;
  std::string_view rest = inner;
  while (true) {
    const size_t colon = rest.find(':');
    parts.push_back(rest.substr(0, colon));
    if (colon == std::string_view::npos) break;
    rest = rest.substr(colon + 1);
  }
  if (parts.size() != 2 && parts.size() != 3) return -1;
  double seconds = 0;
  for (const std::string_view part : parts) {
    double value = 0;
    if (!ReadNumber(part, value)) return -1;
    seconds = seconds * 60 + value;
  }
  return SecondsToMs(seconds);
}

int32_t TimeUsed(std::string_view comment) {
  int32_t used = -1;
  std::string word;
  const auto take = [&]() {
    double value = 0;
    if (word.size() >= 2 && word.back() == 's' &&
        ReadNumber(std::string_view(word).substr(0, word.size() - 1), value)) {
      used = SecondsToMs(value);
    }
    word.clear();
  };
  for (const char c : comment) {
    if (std::string_view(" ,{}()\t\n\r").find(c) != std::string_view::npos) {
      take();
    } else {
      word += c;
    }
  }
  take();
  return used;
}

}  // namespace

bool IsTagLine(std::string_view line) {
  if (line.size() < 4 || line[0] != '[') return false;
  size_t i = 1;
  while (i < line.size() && (std::isalnum(static_cast<unsigned char>(line[i])) || line[i] == '_')) ++i;
  if (i == 1) return false;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  return i < line.size() && line[i] == '"';
}

std::string TagValue(std::string_view header, std::string_view name) {
  const std::string key = "[" + std::string(name) + " \"";
  const size_t at = header.find(key);
  if (at == std::string_view::npos) return "";
  std::string value;
  for (size_t i = at + key.size(); i < header.size(); ++i) {
    const char c = header[i];
    if (c == '"') return value;
    if (c == '\\' && i + 1 < header.size()) {
      value += header[++i];
    } else {
      value += c;
    }
  }
  return "";
}

std::string NormaliseSAN(std::string_view token) {
  std::string text(token);
  for (size_t at = text.find("e.p."); at != std::string::npos; at = text.find("e.p.")) text.erase(at, 4);
  std::string result;
  for (const char c : text) {
    if (c == '!' || c == '?' || c == '+' || c == '#') continue;
    result += c == '0' ? 'O' : c;
  }
  return result;
}

bool ParseSANMove(const TBoard& board, int side, std::string_view token, TMove& move) {
  move = NoMove;
  const std::string wanted = NormaliseSAN(TrimText(token));
  if (wanted.empty()) return false;
  for (const TMove& legal : LegalMoves(board, side)) {
    TBoard after = board;
    int next = side;
    PlayMove(after, next, legal);
    const std::string san = MoveToSAN(board, after, side, MoveCoordText(legal));
    if (NormaliseSAN(san) == wanted) {
      move = legal;
      return true;
    }
  }
  return false;
}

namespace {

// Where the movetext begins: after the leading tag lines and the blank lines
// among and after them.
size_t MovetextStart(std::string_view text) {
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = LineEnd(text, at);
    const std::string_view line = text.substr(at, end - at);
    if (!IsBlank(line) && !IsTagLine(TrimText(line))) break;
    at = end < text.size() ? end + 1 : end;
  }
  return at;
}

}  // namespace

TPGNTags ReadPGNTags(std::string_view text) {
  const std::string_view header = text.substr(0, MovetextStart(text));
  TPGNTags tags;
  tags.Event = TagValue(header, "Event");
  tags.Site = TagValue(header, "Site");
  tags.Date = TagValue(header, "Date");
  tags.Round = TagValue(header, "Round");
  tags.White = TagValue(header, "White");
  tags.Black = TagValue(header, "Black");
  tags.Outcome = TagValue(header, "Result");
  tags.SetUpFEN = TagValue(header, "FEN");
  tags.Others = OtherTagLines(header);
  return tags;
}

bool ParsePGNGame(std::string_view text, TPGNGame& game, std::string& error) {
  game = TPGNGame{};
  error.clear();
  game.Tags = ReadPGNTags(text);
  const std::string_view movetext = text.substr(MovetextStart(text));
  const TPGNTags& tags = game.Tags;
  const bool setUp = !tags.SetUpFEN.empty();
  const std::string_view fen = setUp ? std::string_view(tags.SetUpFEN) : std::string_view(StartPositionFEN);
  if (!ParseFEN(fen, game.StartBoard, game.StartSide, true)) {
    error = setUp ? "the [FEN] tag does not parse" : "the starting position does not parse";
    return false;
  }
  game.StartNumber = FullmoveFromFEN(tags.SetUpFEN);
  TBoard board = game.StartBoard;
  int side = game.StartSide;
  std::vector<TToken> tokens;
  if (!TokenizeMovetext(movetext, tokens, error)) return false;
  for (const TToken& token : tokens) {
    if (token.Kind == tkResult) break;
    if (token.Kind == tkComment) {
      if (!game.Comments.empty()) game.Comments.back() = TrimText(game.Comments.back() + " " + token.Text);
      continue;
    }
    TMove move;
    if (!ParseSANMove(board, side, token.Text, move)) {
      error = "move " + IntegerText(static_cast<long long>(game.Moves.size()) + 1) + " (" + token.Text +
              ") is not legal here";
      return false;
    }
    game.Moves.push_back(move);
    game.Comments.emplace_back();
    PlayMove(board, side, move);
  }
  if (game.Moves.empty()) {
    error = "the text holds no moves";
    return false;
  }
  return true;
}

std::vector<std::string> SplitPGNGames(std::string_view text) {
  std::vector<std::string> texts;
  std::string current;
  bool lastWasTag = false;
  const auto endGame = [&]() {
    if (!IsBlank(current)) texts.push_back(std::move(current));
    current.clear();
  };
  const auto add = [&](std::string_view line) {
    current.append(line);
    current += '\n';
  };
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = LineEnd(text, at);
    const std::string_view line = text.substr(at, end - at);
    at = end + (text.substr(end, 2) == "\r\n" ? 2 : 1);
    // A line that begins with "%" is an escape to some other program.
    if (!line.empty() && line[0] == '%') continue;
    const size_t first = line.find_first_not_of(" \t");
    if (first != std::string_view::npos && IsTagLine(line.substr(first))) {
      if (!lastWasTag) endGame();
      add(line);
      lastWasTag = true;
    } else if (!IsBlank(line)) {
      add(line);
      lastWasTag = false;
    } else if (!IsBlank(current)) {
      add(line);
    }
  }
  endGame();
  return texts;
}

std::vector<std::string> ParsePGNText(std::string_view text, std::vector<TPGNGame>& games, int& failed) {
  games.clear();
  failed = 0;
  std::vector<std::string> errors;
  for (const std::string& gameText : SplitPGNGames(text)) {
    TPGNGame game;
    std::string error;
    if (ParsePGNGame(gameText, game, error)) {
      games.push_back(std::move(game));
    } else {
      ++failed;
      errors.push_back(error);
    }
  }
  return errors;
}

TMoveClock ParseClockComment(std::string_view comment) {
  TMoveClock clock = UnknownClock;
  if (comment.empty()) return clock;
  clock.LeftMs = ClockLeft(comment);
  clock.UsedMs = TimeUsed(comment);
  clock.Known = clock.LeftMs >= 0 || clock.UsedMs >= 0;
  return clock;
}

std::vector<TMoveClock> ClocksFromPGN(const TPGNGame& game) {
  std::vector<TMoveClock> clocks(game.Moves.size(), UnknownClock);
  for (size_t i = 0; i < clocks.size() && i < game.Comments.size(); ++i)
    clocks[i] = ParseClockComment(game.Comments[i]);
  return clocks;
}

TReviewGameInput ReviewInputFromPGN(const TPGNGame& game) {
  TReviewGameInput input;
  input.StartBoard = game.StartBoard;
  input.StartSide = static_cast<int8_t>(game.StartSide);
  input.StartNumber = game.StartNumber;
  input.Moves = game.Moves;
  input.Clocks = ClocksFromPGN(game);
  return input;
}
