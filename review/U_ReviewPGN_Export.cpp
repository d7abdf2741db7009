/*
 * Builds annotated PGN text from a reviewed game: the tag section first, then for each move its
 * number where one is due, the SAN, a glyph, a braced comment and sometimes a better line in
 * brackets. The exporter walks the moves in order and hands each piece to a line builder, which
 * wraps them. The helpers for comments and better lines answer an empty string when they have
 * nothing to say, and the builder drops empty tokens, so the main loop needs no tests for that.
 */
#include <algorithm>
#include <charconv>
#include <ctime>

#include "U_LocalGameRules.h"
#include "U_PGN.h"
#include "U_ReviewPGN.h"

namespace {

constexpr size_t MaxLineLength = 80;

std::string TwoDigits(int value) { return (value < 10 ? "0" : "") + IntegerText(value); }

// Lines of movetext of at most 80 characters; a longer token stands alone.
class TMovetextLines {
 public:
  // A token is kept whole, so a long comment is not broken inside. The extra 1 is the joining
  // space: a line of 70 characters still takes a token of 9, but one of 10 starts a new line.
  void Append(std::string_view token) {
    if (token.empty()) return;
    if (!FLine.empty() && FLine.size() + 1 + token.size() <= MaxLineLength) {
      FLine += ' ';
      FLine += token;
      return;
    }
    Flush();
    FLine = token;
  }
  // The line being filled reaches the text only through Flush, so without this call the end of the
  // game would be lost.
  std::string Finish() {
    Flush();
    return FText;
  }

 private:
  void Flush() {
    if (!FLine.empty()) FText += FLine + "\n";
    FLine.clear();
  }
  std::string FLine;
  std::string FText;
};

std::string TagLine(std::string_view name, std::string_view value) {
  return "[" + std::string(name) + " \"" + EscapePGNTagValue(value) + "\"]\n";
}

bool WantsCommentary(const TReviewMove& move, const TPGNExportOptions& options) {
  const TMoveClass c = move.Classification;
  return (move.Analysed && options.CommentEveryMove) || c == mcBrilliant || c == mcGreat || c == mcInaccuracy ||
         c == mcMistake || c == mcBlunder || !move.Flags.Empty();
}

// The parts keep a fixed order: evaluation, time left, time used, prose. TrimText removes the
// leading space when the earlier parts are empty. A negative time means that half of the clock is
// unknown even though Known is set.
std::string MoveComment(const TReviewMove& move, const TPGNExportOptions& options) {
  std::string comment = options.WriteEvalTags ? EvalCommand(move) : "";
  if (move.Clock.Known && move.Clock.LeftMs >= 0) comment = TrimText(comment + " " + ClockCommand(move.Clock.LeftMs));
  if (move.Clock.Known && move.Clock.UsedMs >= 0) {
    comment = TrimText(comment + " " + FixedText(move.Clock.UsedMs / 1000.0, 3) + "s");
  }
  if (WantsCommentary(move, options)) {
    comment = TrimText(comment + " " + SanitiseComment(CommentaryForMove(move, {}, options.Commentary)));
  }
  return comment.empty() ? "" : "{ " + comment + " }";
}

}  // namespace

// tm_year counts from 1900 and tm_mon from 0, hence the two additions; a tm_mon of 0 becomes "01".
TPGNTags DefaultPGNTags(std::chrono::system_clock::time_point now) {
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  TPGNTags tags;
  tags.Event = "Vessick game";
  tags.Site = "?";
  tags.Date = IntegerText(local.tm_year + 1900) + "." + TwoDigits(local.tm_mon + 1) + "." + TwoDigits(local.tm_mday);
  tags.Round = "-";
  tags.White = "White";
  tags.Black = "Black";
  tags.Outcome = "*";
  return tags;
}

TPGNExportOptions DefaultPGNExportOptions() {
  TPGNExportOptions options;
  options.Commentary = DefaultCommentaryOptions();
  return options;
}

