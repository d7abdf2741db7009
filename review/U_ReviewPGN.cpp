/*
 * Turns PGN text into reviewable games. A splitter cuts the text into one string for each game,
 * and each string is divided into leading tag lines and movetext. The movetext becomes tokens, and
 * each move token is matched against the legal moves of a board that is played forward move by
 * move, so a move can only be read after those before it. Comments are kept beside the move they
 * follow, and clock times are read out of them when the review input is built. Failures come back
 * as message text; one bad game does not stop the others.
 */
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

// Empty text counts as blank too.
bool IsBlank(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Accepts LF, CR and CR LF line ends, taking CR LF as one. Blank lines inside the text are kept as
// empty strings, but a final line end adds no empty line after it.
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

// The cast matters: std::isalnum is undefined for negative values, which a plain char above 127
// can have.
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

size_t SkipSpaces(std::string_view text, size_t i) {
  while (i < text.size() && IsSpace(text[i])) ++i;
  return i;
}

// A tag line: "[", its name, its value from the first to the last quote
// with backslash escapes undone, and "]" (or the end of the line), with
// blanks allowed between the parts; leading and trailing blanks are the
// caller's business.
bool ParseTagLine(std::string_view line, std::string& name, std::string& value) {
  if (line.empty() || line[0] != '[') return false;
  size_t i = SkipSpaces(line, 1);
  const size_t start = i;
  while (i < line.size() && IsNameChar(line[i])) ++i;
  if (i == start) return false;
  name = std::string(line.substr(start, i - start));
  i = SkipSpaces(line, i);
  // Searching from the right lets unescaped quotes stand inside the value. If the only quote is
  // the opening one, close equals i and the line is refused.
  const size_t close = line.rfind('"');
  if (i >= line.size() || line[i] != '"' || close == i) return false;
  value.clear();
  for (++i; i < close; ++i) {
    if (line[i] == '\\' && i + 1 < close) ++i;
    value += line[i];
  }
  const size_t end = SkipSpaces(line, close + 1);
  return end == line.size() || line[end] == ']';
}

// Returns the tag lines whose names are not in Known, as whole trimmed lines with brackets and
// escapes intact, in the order of the header.
std::vector<std::string> OtherTagLines(std::string_view header) {
  static constexpr const char* Known[] = {"Event", "Site", "Date", "Round", "White", "Black", "Result", "SetUp", "FEN"};
  std::vector<std::string> others;
  for (const std::string& raw : SplitLines(header)) {
    const std::string line = TrimText(raw);
    std::string name, value;
    if (!ParseTagLine(line, name, value)) continue;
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

// Sorts one blank-delimited word into a result, a move or nothing. Results are tested first
// because the number stripping below would otherwise eat the leading digit of "1-0".
void AddWord(std::string word, std::vector<TToken>& tokens) {
  if (word == "1-0" || word == "0-1" || word == "1/2-1/2" || word == "*") {
    tokens.push_back({tkResult, word});
    return;
  }
  // Removes a move number joined to its move: "12.e4" becomes "e4", while "12." and "12..." become
  // empty and are dropped. A word starting with "0-0" is left whole, since stripping its first
  // digit would leave "-0".
  if (word.rfind("0-0", 0) != 0 && !word.empty() && word[0] >= '0' && word[0] <= '9') {
    const size_t rest = word.find_first_not_of("0123456789.");
    word = rest == std::string::npos ? "" : word.substr(rest);
  }
  if (!word.empty() && !IsMoveMark(word)) tokens.push_back({tkMove, word});
}

// Gives the position of the line end itself, not the one past it, or the text size on a last line
// without one.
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
    // Parentheses inside a brace comment or after a semicolon must not change the depth, so both
    // kinds of comment are jumped over before parentheses are counted.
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
    // For "(a (b) c)" the depth runs 1, 2, 1, 0, and only the last parenthesis returns. The caller
    // must pass the position of an opening parenthesis.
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
      // Each character that IsWordEnd accepts was handled by a branch above, so the word holds at
      // least one character and the loop moves on.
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
  // The whole text must be consumed, so "12x" fails. std::from_chars also reads "inf" and "nan",
  // which the finite test turns away.
  return result.ec == std::errc() && result.ptr == text.data() + text.size() && std::isfinite(value);
}

// Seconds to milliseconds, or -1 when the value is negative or too large to
// keep.
int32_t SecondsToMs(double seconds) {
  const double ms = seconds * 1000.0;
  // Written as a negated comparison so that NaN is refused as well. The upper bound keeps the
  // rounded result within int32_t.
  if (!(ms >= 0.0) || ms > static_cast<double>(INT32_MAX)) return -1;
  return RoundHalfEven(ms);
}

// Reads the time after "[%clk" in milliseconds, or -1 when the mark is absent, unclosed, empty or
// malformed. Only the first such mark is looked at.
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
    // Each further part multiplies what came before by 60, so two and three parts share one loop:
    // "0:05:30" runs 0, 5, 330 seconds and gives 330000 ms.
    seconds = seconds * 60 + value;
  }
  return SecondsToMs(seconds);
}

