/*
 * Checks the console's developer commands by their exact replies: evaluation weights, network
 * loading and switches, and the opening book. Each test feeds a script to a fresh engine process
 * and picks replies by index, so a command that prints nothing or several lines shifts the indices
 * after it. Tests that need an engine without a network at start-up use HandcraftedEngine. The
 * network test also loads the same file in the test process and takes its expected numbers from
 * there.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DeveloperTestSupport.h"
#include "EngineProcess.h"
#include "U_FEN.h"
#include "U_NNUE.h"
#include "U_TextHelpers.h"

namespace {

// The output from line first on as the engine wrote it.
std::string OutputFrom(const std::vector<std::string>& lines, size_t first) {
  std::string text;
  for (size_t i = first; i < lines.size(); ++i) text += lines[i] + "\n";
  return text;
}

// The value of an entry of a parameter listing; empty when it is missing.
std::string ListedValue(const std::string& listing, const std::string& name) {
  // The line feed in front of both key and listing ties the name to the start of a line, so a
  // longer name that merely ends in it does not match.
  const std::string key = "\n" + name + "=";
  const size_t at = ("\n" + listing).find(key);
  if (at == std::string::npos) return "";
  // The position found counts the added line feed, which the listing lacks, hence the minus one.
  // For "bc" in "a=1\nbc=2" the key is found at 4 and has 4 characters, so the value starts at 7.
  const size_t start = at + key.size() - 1;
  return listing.substr(start, listing.find('\n', start) - start);
}

}  // namespace

TEST(DeveloperCommands, EvalAndCutStatsReportTheStartPosition) {
  const TEngineSession session = RunEngineSession({"eval", "cutstats"}, {}, HandcraftedEngine());
  ASSERT_EQ(session.Output.size(), 2u);
  // Tempo accounts for the whole score of 12 here; the terms between the two ends of the line are
  // not checked.
  EXPECT_TRUE(session.Output[0].starts_with("eval 12 | phase 256 ")) << session.Output[0];
  EXPECT_TRUE(session.Output[0].ends_with(" tempo 12 total 12")) << session.Output[0];
  EXPECT_EQ(session.Output[1], "cutstats cutoffs 0 first 0");
}

TEST(DeveloperCommands, EvalParamSetsClampsAndRejects) {
  const TEngineSession session = RunEngineSession({
      "evalparam storm_near 99",
      "evalparam STORM_FAR +3 extra words",
      "evalparam nosuch 3",
      "evalparam storm_near",
      "evalparam storm_near x",
      "evalparam storm_near 99999999999",
      "evalparam",
  });
  ASSERT_GT(session.Output.size(), 7u);
  // The reply repeats the value as it was typed, and the clamp shows only in the listing: 99 here,
  // 45 there. Names match in any case and words after the value are ignored.
  EXPECT_EQ(session.Output[0], "evalparam storm_near = 99");
  EXPECT_EQ(session.Output[1], "evalparam STORM_FAR = +3");
  // In order: an unknown name, a missing value, a value that is no number, and one too large for
  // 32 bits. The last is refused, not clamped as 99 was.
  for (int i = 2; i < 6; ++i) EXPECT_EQ(session.Output[i], "evalparam error") << i;
  const std::string listing = OutputFrom(session.Output, 6);
  EXPECT_EQ(ListedValue(listing, "storm_near"), "45");  // its maximum
  EXPECT_EQ(ListedValue(listing, "storm_far"), "3");
  // One line a parameter, each ended by a line feed alone.
  EXPECT_EQ(session.Output.size(), 6u + 37u);
  EXPECT_EQ(std::count(listing.begin(), listing.end(), '\r'), 0);
}

TEST(DeveloperCommands, ChangedWeightReachesAPawnStructureEvaluatedBefore) {
  // The pawns on c2 and c3 are doubled, so the weight counts in this position. Both evaluations
  // happen in one process: a pawn score kept from the first and used again after the change would
  // make them equal.
  const TEngineSession session = RunEngineSession(
      {
          "setboard 4k3/8/8/8/8/2P5/2P5/4K3 w - - 0 1",
          "evalparam doubled_pawn_eg 0",
          "eval",
          "evalparam doubled_pawn_eg 40",
          "eval",
      },
      {}, HandcraftedEngine());
  ASSERT_EQ(session.Output.size(), 4u);
  // Compares only the score before the first bar. Setboard prints nothing, so replies 1 and 3 are
  // the evaluations.
  EXPECT_NE(session.Output[1].substr(0, session.Output[1].find(" |")),
            session.Output[3].substr(0, session.Output[3].find(" |")));
}

TEST(DeveloperCommands, EvalParamsLoadsAFileThatTheStartupSwitchReadsToo) {
  const std::string file = WriteTempFile("weights.txt", "storm_near=30\n# a comment\ndoubled_pawn_eg=11\n");
  const TEngineSession loaded =
      RunEngineSession({"evalparams " + file, "evalparams /no/such/weights.txt", "evalparam"});
  ASSERT_GT(loaded.Output.size(), 3u);
  EXPECT_EQ(loaded.Output[0], "evalparams loaded " + file);
  EXPECT_EQ(loaded.Output[1], "evalparams error /no/such/weights.txt");

  const TEngineSession started = RunEngineSession({"evalparam"}, {"--evalparams", file});
  const std::string listing = OutputFrom(started.Output, 0);
  // Comparing whole listings also shows that the parameters the file does not name are the same
  // both ways.
  EXPECT_EQ(listing, OutputFrom(loaded.Output, 2));
  EXPECT_EQ(ListedValue(listing, "storm_near"), "30");
  EXPECT_EQ(ListedValue(listing, "doubled_pawn_eg"), "11");
}

TEST(DeveloperCommands, NetworkCommandsLoadSwitchAndEvaluate) {
  const std::string net = SyntheticNetworkFile();
  // Loads the network into the test process too, so that the expected evaluation is computed
  // instead of written down.
  ASSERT_TRUE(LoadNnueNet(net));
  TBoard start{};
  int side = White;
  ASSERT_TRUE(ParseFEN(StartPositionFEN, start, side));
  const int expectedEval = NnueEvaluateBoard(start, White);
  const std::string kernels = " kernels=" + NnueKernelName;
  // Whether the vector kernels load depends on the machine, so the expected reply takes the state
  // and name found in this process.
  const std::string on = std::string("nnuesimd ") + BoolText(NnueKernelsLoaded) + kernels;

  const TEngineSession session = RunEngineSession(
      {
          "nnue",
          "nnueeval",
          "nnue /no/such.nnue",
          "nnue \"" + net + "\"",
          "nnue",
          "nnueeval",
          "nnuesimd off",
          "nnuesimd",
          "nnuesimd on",
          "nnueverify on",
          "nnueverify yes",
          "nnueverify on",
          "nnueverify",
      },
      {}, HandcraftedEngine());
  // One reply for each command. "nnueverify yes" and the bare "nnueverify" both follow an "on", so
  // their False shows that each of them switches it off.
  const std::vector<std::string> expected = {
      "nnue False",
      "nnueeval error no net loaded",
      "nnue error /no/such.nnue",
      "nnue loaded \"" + net + "\"",
      "nnue True",
      "nnueeval " + std::to_string(expectedEval),
      "nnuesimd False" + kernels,
      "nnuesimd False" + kernels,
      on,
      "nnueverify True",
      "nnueverify False",
      "nnueverify True",
      "nnueverify False",
  };
  EXPECT_EQ(session.Output, expected);
}

TEST(DeveloperCommands, NetworkThatCannotBeUsedLeavesNoneLoaded) {
  const std::string net = SyntheticNetworkFile();
  const std::string bad = SaveBytes(1000);
  // The good network goes first, so that the failed load has something to drop; "nnue False" shows
  // that the old one does not stay in use.
  const TEngineSession session = RunEngineSession({"nnue " + net, "nnue " + bad, "nnue", "eval"});
  ASSERT_EQ(session.Output.size(), 4u);
  EXPECT_EQ(session.Output[1], "nnue error " + bad);
  EXPECT_EQ(session.Output[2], "nnue False");
  EXPECT_TRUE(session.Output[3].starts_with("eval 12 | ")) << "the handcrafted evaluation takes over";
}

TEST(DeveloperCommands, DatagenBookLoadsClearsAndRefuses) {
  // Mixes line endings and leaves the last line without one. The blank line counts as an opening
  // too, which makes 3 from two positions.
  const std::string book = WriteTempFile("my openings.txt",
                                         "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1\r\n"
                                         "\r\n"
                                         "rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq - 0 1");
  // A directory can be opened for reading on Linux and fails only when it is read, so this error
  // differs from a missing file.
  const std::string folder = MakeTempFolder("book");
  const TEngineSession session = RunEngineSession({
      "datagenbook \"" + book + "\"",
      "datagenbook",
      "datagenbook /no/such/book.txt",
      "datagenbook " + folder,
  });
  const std::vector<std::string> expected = {
      "datagenbook 3 openings",
      "datagenbook cleared",
      "datagenbook error /no/such/book.txt",
      "datagenbook error " + folder,
  };
  EXPECT_EQ(session.Output, expected);
}