// Scores are stored from the mover's side and written from White's: a Black move scored -135
// becomes 1.35. Mate distance turns plies into moves, so 5 plies give (5 + 1) / 2 = 3, and 0 plies
// are raised to 1.
std::string EvalCommand(const TReviewMove& move) {
  if (!move.Analysed || !move.Played.Valid) return "";
  const int score = move.Side > 0 ? move.Played.Score : -move.Played.Score;
  const std::string moves = IntegerText(std::max(1, (MatePlies(move.Played.Score) + 1) / 2));
  switch (ScoreBand(score)) {
    case sbTablebaseWin: return "[%eval #1]";
    case sbTablebaseLoss: return "[%eval #-1]";
    case sbMateFor: return "[%eval #" + moves + "]";
    case sbMateAgainst: return "[%eval #-" + moves + "]";
    default: return "[%eval " + FixedText(score / 100.0, 2) + "]";
  }
}

// Fractions of a second are cut off, not rounded: 298999 ms is 298 s and gives 0:04:58. The caller
// passes no negative time.
std::string ClockCommand(int ms) {
  const int s = ms / 1000;
  return "[%clk " + IntegerText(s / 3600) + ":" + TwoDigits(s / 60 % 60) + ":" + TwoDigits(s % 60) + "]";
}

// A closing brace would end the PGN comment early and spill the rest into the movetext, so braces
// become round brackets.
std::string SanitiseComment(std::string_view text) {
  std::string clean(text);
  for (char& c : clean) {
    if (c == '{') c = '(';
    if (c == '}') c = ')';
    if (c == '\n' || c == '\r') c = ' ';
  }
  return TrimText(clean);
}

// The line starts from the position before the played move, because a PGN variation replaces the
// move it follows.
std::string VariationText(const TReviewMove& move, int plies) {
  if (move.Best.empty() || move.Best[0].PV.empty()) return "";
  const std::string text = NumberedMoves(move.Before, move.Side, SearchedMoves(move.Best[0]), plies, lgEnglish,
                                         MoveNumberOf(move), ". ", "... ");
  return text.empty() ? "" : "(" + text + ")";
}

std::string ExportAnnotatedPGN(const TReviewGame& game, const TPGNTags& tags, const TPGNExportOptions& options) {
  std::string text = TagLine("Event", tags.Event) + TagLine("Site", tags.Site) + TagLine("Date", tags.Date) +
                     TagLine("Round", tags.Round) + TagLine("White", tags.White) + TagLine("Black", tags.Black) +
                     TagLine("Result", tags.Outcome);
  // PGN pairs the two tags: SetUp "1" tells a reader that the FEN gives the start.
  if (!tags.SetUpFEN.empty()) text += TagLine("SetUp", "1") + TagLine("FEN", tags.SetUpFEN);
  for (const std::string& line : tags.Others) text += line + "\n";
  text += "\n";
  // The moves stay in standard SAN whatever the commentary's language, so
  // that any PGN reader takes the file back.
  TMovetextLines lines;
  for (size_t i = 0; i < game.Moves.size(); ++i) {
    const TReviewMove& move = game.Moves[i];
    if (move.Side > 0) {
      lines.Append(IntegerText(MoveNumberOf(move)) + ".");
    } else if (i == 0) {
      // Black's number is written only when the game opens with a Black move, such as "12..." from
      // a set-up position.
      lines.Append(IntegerText(MoveNumberOf(move)) + "...");
    }
    lines.Append(move.SAN);
    if (MoveClassNAG[move.Classification] > 0) lines.Append("$" + IntegerText(MoveClassNAG[move.Classification]));
    lines.Append(MoveComment(move, options));
    // A book move gets no better line: the book's move is as good as any.
    if (options.VariationFromLoss > 0 && move.Loss >= options.VariationFromLoss && !move.InBook) {
      lines.Append(VariationText(move, options.VariationPlies));
    }
  }
  // The same outcome ends the movetext as stands in the Result tag, so the two agree.
  lines.Append(tags.Outcome);
  return text + lines.Finish();
}
