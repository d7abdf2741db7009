/*
 * Moves games between text, files and the review. ParseGameText tries the text as a FEN first and
 * then as PGN, asking the caller's chooser when several games are found, while SaveTagsFor goes
 * the other way and completes the tags of a reviewed game with its result and start position. The
 * file functions wrap reading and writing and turn a failure into a message with the bare file
 * name. Functions that can fail return false and report through an error string.
 */
#include "U_ReviewGameText.h"

#include <fmt/format.h>

#include <charconv>
#include <filesystem>
#include <system_error>

#include "U_FEN.h"
#include "U_LocalGameRules.h"
#include "U_Settings.h"
#include "U_TextFiles.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* NoGameText = "This is neither a FEN nor a PGN game.";

// Without the control characters and blanks (codes below 33) at either end.
std::string_view TrimBelow33(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) < 33) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) < 33) text.remove_suffix(1);
  return text;
}

std::string FileNameOf(const std::string& path) { return fs::path(path).filename().string(); }

}  // namespace

bool ParseGameText(const std::string& text, const TChooseGame& choose, TPGNGame& game, std::string& error) {
  game = TPGNGame{};
  error.clear();
  if (ParseFEN(TrimBelow33(text), game.StartBoard, game.StartSide, true)) {
    game.StartNumber = FullmoveFromFEN(text);
    return true;
  }
  // Starts afresh, since the failed FEN attempt was given the board and side of this game to write
  // into.
  game = TPGNGame{};
  const std::vector<std::string> texts = SplitPGNGames(text);
  if (texts.empty()) {
    error = NoGameText;
    return false;
  }
  const int count = static_cast<int>(texts.size());
  int index = 0;
  // Without a chooser the first game is taken, even from a text with several.
  if (count >= 2 && choose) {
    // The choice is made on the tags alone: only the chosen game is replayed.
    std::vector<TPGNGame> listed(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) listed[i].Tags = ReadPGNTags(texts[i]);
    index = choose(listed);
  }
  // A chooser's answer past the last game counts as a cancel.
  if (index < 0 || index >= count) return false;
  std::string reason;
  if (ParsePGNGame(texts[static_cast<size_t>(index)], game, reason)) return true;
  game = TPGNGame{};
  error = count == 1 ? fmt::format("This is neither a FEN nor a PGN game: {}", reason)
                     : fmt::format("Game {} of {} could not be read: {}.", index + 1, count, reason);
  return false;
}

// The side to move is the opponent of the last mover. With no legal reply, check decides between
// mate and stalemate; a game without moves stays "*", whatever its start position.
std::string ResultFromPosition(const TReviewGame& game) {
  if (game.Moves.empty()) return "*";
  const TReviewMove& last = game.Moves.back();
  const int toMove = -last.Side;
  if (!LegalMoves(last.After, toMove).empty()) return "*";
  if (!InCheck(last.After, toMove)) return "1/2-1/2";
  return last.Side == White ? "1-0" : "0-1";
}

void StartFENTag(const TReviewGame& game, TPGNTags& tags) {
  TBoard standard{};
  int side = White;
  ParseFEN(StartPositionFEN, standard, side);
  const std::string start = BoardToFEN(game.StartBoard, game.StartSide, game.StartNumber);
  // Both texts come from BoardToFEN, so only a difference in the position itself counts, not one
  // in how a FEN was typed. For a standard start the tag is left as it was.
  if (start != BoardToFEN(standard, side, 1)) tags.SetUpFEN = start;
}

TPGNTags SaveTagsFor(TPGNTags tags, const std::string& whiteName, const std::string& blackName,
                     const TReviewGame& game) {
  if (!whiteName.empty()) tags.White = whiteName;
  if (!blackName.empty()) tags.Black = blackName;
  for (std::string* value : {&tags.Event, &tags.Site, &tags.Round, &tags.White, &tags.Black}) {
    if (value->empty()) *value = "?";
  }
  if (tags.Date.empty()) tags.Date = "????.??.??";
  // A blank outcome is handled like "*", while any other recorded result is kept, even if the
  // final position is unfinished, as after a resignation.
  if (TrimBelow33(tags.Outcome).empty() || tags.Outcome == "*") tags.Outcome = ResultFromPosition(game);
  StartFENTag(game, tags);
  return tags;
}

std::string GameChoicePrompt(int count) {
  return fmt::format("The text holds {} games. Which one (1 to {})?", count, count);
}

// The whole trimmed answer must be a number. With 3 games "3" gives 2, while "2.", "+2", an empty
// answer, 0, 4 and a number too large for int give -1.
int GameChoiceFromAnswer(const std::string& answer, int count) {
  const std::string_view trimmed = TrimBelow33(answer);
  int number = 0;
  const auto [end, code] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), number);
  if (code != std::errc() || end != trimmed.data() + trimmed.size() || number < 1 || number > count) return -1;
  return number - 1;
}

void DeleteAnalysisBoardFile() {
  std::error_code ignored;
  // The overload with an error code reports a missing or locked file there instead of throwing.
  fs::remove(fs::path(SettingsFolder()) / "analysis-board.pgn", ignored);
}

bool ReadGameFile(const std::string& fileName, std::string& text, std::string& error) {
  std::string bytes, reason;
  if (!ReadFileWhole(fileName, bytes, reason)) {
    error = fmt::format("The file {} could not be read: {}.", FileNameOf(fileName), reason);
    return false;
  }
  text = DecodeGameFile(bytes);
  return true;
}

bool WriteAnnotatedPGN(const std::string& fileName, const std::string& pgn, std::string& error) {
  std::string reason;
  if (!WriteFileWhole(fileName, WithByteOrderMark(pgn), reason)) {
    error = fmt::format("The file {} could not be saved: {}.", FileNameOf(fileName), reason);
    return false;
  }
  return true;
}
