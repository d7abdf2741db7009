/*
 * Checks how the window follows an engine match that runs in another process. The match writes
 * records of the form KIND|fields to a sync file; PollSync passes complete lines to
 * HandleSyncLine, which updates the game, the engine's board and the host. PollLog takes the
 * opponent's scores from the tool's log, and Tick drives the polling and closes the match some
 * ticks after the process has ended. The remaining tests cover the score texts, the board format
 * and the recap added to the PGN file. The monitor tests need Begin first, which the fixture
 * calls.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <string>

#include "MatchFixtures.h"
#include "U_CECP.h"
#include "U_FEN.h"
#include "U_LocalGameRules.h"

namespace {

TBoard BoardOf(const std::string& fen) {
  TBoard board{};
  int side = 0;
  EXPECT_TRUE(ParseFEN(fen, board, side)) << fen;
  return board;
}

// Builds a line as the match writes it, such as MOVE|e2e4|side|values. The side is the one to move
// after the move, and the board is the one the move leads to.
std::string BoardRecord(const std::string& kind, const std::string& move, int side, const TBoard& board) {
  return fmt::format("{}|{}|{}|{}", kind, move, side, BoardValuesText(board));
}

// The board after the coordinate moves from the start.
TBoard After(std::initializer_list<const char*> moves) {
  TBoard board = BoardOf(StartPositionFEN);
  int side = White;
  for (const char* text : moves) {
    TCoordMove coord;
    TMove move;
    EXPECT_TRUE(TryParseCoordMove(text, coord));
    EXPECT_TRUE(FindLegalMove(board, side, coord, move)) << text;
    // PlayMove also passes the turn through side; the loop doesn't switch it itself, and the next
    // lookup needs the other player.
    PlayMove(board, side, move);
  }
  return board;
}

TEST(MatchEvalText, FormatsPawnsMatesAndTablebaseScores) {
  // Three bands by absolute score: pawns up to 84999, tablebase from 85000, mate from 99000. Mate
  // moves are (100000 - score) / 2 in whole numbers, so 99999 gives 1 / 2 = 0. Zero carries no
  // sign, unlike in the history's ScoreText.
  const std::pair<int, const char*> cases[] = {
      {0, "0.00"},    {123, "+1.23"},   {-5, "-0.05"},  {-123, "-1.23"}, {99996, "+M2"},     {-99999, "-M0"},
      {99998, "+M1"}, {99000, "+M500"}, {90000, "+TB"}, {-85000, "-TB"}, {84999, "+849.99"}, {-84999, "-849.99"},
  };
  for (const auto& [score, text] : cases) EXPECT_EQ(FormatMatchEval(score), text) << score;
}

TEST(MatchBoardValues, TakesExactly71ValuesWithinTheWritersRanges) {
  const TBoard start = BoardOf(StartPositionFEN);
  TBoard board{};
  ASSERT_TRUE(ParseBoardValues(BoardValuesText(start), board));
  for (int i = 0; i <= BoardEnPassant; ++i) EXPECT_EQ(board[i], start[i]) << i;
  EXPECT_EQ(board[BoardHalfmove], 0);

  const std::string values = BoardValuesText(start);
  // Replaces one field and joins the rest again, so the count stays 71 and the text can be refused
  // for that value alone.
  const auto withValue = [&](int index, const std::string& value) {
    std::vector<std::string> fields;
    size_t from = 0;
    for (size_t at; (at = values.find(',', from)) != std::string::npos; from = at + 1) {
      fields.push_back(values.substr(from, at - from));
    }
    // The last value has no comma after it, so the loop leaves it over.
    fields.push_back(values.substr(from));
    fields[index] = value;
    return fmt::format("{}", fmt::join(fields, ","));
  };
  const std::string bad[] = {
      values.substr(0, values.rfind(',')),  // 70 values
      values + ",0",                        // 72 values
      withValue(12, "x"),
      withValue(12, ""),
      withValue(3, "7"),  // no piece code
      withValue(60, "-7"),
      withValue(64, "64"),  // king square
      withValue(65, "-2"),
      withValue(66, "2"),   // castling right
      withValue(70, "64"),  // en passant
      withValue(0, "260"),  // would wrap to a rook
  };
  for (const std::string& text : bad) {
    EXPECT_FALSE(ParseBoardValues(text, board)) << text;
    // The board held the start position from the successful parse above, so this also shows that a
    // refused text clears the board instead of leaving old or half-read values.
    EXPECT_EQ(board, TBoard{});
  }
}

TEST(MatchRecap, CountsTheOwnEnginesResultsAndIsAppendedOnce) {
  const std::string folder = MakeTempFolder("recap");
  const std::string pgn = folder + "/match.pgn";
  // The own engine wins the first game as White, loses the second as Black under a name in lower
  // case, and draws the third. The fourth has other players and the fifth no result, so neither
  // counts.
  WriteFile(pgn,
            "[Event \"?\"]\n[White \"The Vessick Tarvel\"]\n[Black \"fairymax\"]\n[Result \"1-0\"]\n\n1. e4 1-0\n\n"
            "[White \"fairymax\"]\n[Black \"the vessick tarvel\"]\n[Result \"1-0\"]\n\n1. e4 1-0\n\n"
            "[White \"fairymax\"]\n[Black \"The Vessick Tarvel\"]\n[Result \"1/2-1/2\"]\n\n1. e4 1/2-1/2\n\n"
            "[White \"someone\"]\n[Black \"else\"]\n[Result \"1-0\"]\n\n1. e4 1-0\n\n"
            "[White \"The Vessick Tarvel\"]\n[Black \"fairymax\"]\n[Result \"*\"]\n\n1. e4 *\n");
  AppendMatchRecap(pgn);
  // The second call must find the recap already there and add nothing.
  AppendMatchRecap(pgn);
  const std::string text = ReadWholeFile(pgn);
  const std::string recap = "\n{Match recap for The Vessick Tarvel: Wins 1, Draws 1, Losses 1.}\n";
  ASSERT_TRUE(text.ends_with("1. e4 *\n" + recap)) << text;
  // The first and the last match are the same place, so the recap stands there once.
  EXPECT_EQ(text.find("{Match recap"), text.rfind("{Match recap"));

  AppendMatchRecap(folder + "/missing.pgn");
  EXPECT_FALSE(std::filesystem::exists(folder + "/missing.pgn"));
}

TEST(MatchRecap, ReadsTagValuesBetweenTheFirstAndLastQuote) {
  // The value runs to the last quote, so quotes inside a name survive.
  EXPECT_EQ(PGNTagValue("[White \"Stockfish \"2000\"\"]", "White"), "Stockfish \"2000\"");
  EXPECT_EQ(PGNTagValue("[White \"\"]", "White"), "");
  // The tag name must match as a whole: WhiteElo doesn't pass for White.
  EXPECT_EQ(PGNTagValue("[WhiteElo \"2000\"]", "White"), "");
  EXPECT_EQ(PGNTagValue(" [White \"x\"]", "White"), "");
}

using MatchMonitorTest = MatchMonitorFixture;

// A record counts once its newline has arrived. The first poll finds none and delivers nothing;
// the second completes that record and finds the start of another, cut after two of the three
// bytes of a character. The bytes must be kept or read again unchanged, or the character would be
// damaged.
TEST_F(MatchMonitorTest, ReadsACutRecordOnceWholeOnTheNextTick) {
  WriteFile(files.Sync, "RESULT|1-0 {\xC3\x89");  // cut inside the record, after a two-byte letter
  monitor->PollSync();
  WriteFile(files.Sync, "chec et mat}\nRESULT|0-1 {\xE2\x82", true);  // cut inside a three-byte character
  monitor->PollSync();
  WriteFile(files.Sync, "\xAC}\n", true);
  monitor->PollSync();
  // Nothing new was written, so this poll must not deliver a record twice.
  monitor->PollSync();
  // The literal is split after \x89 because a hex escape takes in the hex digits that follow it,
  // and the c of "chec" is one.
  EXPECT_EQ(host.Calls, (std::vector<std::string>{"title Game history - 1-0 {\xC3\x89"
                                                  "chec et mat}",
                                                  "title Game history - 0-1 {\xE2\x82\xAC}"}));
  EXPECT_EQ(monitor->State().SyncOffset, static_cast<int64_t>(ReadWholeFile(files.Sync).size()));
}

TEST_F(MatchMonitorTest, ReadsAReplacedSyncFileFromItsStart) {
  WriteFile(files.Sync, "RESULT|first record of a long file\n");
  monitor->PollSync();
  // The new file has 11 bytes, fewer than the 35 already read. That the size fell below the offset
  // shows the replacement, and reading starts again at 0.
  WriteFile(files.Sync, "RESULT|new\n");
  monitor->PollSync();
  EXPECT_EQ(host.Calls.back(), "title Game history - new");
  EXPECT_EQ(host.Calls.size(), 2u);
}

TEST_F(MatchMonitorTest, ReplaysGamesMovesClocksAndScores) {
  const TBoard start = BoardOf(StartPositionFEN);
  monitor->HandleSyncLine(BoardRecord("NEW", "", White, start));
  // The score comes before the move it belongs to and is held until then: it is graphed as "graph
  // 0 35". Black's reply has no new score, so ply 1 repeats 35.
  monitor->HandleSyncLine("EVAL|35");
  // Kind and move are accepted in either case; the host still gets e2e4.
  monitor->HandleSyncLine(BoardRecord("move", "E2E4", Black, After({"e2e4"})));
  // The clock record follows its move and names the side now to move. The mover's time is stored
  // with the ply: 59000 for White's ply 0, 58500 for Black's ply 1.
  monitor->HandleSyncLine("CLOCK|59000|60000|-1");
  monitor->HandleSyncLine(BoardRecord("MOVE", "e7e5", White, After({"e2e4", "e7e5"})));
  monitor->HandleSyncLine("CLOCK|59000|58500|1");

  EXPECT_EQ(monitor->State().GameIndex, 1);
  EXPECT_EQ(monitor->State().VessickEval, "+0.35");
  EXPECT_EQ(host.Calls, (std::vector<std::string>{"plates", "clear history", "title Game history - CuteChess match",
                                                  "plates", "move 0 e2e4", "graph 0 35", "times 59000 60000 -1",
                                                  "move 1 e7e5", "graph 1 35", "times 59000 58500 1"}));
  EXPECT_EQ(game->MoveNumber, 2);
  // History[n] is the board after n plies, so two moves fill entries 0 to 2.
  EXPECT_EQ(game->History[0], start);
  EXPECT_EQ(game->History[1], After({"e2e4"}));
  EXPECT_EQ(game->History[2], After({"e2e4", "e7e5"}));
  EXPECT_EQ(game->Board, After({"e2e4", "e7e5"}));
  EXPECT_EQ(engine.CurrentBoard, After({"e2e4", "e7e5"}));
  EXPECT_EQ(engine.Player, White);
  EXPECT_EQ(host.LastBoard, After({"e2e4", "e7e5"}));
  ASSERT_GE(game->PlyClocks.size(), 2u);
  EXPECT_EQ(game->PlyClocks[0].LeftMs, 59000);
  EXPECT_EQ(game->PlyClocks[1].LeftMs, 58500);
}

TEST_F(MatchMonitorTest, GraphsTheOwnScoreFromWhitesSideInGamesItPlaysBlack) {
  const TBoard start = BoardOf(StartPositionFEN);
  monitor->HandleSyncLine(BoardRecord("NEW", "", White, start));
  // The second NEW starts game 2, in which the own engine has Black.
  monitor->HandleSyncLine(BoardRecord("NEW", "", White, start));
  monitor->HandleSyncLine(BoardRecord("MOVE", "e2e4", Black, After({"e2e4"})));
  monitor->HandleSyncLine("EVAL|50");
  monitor->HandleSyncLine(BoardRecord("MOVE", "e7e5", White, After({"e2e4", "e7e5"})));
  EXPECT_EQ(monitor->State().GameIndex, 2);
  // No score has arrived in this game yet, so the first move is graphed at 0.
  EXPECT_TRUE(host.Called("graph 0 0"));
  // The engine reports 50 from its own side; as Black that is -50 for White.
  EXPECT_TRUE(host.Called("graph 1 -50"));
}

TEST_F(MatchMonitorTest, IgnoresRecordsThatDoNotFit) {
  const std::string start = BoardValuesText(BoardOf(StartPositionFEN));
  // Records with a field too many or too few, with text for a number, or of kinds the monitor
  // doesn't use. They must be refused before anything changes, so a bad NEW neither clears the
  // history nor counts a game.
  const std::string ignored[] = {
      "EVAL|12|3",
      "EVAL|x",
      "EVAL",
      "CLOCK|1000|abc|1",
      "CLOCK|1000|2000",
      "NEW||1|" + start + ",0",
      "NEW||x|" + start,
      "NEW||1",
      "CECP|THINK_BEGIN|side=1",
      "DEBUG|info|x|y|z",
      "",
  };
  for (const std::string& line : ignored) monitor->HandleSyncLine(line);
  EXPECT_TRUE(host.Calls.empty());
  EXPECT_EQ(host.Boards, 0);
  EXPECT_EQ(monitor->State().GameIndex, 0);
}

TEST_F(MatchMonitorTest, ReadsTheOpponentsScoresFromTheLog) {
  monitor->Begin(files, 0, 0, "stockfish", true);
  // The line marked < comes from the engine and carries the score; the one marked > was sent to
  // it.
  WriteFile(files.Log, "1 >stockfish(1): go\n2 <stockfish(1): info depth 9 multipv 1 score cp 41 pv e2e4\n");
  monitor->PollLog();
  EXPECT_EQ(monitor->State().OpponentEval, "+0.41");
  // A second-best line (multipv 2) must not replace the score. The last line is cut in the
  // engine's name and counts once the next write completes it.
  WriteFile(files.Log, "3 <stockfish(1): info depth 9 multipv 2 score cp -300 pv a2a3\r\n3 <stock", true);
  monitor->PollLog();
  EXPECT_EQ(monitor->State().OpponentEval, "+0.41");
  WriteFile(files.Log, "fish(1): info depth 12 score mate -3 pv h2h3\n", true);
  monitor->PollLog();
  EXPECT_EQ(monitor->State().OpponentEval, "-M3");
  // Neither line changes the score: the first is the own engine's, the second has neither cp nor
  // mate.
  WriteFile(files.Log, "5 <The Vessick Tarvel(0): info score cp 99\n6 <stockfish(1): info score lowerbound 5\n", true);
  monitor->PollLog();
  EXPECT_EQ(monitor->State().OpponentEval, "-M3");
  // A new game drops the score of the previous one.
  WriteFile(files.Log, "Started game 2 of 2 (stockfish vs The Vessick Tarvel)\n", true);
  monitor->PollLog();
  EXPECT_EQ(monitor->State().OpponentEval, "");
  WriteFile(files.Log, "7 <stockfish(1): info score cp 0\n");  // replaced by a shorter log
  monitor->PollLog();
  EXPECT_EQ(monitor->State().OpponentEval, "0.00");
}

TEST_F(MatchMonitorTest, ReadsTheLogOnlyForAUciOpponent) {
  monitor->Begin(files, 0, 0, "fairymax", false);
  WriteFile(files.Log, "2 <fairymax(1): info score cp 41\n");
  monitor->PollLog();
  EXPECT_EQ(monitor->State().OpponentEval, "");
  // The offset stays at 0: the log isn't read at all for such an opponent.
  EXPECT_EQ(monitor->State().LogOffset, 0);
}

TEST_F(MatchMonitorTest, TailIsTheLast12LinesOfTheLog) {
  monitor->Begin(files, 0, 0, "x", false);
  EXPECT_EQ(monitor->ReadLogTail(), "");
  std::string five, forty, expected;
  for (int i = 1; i <= 5; ++i) five += fmt::format("line {}\n", i);
  for (int i = 1; i <= 40; ++i) forty += fmt::format("line {}\r\n", i);
  for (int i = 29; i <= 40; ++i) expected += fmt::format("line {}\n", i);
  WriteFile(files.Log, five);
  EXPECT_EQ(monitor->ReadLogTail(), five.substr(0, five.size() - 1));
  WriteFile(files.Log, forty);
  EXPECT_EQ(monitor->ReadLogTail(), expected.substr(0, expected.size() - 1));
}

TEST_F(MatchMonitorTest, KeepsTheExitCodeOfTheFirstPollThatFindsTheEnd) {
  BeginWith(StandInTool(), {});
  WaitUntilEnded(monitor->Process().Pid());
  EXPECT_FALSE(monitor->Process().Running());
  // A child's status can be collected once. The second call finds nothing more to collect and must
  // not overwrite the code 3 kept by the first.
  EXPECT_FALSE(monitor->Process().Running());
  EXPECT_EQ(monitor->Process().ExitCode(), 3);
}

// Ticks until the match ends; the number of the tick that ended it, counted
// from the first tick after the process ended.
int TicksToEnd(TMatchMonitor& monitor, TRecordingMonitorHost& host, const std::function<void(int)>& beforeTick) {
  // Waiting first keeps the count exact: no tick is spent on a process that still runs.
  WaitUntilEnded(monitor.Process().Pid());
  for (int tick = 1; tick <= 100; ++tick) {
    // Runs before the tick, so what it writes is there for that tick to read.
    beforeTick(tick);
    monitor.Tick();
    if (host.Ended) return tick;
  }
  // The limit of 100 ticks keeps a match that doesn't end from hanging the test.
  return -1;
}

TEST_F(MatchMonitorTest, EndsOnTheSixthQuietTickAfterTheToolEndedAndShowsItsExitCodeAndLog) {
  BeginWith(StandInTool(), {});
  EXPECT_TRUE(engine.Searching);
  EXPECT_EQ(TicksToEnd(*monitor, host, [](int) {}), 6);
  EXPECT_FALSE(engine.Searching);
  EXPECT_FALSE(monitor->Process().Held());
  EXPECT_EQ(monitor->State().LastOpponentName, "fairymax");
  EXPECT_EQ(monitor->State().OpponentName, "");
  EXPECT_FALSE(monitor->State().Finished);
  ASSERT_EQ(host.Infos.size(), 1u);
  std::string tail;
  for (int i = 3; i <= 14; ++i) tail += fmt::format("\nstand-in diagnostic {}", i);
  EXPECT_EQ(host.Infos[0], "CuteChess stopped before producing a game.\nExit code: 3\n\n" + tail.substr(1) +
                               "\n\nFull log:\n" + files.Log);
}

TEST_F(MatchMonitorTest, EndsByThe25thTickWhileRecordsKeepComing) {
  BeginWith(StandInTool(), {});
  const int ticks =
      TicksToEnd(*monitor, host, [this](int tick) { WriteFile(files.Sync, fmt::format("EVAL|{}\n", tick), true); });
  EXPECT_EQ(ticks, 25);
  // Score records alone don't start a game.
  EXPECT_EQ(monitor->State().LastGameIndex, 0);
}

TEST_F(MatchMonitorTest, ToolWithoutOutputOrGameIsReported) {
  // This program exits with 1 and prints nothing, so a fixed sentence stands where the log tail
  // would be.
  BeginWith("/bin/false", {});
  EXPECT_EQ(TicksToEnd(*monitor, host, [](int) {}), 6);
  ASSERT_EQ(host.Infos.size(), 1u);
  EXPECT_EQ(host.Infos[0],
            "CuteChess stopped before producing a game.\nExit code: 1\n\n"
            "CuteChess produced no diagnostic text.\n\nFull log:\n" +
                files.Log);
}

TEST_F(MatchMonitorTest, FinishedMatchWithAGameAppendsTheRecapAndNamesItsFiles) {
  BeginWith(StandInTool(), {});
  monitor->HandleSyncLine(BoardRecord("NEW", "", White, BoardOf(StartPositionFEN)));
  monitor->HandleSyncLine(BoardRecord("MOVE", "e2e4", Black, After({"e2e4"})));
  // Written before the ticks, because the recap is added when the match ends. The own engine has
  // White and the result is 0-1, so it counts as one loss.
  WriteFile(files.Pgn, "[White \"The Vessick Tarvel\"]\n[Black \"fairymax\"]\n[Result \"0-1\"]\n\n1. e4 0-1\n");
  TicksToEnd(*monitor, host, [](int) {});
  EXPECT_TRUE(monitor->State().Finished);
  EXPECT_EQ(monitor->State().LastGameIndex, 1);
  ASSERT_EQ(host.Infos.size(), 1u);
  EXPECT_EQ(host.Infos[0], "CuteChess match finished.\nPGN:\n" + files.Pgn + "\nDiagnostic log:\n" + files.Log);
  EXPECT_TRUE(ReadWholeFile(files.Pgn).ends_with("Wins 0, Draws 0, Losses 1.}\n"));
}

}  // namespace
