/*
 * Follows a game's text from input to saved file: reading a FEN or PGN, choosing among several
 * games, filling the tags and writing the result. ParseGameText answers through its return value,
 * the game and the error text together: false with an empty error means the choice was cancelled,
 * false with a message means the text could not be read. The tag tests start from GameOf, which
 * replays moves into a reviewed game, and ThreeGames supplies the text for the chooser tests. The
 * last tests work with real files in a temporary folder and the settings folder.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <fstream>

#include "ReviewBoards.h"
#include "TestEnvironment.h"
#include "U_ReviewGameText.h"
#include "U_Settings.h"

namespace {

namespace fs = std::filesystem;

// A reviewed game as far as the tags look at it: the moves with their sides and positions.
TReviewGame GameOf(const char* fen, const std::vector<const char*>& moves, int startNumber = 1) {
  const TSidedBoard start = FromFen(fen);
  TReviewGame game;
  game.StartBoard = start.Board;
  game.StartSide = static_cast<int8_t>(start.Side);
  game.StartNumber = startNumber;
  // Board and side run along with the moves, since PlayMove changes both for the next round.
  TBoard board = start.Board;
  int side = start.Side;
  for (const char* text : moves) {
    TReviewMove move;
    move.Ply = static_cast<int32_t>(game.Moves.size());
    move.Side = static_cast<int8_t>(side);
    move.Before = board;
    // Looked up before PlayMove, while the board still shows the position the move is made in.
    move.Move = LegalMove(board, side, text);
    PlayMove(board, side, move.Move);
    move.After = board;
    game.Moves.push_back(move);
  }
  return game;
}

std::string ThreeGames() {
  std::string text;
  for (const char* white : {"Anna", "Boris", "Clara"}) {
    // The games differ only in White's name, which is how a test tells which one was taken.
    text += std::string("[White \"") + white + "\"]\n[Black \"X\"]\n[Result \"*\"]\n\n1. e4 e5 *\n\n";
  }
  return text;
}

TEST(ReviewGameText, AFenIsTakenBeforePgnWithItsMoveNumber) {
  // Blanks and line ends around the FEN are ignored. A move number that is missing or not a number
  // becomes 1.
  const std::pair<std::string, int> cases[] = {
      {"  \t8/8/8/4k3/8/8/4K3/4R3 b - - 3 23\r\n", 23},
      {"8/8/8/4k3/8/8/4K3/4R3 b - - 3", 1},
      {"8/8/8/4k3/8/8/4K3/4R3 b - - 3 x", 1},
  };
  for (const auto& [text, number] : cases) {
    TPGNGame game;
    // Old contents in both outputs show that a successful parse clears them.
    game.Tags.White = "left over";
    std::string error = "left over";
    ASSERT_TRUE(ParseGameText(text, {}, game, error)) << text;
    EXPECT_EQ(game.StartNumber, number) << text;
    EXPECT_EQ(game.StartSide, Black);
    // 4 is the code of the white rook that the FEN puts on e1.
    EXPECT_EQ(game.StartBoard[Sq("e1")], 4);
    EXPECT_TRUE(game.Moves.empty());
    EXPECT_TRUE(game.Tags.White.empty());
    EXPECT_TRUE(error.empty());
  }
}

TEST(ReviewGameText, TheChooserPicksAmongSeveralGamesAndMayCancel) {
  struct TCase {
    TChooseGame Choose;
    bool Chosen;
    const char* White;
  };
  // Without a chooser the first game is taken. The index counts from 0, so 3 is one past the last
  // of three games and is treated like the -1 of a cancel: no game and no error.
  const TCase cases[] = {
      {{}, true, "Anna"},
      {[](const std::vector<TPGNGame>& games) { return static_cast<int>(games.size()) - 1; }, true, "Clara"},
      {[](const std::vector<TPGNGame>&) { return -1; }, false, ""},
      {[](const std::vector<TPGNGame>&) { return 3; }, false, ""},
  };
  for (const TCase& c : cases) {
    TPGNGame game;
    std::string error;
    EXPECT_EQ(ParseGameText(ThreeGames(), c.Choose, game, error), c.Chosen) << c.White;
    EXPECT_EQ(game.Tags.White, c.White);
    EXPECT_TRUE(error.empty()) << error;
    if (c.Chosen) {
      EXPECT_EQ(game.Moves.size(), 2u);
    }
  }

  int asked = 0;
  TPGNGame game;
  std::string error;
  // The comma expression counts the call and still returns a valid index, so the count alone shows
  // whether the chooser was asked.
  const auto count = [&](const std::vector<TPGNGame>&) { return ++asked, 0; };
  ASSERT_TRUE(ParseGameText("1. d4 d5 *", count, game, error));
  EXPECT_EQ(asked, 0) << "one game needs no choice";
}

TEST(ReviewGameText, OnlyTheChosenGameOfALargeFileIsReplayed) {
  std::string text;
  for (int i = 1; i <= 2000; ++i)
    text += fmt::format("[Event \"{}\"]\n[White \"W{}\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 *\n\n", i, i);
  size_t listed = 0, replayedBeforeTheChoice = 0;
  const auto choose = [&](const std::vector<TPGNGame>& games) {
    listed = games.size();
    // The chooser sees the games before their moves are played, so a list of 2000 has tags to show
    // but empty move lists. Only the one picked, index 1999, gets its six plies.
    for (const TPGNGame& g : games) replayedBeforeTheChoice += g.Moves.empty() ? 0 : 1;
    return static_cast<int>(games.size()) - 1;
  };
  TPGNGame game;
  std::string error;
  ASSERT_TRUE(ParseGameText(text, choose, game, error)) << error;
  EXPECT_EQ(listed, 2000u);
  EXPECT_EQ(replayedBeforeTheChoice, 0u);
  EXPECT_EQ(game.Tags.White, "W2000");
  EXPECT_EQ(game.Moves.size(), 6u);
}

TEST(ReviewGameText, AChosenGameThatCannotBeReadSaysWhichAndWhy) {
  const std::string text = ThreeGames() + "[White \"Dora\"]\n\n1. e4 e4 *\n";
  TPGNGame game;
  std::string error;
  const auto last = [](const std::vector<TPGNGame>& games) { return static_cast<int>(games.size()) - 1; };
  EXPECT_FALSE(ParseGameText(text, last, game, error));
  // The game is numbered from one, so index 3 is game 4. The move number counts single moves:
  // Black's e4 is the second.
  EXPECT_EQ(error, "Game 4 of 4 could not be read: move 2 (e4) is not legal here.");
  EXPECT_TRUE(game.Moves.empty());
}

TEST(ReviewGameText, ATextWithoutAGameSaysWhy) {
  TPGNGame game;
  std::string error;
  EXPECT_FALSE(ParseGameText("", {}, game, error));
  EXPECT_EQ(error, "This is neither a FEN nor a PGN game.");
  EXPECT_FALSE(ParseGameText("[White \"A\"]\n\n1. e4 e4 *\n", {}, game, error));
  EXPECT_TRUE(error.starts_with("This is neither a FEN nor a PGN game: ")) << error;
  // The message must go on after the colon with the reason, not just end there.
  EXPECT_GT(error.size(), std::string("This is neither a FEN nor a PGN game: ").size());
}

TEST(ReviewGameText, TheResultComesFromTheFinalPosition) {
  // Mate gives the win to the side that moved last and stalemate gives a draw. The last case, a
  // lone knight against a king, remains open although neither side has the material to mate.
  const std::pair<TReviewGame, const char*> cases[] = {
      {GameOf(StartPositionFEN, {"f2f3", "e7e5", "g2g4", "d8h4"}), "0-1"},
      {GameOf("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", {"a1a8"}), "1-0"},
      {GameOf("7k/8/6K1/8/8/8/5Q2/8 w - - 0 1", {"f2f7"}), "1/2-1/2"},
      {GameOf(StartPositionFEN, {"e2e4"}), "*"},
      {GameOf(StartPositionFEN, {}), "*"},
      {GameOf("8/8/8/4k3/8/8/4K3/4N3 w - - 0 1", {"e1f3"}), "*"},
  };
  for (const auto& [game, result] : cases) EXPECT_EQ(ResultFromPosition(game), result) << result;
}

TEST(ReviewGameText, OnlyANonStandardStartGetsAFenTag) {
  // Placement alone does not make a start standard: a move number of 5, a half-move clock of 2 or
  // one missing castling right each call for the tag. GameOf hands on board, side and number only,
  // so clock and rights travel inside the board.
  const std::pair<TReviewGame, bool> cases[] = {
      {GameOf(StartPositionFEN, {"e2e4"}), false},
      {GameOf(StartPositionFEN, {}, 5), true},
      {GameOf("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 2 1", {}), true},
      {GameOf("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w Kkq - 0 1", {}), true},
      {GameOf("8/8/8/4k3/8/8/4K3/4R3 b - - 3 23", {}, 23), true},
  };
  for (const auto& [game, tagged] : cases) {
    TPGNTags tags;
    // The marker shows that a standard start leaves the tag as it was and does not clear it.
    tags.SetUpFEN = "kept";
    StartFENTag(game, tags);
    const std::string fen = BoardToFEN(game.StartBoard, game.StartSide, game.StartNumber);
    EXPECT_EQ(tags.SetUpFEN, tagged ? fen : "kept") << fen;
  }
}

TEST(ReviewGameText, SavedTagsFillTheGaps) {
  const TReviewGame mated = GameOf(StartPositionFEN, {"f2f3", "e7e5", "g2g4", "d8h4"});
  TPGNTags empty;
  // An outcome of * counts as not given, so the mate on the board supplies 0-1.
  empty.Outcome = "*";
  const TPGNTags filled = SaveTagsFor(empty, "", "", mated);
  EXPECT_EQ(filled.Event, "?");
  EXPECT_EQ(filled.Site, "?");
  EXPECT_EQ(filled.Round, "?");
  EXPECT_EQ(filled.White, "?");
  EXPECT_EQ(filled.Black, "?");
  EXPECT_EQ(filled.Date, "????.??.??");
  EXPECT_EQ(filled.Outcome, "0-1");
  EXPECT_TRUE(filled.SetUpFEN.empty());

  TPGNTags known;
  known.Event = "Club";
  known.Round = "3";
  known.Date = "2026.12.15";
  known.White = "From the file";
  known.Black = "Bea";
  known.Outcome = "1/2-1/2";
  // A name passed in replaces the one in the tags, while an empty one leaves it: Ada takes White's
  // place and Bea stays.
  const TPGNTags kept = SaveTagsFor(known, "Ada", "", mated);
  EXPECT_EQ(kept.Event, "Club");
  EXPECT_EQ(kept.Round, "3");
  EXPECT_EQ(kept.Date, "2026.12.15");
  EXPECT_EQ(kept.White, "Ada");
  EXPECT_EQ(kept.Black, "Bea");
  EXPECT_EQ(kept.Outcome, "1/2-1/2") << "a result given is kept";

  // Blanks count as no outcome. The game is unfinished, so the result becomes *.
  known.Outcome = "  ";
  EXPECT_EQ(SaveTagsFor(known, "", "", GameOf(StartPositionFEN, {"e2e4"}, 5)).Outcome, "*");
  EXPECT_FALSE(SaveTagsFor(known, "", "", GameOf(StartPositionFEN, {"e2e4"}, 5)).SetUpFEN.empty());
}

TEST(ReviewGameText, TheAnswerNamesAGameFromOne) {
  EXPECT_EQ(GameChoicePrompt(3), "The text holds 3 games. Which one (1 to 3)?");
  // The answer counts from one and the index from zero, so 2 gives 1. Blanks around the number are
  // accepted, but anything out of range or followed by other characters gives -1, the value that
  // cancels a choice.
  const std::pair<const char*, int> cases[] = {
      {" 2 ", 1}, {"1", 0}, {"3", 2}, {"0", -1}, {"4", -1}, {"x", -1}, {"", -1}, {"2x", -1}, {"-1", -1},
  };
  for (const auto& [answer, index] : cases) EXPECT_EQ(GameChoiceFromAnswer(answer, 3), index) << answer;
}

TEST(ReviewGameText, GameFilesAreReadAndWrittenOrTheFailureIsNamed) {
  const std::string folder = MakeTempFolder("games");
  const std::string file = folder + "/review.pgn";
  std::string error;
  ASSERT_TRUE(WriteAnnotatedPGN(file, "[Event \"Caf\xC3\xA9\"]\n\n1. e4 *\n", error)) << error;
  // The file begins with the UTF-8 byte order mark, which ReadGameFile takes off again, so the
  // text comes back exactly as it was given.
  EXPECT_TRUE(ReadWholeFile(file).starts_with("\xEF\xBB\xBF[Event"));
  std::string text;
  ASSERT_TRUE(ReadGameFile(file, text, error)) << error;
  EXPECT_EQ(text, "[Event \"Caf\xC3\xA9\"]\n\n1. e4 *\n");

  // A folder that already bears the file's name makes the save fail. The message gives the name
  // without its path.
  fs::create_directory(folder + "/taken.pgn");
  EXPECT_FALSE(WriteAnnotatedPGN(folder + "/taken.pgn", "1. e4 *", error));
  EXPECT_TRUE(error.starts_with("The file taken.pgn could not be saved: ")) << error;
  EXPECT_TRUE(fs::is_empty(folder + "/taken.pgn"));
  EXPECT_FALSE(ReadGameFile(folder + "/gone.pgn", text, error));
  EXPECT_TRUE(error.starts_with("The file gone.pgn could not be read: ")) << error;
  // The two entries are review.pgn and the folder taken.pgn.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2) << "no partial file left";
}

TEST(ReviewGameText, TheAnalysisBoardFileIsRemovedQuietly) {
  const fs::path file = fs::path(SettingsFolder()) / "analysis-board.pgn";
  // The stream is a temporary, so the file is closed at the end of this statement, before it is
  // deleted.
  std::ofstream(file) << "1. e4 *";
  DeleteAnalysisBoardFile();
  EXPECT_FALSE(fs::exists(file));
  // A second call finds nothing to delete and must still return normally.
  DeleteAnalysisBoardFile();
}

}  // namespace
