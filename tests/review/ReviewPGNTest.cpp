/*
 * Checks that games in PGN text are read into moves, tags, comments and clocks, and that reviewed
 * games are written out as annotated PGN. For the export, games are replayed from coordinate moves
 * on real boards and given engine figures by hand, then the text is compared in parts and in one
 * test read back by the importer. Import tests look at both the games kept and the errors
 * reported, since one bad game must not cost the others. One test hands the file to pgn-extract
 * and is skipped where that program is not installed.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ReviewMoveBuilder.h"
#include "TestEnvironment.h"
#include "U_Platform.h"
#include "U_ReviewGameText.h"
#include "U_ReviewPGN.h"

namespace {

namespace fs = std::filesystem;

// Blank lines are kept, so the export test can address tags and the separator by index. Text after
// the last newline is dropped, so that test checks the final newline separately.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', start)) {
    lines.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  return lines;
}

// At most 80 characters, or one comment or variation token alone.
bool FitsOrStandsAlone(const std::string& line) {
  if (line.size() <= 80) return true;
  // The first closing brace has to be the last character. Otherwise a long line such as {a} e5 {b}
  // would pass as a single comment.
  const bool comment = line.front() == '{' && line.back() == '}' && line.find('}') == line.size() - 1;
  const bool variation = line.front() == '(' && line.back() == ')';
  return comment || variation;
}

bool ParseOne(const std::string& text, TPGNGame& game, std::string& error) {
  std::vector<TPGNGame> games;
  int failed = 0;
  const std::vector<std::string> errors = ParsePGNText(text, games, failed);
  const std::string first = "game 1: ";
  // Just the first error is handed on, and its game number is cut off when it is the first game's,
  // so cases can state the bare reason. The game is left untouched unless exactly one was read.
  error = errors.empty() ? "" : errors[0].rfind(first, 0) == 0 ? errors[0].substr(first.size()) : errors[0];
  if (games.size() == 1) game = games[0];
  return games.size() == 1 && failed == 0;
}

// A reviewed game of the given coordinate moves, every move analysed at
// Score for its mover.
TReviewGame ReviewedGame(const std::string& fen, const std::vector<std::string>& moves, int score = 35) {
  TReviewGame game;
  TSidedBoard b = FromFen(fen);
  game.StartBoard = b.Board;
  game.StartSide = static_cast<int8_t>(b.Side);
  game.StartNumber = FullmoveFromFEN(fen);
  for (size_t i = 0; i < moves.size(); ++i) {
    // The board reached so far is written as a FEN because ReviewMoveFrom starts from one. It can
    // set the ply just to 0 or 1 by the side to move, so the real index is put in afterwards; the
    // start number stays that of the whole game.
    TReviewMove m = ReviewMoveFrom(BoardToFEN(b.Board, b.Side, game.StartNumber), moves[i]);
    m.Ply = static_cast<int>(i);
    m.StartNumber = game.StartNumber;
    Analyse(m, {moves[i]}, score, 53, {moves[i]}, score, 53, mcBest);
    game.Moves.push_back(m);
    b.Board = m.After;
    b.Side = -b.Side;
  }
  return game;
}

// Four moves, the third a mistake with the engine's better line.
TReviewGame GameWithAMistake() {
  TReviewGame game = ReviewedGame(StartPositionFEN, {"e2e4", "e7e5", "g1f3", "b8c6"});
  game.Moves[1].Clock = TMoveClock{true, 298000, 1250};
  game.Moves[2].Classification = mcMistake;
  game.Moves[2].Loss = 12;
  // The played line stands at 53 and this one at 65, which matches the loss of 12 set by hand.
  // Analyse had left the loss at 0 because both its lines were the same.
  game.Moves[2].Best = {LineFrom(game.Moves[2].Before, White, {"f1c4", "g8f6"}, 50, 65)};
  return game;
}

}  // namespace

TEST(ReviewPGNImport, GamesCommentsAndErrors) {
  TPGNGame game;
  std::string error;
  ASSERT_TRUE(
      ParseOne("[White \"A \\\"Ace\\\" \\\\ B\"]\n[ECO \"C20\"]\n\n{before} 1. e4 {one} {two} e5 (1... c5 2. Nf3) "
               "$1 2. Nf3 ; rest of line\nNc6 3. Bb5 a6 4. Ba4 Nf6 5. 0-0?? 1-0",
               game, error))
      << error;
  EXPECT_EQ(game.Tags.White, "A \"Ace\" \\ B");
  EXPECT_EQ(game.Tags.Others, (std::vector<std::string>{"[ECO \"C20\"]"}));
  EXPECT_EQ(game.Moves.size(), 9u);
  EXPECT_EQ(game.Moves[8].To, Sq("g1"));
  // Comments run parallel to the moves: two after the same move are joined with a blank, and the
  // one before the first move is not counted to it.
  EXPECT_EQ(game.Comments[0], "one two");
  EXPECT_EQ(game.Comments[1], "");

  EXPECT_FALSE(ParseOne("[Event \"x\"]\n\n1-0\n", game, error));
  EXPECT_EQ(error, "the text holds no moves");
  EXPECT_FALSE(ParseOne("[FEN \"nonsense\"]\n\n1. e4\n", game, error));
  EXPECT_EQ(error, "the [FEN] tag does not parse");

  // The numbering starts at 7 with Black to move, and castling written with zeros is stored as the
  // king's move to c8.
  ASSERT_TRUE(ParseOne("[FEN \"r3k3/8/8/8/8/8/8/4K3 b q - 0 7\"]\n\n7... 0-0-0 8. Kf2 *", game, error)) << error;
  EXPECT_EQ(game.StartSide, Black);
  EXPECT_EQ(game.StartNumber, 7);
  EXPECT_EQ(game.Moves[0].To, Sq("c8"));
}

TEST(ReviewPGNImport, WhatOtherProgramsWrite) {
  struct TCase {
    const char* Text;
    size_t Moves;
    const char* FirstComment;
  };
  // Brackets inside either kind of comment do not count towards the depth of a variation, and
  // lines that start with % are passed over. In the last case the comment comes after a nested
  // variation but still belongs to 1. e4, the last move of the main line.
  const TCase cases[] = {
      {"[Event \"x\"]\n1. e4 e5 2. Nf3 *\n", 3, ""},
      {"% written by a converter\n[Event \"x\"]\n%\n[Site \"y\"]\n\n1. e4 e5\n% note\n2. Nf3 *", 3, ""},
      {"1. Nf3 !? d5 ?! 2. g3 ! $14 Nf6 *", 4, ""},
      {"1. e4$1 e5$2 2. Nf3$10{good} *", 3, ""},
      {"1. e4 { ok } 1 ... c5 2. Nf3 *", 3, "ok"},
      {"[FEN \"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1\"]\n\n1. exd6 e.p. Kd7 2. Kd2 *", 3, ""},
      {"1. e4 (1. d4 {best, see (a)) and (b)} d5 ; why (\n 2. c4) e5 2. Nf3 *", 3, ""},
      {"1. e4 (1. d4 (1. c4 {)} c5) d5) {back} e5 *", 2, "back"},
  };
  for (const TCase& c : cases) {
    TPGNGame game;
    std::string error;
    ASSERT_TRUE(ParseOne(c.Text, game, error)) << c.Text << ": " << error;
    EXPECT_EQ(game.Moves.size(), c.Moves) << c.Text;
    EXPECT_EQ(game.Comments[0], c.FirstComment) << c.Text;
  }
}

TEST(ReviewPGNImport, ATextThatEndsTooSoonOrHoldsNoMovesSaysSo) {
  struct TCase {
    const char* Text;
    const char* Error;
  };
  // In the third case the open brace swallows both closing brackets, yet the variation is what
  // gets reported. Move numbers in errors count single moves, so White's second move is move 3.
  const TCase cases[] = {
      {"1. e4 e5 2. Nf3 {the rest is lost\n2... Nc6 3. Bb5 *", "the text ends inside a comment"},
      {"1. e4 e5 (1... c5 2. Nf3 d6\n2. Nf3 Nc6 *", "the text ends inside a variation"},
      {"1. e4 (1. d4 {unclosed) d5) e5 *", "the text ends inside a variation"},
      {"[Event \"x\"]\n[Site \"y\"]\n", "the text holds no moves"},
      {"1. e4 e5 2. nf3 *", "move 3 (nf3) is not legal here"},
  };
  for (const TCase& c : cases) {
    TPGNGame game;
    std::string error;
    EXPECT_FALSE(ParseOne(c.Text, game, error)) << c.Text;
    EXPECT_EQ(error, c.Error) << c.Text;
  }
}

TEST(ReviewPGNImport, OnlyStandardSAN) {
  const TSidedBoard promotion = FromFen("4k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
  const TSidedBoard start = FromFen(StartPositionFEN);
  const TSidedBoard knights = FromFen("4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1");
  TMove move;
  EXPECT_TRUE(ParseSANMove(promotion.Board, White, "b8=Q+!", move));
  EXPECT_FALSE(ParseSANMove(promotion.Board, White, "b8Q", move));
  EXPECT_FALSE(ParseSANMove(start.Board, White, "nf3", move));
  EXPECT_FALSE(ParseSANMove(start.Board, White, "e2e4", move));
  // From the start position just one knight reaches f3, so naming its file is refused. In the
  // position below the knights on b1 and f1 both reach d2, and there the file is needed.
  EXPECT_FALSE(ParseSANMove(start.Board, White, "Ngf3", move));
  EXPECT_TRUE(ParseSANMove(knights.Board, White, "Nfd2", move));
  EXPECT_FALSE(ParseSANMove(start.Board, White, "", move));
  EXPECT_EQ(NormaliseSAN("exd6e.p.+"), "exd6");
  EXPECT_EQ(NormaliseSAN("0-0-0!?"), "O-O-O");
}

TEST(ReviewPGNImport, OneBadGameKeepsTheOthers) {
  std::vector<TPGNGame> games;
  int failed = 0;
  const std::vector<std::string> errors = ParsePGNText(
      "1. d4 d5\n\n[Event \"a\"]\n\n1. e4 e5\n[Event \"b\"]\n\n1. e5\n\n[Event \"c\"]\r\n\r\n1. c4 *\n", games, failed);
  // The text holds four games, the first without tags and the second ended by a tag instead of a
  // result. The illegal one is left out of the list but keeps its number in the error, so game 3
  // is missing and the fourth is games[2].
  EXPECT_EQ(games.size(), 3u);
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(errors, (std::vector<std::string>{"game 3: move 1 (e5) is not legal here"}));
  EXPECT_EQ(games[1].Tags.Event, "a");
  EXPECT_EQ(games[2].Tags.Event, "c");
}

// Shapes of the import format that other programs write: every game is read,
// tags keep their values whatever the blanks, a comment is only a comment,
// and a refusal names its game.
TEST(ReviewPGNImport, EveryGameOfAFileIsReadOrNamed) {
  struct TCase {
    const char* Text;
    std::vector<size_t> Moves;  // of each game read
    std::vector<std::string> Errors;
    const char* White;  // of the first game read
    const char* Black;
  };
  // A result ends a game even when no tags follow, but one inside a comment or a variation does
  // not. Errors add the players' names when the tags give them, and the number alone when they do
  // not.
  const TCase cases[] = {
      {"[White \"A\"]\n\n1. e4 e5 1-0\n\n1. d4 d5 2. c4 0-1\n", {2, 3}, {}, "A", ""},
      {"1. e4 e5 *\n1. d4 *", {2, 1}, {}, "", ""},
      {"[White  \"A  B\"]\n[ Black \"C\" ]\n[Site\t\"x\"]\n\n1. e4 *\n", {1}, {}, "A  B", "C"},
      {"[White \"A \"B\"\"]\n[Black \"C\"\n\n1. e4 *\n", {1}, {}, "A \"B\"", "C"},
      {"[White \"A\"]\n\n1. e4 {a line as a tag:\n[Event \"x\"]\n} e5 *\n", {2}, {}, "A", ""},
      {"1. e4 ; a 1-0 at the end of a comment\ne5 (1... c5 *) 2. Nf3 *", {3}, {}, "", ""},
      {"[White \"A\"]\n\n1. e4 *\n\n[White \"B\"]\n[Black \"C\"]\n\n1. e5 *\n1. Qh5 *",
       {1},
       {"game 2 (B - C): move 1 (e5) is not legal here", "game 3: move 1 (Qh5) is not legal here"},
       "A",
       ""},
  };
  for (const TCase& c : cases) {
    std::vector<TPGNGame> games;
    int failed = 0;
    EXPECT_EQ(ParsePGNText(c.Text, games, failed), c.Errors) << c.Text;
    EXPECT_EQ(failed, static_cast<int>(c.Errors.size())) << c.Text;
    ASSERT_EQ(games.size(), c.Moves.size()) << c.Text;
    for (size_t i = 0; i < games.size(); ++i) EXPECT_EQ(games[i].Moves.size(), c.Moves[i]) << c.Text;
    EXPECT_EQ(games[0].Tags.White, c.White) << c.Text;
    EXPECT_EQ(games[0].Tags.Black, c.Black) << c.Text;
  }
}

TEST(ReviewPGNImport, ClockComments) {
  struct TCase {
    const char* Comment;
    bool Known;
    int LeftMs;
    int UsedMs;
  };
  // Time left needs the colon form: 0:05:09.5 is 309.5 s, or 309500 ms. Time used is a number with
  // s, and the last one wins, so 1s, 2.5s gives 2500. An hour count whose milliseconds overflow an
  // int is treated as unknown, and a missing figure is -1.
  const TCase cases[] = {
      {"[%eval 0.35] [%clk 0:04:58] 2.150s", true, 298000, 2150},
      {"[%clk 5]", false, -1, -1},
      {"3s", true, -1, 3000},
      {"[%clk 0:05:09.5]", true, 309500, -1},
      {"[%clk 999999:00:00]", false, -1, -1},
      {"[%clk 0:nan:00] infs nans", false, -1, -1},
      {"[%clk 1:x] fast", false, -1, -1},
      {"", false, -1, -1},
      {"1s, 2.5s", true, -1, 2500},
      {"+0.45/12 0.063s", true, -1, 63},
      {"-1.93/3 0.18s, White wins by adjudication", true, -1, 180},
      {"book", false, -1, -1},
  };
  for (const TCase& c : cases) {
    const TMoveClock clock = ParseClockComment(c.Comment);
    EXPECT_EQ(clock.Known, c.Known) << c.Comment;
    EXPECT_EQ(clock.LeftMs, c.LeftMs) << c.Comment;
    EXPECT_EQ(clock.UsedMs, c.UsedMs) << c.Comment;
  }
  TPGNGame game;
  game.Moves = {NoMove, NoMove};
  // There are two moves but one comment. The result still has one clock per move, and the second
  // is unknown.
  game.Comments = {"[%clk 0:01:00]"};
  const std::vector<TMoveClock> clocks = ClocksFromPGN(game);
  ASSERT_EQ(clocks.size(), 2u);
  EXPECT_EQ(clocks[0].LeftMs, 60000);
  EXPECT_FALSE(clocks[1].Known);
}

TEST(ReviewPGNExport, TagsMovesAndComments) {
  const TReviewGame game = GameWithAMistake();
  TPGNTags tags = DefaultPGNTags(std::chrono::system_clock::from_time_t(86400 * 365));
  EXPECT_EQ(tags.Date.size(), 10u);
  tags.White = "A \"Ace\"";
  tags.Others = {"[ECO \"C44\"]"};
  TPGNExportOptions options = DefaultPGNExportOptions();
  options.Commentary.Language = lgFrench;
  const std::string pgn = ExportAnnotatedPGN(game, tags, options);
  const std::vector<std::string> lines = Lines(pgn);
  // Seven standard tags come first, with White fifth; the further tags follow at index 7, then the
  // blank line that separates the moves.
  EXPECT_EQ(lines[4], "[White \"A \\\"Ace\\\"\"]");
  EXPECT_EQ(lines[7], "[ECO \"C44\"]");
  EXPECT_EQ(lines[8], "");
  // The scores are for the mover but are written from White's side, so Black's 35 becomes -0.35.
  // The comparison also proves that the moves start right after the blank line.
  EXPECT_EQ(pgn.find("1. e4 { [%eval 0.35] } e5 { [%eval -0.35] [%clk 0:04:58] 1.250s } 2. Nf3 $2"),
            pgn.find("\n\n") + 2)
      << "the moves stay in standard SAN";
  EXPECT_NE(pgn.find("(2. Bc4 Nf6)"), std::string::npos) << pgn;
  EXPECT_NE(pgn.find("Meilleur etait Fc4."), std::string::npos) << "the French goes into the comments\n" << pgn;
  for (const std::string& line : lines) EXPECT_TRUE(FitsOrStandsAlone(line)) << line;
  EXPECT_EQ(pgn.back(), '\n');

  TPGNGame back;
  std::string error;
  ASSERT_TRUE(ParseOne(pgn, back, error)) << error;
  ASSERT_EQ(back.Moves.size(), 4u);
  for (size_t i = 0; i < 4; ++i) EXPECT_TRUE(SameMove(back.Moves[i], game.Moves[i].Move));
  EXPECT_EQ(back.Tags.White, "A \"Ace\"");
  EXPECT_EQ(ClocksFromPGN(back)[1].LeftMs, 298000);
  EXPECT_EQ(ClocksFromPGN(back)[1].UsedMs, 1250);
}

TEST(ReviewPGNExport, AFrenchFileIsReadByAnotherProgram) {
  const char* tool = "/usr/games/pgn-extract";
  if (!fs::exists(tool)) GTEST_SKIP() << "pgn-extract is not installed";
  TPGNExportOptions options = DefaultPGNExportOptions();
  options.Commentary.Language = lgFrench;
  options.CommentEveryMove = true;
  const std::string folder = MakeTempFolder("french-pgn");
  const std::string file = folder + "/french.pgn", out = folder + "/out.pgn", log = folder + "/extract.log";
  std::string error;
  ASSERT_TRUE(WriteAnnotatedPGN(file, ExportAnnotatedPGN(GameWithAMistake(), DefaultPGNTags(), options), error))
      << error;
  int pid = 0, code = -1;
  TProcessHandle handle = 0;
  // The program's output goes to the log, and the loop below waits for its end, so the exit code
  // and the files are complete when they are read. The options silence status messages and drop
  // comments, which leaves an empty log and bare moves to compare.
  ASSERT_TRUE(SpawnProcess(tool, {"-s", "-C", "-o", out, file}, folder, log, pid, handle));
  while (PollProcess(handle, code)) usleep(10000);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(ReadWholeFile(log), "") << "pgn-extract found nothing to complain about";
  EXPECT_NE(ReadWholeFile(out).find("1. e4 e5 2. Nf3 $2 (2. Bc4 Nf6) 2... Nc6 *"), std::string::npos)
      << ReadWholeFile(out);
}

TEST(ReviewPGNExport, BlackStartMatesAndLongTokens) {
  TReviewGame game = ReviewedGame("6k1/5ppp/8/8/8/8/5PPP/r5K1 b - - 0 30", {"a1a2", "h2h3"});
  TPGNTags tags = DefaultPGNTags();
  tags.SetUpFEN = "6k1/5ppp/8/8/8/8/5PPP/r5K1 b - - 0 30";
  const std::string pgn = ExportAnnotatedPGN(game, tags, DefaultPGNExportOptions());
  EXPECT_NE(pgn.find("[SetUp \"1\"]\n[FEN \"6k1/5ppp/8/8/8/8/5PPP/r5K1 b - - 0 30\"]"), std::string::npos);
  EXPECT_NE(pgn.find("\n30... Ra2 { [%eval -0.35] } 31. h3"), std::string::npos) << pgn;

  TReviewMove mate = ReviewMoveFrom("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "a1a8");
  // Both mates score 99998 for their mover, yet the command counts from White's side: 1 when White
  // mates and -1 when Black does.
  Analyse(mate, {"a1a8"}, 99998, 100, {"a1a8"}, 99998, 100, mcBest);
  EXPECT_EQ(EvalCommand(mate), "[%eval #1]");
  TReviewMove blackMate = ReviewMoveFrom("r5k1/8/8/8/8/8/5PPP/6K1 b - - 0 1", "a8a1");
  Analyse(blackMate, {"a8a1"}, 99998, 100, {"a8a1"}, 99998, 100, mcBest);
  EXPECT_EQ(EvalCommand(blackMate), "[%eval #-1]");
  EXPECT_EQ(ClockCommand(3725000), "[%clk 1:02:05]");
  EXPECT_EQ(ClockCommand(59999), "[%clk 0:00:59]");
  // A closing brace would end the PGN comment early, so braces become round brackets; line breaks
  // become blanks and the ends are trimmed.
  EXPECT_EQ(SanitiseComment(" a {b}\nc\r "), "a (b) c");

  TReviewGame talky = ReviewedGame(StartPositionFEN, {"e2e4"});
  talky.Moves[0].Clock = TMoveClock{true, 1, 1};
  TPGNExportOptions every = DefaultPGNExportOptions();
  every.CommentEveryMove = true;
  every.Commentary.Tier = ctAdvanced;
  for (const std::string& line : Lines(ExportAnnotatedPGN(talky, DefaultPGNTags(), every))) {
    EXPECT_TRUE(FitsOrStandsAlone(line)) << line;
  }
}

TEST(ReviewPGNExport, VariationStopsAtAMoveThatIsNotLegal) {
  TReviewMove m = ReviewMoveFrom(StartPositionFEN, "d2d4");
  Analyse(m, {"e2e4", "e7e5", "g1f3"}, 30, 55, {"d2d4"}, 20, 53, mcGood);
  // After 1. e4 e5 the e2 square is empty, so this third move cannot be played, and the variation
  // is cut before it instead of being dropped.
  m.Best[0].PV[2] = TMove{12, 28, Pawn, 0};
  EXPECT_EQ(VariationText(m, 6), "(1. e4 e5)");
  // The quiet plies are counted from the end of the line: 3 moves less 2 leaves one to show.
  m.Best[0].QuietPlies = 2;
  EXPECT_EQ(VariationText(m, 6), "(1. e4)") << "the moves a smaller search appended are not shown";
  // A pawn cannot go from e2 to e5, so not even the first move is playable. The result is an empty
  // string, without a pair of brackets.
  m.Best[0].PV[0] = TMove{12, 36, Pawn, 0};
  EXPECT_EQ(VariationText(m, 6), "");
  EXPECT_EQ(LineSAN(m.Before, White, m.Best[0].PV, 6, lgEnglish, 1), "");
}

TEST(ReviewPGNExport, ABookMoveGetsNoBetterLine) {
  TReviewGame game = GameWithAMistake();
  // The mistake and its better line are still in the game; the book mark alone has to keep the
  // variation out.
  game.Moves[2].InBook = true;
  EXPECT_EQ(ExportAnnotatedPGN(game, DefaultPGNTags(), DefaultPGNExportOptions()).find("(2. Bc4"), std::string::npos);
}
