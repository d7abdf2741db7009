/*
 * Tests the bench command's depth argument, its report line and what it leaves behind in the
 * session. Node counts serve as the measure: at a given depth the count must match a direct
 * library run, and must not depend on the network kernels or an earlier abort. Some tests script a
 * whole engine session; others call the command in this process, where its console callbacks can
 * be replaced.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "DeveloperTestSupport.h"
#include "EngineProcess.h"
#include "U_Bench.h"
#include "U_BenchCommand.h"

namespace {

// Group 1 is the depth, group 2 the nodes and group 5 the qnodes; the tests refer to them by
// number.
const std::regex BenchLine(R"(bench depth (\d+) nodes (\d+) time (\d+) ms nps (\d+) qnodes (\d+))");

// The node count of a bench line; -1 when the line is no bench line.
int64_t BenchNodes(const std::string& line) {
  std::smatch match;
  return std::regex_match(line, match, BenchLine) ? std::stoll(match[2]) : -1;
}

int64_t LibraryBenchNodes(int depth) {
  // A fresh engine gives the reference count. Its hash size matters, because a table of another
  // size can change how many nodes a search visits.
  const auto engine = TEngine::CreateDetached(DefaultHashMegabytes);
  TBenchResult result;
  int rejected = -1;
  EXPECT_TRUE(RunBench(*engine, depth, result, rejected));
  return result.Nodes;
}

}  // namespace

TEST(BenchCommand, DepthComesFromTheArgumentClamped) {
  const struct {
    const char* Args;
    // Text that is not wholly a number gives the default 9, so "4 more" is not read as 4. Numbers
    // are clamped to the range 1 to 30.
    int Depth;
  } cases[] = {{"", 9}, {"x", 9}, {"4 more", 9}, {"5", 5}, {"99", 30}, {"30", 30}, {"0", 1}, {"-3", 1}};
  for (const auto& c : cases) EXPECT_EQ(BenchDepth(c.Args), c.Depth) << c.Args;
}

TEST(BenchCommand, CountsTheLibraryBenchNodesAndStartsANewGame) {
  // The node count and the evaluation are the handcrafted evaluation's.
  const TEngineSession session =
      RunEngineSession({"setboard 4k3/8/8/8/8/8/8/4K2R w K - 0 1", "bench 3", "eval"}, {}, HandcraftedEngine());
  ASSERT_EQ(session.Output.size(), 2u);
  std::smatch match;
  ASSERT_TRUE(std::regex_match(session.Output[0], match, BenchLine)) << session.Output[0];
  EXPECT_EQ(match[1], "3");
  EXPECT_EQ(std::stoll(match[2]), LibraryBenchNodes(3));
  EXPECT_GT(std::stoll(match[5]), 0);
  EXPECT_TRUE(session.Output[1].starts_with("eval 12 | phase 256 ")) << "the start position follows";
  std::vector<std::string> records;
  for (const std::string& line : session.Sync) {
    if (!line.starts_with("CECP|")) records.push_back(line);
  }
  ASSERT_EQ(records.size(), 2u + BenchPositionCount);  // setboard, each bench position, the new game
  // Record 0 is the setboard, so this index is the last bench position.
  EXPECT_TRUE(records[BenchPositionCount].starts_with("POSITION|")) << records[BenchPositionCount];
  EXPECT_TRUE(records.back().starts_with("NEW||1|")) << records.back();
}

TEST(BenchCommand, NetworkKernelsAndVerificationKeepTheNodeCount) {
  const TEngineSession session = RunEngineSession({
      "nnue " + SyntheticNetworkFile(),
      "nnuesimd off",
      "bench 3",
      "nnuesimd on",
      "bench 3",
      "nnueverify on",
      "bench 3",
  });
  const std::vector<std::string> benches = LinesStartingWith(session.Output, "bench ");
  ASSERT_EQ(benches.size(), 3u) << "no desync error: " << ::testing::PrintToString(session.Output);
  // Lines that fail to parse all give -1 and would compare equal below; this check rules that out.
  EXPECT_GT(BenchNodes(benches[0]), 0);
  EXPECT_EQ(BenchNodes(benches[1]), BenchNodes(benches[0]));
  EXPECT_EQ(BenchNodes(benches[2]), BenchNodes(benches[0]));
}

TEST(BenchCommand, AnEarlierAbortDoesNotCutTheSearchesShort) {
  const auto engine = TEngine::CreateDetached(DefaultHashMegabytes);
  TDirectConsole console;
  // The abort comes before the bench starts. If it still held, the count would fall short of the
  // undisturbed library run.
  engine->AbortSearch();
  RunBenchCommand(*engine, "2", console.Access(*engine));
  ASSERT_EQ(console.Replies.size(), 1u);
  EXPECT_EQ(BenchNodes(console.Replies[0]), LibraryBenchNodes(2));
}

TEST(BenchCommand, RefusedPositionEndsTheBenchWithItsNumber) {
  const auto engine = TEngine::CreateDetached(1);
  TDirectConsole console;
  TConsoleAccess access = console.Access(*engine);
  int seen = 0;
  // The original callback is copied first, since the replacement calls it.
  const auto setUp = access.SetUpPosition;
  // Two positions pass and the third is refused. The error says 2 because positions are numbered
  // from 0, and it is the sole reply, with no bench line.
  access.SetUpPosition = [&](const std::string& fen) { return ++seen < 3 && setUp(fen); };
  RunBenchCommand(*engine, "1", access);
  EXPECT_EQ(console.Replies, std::vector<std::string>{"Error (bench position rejected): 2"});
}
