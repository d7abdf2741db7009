#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "DeveloperTestSupport.h"
#include "EngineProcess.h"
#include "U_DataGen.h"
#include "U_DataGenBook.h"

namespace {

constexpr uint64_t DefaultSeed = 4242;

const std::regex SampleLine(R"((.+) \| (-?\d+) \| (1\.0|0\.0|0\.5) \| (\d+))");
const std::regex DoneLine(R"(datagen done games (\d+) positions (\d+) discarded 0 time \d+ s)");

// Two openings the search plays on from, and one that does not parse.
const std::string Openings =
    "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3\n"
    "rnbqkb1r/pppppppp/5n2/8/3P4/8/PPP1PPPP/RNBQKBNR w KQkq - 1 2\n";

}  // namespace

TEST(DataGen, ArgumentsTakeDefaultsAndClamps) {
  const struct {
    const char* Args;
    const char* Out;
    int Games, Depth;
    uint64_t Seed;
    int Window, Adjudicate;
  } cases[] = {
      {"out.txt 5", "out.txt", 5, 6, DefaultSeed, 400, 1500},
      {"\"my dir/out.txt\" 2 3 77 50 0", "my dir/out.txt", 2, 3, 77, 50, 0},
      {"out.txt  2  99 x 0 -5", "out.txt", 2, 20, DefaultSeed, 1, 0},
      {"out.txt 2 0 -1 200000 200000", "out.txt", 2, 1, ~uint64_t{0}, 100000, 100000},
      {"out.txt 2 y 9223372036854775807 z", "out.txt", 2, 6, 9223372036854775807ULL, 400, 1500},
  };
  for (const auto& c : cases) {
    const std::optional<TDatagenArguments> parsed = ParseDatagenArguments(c.Args, DefaultSeed);
    ASSERT_TRUE(parsed) << c.Args;
    EXPECT_EQ(parsed->OutFile, c.Out) << c.Args;
    EXPECT_EQ(parsed->Games, c.Games) << c.Args;
    EXPECT_EQ(parsed->Depth, c.Depth) << c.Args;
    EXPECT_EQ(parsed->Seed, c.Seed) << c.Args;
    EXPECT_EQ(parsed->Window, c.Window) << c.Args;
    EXPECT_EQ(parsed->Adjudicate, c.Adjudicate) << c.Args;
  }
  for (const char* bad : {"", "out.txt", "out.txt 0", "out.txt -2", "out.txt x", "\"\" 3", "\"a b\""}) {
    EXPECT_FALSE(ParseDatagenArguments(bad, DefaultSeed)) << bad;
  }
}

TEST(DataGen, XorShiftStartsFromOneForASeedOfZero) {
  TXorShift64 zero(0), one(1);
  EXPECT_EQ(zero.Next(), 1082269761u);
  EXPECT_EQ(one.Next(), 1082269761u);
  for (int i = 0; i < 100; ++i) EXPECT_LT(zero.Below(3), 3u);
}

