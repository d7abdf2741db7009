/*
 * Covers the tune command from its text helpers up to whole engine sessions. The first cases call
 * the argument, file name and line parsers directly with small tables. The later ones run the
 * engine on temporary position files and read its output by line index, so an added or reordered
 * progress line breaks them. Inputs are copied to fresh folders because the tuned weights are
 * written beside the input.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "DeveloperTestSupport.h"
#include "EngineProcess.h"
#include "U_Tune.h"

namespace {

const std::string Fixture = std::string(VESSICK_SOURCE_DIR) + "/tests/console/data/tune_positions.epd";

// The fixture copied to a fresh folder under name, so that the tuned file
// lands beside the copy.
std::string FixtureCopy(const std::string& name) {
  const std::string path = MakeTempFolder("tune") + "/" + name;
  std::filesystem::copy_file(Fixture, path);
  return path;
}

// The number after label in line.
double NumberAfter(const std::string& line, const std::string& label) {
  const size_t at = line.find(label);
  // Parsing stops at the first character that cannot belong to the number, so text may follow it.
  // A missing label gives -1, but a label with no number after it makes std::stod throw.
  return at == std::string::npos ? -1 : std::stod(line.substr(at + label.size()));
}

}  // namespace

// A trailing number counts as passes only when a file name remains before it, so "7" alone is a
// file. Otherwise the whole trimmed text is the name, inner spaces included, and passes default to
// 6.
TEST(Tune, ArgumentsTakePassesFromTheLastWord) {
  const struct {
    const char* Args;
    const char* File;
    int Passes;
  } cases[] = {
      {"games.epd 3", "games.epd", 3},
      {"my games.epd", "my games.epd", 6},
      {"  my games.epd   2 ", "my games.epd", 2},
      {"games.epd", "games.epd", 6},
      {"7", "7", 6},
      {"", "", 6},
  };
  for (const auto& c : cases) {
    const TTuneArguments parsed = ParseTuneArguments(c.Args);
    EXPECT_EQ(parsed.FileName, c.File) << c.Args;
    EXPECT_EQ(parsed.Passes, c.Passes) << c.Args;
  }
}

TEST(Tune, OutputNameReplacesTheExtension) {
  EXPECT_EQ(TunedFileName("positions.epd"), "positions.tuned.txt");
  // The dot in the folder name v1.2 is not an extension, so the suffix is simply added.
  EXPECT_EQ(TunedFileName("/data/v1.2/positions"), "/data/v1.2/positions.tuned.txt");
  EXPECT_EQ(TunedFileName("a.b.epd"), "a.b.tuned.txt");
}

TEST(Tune, LinesTakeTheTextAfterTheLastSemicolonAsResult) {
  // Three of the six lines survive. Those without a separator, with an empty position or with a
  // negative result are skipped silently, while "a;b" stays because the position text is not
  // validated at this stage.
  const std::vector<TTuneLine> lines = ReadTuneLines({
      "8/8/8/8/8/8/8/K6k w - - 0 1 ; 1.0",
      "  8/8/8/8/8/8/8/K5k1 b - - 0 1;0.5  ",
      "a;b ; 0",
      "no separator",
      "; 0.5",
      "8/8/8/8/8/8/8/K4k2 w - - 0 1 ; -0.5",
  });
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].Fen, "8/8/8/8/8/8/8/K6k w - - 0 1");
  EXPECT_EQ(lines[0].Result, 1.0);
  EXPECT_EQ(lines[1].Fen, "8/8/8/8/8/8/8/K5k1 b - - 0 1");
  EXPECT_EQ(lines[1].Result, 0.5);
  EXPECT_EQ(lines[2].Fen, "a;b");
  EXPECT_EQ(lines[2].Result, 0.0);
  const struct {
    const char* Line;
    const char* Message;
  } refused[] = {
      {"x ; 1/2", "line 2: '1/2' is not a valid floating point value"},
      {"x ; 0,5", "line 2: '0,5' is not a valid floating point value"},
      {"x ; ", "line 2: '' is not a valid floating point value"},
      {"x ; nan", "line 2: 'nan' is not a valid floating point value"},
      {"x ; inf", "line 2: 'inf' is not a valid floating point value"},
      {"x ; 1e400", "line 2: '1e400' is not a valid floating point value"},
      {"x ; 1e308", "line 2: the result '1e308' gives no finite error"},
  };
  for (const auto& r : refused) {
    try {
      // The valid first line makes the expected messages prove that the count starts at 1 and
      // names the offending line. An exception of another type would escape the handler and fail
      // the test, so even the out-of-range 1e400 must arrive as invalid_argument.
      ReadTuneLines({"x ; 1", r.Line});
      ADD_FAILURE() << r.Line << " was taken";
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), r.Message);
    }
  }
  // Squaring 1e308 overflows a double, whereas 1e150 squared is 1e300 and still fits.
  EXPECT_EQ(ReadTuneLines({"x ; -1e308", "x ; 1e150"}).size(), 1u) << "negative skipped, large but finite taken";
}

TEST(Tune, LowersTheErrorAndWritesWeightsTheStartupReads) {
  const std::string input = FixtureCopy("my games.epd");
  // The space in the file name also checks that the trailing 2 is split off as the pass count. The
  // evalparam command runs in the same session, after tuning, and so lists the weights then in
  // force.
  const TEngineSession session = RunEngineSession({"tune " + input + " 2", "evalparam"}, {}, HandcraftedEngine());
  ASSERT_GE(session.Output.size(), 4u);
  EXPECT_EQ(session.Output[0], "tune positions 33 params 37");
  EXPECT_TRUE(session.Output[1].starts_with("tune K ")) << session.Output[1];
  EXPECT_TRUE(session.Output[2].starts_with("tune pass 1 error ")) << session.Output[2];
  EXPECT_TRUE(session.Output[3].starts_with("tune pass 2 error ")) << session.Output[3];
  const std::string output = std::filesystem::path(input).replace_filename("my games.tuned.txt").string();
  const std::string& done = session.Output[4];
  ASSERT_TRUE(done.starts_with("tune done error ")) << done;
  EXPECT_TRUE(done.ends_with("% better), saved " + output)) << done;
  const double start = NumberAfter(done, "tune done error ");
  const double final = NumberAfter(done, " -> ");
  // The done line repeats two earlier figures: the error printed with K, before any pass, and the
  // error of the last pass.
  EXPECT_EQ(start, NumberAfter(session.Output[1], " error "));
  EXPECT_EQ(final, NumberAfter(session.Output[3], " error "));
  EXPECT_LT(final, start);

  const std::vector<std::string> saved = ReadLines(output);
  ASSERT_EQ(saved.size(), 37u);
  // The tuned weights stay in force, and the start-up switch reads them back.
  const TEngineSession restarted = RunEngineSession({"evalparam"}, {"--evalparams", output});
  // Skips the five tune lines, indexes 0 to 4, leaving only the evalparam listing.
  const std::vector<std::string> tunedListing(session.Output.begin() + 5, session.Output.end());
  EXPECT_EQ(restarted.Output, tunedListing);
  EXPECT_EQ(tunedListing, saved);
}

TEST(Tune, StopsWithItsErrorLineOnFilesWithoutPositions) {
  const std::string empty = WriteTempFile("empty.epd", "");
  // The line parses, so the position count printed is 1, yet a board without kings cannot be used
  // and tuning still ends with no positions.
  const std::string unusable = WriteTempFile("nokings.epd", "8/8/8/8/8/8/8/8 w - - 0 1 ; 1.0\n");
  const std::string folder = MakeTempFolder("epd");
  const std::string badResult = WriteTempFile("bad.epd", "4k3/8/8/8/8/8/8/4K3 w - - 0 1 ; draw\n");
  const std::string hugeResult =
      WriteTempFile("huge.epd", "4k3/8/8/8/8/8/8/4K3 w - - 0 1 ; 1\n4k3/8/8/8/8/8/8/4K3 w - - 0 1 ; 1e308\n");
  const std::string binary = WriteTempFile("binary.epd", "x ; G\x8D\x9F\x01Z\n");
  // All the commands share one session, so each failure must also leave the engine able to take
  // the next command.
  const TEngineSession session = RunEngineSession({
      "tune",
      "tune /no/such.epd 3",
      "tune " + folder,
      "tune " + empty,
      "tune " + unusable,
      "tune " + badResult,
      "tune " + hugeResult,
      "tune " + binary,
  });
  // Failures take two forms: tune's own messages begin with "tune error", while a bad result value
  // surfaces as an exception, reported with its type and the command that raised it. Unprintable
  // bytes of the value appear there as escape text.
  const std::vector<std::string> expected = {
      "tune error: usage tune <positions.epd> [passes]",
      "tune error: no such file /no/such.epd",
      "tune error: cannot read " + folder,
      "tune positions 0 params 37",
      "tune error: no positions in " + empty,
      "tune positions 1 params 37",
      "tune error: no positions in " + unusable,
      "Error (std::invalid_argument: line 1: 'draw' is not a valid floating point value): tune " + badResult,
      "Error (std::invalid_argument: line 2: the result '1e308' gives no finite error): tune " + hugeResult,
      "Error (std::invalid_argument: line 1: 'G\\x8D\\x9F\\x01Z' is not a valid floating point value): tune " + binary,
  };
  EXPECT_EQ(session.Output, expected);
  for (const std::string& file : {empty, unusable, badResult, hugeResult, binary}) {
    EXPECT_FALSE(std::filesystem::exists(TunedFileName(file))) << file;
  }
}

// The handcrafted weights being tuned do not change a network's evaluation. No pass count is
// given, so up to 6 could run, but the four lines expected leave room for just one: tuning stops
// after a pass without improvements.
TEST(Tune, WithANetworkNoPassImproves) {
  const std::string input = FixtureCopy("positions.epd");
  const TEngineSession session = RunEngineSession({"tune " + input}, {"--nnue", SaveNetwork(MaterialNetwork(256))});
  ASSERT_EQ(session.Output.size(), 4u);
  EXPECT_TRUE(session.Output[2].starts_with("tune pass 1 error ")) << session.Output[2];
  EXPECT_TRUE(session.Output[2].ends_with(" improvements 0")) << session.Output[2];
  EXPECT_TRUE(session.Output[3].starts_with("tune done error ")) << session.Output[3];
}