// Looks for a separate word made of a number and a final "s", such as "12.5s", which gives 12500
// ms. When several words fit, the last one decides; -1 means none did.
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
  // The last word has no separator after it, so it needs its own call.
  take();
  return used;
}

}  // namespace

bool IsTagLine(std::string_view line) {
  std::string name, value;
  return ParseTagLine(TrimText(line), name, value);
}

// The first tag with this exact name wins. A missing tag and a tag with an empty value both return
// an empty string.
std::string TagValue(std::string_view header, std::string_view name) {
  for (const std::string& line : SplitLines(header)) {
    std::string tag, value;
    if (ParseTagLine(TrimText(line), tag, value) && tag == name) return value;
  }
  return "";
}

// Reduces a move to the form used for comparison: "e.p.", check, mate and "!?" signs go, and the
// digit 0 becomes the letter O, so "0-0+" turns into "O-O".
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

// Works backwards: it writes the SAN of each legal move and compares it with the token, both
// normalised, so a disagreement over a check sign does no harm. The caller's board is not changed,
// and move is NoMove whenever the result is False.
bool ParseSANMove(const TBoard& board, int side, std::string_view token, TMove& move) {
  move = NoMove;
  const std::string wanted = NormaliseSAN(TrimText(token));
  if (wanted.empty()) return false;
  for (const TMove& legal : LegalMoves(board, side)) {
    // Each candidate is played on its own copy, because MoveToSAN takes the board both before and
    // after the move.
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
    // Steps over one line-end character only; the LF of a CR LF pair is then read as an empty line
    // and skipped.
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
  // The outcome comes from the tag alone; a result word in the movetext only ends the reading of
  // moves.
  tags.Outcome = TagValue(header, "Result");
  tags.SetUpFEN = TagValue(header, "FEN");
  tags.Others = OtherTagLines(header);
  return tags;
}

// On failure the game keeps what was read so far, and ParsePGNText relies on its tags to name the
// game in the message.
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
  // The tag's own text is passed here, not the fen chosen above, so it is empty for a game without
  // a FEN tag.
  game.StartNumber = FullmoveFromFEN(tags.SetUpFEN);
  TBoard board = game.StartBoard;
  int side = game.StartSide;
  std::vector<TToken> tokens;
  if (!TokenizeMovetext(movetext, tokens, error)) return false;
  for (const TToken& token : tokens) {
    if (token.Kind == tkResult) break;
    if (token.Kind == tkComment) {
      // Comments runs parallel to Moves, so a comment joins the entry of the latest move, and
      // several after one move are joined with a space. A comment before the first move has no
      // entry and is dropped.
      if (!game.Comments.empty()) game.Comments.back() = TrimText(game.Comments.back() + " " + token.Text);
      continue;
    }
    TMove move;
    if (!ParseSANMove(board, side, token.Text, move)) {
      // The number counts single moves of either side from 1, not numbered pairs: a bad reply in
      // "1. e4 e5 2. Nf3 Zz9" is reported as move 4.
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

namespace {

bool IsResultWord(std::string_view word) { return word == "1-0" || word == "0-1" || word == "1/2-1/2" || word == "*"; }

// Cuts a PGN text into games as it reads it: a game ends at its result, or
// where a tag line follows its movetext. Tag lines and "%" lines count only
// at the start of a line outside comments and variations.
class TGameSplitter {
 public:
  // Only a view of the text is held, so the text must outlive the splitter. One object serves one
  // Split, which moves the finished games out.
  explicit TGameSplitter(std::string_view text) : FText(text) {}

  std::vector<std::string> Split() {
    while (FAt < FText.size()) {
      if (FLineStart && !FInComment && FDepth == 0 && TakeWholeLine()) continue;
      TakeNext();
    }
    // The last game may have no result word, so whatever has been gathered is closed here.
    EndGame();
    return std::move(FGames);
  }

 private:
  // A tag line or an escape line; False for any other line.
  bool TakeWholeLine() {
    const size_t end = LineEnd(FText, FAt);
    const std::string_view line = FText.substr(FAt, end - FAt);
    const bool escape = !line.empty() && line[0] == '%';
    if (!escape && !IsTagLine(line)) return false;
    // May step one past the end on a last line without a line end; the loop in Split then stops.
    // FLineStart stays true, so the next line is tested in turn.
    FAt = end + (FText.substr(end, 2) == "\r\n" ? 2 : 1);
    if (escape) return true;
    // The earlier game is closed before this line is stored, which makes the tag the first line of
    // the next game. While no movetext has been seen, consecutive tag lines gather in the same
    // game.
    if (FInMoves) EndGame();
    FCurrent.append(line);
    FCurrent += '\n';
    return true;
  }

  void TakeNext() {
    const char c = FText[FAt];
    // Set from the character about to be consumed. Words and semicolon comments stop before the
    // line end, so the line end comes through here by itself and marks the next position as a line
    // start.
    FLineStart = c == '\n' || c == '\r';
    if (FInComment) {
      FInComment = c != '}';
      Append(1);
    } else if (c == '{') {
      FInComment = true;
      Append(1);
    } else if (c == ';') {
      Append(LineEnd(FText, FAt) - FAt);
    } else if (c == '(' || c == ')') {
      // The depth is held at 0 or above, so a stray closing parenthesis cannot make later results
      // and tag lines look nested.
      FDepth = c == '(' ? FDepth + 1 : std::max(FDepth - 1, 0);
      Append(1);
    } else if (IsWordEnd(c) || c == '}') {
      Append(1);
    } else {
      size_t end = FAt;
      while (end < FText.size() && !IsWordEnd(FText[end]) && FText[end] != ')' && FText[end] != '}') ++end;
      // A result inside a variation belongs to that line of play and does not end the game.
      const bool result = FDepth == 0 && IsResultWord(FText.substr(FAt, end - FAt));
      Append(end - FAt);
      if (result) EndGame();
    }
  }

  void Append(size_t count) {
    // Must look at the text before FAt moves on. Anything but blanks counts as movetext, comments
    // included.
    if (!IsBlank(FText.substr(FAt, count))) FInMoves = true;
    FCurrent.append(FText.substr(FAt, count));
    FAt += count;
  }

  void EndGame() {
    // Blank stretches, such as line ends after a final result, make no game. The clear below gives
    // the moved-from string a known state before it is reused.
    if (!IsBlank(FCurrent)) FGames.push_back(std::move(FCurrent));
    FCurrent.clear();
    FInMoves = false;
    FInComment = false;
    FDepth = 0;
  }

  std::string_view FText;
  size_t FAt = 0;
  bool FLineStart = true;
  bool FInComment = false;
  bool FInMoves = false;
  int FDepth = 0;
  std::string FCurrent;
  std::vector<std::string> FGames;
};

// "game 2" and, when its tags name them, the players.
std::string GameName(size_t index, const TPGNTags& tags) {
  std::string name = "game " + IntegerText(static_cast<long long>(index) + 1);
  if (!tags.White.empty() || !tags.Black.empty()) name += " (" + tags.White + " - " + tags.Black + ")";
  return name;
}

}  // namespace

std::vector<std::string> SplitPGNGames(std::string_view text) { return TGameSplitter(text).Split(); }

// Games holds those that parsed, in text order, and failed equals the number of messages returned.
std::vector<std::string> ParsePGNText(std::string_view text, std::vector<TPGNGame>& games, int& failed) {
  games.clear();
  failed = 0;
  std::vector<std::string> errors;
  const std::vector<std::string> texts = SplitPGNGames(text);
  for (size_t i = 0; i < texts.size(); ++i) {
    TPGNGame game;
    std::string error;
    if (ParsePGNGame(texts[i], game, error)) {
      games.push_back(std::move(game));
    } else {
      ++failed;
      // The index is the game's place in the whole text, so with a bad second game of three the
      // message says "game 2" although games then holds the first and third.
      errors.push_back(GameName(i, game.Tags) + ": " + error);
    }
  }
  return errors;
}

// Either time may be missing and is then -1; one of them is enough for Known.
TMoveClock ParseClockComment(std::string_view comment) {
  TMoveClock clock = UnknownClock;
  if (comment.empty()) return clock;
  clock.LeftMs = ClockLeft(comment);
  clock.UsedMs = TimeUsed(comment);
  clock.Known = clock.LeftMs >= 0 || clock.UsedMs >= 0;
  return clock;
}

// The result has one clock for each move, in the same order; a move without a comment keeps
// UnknownClock.
std::vector<TMoveClock> ClocksFromPGN(const TPGNGame& game) {
  std::vector<TMoveClock> clocks(game.Moves.size(), UnknownClock);
  for (size_t i = 0; i < clocks.size() && i < game.Comments.size(); ++i)
    clocks[i] = ParseClockComment(game.Comments[i]);
  return clocks;
}

// Moves and clocks go over with equal lengths, so an index into one fits the other. Tags and
// comment text are not carried over.
TReviewGameInput ReviewInputFromPGN(const TPGNGame& game) {
  TReviewGameInput input;
  input.StartBoard = game.StartBoard;
  input.StartSide = static_cast<int8_t>(game.StartSide);
  input.StartNumber = game.StartNumber;
  input.Moves = game.Moves;
  input.Clocks = ClocksFromPGN(game);
  return input;
}
