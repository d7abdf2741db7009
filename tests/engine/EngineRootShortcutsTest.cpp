/*
 * Checks how an engine can settle a root move from the opening book or the Syzygy tables, and how
 * a searched mate can replace the tables' choice. Each test builds a global engine through the
 * fixture, whose listeners append debug lines and PV updates to two vectors that the expectations
 * then read. Those vectors grow in call order, so a test clears Debug or looks at its last element
 * before judging a later step. Tests that need table files skip themselves when the folder is
 * missing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "EngineBoardSupport.h"
#include "EngineTestAccess.h"
#include "SyzygyTestSupport.h"

namespace {

class EngineRootShortcuts : public ::testing::Test {
 protected:
  std::vector<std::string> Debug;
  std::vector<std::pair<std::string, std::string>> PVUpdates;

  // The callbacks write into the fixture through this. That works because the engines are locals
  // of a test body and are destroyed before the fixture.
  void Listen(TEngine& engine) {
    engine.OnSearchDebug = [this](const std::string& line) { Debug.push_back(line); };
    engine.OnPVUpdate = [this](const std::string& pv, const std::string& move) { PVUpdates.emplace_back(pv, move); };
  }
  // The arguments are in force only while the scope object lives, which covers the constructor and
  // no later call. Listening starts after construction, so a message sent from the constructor
  // would not be recorded.
  std::unique_ptr<TEngine> Global(std::vector<std::string> arguments = {}) {
    TCommandLineScope scope(std::move(arguments));
    auto engine = std::make_unique<TEngine>(false);
    Listen(*engine);
    return engine;
  }
  // The global engine with the shared tables, searching fen within the limits.
  std::unique_ptr<TEngine> SearchingWithTables(const char* fen, int timePerMove, int64_t nodeLimit) {
    auto engine = Global();
    // EXPECT rather than ASSERT, because a fatal assertion returns void and cannot be used in a
    // function with a result.
    EXPECT_TRUE(engine->InitializeSyzygy(ProbeLibrary, TableFolder));
    SetEnginePosition(*engine, fen);
    engine->Level = 63;
    engine->TimePerMove = timePerMove;
    engine->SetSearchNodeLimit(nodeLimit);
    return engine;
  }
};

TEST_F(EngineRootShortcuts, TheGlobalEnginePlaysFromTheEmbeddedBook) {
  auto engine = Global();
  EXPECT_EQ(engine->OpeningBookSource(), "embedded resource");
  // An entry takes 16 bytes, so the expected count follows from the resource's size and stays
  // right when the book changes.
  EXPECT_EQ(engine->OpeningBookEntries(), static_cast<int>(OpeningBookResource().size() / 16));
  // Planted values other than 0, so that the checks below can show a book move resets both.
  engine->LastSearchScore = 55;
  engine->CompletedDepth = 9;
  TMove move;
  ASSERT_TRUE(engine->TryGetBookMove(White, move));
  const std::string text = TEngine::MoveToText(move);
  EXPECT_EQ(engine->BestMove[0], move);
  EXPECT_EQ(engine->LastSearchScore, 0);
  EXPECT_EQ(engine->CompletedDepth, 0);
  EXPECT_EQ(Debug, std::vector<std::string>{"Opening book: " + text});
  EXPECT_EQ(PVUpdates, (std::vector<std::pair<std::string, std::string>>{{text, "move " + text}}));

  // The move still holds the answer of the first call, so a miss must overwrite it with none and
  // not just return false.
  SetEnginePosition(*engine, "8/8/8/8/4k3/8/8/R3K3 w - - 0 1");
  EXPECT_FALSE(engine->TryGetBookMove(White, move));
  EXPECT_TRUE(move.IsNone());
}

TEST_F(EngineRootShortcuts, TheBookIsReadOnceWhicheverThreadAsksFirst) {
  auto engine = Global();
  const int expected = static_cast<int>(OpeningBookResource().size() / 16);
  // Each thread writes only its own element and the vectors are not resized, so the writes need no
  // lock. An element left at -1 would show an asker that stored nothing.
  std::vector<int> entries(4, -1);
  std::vector<std::string> sources(4);
  {
    // Leaving the block destroys the jthreads, which joins them, so the results are complete
    // before they are compared.
    std::vector<std::jthread> askers;
    for (size_t i = 0; i < entries.size(); ++i) {
      askers.emplace_back([&, i] {
        entries[i] = engine->OpeningBookEntries();
        sources[i] = engine->OpeningBookSource();
      });
    }
  }
  EXPECT_EQ(entries, std::vector<int>(4, expected));
  EXPECT_EQ(sources, std::vector<std::string>(4, "embedded resource"));
  EXPECT_TRUE(Debug.empty()) << "reading the book reports nothing";
  TMove move;
  EXPECT_TRUE(engine->TryGetBookMove(White, move));
}

TEST_F(EngineRootShortcuts, NoBookMoveWithoutABook) {
  auto noBook = Global({"--no-book"});
  TMove move;
  EXPECT_FALSE(noBook->TryGetBookMove(White, move));
  // The switch stops the book's moves, but its entries can still be counted.
  EXPECT_GT(noBook->OpeningBookEntries(), 0);

  auto detached = TEngine::CreateDetached(1);
  EXPECT_FALSE(detached->TryGetBookMove(White, move));
  EXPECT_EQ(detached->OpeningBookEntries(), 0);
  EXPECT_EQ(detached->OpeningBookSource(), "");
  EXPECT_EQ(detached->TablebaseMaxPieces(), 0);
  EXPECT_EQ(detached->TablebasePath(), "");
  SetEnginePosition(*detached, "8/8/8/8/4k3/8/8/R3K3 w - - 0 1");
  EXPECT_FALSE(detached->TryGetTablebaseMove(White, move));
}

TEST_F(EngineRootShortcuts, TheTablesDecideAndAvoidRepeatingTheGame) {
  if (!std::filesystem::is_directory(TableFolder)) GTEST_SKIP() << "no tables in " << TableFolder;
  auto engine = Global();
  // A failed load comes first on purpose: it must report no pieces and must not prevent the good
  // load that follows on the same engine.
  EXPECT_FALSE(engine->InitializeSyzygy(ProbeLibrary, TableFolder + "/absent"));
  EXPECT_EQ(engine->TablebaseMaxPieces(), 0);
  ASSERT_TRUE(engine->InitializeSyzygy(ProbeLibrary, TableFolder));
  const std::string folder = std::filesystem::absolute(TableFolder).lexically_normal().string();
  EXPECT_EQ(engine->TablebasePath(), folder);
  EXPECT_EQ(Debug, (std::vector<std::string>{"Syzygy tablebases unavailable; search will be used.",
                                             "Syzygy tablebases loaded: up to 4 pieces from " + folder}));
  Debug.clear();

  SetEnginePosition(*engine, "8/8/8/8/4k3/8/8/R3K3 w - - 0 1");
  TMove move;
  ASSERT_TRUE(engine->TryGetTablebaseMove(White, move));
  EXPECT_EQ(TEngine::MoveToText(move), "a1a5");
  EXPECT_EQ(engine->BestMove[0], move);
  EXPECT_EQ(engine->LastSearchScore, 90000);
  EXPECT_EQ(engine->BestScore, 90000);
  EXPECT_TRUE(engine->TablebaseRootIsWin());
  EXPECT_EQ(engine->Counters.TablebaseHits, 16);
  EXPECT_EQ(Debug, std::vector<std::string>{"Syzygy DTZ win: a1a5 (DTZ 25, 16 probes)"});
  EXPECT_EQ(PVUpdates.back(), (std::pair<std::string, std::string>{"a1a5", "move a1a5"}));

  // Twice to the position after a1a5 and back: a third visit is avoided.
  for (int round = 0; round < 2; ++round) {
    for (const char* text : {"a1a5", "e4e3", "a5a1", "e3e4"}) PlayEngineMove(*engine, text);
  }
  ASSERT_TRUE(engine->TryGetTablebaseMove(White, move));
  EXPECT_NE(TEngine::MoveToText(move), "a1a5");
  // The replacement still wins but takes longer: DTZ 27 instead of the 25 reported for a1a5.
  EXPECT_NE(Debug.back().find("(DTZ 27,"), std::string::npos) << Debug.back();

  int wdl = 0;
  EXPECT_TRUE(engine->TryProbeTablebaseWDL(engine->CurrentBoard, White, wdl));
  EXPECT_EQ(wdl, WdlWin);
}

TEST_F(EngineRootShortcuts, TheSearchPlaysAWinningMoveWithTheTables) {
  if (!std::filesystem::is_directory(TableFolder)) GTEST_SKIP() << "no tables in " << TableFolder;
  // Three rook moves here only draw: the king takes the rook.
  auto engine = SearchingWithTables("8/8/8/8/4k3/8/8/3RK3 w - - 0 1", 5000, 100000);
  const int score = engine->IterativeSearch(0, White, -100000, 100000);
  EXPECT_GE(score, 85000);
  EXPECT_GT(engine->Counters.TablebaseHits, 0);
  TSyzygyRootMoves roots;
  int count = 0;
  // A second probe, separate from the engine's own, judges the move that was played. Only the
  // first count entries of roots are filled, so the lookup ends there, and a miss must be caught
  // before root is dereferenced.
  TSyzygyTablebase tables;
  ASSERT_TRUE(tables.Initialize(ProbeLibrary, TableFolder));
  ASSERT_TRUE(tables.TryProbeRootDTZ(engine->CurrentBoard, White, roots, count, 0));
  const TMove played = engine->BestMove[0];
  const auto root = std::find_if(roots.begin(), roots.begin() + count, [&](const TSyzygyRootMove& m) {
    return m.Move.From == played.From && m.Move.To == played.To;
  });
  ASSERT_NE(root, roots.begin() + count) << TEngine::MoveToText(played);
  EXPECT_EQ(root->WDL, WdlWin) << TEngine::MoveToText(played);
}

TEST_F(EngineRootShortcuts, ASearchedMateReplacesTheTablesMove) {
  if (!std::filesystem::is_directory(TableFolder)) GTEST_SKIP() << "no tables in " << TableFolder;
  auto engine = SearchingWithTables("7k/8/6K1/8/8/8/8/1Q6 w - - 0 1", 2000, 3000000);
  // Neither 2 threads nor 3000000 nodes is a default, so the checks at the end can tell whether
  // the mate search restored them.
  engine->SetThreadCount(2);
  TMove tablesMove;
  ASSERT_TRUE(engine->TryGetTablebaseMove(White, tablesMove));
  EXPECT_TRUE(engine->TablebaseRootIsWin());
  TBoard root;
  EXPECT_EQ(engine->LastCommittedPVMoves(root), std::vector<TMove>{tablesMove});
  Debug.clear();
  TMove move;
  int matePlies = 0;
  ASSERT_TRUE(engine->TrySearchedMate(White, tablesMove, move, matePlies));
  const std::string text = TEngine::MoveToText(move);
  EXPECT_TRUE(text == "b1b8" || text == "b1h7") << text;  // both mate at once
  // Plies are half-moves, so a mate by White's next move is 1.
  EXPECT_EQ(matePlies, 1);
  ASSERT_FALSE(Debug.empty());
  const std::string line = "Syzygy root: the search mates in 1 plies with " + text + ", and the tables agree it wins";
  // With a start of 0, rfind can match only at the beginning, which makes this a prefix test; the
  // rest of the line is left unchecked.
  EXPECT_EQ(Debug.back().rfind(line, 0), 0u) << Debug.back();
  // The search's limits come back.
  EXPECT_EQ(engine->SearchNodeLimit(), 3000000);
  EXPECT_EQ(engine->ThreadCount(), 2);

  auto detached = TEngine::CreateDetached(1);
  EXPECT_FALSE(detached->TrySearchedMate(White, tablesMove, move, matePlies));
}

}  // namespace
