/*
 * Checks self-play data generation from argument parsing through to the record file. The session
 * tests send command lines to an engine process, then look at the replies, with DoneLine for the
 * closing one, and at the file left behind. An opening book lives only as long as its process, so
 * a session that needs one sends datagenbook before datagen. The last test runs the generator on
 * an engine inside the test process, and therefore sets and clears the global book itself.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "DeveloperTestSupport.h"
#include "EngineProcess.h"
#include "U_DataGen.h"
#include "U_DataGenBook.h"
#include "U_SelfPlayRecord.h"

namespace {

constexpr uint64_t DefaultSeed = 4242;

// Group 1 is the number of games and group 2 the number of positions. The literal "discarded 0"
// makes a run that discarded anything fail the match.
const std::regex DoneLine(R"(datagen done games (\d+) positions (\d+) discarded 0 time \d+ s)");

// Two openings the search plays on from, and one that does not parse.
const std::string Openings =
    "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3\n"
    "rnbqkb1r/pppppppp/5n2/8/3P4/8/PPP1PPPP/RNBQKBNR w KQkq - 1 2\n";

// Every record is a quiet position of a finished game, not in check, scored
// short of mate and past the opening; the games are numbered upwards and
// each one's last record is marked.
void ExpectSelfPlayGames(const std::vector<TSelfPlayRecord>& records) {
  // Serves only as a board for IsCheck; no search runs on it.
  const auto engine = TEngine::CreateDetached(1);
  for (size_t i = 0; i < records.size(); ++i) {
    const TSelfPlayRecord& record = records[i];
    engine->CurrentBoard = record.Board;
    EXPECT_FALSE(engine->IsCheck(record.SideToMove)) << i;
    EXPECT_LE(std::abs(record.ScoreWhite), 2000) << i;
    EXPECT_GT(record.Ply, 15) << i;
    // The size test comes first, so the final record never looks at a neighbour past the end.
    const bool last = i + 1 == records.size() || records[i + 1].Game != record.Game;
    EXPECT_EQ(record.LastOfGame, last) << i;
    if (!last) {
      EXPECT_EQ(records[i + 1].Result, record.Result) << i;
    }
    if (i > 0) {
      // Equal numbers are allowed because the records of one game share its number.
      EXPECT_GE(record.Game, records[i - 1].Game) << i;
    }
  }
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(DataGen, ArgumentsTakeDefaultsAndClamps) {
  // The fields follow the argument order: file, games, nodes, seed, window, adjudicate. In the
  // third case 999999999 nodes come down to 100000000, the seed x falls back to the default,
  // window 0 rises to 1 and adjudicate -5 rises to 0. A seed of -1 wraps to the largest 64-bit
  // value.
  const struct {
    const char* Args;
    const char* Out;
    int Games, Nodes;
    uint64_t Seed;
    int Window, Adjudicate;
  } cases[] = {
      {"out.bin 5", "out.bin", 5, 5000, DefaultSeed, 400, 1500},
      {"\"my dir/out.bin\" 2 3 77 50 0", "my dir/out.bin", 2, 3, 77, 50, 0},
      {"out.bin  2  999999999 x 0 -5", "out.bin", 2, 100000000, DefaultSeed, 1, 0},
      {"out.bin 2 0 -1 200000 200000", "out.bin", 2, 1, ~uint64_t{0}, 100000, 100000},
      {"out.bin 2 y 9223372036854775807 z", "out.bin", 2, 5000, 9223372036854775807ULL, 400, 1500},
  };
  for (const auto& c : cases) {
    const std::optional<TDatagenArguments> parsed = ParseDatagenArguments(c.Args, DefaultSeed);
    ASSERT_TRUE(parsed) << c.Args;
    EXPECT_EQ(parsed->OutFile, c.Out) << c.Args;
    EXPECT_EQ(parsed->Games, c.Games) << c.Args;
    EXPECT_EQ(parsed->Nodes, c.Nodes) << c.Args;
    EXPECT_EQ(parsed->Seed, c.Seed) << c.Args;
    EXPECT_EQ(parsed->Window, c.Window) << c.Args;
    EXPECT_EQ(parsed->Adjudicate, c.Adjudicate) << c.Args;
  }
  // The game count has neither a default nor a clamp: when it is absent, zero, negative or not a
  // number the whole line is refused, and so is an empty file name.
  for (const char* bad : {"", "out.bin", "out.bin 0", "out.bin -2", "out.bin x", "\"\" 3", "\"a b\""}) {
    EXPECT_FALSE(ParseDatagenArguments(bad, DefaultSeed)) << bad;
  }
}

TEST(DataGen, XorShiftStartsFromOneForASeedOfZero) {
  // An xorshift state of zero would stay zero for ever, so a zero seed has to act as 1. The
  // expected number is what shifts of 13 left, 7 right and 17 left make of 1: 8193, then 8257,
  // then 1082269761.
  TXorShift64 zero(0), one(1);
  EXPECT_EQ(zero.Next(), 1082269761u);
  EXPECT_EQ(one.Next(), 1082269761u);
  for (int i = 0; i < 100; ++i) EXPECT_LT(zero.Below(3), 3u);
}

TEST(DataGen, UsageAndUnopenableOutputWriteNothing) {
  const std::string folder = MakeTempFolder("datagen");
  const std::string missing = folder + "/no/such/out.bin";
  const TEngineSession session =
      RunEngineSession({"datagen", "datagen " + folder + "/out.bin 0", "datagen " + missing + " 1"});
  ASSERT_EQ(session.Output.size(), 3u);
  EXPECT_EQ(session.Output[0], DatagenUsage);
  EXPECT_EQ(session.Output[1], DatagenUsage);
  EXPECT_TRUE(session.Output[2].starts_with("Error (std::runtime_error: Cannot open file")) << session.Output[2];
  EXPECT_TRUE(session.Output[2].ends_with("): datagen " + missing + " 1")) << session.Output[2];
  // The second command names a file in this folder, so an empty folder shows that its game count
  // of 0 was refused before the file was created.
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST(DataGen, GamesFromTheOpeningTableWriteScoredQuietPositions) {
  // The space in the name makes the quotes around the path necessary.
  const std::string out = MakeTempFolder("datagen") + "/self play.bin";
  const TEngineSession session = RunEngineSession({"datagen \"" + out + "\" 3 300 99"});
  ASSERT_EQ(session.Output.size(), 1u);
  std::smatch done;
  ASSERT_TRUE(std::regex_match(session.Output[0], done, DoneLine)) << session.Output[0];
  const std::vector<TSelfPlayRecord> records = ReadSelfPlayFile(out);
  EXPECT_EQ(std::to_string(records.size()), done[2].str());
  ASSERT_FALSE(records.empty());
  ExpectSelfPlayGames(records);
  EXPECT_EQ(LinesStartingWith(session.Sync, "NEW|").size(), 1u) << "a new game follows";
}

// A run stopped part way through goes on after its last whole game and ends
// with the file an uninterrupted run writes.
TEST(DataGen, AnInterruptedRunGoesOnWhereItStopped) {
  // The loader counts the line that is no position as well, hence the reply of 3 openings below.
  const std::string book = WriteTempFile("openings.txt", Openings + "not a position\n");
  const std::string folder = MakeTempFolder("datagen");
  const std::string whole = folder + "/whole.bin", resumed = folder + "/resumed.bin";
  const TEngineSession first = RunEngineSession({"datagenbook " + book, "datagen " + whole + " 6 300 99"});
  ASSERT_EQ(first.Output.size(), 2u);
  EXPECT_EQ(first.Output[0], "datagenbook 3 openings");
  const std::vector<TSelfPlayRecord> records = ReadSelfPlayFile(whole);
  ExpectSelfPlayGames(records);
  // With three records the cut below still leaves one whole record in the copy; with fewer it
  // would leave none.
  ASSERT_GE(records.size(), 3u);

  // The copy loses the end of its last game and half a record.
  std::filesystem::copy_file(whole, resumed);
  // With 10 records this keeps 8 and a half: the tenth is gone and the ninth is torn.
  std::filesystem::resize_file(resumed, (records.size() - 1) * SelfPlayRecordSize - SelfPlayRecordSize / 2);
  uint32_t lastWhole = 0;
  // Visits just the records that are still whole in the copy, the first 8 of 10. Each end of a
  // game overwrites the one before, and 0 remains when the cut left no finished game.
  for (size_t i = 0; i + 2 < records.size(); ++i) {
    if (records[i].LastOfGame) lastWhole = records[i].Game;
  }
  const TEngineSession second = RunEngineSession({"datagenbook " + book, "datagen " + resumed + " 6 300 99"});
  // The extra reply is the "goes on" line, which appears only if a finished game was found.
  ASSERT_EQ(second.Output.size(), lastWhole > 0 ? 3u : 2u);
  if (lastWhole > 0) {
    EXPECT_EQ(second.Output[1], "datagen goes on after game " + std::to_string(lastWhole));
  }
  EXPECT_TRUE(std::regex_match(second.Output.back(), DoneLine)) << second.Output.back();
  // Equal bytes need the same book, games, nodes and seed in both runs.
  EXPECT_EQ(FileBytes(resumed), FileBytes(whole));

  // A finished file gets no more games.
  const TEngineSession third = RunEngineSession({"datagenbook " + book, "datagen " + whole + " 6 300 99"});
  ASSERT_EQ(third.Output.size(), 3u);
  std::smatch done;
  ASSERT_TRUE(std::regex_match(third.Output[2], done, DoneLine)) << third.Output[2];
  // The closing reply counts the work of this run alone, not what the file already held.
  EXPECT_EQ(done[1], "0");
  EXPECT_EQ(done[2], "0");
  EXPECT_EQ(std::filesystem::file_size(whole), records.size() * SelfPlayRecordSize);
}

TEST(DataGen, WindowDropsAndAdjudicationEndsLopsidedGames) {
  const std::string book = WriteTempFile("queen up.txt", "3qk3/8/8/8/8/8/8/4K3 w - - 0 1\n");
  const std::string out = MakeTempFolder("datagen") + "/out.bin";
  // The three runs share one output file. The first two must leave no records in it, or the count
  // compared at the end would not fit the third run.
  const TEngineSession session = RunEngineSession(
      {
          "datagenbook " + book,
          "datagen " + out + " 2 1 5 100",         // beyond the window at the first search
          "datagen " + out + " 2 1 5 100000 300",  // adjudicated before any sample
          "datagen " + out + " 1 1 5 100000 0",    // played on
      },
      {}, HandcraftedEngine());
  ASSERT_EQ(session.Output.size(), 4u);
  const struct {
    size_t Line;
    const char* Games;
    bool Positions;
  } expected[] = {{1, "0", false}, {2, "2", false}, {3, "1", true}};
  std::smatch done;
  for (const auto& e : expected) {
    const std::string& line = session.Output[e.Line];
    ASSERT_TRUE(std::regex_match(line, done, DoneLine)) << line;
    EXPECT_EQ(done[1], e.Games) << line;
    EXPECT_EQ(done[2] != "0", e.Positions) << line;
  }
  // The match still holds the third run's line from the last pass of the loop; it points into
  // session.Output, which is still alive here.
  EXPECT_EQ(std::to_string(ReadSelfPlayFile(out).size()), done[2].str());
}

TEST(DataGen, AnEarlierAbortDoesNotEmptyTheGames) {
  const auto engine = TEngine::CreateDetached(16);
  TDirectConsole console;
  // The book holds one opening, the first line of Openings without its line feed.
  DatagenBookOpenings = std::make_unique<std::vector<std::string>>(1, Openings.substr(0, Openings.find('\n')));
  const std::string out = MakeTempFolder("datagen") + "/out.bin";
  // The abort comes before any search has started; the run must still play its game and sample
  // positions.
  engine->AbortSearch();
  RunDatagen(*engine, *ParseDatagenArguments(out + " 1 2 5", DefaultSeed), console.Access(*engine));
  // The book is global and would otherwise carry over into later tests of the same process.
  DatagenBookOpenings.reset();
  ASSERT_EQ(console.Replies.size(), 1u);
  std::smatch done;
  ASSERT_TRUE(std::regex_match(console.Replies[0], done, DoneLine)) << console.Replies[0];
  EXPECT_EQ(done[1], "1");
  EXPECT_NE(done[2], "0");
}
