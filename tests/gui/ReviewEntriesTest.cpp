/*
 * Checks the helpers that turn a played game into a review record or a PGN file, and those that
 * word the names and questions around them. TPlayed plays moves through the real rules and keeps
 * the boards, texts and clocks in the parallel lists that BuildReviewRecord and ExportText take.
 * Tests then damage one list or compare the result with the moves played. The export test also
 * writes to disk and, where pgn-extract is installed, has it read the file back.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <regex>

#include "TestEnvironment.h"
#include "U_CoordinateText.h"
#include "U_FEN.h"
#include "U_LocalGameRules.h"
#include "U_Platform.h"
#include "U_ReviewEntries.h"

namespace {

namespace fs = std::filesystem;

// A played game as the controller and the history frame hold it.
struct TPlayed {
  std::vector<TBoard> Boards;
  // Two blank entries come first, so the move that leads to Boards[n] has its text at Texts[n + 1]
  // and its clock at Clocks[n - 1].
  std::vector<std::string> Texts{"", ""};
  std::vector<TMoveClock> Clocks;

  explicit TPlayed(const std::string& fen = StartPositionFEN) {
    TBoard board{};
    int side = 0;
    EXPECT_TRUE(ParseFEN(fen, board, side));
    Boards.push_back(board);
  }
  // Plays the move (a promotion names its piece) and records it, its text as
  // the history frame writes it: the squares only.
  TPlayed& Play(const std::string& text) {
    TBoard board = Boards.back();
    // The side follows from the number of boards, an odd number meaning White, so a start position
    // must have White to move.
    int side = Boards.size() % 2 == 1 ? White : Black;
    TCoordMove coord;
    TMove move;
    EXPECT_TRUE(TryParseCoordMove(text, coord) && FindLegalMove(board, side, coord, move)) << text;
    PlayMove(board, side, move);
    Boards.push_back(board);
    // Cuts "b7b8n" to "b7b8", so the promotion piece can be found again only from the board.
    Texts.push_back(text.substr(0, 4));
    // The time left falls by one millisecond a move, from 60000 for the first to 59998 for the
    // third, so each clock can be told from the others.
    Clocks.push_back(TMoveClock{true, static_cast<int32_t>(60000 - Clocks.size()), -1});
    return *this;
  }
  int Plies() const { return static_cast<int>(Boards.size()) - 1; }
};

TEST(ReviewRecord, RebuildsTheMovesWithThePromotionTheBoardShows) {
  TPlayed game("4k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
  game.Play("b7b8n").Play("e8e7").Play("b8c6");
  TReviewRecord record;
  ASSERT_TRUE(BuildReviewRecord(game.Boards, game.Texts, game.Plies(), game.Clocks, record));
  ASSERT_EQ(record.Moves.size(), 3u);
  EXPECT_EQ(record.Moves[0].Piece, 2);  // a knight, though the text names no piece
  EXPECT_EQ(record.StartBoard, game.Boards[0]);
  EXPECT_EQ(record.StartSide, White);
  ASSERT_EQ(record.Clocks.size(), 3u);
  EXPECT_EQ(record.Clocks[2].LeftMs, 59998);
}

TEST(ReviewRecord, EndsAtTheLastGoodMove) {
  TPlayed game;
  game.Play("e2e4").Play("e7e5").Play("g1f3").Play("b8c6");
  // Damages a copy, so each check starts from the same four good moves, and returns how many moves
  // the record keeps.
  const auto movesWith = [&](const std::function<void(TPlayed&)>& corrupt) {
    TPlayed copy = game;
    corrupt(copy);
    TReviewRecord record;
    BuildReviewRecord(copy.Boards, copy.Texts, copy.Plies(), copy.Clocks, record);
    return record.Moves.size();
  };
  EXPECT_EQ(movesWith([](TPlayed&) {}), 4u);
  // Texts[4] belongs to the third move, so the two before it remain.
  EXPECT_EQ(movesWith([](TPlayed& g) { g.Texts[4] = "g1"; }), 2u);
  EXPECT_EQ(movesWith([](TPlayed& g) { g.Texts[4] = "g1h3"; }), 2u);  // not what the board shows
  EXPECT_EQ(movesWith([](TPlayed& g) { g.Boards[3][0] = 0; }), 2u);   // a board no move gives
  EXPECT_EQ(movesWith([](TPlayed& g) { g.Boards[4][0] = -1; }), 3u);  // an empty slot at the end
  // Four entries are the two blanks and two moves, so the third move has no text.
  EXPECT_EQ(movesWith([](TPlayed& g) { g.Texts.resize(4); }), 2u);
  TReviewRecord record;
  // A game without moves gives no record.
  EXPECT_FALSE(BuildReviewRecord(TPlayed().Boards, {"", ""}, 0, {}, record));
}

TEST(ReviewNames, FollowTheMatchOrTheSidesPlayers) {
  struct Case {
    std::string opponent;
    int index;
    std::string last;
    int lastIndex;
    bool finished, whiteComputer, blackComputer;
    std::string white, black;
  };
  // The own engine has White in odd games and Black in even ones, and index 0 is treated like the
  // first game. The last match counts only once it is finished: game 4 is even, so tscp gets
  // White. Otherwise the names follow from which side the computer plays.
  const Case cases[] = {
      {" fairymax ", 1, "", 0, false, true, true, "The Vessick Tarvel", "fairymax"},
      {"fairymax", 2, "", 0, false, true, true, "fairymax", "The Vessick Tarvel"},
      {"fairymax", 0, "", 0, false, true, true, "The Vessick Tarvel", "fairymax"},
      {"", 0, "tscp", 4, true, false, true, "tscp", "The Vessick Tarvel"},
      {"", 0, "tscp", 4, false, false, true, "Human", "Vessick"},
      {"", 0, "", 0, true, true, false, "Vessick", "Human"},
  };
  for (const Case& c : cases) {
    const TPlayerNames names =
        ResolvePlayerNames(c.opponent, c.index, c.last, c.lastIndex, c.finished, c.whiteComputer, c.blackComputer);
    EXPECT_EQ(names.White, c.white) << c.opponent << c.index;
    EXPECT_EQ(names.Black, c.black) << c.opponent << c.index;
  }
}

TEST(ReviewEntryTexts, AskBeforeStoppingARunningGame) {
  // Without a move played there is nothing to stop, even with all three flags set. After the first
  // move any one of them is enough.
  EXPECT_FALSE(GameInProgress(0, true, true, true));
  EXPECT_FALSE(GameInProgress(5, false, false, false));
  EXPECT_TRUE(GameInProgress(1, false, false, true));
  EXPECT_TRUE(GameInProgress(1, true, false, false));
  EXPECT_TRUE(GameInProgress(1, false, true, false));
  EXPECT_EQ(StopGameQuestion("Learn to play chess..."),
            "Learn to play chess... will stop the game in progress.\n"
            "A stopped game cannot be resumed; only a new game can follow.");
  EXPECT_EQ(MatchRunningText("The review"), "A CuteChess match is running. The review can open once it is over.");
}

TEST(ReviewEntryTexts, ListTwelveGamesAndCountTheRest) {
  std::vector<TPGNGame> games(14);
  for (size_t i = 0; i < games.size(); ++i) {
    games[i].Tags.White = fmt::format("W{}", i + 1);
    games[i].Tags.Black = "B";
    games[i].Tags.Outcome = "1-0";
  }
  const std::string list = ChooseGameList(games);
  EXPECT_TRUE(list.starts_with("The file holds 14 games:\n1. W1 - B  1-0\n2. W2 - B  1-0\n")) << list;
  // Twelve of the 14 games are listed, which leaves two to count. With exactly twelve, checked
  // below, the closing line is left out.
  EXPECT_TRUE(list.ends_with("\n12. W12 - B  1-0\n... and 2 more.")) << list;
  games.resize(12);
  EXPECT_TRUE(ChooseGameList(games).ends_with("12. W12 - B  1-0"));
  EXPECT_EQ(ChooseGamePrompt(14), "Which game? Type a number from 1 to 14:");
}

TEST(GameExport, WritesTheGameWholeWithAByteOrderMarkThatAnOutsideReaderAccepts) {
  EXPECT_TRUE(std::regex_match(ExportFileName(), std::regex(R"(Vessick-20\d{6}-[0-2]\d[0-5]\d[0-5]\d\.pgn)")));
  TPlayed game;
  game.Play("e2e4").Play("e7e5").Play("g1f3").Play("b8c6").Play("f1b5");
  const std::string text = ExportText(game.Boards, game.Texts, game.Plies(), false, true, "*");
  EXPECT_NE(text.find("[White \"Human\"]"), std::string::npos);
  EXPECT_NE(text.find("[Black \"Vessick\"]"), std::string::npos);
  EXPECT_NE(text.find("1. e4 e5 2. Nf3 Nc6 3. Bb5"), std::string::npos) << text;

  const std::string folder = MakeTempFolder("export");
  const std::string file = folder + "/game.pgn";
  std::string error;
  ASSERT_TRUE(WriteFileWhole(file, WithByteOrderMark(text), error)) << error;
  // The three bytes are the UTF-8 byte order mark, which must come directly before the first tag.
  EXPECT_TRUE(ReadWholeFile(file).starts_with("\xEF\xBB\xBF[Event"));
  // The folder does not exist, so the write must fail and give a reason.
  EXPECT_FALSE(WriteFileWhole(folder + "/missing/game.pgn", "x", error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(fs::directory_iterator(folder)->path(), file);  // nothing else left behind

  // Comes after the checks that need no outside tool, so those count even where the test is then
  // skipped.
  if (!fs::exists("/usr/games/pgn-extract") && !fs::exists("/usr/bin/pgn-extract")) {
    GTEST_SKIP() << "pgn-extract is not installed";
  }
  const std::string tool = fs::exists("/usr/bin/pgn-extract") ? "/usr/bin/pgn-extract" : "/usr/games/pgn-extract";
  const std::string out = folder + "/out.pgn";
  int pid = 0, code = -1;
  TProcessHandle handle = 0;
  ASSERT_TRUE(
      SpawnProcess(tool, {"-Wsan", "--noduplicates", "-o", out, file}, folder, folder + "/extract.log", pid, handle));
  while (PollProcess(handle, code)) usleep(10000);
  EXPECT_EQ(code, 0) << ReadWholeFile(folder + "/extract.log");
  // Leaves out the first letter so that both "Error" and "error" are found.
  EXPECT_EQ(ReadWholeFile(folder + "/extract.log").find("rror"), std::string::npos)
      << ReadWholeFile(folder + "/extract.log");
  // The moves must come through the outside reader unchanged, which an exit code of 0 alone would
  // not show.
  EXPECT_NE(ReadWholeFile(out).find("1. e4 e5 2. Nf3 Nc6 3. Bb5"), std::string::npos) << ReadWholeFile(out);
}

}  // namespace