TEST(DataGen, UsageAndUnopenableOutputWriteNothing) {
  const std::string folder = MakeTempFolder("datagen");
  const std::string missing = folder + "/no/such/out.txt";
  const TEngineSession session =
      RunEngineSession({"datagen", "datagen " + folder + "/out.txt 0", "datagen " + missing + " 1"});
  ASSERT_EQ(session.Output.size(), 3u);
  EXPECT_EQ(session.Output[0], DatagenUsage);
  EXPECT_EQ(session.Output[1], DatagenUsage);
  EXPECT_TRUE(session.Output[2].starts_with("Error (std::runtime_error: Cannot open file")) << session.Output[2];
  EXPECT_TRUE(session.Output[2].ends_with("): datagen " + missing + " 1")) << session.Output[2];
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST(DataGen, GamesFromTheOpeningListWriteScoredQuietPositions) {
  const std::string book = WriteTempFile("openings.txt", Openings + "not a position\n");
  const std::string out = MakeTempFolder("datagen") + "/self play.txt";
  const std::string command = "datagen \"" + out + "\" 3 2 99";
  const TEngineSession first = RunEngineSession({"datagenbook " + book, command});
  ASSERT_EQ(first.Output.size(), 2u);
  EXPECT_EQ(first.Output[0], "datagenbook 3 openings");
  std::smatch done;
  ASSERT_TRUE(std::regex_match(first.Output[1], done, DoneLine)) << first.Output[1];
  const std::vector<std::string> lines = ReadLines(out);
  EXPECT_EQ(std::to_string(lines.size()), done[2].str());
  EXPECT_FALSE(lines.empty());
  for (const std::string& line : lines) {
    std::smatch sample;
    ASSERT_TRUE(std::regex_match(line, sample, SampleLine)) << line;
    TBoard board{};
    int side = White;
    EXPECT_TRUE(ParseFEN(sample[1].str(), board, side)) << line;
    EXPECT_TRUE(sample[1].str().ends_with(" 1")) << line;
    EXPECT_LE(std::abs(std::stoi(sample[2])), 2000) << line;
    EXPECT_GT(std::stoi(sample[4]), 15) << line;
  }
  EXPECT_EQ(LinesStartingWith(first.Sync, "NEW|").size(), 1u) << "a new game follows";

  // The same seed plays the same games; the file is appended to.
  const TEngineSession second = RunEngineSession({"datagenbook " + book, command});
  ASSERT_EQ(second.Output.size(), 2u);
  EXPECT_EQ(second.Output[1].substr(0, second.Output[1].find(" time")),
            first.Output[1].substr(0, first.Output[1].find(" time")));
  std::vector<std::string> twice = lines;
  twice.insert(twice.end(), lines.begin(), lines.end());
  EXPECT_EQ(ReadLines(out), twice);
}

TEST(DataGen, WindowDropsAndAdjudicationEndsLopsidedGames) {
  const std::string book = WriteTempFile("queen up.txt", "3qk3/8/8/8/8/8/8/4K3 w - - 0 1\n");
  const std::string out = MakeTempFolder("datagen") + "/out.txt";
  const TEngineSession session = RunEngineSession(
      {
          "datagenbook " + book,
          "datagen " + out + " 2 1 5 100",         // beyond the window at the first search
          "datagen " + out + " 2 1 5 100000 300",  // adjudicated before any sample
          "datagen " + out + " 1 1 5 100000 0",    // played on
      },
      {}, HandcraftedEngine());
  ASSERT_EQ(session.Output.size(), 4u);
  EXPECT_EQ(session.Output[1], "datagen done games 0 positions 0 discarded 0 time 0 s");
  EXPECT_EQ(session.Output[2], "datagen done games 2 positions 0 discarded 0 time 0 s");
  std::smatch done;
  ASSERT_TRUE(std::regex_match(session.Output[3], done, DoneLine)) << session.Output[3];
  EXPECT_EQ(done[1], "1");
  EXPECT_NE(done[2], "0");
  EXPECT_EQ(std::to_string(ReadLines(out).size()), done[2].str());
}

TEST(DataGen, AnEarlierAbortDoesNotEmptyTheGames) {
  const auto engine = TEngine::CreateDetached(16);
  TDirectConsole console;
  DatagenBookOpenings = std::make_unique<std::vector<std::string>>(1, Openings.substr(0, Openings.find('\n')));
  const std::string out = MakeTempFolder("datagen") + "/out.txt";
  engine->AbortSearch();
  RunDatagen(*engine, *ParseDatagenArguments(out + " 1 2 5", DefaultSeed), console.Access(*engine));
  DatagenBookOpenings.reset();
  ASSERT_EQ(console.Replies.size(), 1u);
  std::smatch done;
  ASSERT_TRUE(std::regex_match(console.Replies[0], done, DoneLine)) << console.Replies[0];
  EXPECT_EQ(done[1], "1");
  EXPECT_NE(done[2], "0");
}
