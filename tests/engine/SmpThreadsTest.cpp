// Helper threads and the ponder thread: who starts them, what they search,
// and that every one of them is stopped and joined.
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cstdio>
#include <regex>
#include <sstream>
#include <thread>

#include "EngineBoardSupport.h"
#include "EngineTestAccess.h"

using A = TEngineTestAccess;

namespace {

constexpr const char* Middlegame = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";

std::unique_ptr<TEngine> EngineAt(std::string_view fen, int threads, std::vector<std::string> switches = {}) {
  auto engine = DetachedEngineWith(std::move(switches));
  SetEnginePosition(*engine, fen);
  engine->SetThreadCount(threads);
  return engine;
}

// Searches on the calling thread with the full score window and returns the score. The time limit
// is per call and stays set in the engine.
int TimedSearch(TEngine& engine, int ms) {
  engine.TimePerMove = ms;
  return engine.IterativeSearch(0, engine.Player, -100000, 100000);
}

// A minute: only a hung search reaches it.
constexpr int HangLimitMs = 60000;

// Searches until done holds at one of the main search's polls, however long
// the helpers had to wait for a core; done runs on the searching thread.
void SearchUntil(TEngine& engine, const std::function<bool(TEngine&)>& done) {
  // The handler holds only a reference to done, so it must be removed before this function
  // returns. A search that runs into the time limit returns the same way as one stopped by done,
  // which is why callers check the outcome themselves.
  engine.OnSearchPoll = [&done](TEngine& searching) {
    if (done(searching)) searching.AbortSearch();
  };
  TimedSearch(engine, HangLimitMs);
  engine.OnSearchPoll = nullptr;
}

// The test for an empty list is needed because all_of is true for no elements. The completed depth
// makes sure that the main search has a result too. Node counts are read atomically, as the
// helpers are still searching at this point.
bool EveryHelperSearched(TEngine& engine) {
  const auto& helpers = A::Helpers(engine);
  return engine.CompletedDepth >= 1 && !helpers.empty() &&
         std::all_of(helpers.begin(), helpers.end(), [](const auto& h) { return h->NumberOfNodes.load() > 0; });
}

// Standard output, sent to a temporary file while it lives.
class StdoutCapture {
 public:
  StdoutCapture() : FFile(std::tmpfile()) {
    // Text still in the buffer was printed before the capture began. Unflushed, it would end up in
    // the temporary file.
    std::fflush(stdout);
    FSaved = dup(STDOUT_FILENO);
    dup2(fileno(FFile), STDOUT_FILENO);
  }
  // Also runs when a failed assertion leaves the test early, so later output goes to the real
  // standard output again.
  ~StdoutCapture() {
    Restore();
    std::fclose(FFile);
  }
  // Lines captured so far, read without moving the writers' file offset.
  int LineCount() const {
    int lines = 0;
    char chunk[4096];
    off_t at = 0;
    // Reads at an explicit offset until the end of the file or an error. A file of 5000 bytes
    // takes one read of 4096, one of 904 and a last one that returns 0. Output that is still
    // buffered in the process is not counted.
    for (ssize_t n; (n = pread(fileno(FFile), chunk, sizeof chunk, at)) > 0; at += n) {
      lines += static_cast<int>(std::count(chunk, chunk + n, '\n'));
    }
    return lines;
  }
  std::string Text() {
    // Must come before rewinding: it flushes the remaining text into the file and ends the
    // redirection. The descriptors share one file offset, so a later write would otherwise land at
    // the rewound position.
    Restore();
    std::string text;
    std::rewind(FFile);
    // The character stays an int until it has been compared, because a char could not tell the
    // byte 0xFF from EOF.
    for (int c; (c = std::fgetc(FFile)) != EOF;) text += static_cast<char>(c);
    return text;
  }

 private:
  void Restore() {
    // A negative descriptor means the output is already restored, so the destructor may follow
    // Text() without closing anything twice.
    if (FSaved < 0) return;
    // Flushed while the redirection still stands, or the last captured text would go to the real
    // output.
    std::fflush(stdout);
    dup2(FSaved, STDOUT_FILENO);
    close(FSaved);
    FSaved = -1;
  }
  std::FILE* FFile;
  int FSaved = -1;
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

TEST(SmpThreads, HelpersSplitByStartDepthProfileAndRootRank) {
  auto engine = EngineAt(Middlegame, 4);
  A::StartHelpers(*engine, White);
  const auto& threads = A::HelperThreads(*engine);
  ASSERT_EQ(threads.size(), 3u);
  // With a step of 2, the first and third helper search depths 1, 3, 5 and so on, and the second
  // 2, 4, 6. The profiles are those of workers 1 to 3 out of 4, as worker 0 is the main engine.
  const int startDepths[] = {1, 2, 1};
  const TSearchProfile profiles[] = {spNormal, spConservative, spAggressive};
  const int deltas[] = {0, -1, 1};
  for (int i = 0; i < 3; ++i) {
    const TEngine& helper = *A::Helpers(*engine)[i];
    EXPECT_EQ(threads[i].StartDepth(), startDepths[i]) << i;
    EXPECT_EQ(threads[i].Step(), 2);
    EXPECT_EQ(threads[i].Side(), White);
    EXPECT_EQ(helper.*A::WorkerID, i + 1);
    EXPECT_EQ(helper.*A::SearchProfile, profiles[i]) << i;
    EXPECT_EQ(helper.*A::LMRDelta, deltas[i]) << i;
    EXPECT_EQ(helper.*A::RootDiversificationRank, i) << i;
    EXPECT_EQ(A::Table(helper), A::Table(*engine));
  }
  // The checks on the running threads have to come first, since stopping empties the list that
  // threads refers to.
  engine->StopHelpers();
  EXPECT_TRUE(A::HelperThreads(*engine).empty());
  EXPECT_EQ(A::Helpers(*engine).size(), 3u) << "helper engines are kept";
}

TEST(SmpThreads, ThreadCountDecidesHowManyHelpersSearch) {
  // The helper engines exist as soon as the count is set: a search's clock
  // never pays for making them.
  auto prepared = EngineAt(Middlegame, 5);
  EXPECT_EQ(A::Helpers(*prepared).size(), 4u);
  EXPECT_TRUE(A::HelperThreads(*prepared).empty());

  auto single = EngineAt(Middlegame, 1);
  A::StartHelpers(*single, White);
  EXPECT_TRUE(A::Helpers(*single).empty());
  EXPECT_TRUE(A::HelperThreads(*single).empty());

  // Eight threads create seven helper engines. After the count drops to 4, all seven stay but only
  // three get a thread.
  auto engine = EngineAt(Middlegame, 8);
  A::StartHelpers(*engine, White);
  engine->StopHelpers();
  engine->SetThreadCount(4);
  A::StartHelpers(*engine, White);
  EXPECT_EQ(A::Helpers(*engine).size(), 7u);
  EXPECT_EQ(A::HelperThreads(*engine).size(), 3u);
  engine->StopHelpers();

  // With skipping off, the helpers no longer split the depths: each starts at 1 and takes every
  // depth.
  auto unskipped = EngineAt(Middlegame, 3, {"--smp-skip=off"});
  A::StartHelpers(*unskipped, White);
  for (const TEngineHelperThread& t : A::HelperThreads(*unskipped)) {
    EXPECT_EQ(t.StartDepth(), 1);
    EXPECT_EQ(t.Step(), 1);
  }
  unskipped->StopHelpers();

  TEngine& helper = A::AddHelper(*engine);
  helper.SetThreadCount(4);
  A::StartHelpers(helper, White);
  EXPECT_TRUE(A::Helpers(helper).empty()) << "a helper starts no helpers of its own";
}

TEST(SmpThreads, EverySearchStopsAndJoinsItsHelpers) {
  auto engine = EngineAt(Middlegame, 4);
  std::vector<const TEngine*> helpers;
  // The second round shows that a stopped helper can search again, although the stop left its
  // abort flag set.
  for (int search = 0; search < 2; ++search) {
    SearchUntil(*engine, EveryHelperSearched);
    EXPECT_TRUE(A::HelperThreads(*engine).empty());
    // The kept helpers still hold their own node counts here, so this also shows that the total
    // does not add them once their threads are gone.
    EXPECT_EQ(engine->TotalSearchNodes(), engine->NumberOfNodes.load());
    ASSERT_EQ(A::Helpers(*engine).size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
      const TEngine& helper = *A::Helpers(*engine)[i];
      EXPECT_GT(helper.NumberOfNodes.load(), 0) << "helper " << i << " searched";
      EXPECT_TRUE(helper.*A::AbortFlag);
      if (search == 0) helpers.push_back(&helper);
      EXPECT_EQ(&helper, helpers[i]) << "the same engines serve the next search";
      // The next search's wait must see that search's nodes only.
      A::Helpers(*engine)[i]->NumberOfNodes = 0;
    }
    EXPECT_GE(engine->BestMove[0].From, 0);
  }
}

TEST(SmpThreads, FourThreadsFindTheSameMates) {
  const char* const mates[] = {
      "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1",
      "r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5Q2/PPPP1PPP/RNB1K1NR w KQkq - 0 1",
      "r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1",
      "r5rk/5p1p/5R2/4B3/8/8/7P/7K w - - 0 1",
      "6k1/pp4p1/2p5/2bp4/8/P5Pb/1P3rrP/2BRRN1K b - - 0 1",
      "r1b2k1r/ppppq3/5N1p/4P2Q/4PP2/1B6/PP5P/n2K2R1 w - - 1 0",
  };
  for (const char* fen : mates) {
    auto one = EngineAt(fen, 1);
    auto four = EngineAt(fen, 4);
    // Both engines get the same depth limit, and the long time limit keeps the clock from deciding
    // the result.
    one->Level = four->Level = 9;
    const int expected = TimedSearch(*one, HangLimitMs);
    // Scores from 99000 up are mates. Without this check, two engines that both missed the mate
    // could agree and pass.
    ASSERT_GE(expected, 99000) << fen;
    EXPECT_EQ(TimedSearch(*four, HangLimitMs), expected) << fen;
    EXPECT_EQ(four->BestMove[0], one->BestMove[0]) << fen;
    EXPECT_TRUE(A::HelperThreads(*four).empty());
  }
}

TEST(SmpThreads, HelperLinesReachTheOutputWhole) {
  auto engine = EngineAt(Middlegame, 6);
  // The flag is global to the process, so it is cleared again once the search is over, or later
  // tests would print helper lines too.
  SmpDebugOutput = true;
  StdoutCapture capture;
  SearchUntil(*engine, [&capture](TEngine&) { return capture.LineCount() >= 5; });
  SmpDebugOutput = false;
  const std::vector<std::string> lines = Lines(capture.Text());
  // The whole line has to match, so two helpers writing into each other's lines would fail. Start
  // depths are 1 or 2 because of the default step of 2.
  const std::regex line(R"(# helper start[12] depth \d+ score -?\d+ nodes \d+ at \d+ ms)");
  ASSERT_GE(lines.size(), 5u);
  for (const std::string& l : lines) EXPECT_TRUE(std::regex_match(l, line)) << l;
}

TEST(SmpThreads, StatisticsLinesAfterASearchWithHelpers) {
  auto engine = EngineAt(Middlegame, 3, {"--smp-stats=on"});
  engine->Level = 5;
  StdoutCapture capture;
  TimedSearch(*engine, HangLimitMs);
  const std::vector<std::string> lines = Lines(capture.Text());
  // One configuration line, then one line for each of the three threads in worker order.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "# smpconfig threads=3 hash_mb=1 asymmetric=1 mix=0 restricted=0 root=0");
  for (int i = 0; i < 3; ++i) {
    // Searching backwards from position 0 can only match at the start of the line, which makes
    // this a prefix test.
    EXPECT_EQ(lines[i + 1].rfind(fmt::format("# smpstats thread={} profile=", i), 0), 0u) << lines[i + 1];
  }
  // The leading space keeps "seldepth=5" from matching, the trailing one "depth=50".
  EXPECT_NE(lines[1].find(" depth=5 "), std::string::npos) << lines[1];
  EXPECT_NE(lines[3].find("profile=CONSERVATIVE"), std::string::npos) << lines[3];
}

TEST(SmpThreads, PonderingStartsOnlyOnALegalPrediction) {
  // White is in check from the rook on e2.
  auto engine = EngineAt("4k3/8/8/8/8/8/4r3/R3K3 w Q - 0 1", 1);
  // Each entry breaks one condition. Square 12 is e2 with the checking rook, 4 is e1 with the
  // king, and 11 is d2, which the rook attacks along its rank.
  const std::pair<TMove, const char*> refused[] = {
      {TMove{-1, 12, King, 0}, "no from square"},        {TMove{4, 64, King, 0}, "off the board"},
      {TMove{4, 12, Queen, 0}, "another piece byte"},    {TMove{4, 28, King, 0}, "no such move"},
      {TMove{0, 2, Rook, 0}, "the king stays in check"}, {TMove{4, 11, King, 0}, "into the rook's rank"},
      {TMove{4, 2, King, 0}, "castling out of check"},
  };
  for (const auto& [move, why] : refused) {
    EXPECT_FALSE(engine->StartPondering(move, White)) << why;
    EXPECT_FALSE(engine->Pondering()) << why;
  }
  EXPECT_EQ(engine->CurrentBoard[12], -Rook) << "the engine's own board is untouched";
  EXPECT_TRUE(engine->StartPondering(TMove{4, 12, King, 0}, White)) << "the king takes the rook";
  EXPECT_TRUE(engine->Pondering());
  engine->StopPondering();
  // Read only after pondering has stopped, because until then the ponder thread works on this
  // board.
  EXPECT_EQ(A::PonderHelper(*engine)->CurrentBoard[12], King);

  TEngine& helper = A::AddHelper(*engine);
  EXPECT_FALSE(helper.StartPondering(TMove{4, 12, King, 0}, White)) << "a helper never ponders";
}

TEST(SmpThreads, PonderingSearchesThePositionAfterThePredictedReply) {
  auto engine = EngineAt("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", 1);
  // The expected position is built by hand: the pawn leaves e7 (52) for e5 (36), and the en
  // passant square is e6 (44), although no white pawn can capture there.
  TBoard after = engine->CurrentBoard;
  after[52] = Empty;
  after[36] = -Pawn;
  after[BoardEnPassant] = 44;
  const uint64_t key = ApplyZobristSide(ComputeZobristKey(after), White);
  // Gives the depth stored for the expected position, or -1 if there is no entry or the entry has
  // no move. It looks in the engine's own table, so a hit shows that the ponder thread shares it.
  auto tableDepth = [&] {
    int depth = 0, score = 0;
    uint8_t bound = 0;
    TMove best;
    return A::Table(*engine)->Probe(key, depth, score, bound, best) && best.From >= 0 ? depth : -1;
  };
  ASSERT_TRUE(engine->StartPondering(EngineMove(*engine, "e7e5"), Black));
  EXPECT_TRUE(engine->Pondering());
  // The ponder search deepens on its own until it is stopped.
  for (int waited = 0; waited < HangLimitMs && tableDepth() < 4; waited += 10) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  engine->StopPondering();
  EXPECT_FALSE(engine->Pondering());
  EXPECT_GE(tableDepth(), 4);

  // The opponent plays the predicted reply: the ponder helper searched this very position.
  PlayEngineMove(*engine, "e7e5");
  ASSERT_EQ(engine->CurrentBoard, after);
  const TEngine& ponder = *A::PonderHelper(*engine);
  EXPECT_EQ(ponder.CurrentBoard, engine->CurrentBoard);
  EXPECT_EQ(ponder.Player, White);
  // The predicted reply must be in the helper's history as well, or it would judge repetitions
  // differently from the game.
  EXPECT_EQ(ponder.PositionHistoryCount(), engine->PositionHistoryCount());
}

TEST(SmpThreads, ResizingTheTableStopsPonderingBeforeTheOldTableGoes) {
  auto engine = EngineAt("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", 1);
  ASSERT_TRUE(engine->StartPondering(EngineMove(*engine, "c7c5"), Black));
  // Gives the ponder thread time to be at work in the old table when it is replaced.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  engine->SetHashSize(2);
  EXPECT_FALSE(engine->Pondering());
  // The ponder helper must have been moved to the new table, since its old pointer would refer to
  // a table that is gone.
  EXPECT_EQ(A::Table(*A::PonderHelper(*engine)), A::Table(*engine));

  ASSERT_TRUE(engine->StartPondering(EngineMove(*engine, "c7c5"), Black));
  EXPECT_TRUE(engine->SetSmpOption("asymmetric-tt", "restricted"));
  EXPECT_FALSE(engine->Pondering()) << "an option change stops pondering too";
  ASSERT_TRUE(engine->StartPondering(EngineMove(*engine, "c7c5"), Black));
  engine.reset();  // destroying the engine joins the ponder thread
}

TEST(SmpThreads, ReloadingTheTablebasesStopsPonderingFirst) {
  auto engine = EngineAt("8/8/4k3/8/8/3QK3/8/8 b - - 0 1", 1);
  ASSERT_TRUE(engine->StartPondering(EngineMove(*engine, "e6e7"), Black));
  // Loading fails on purpose. Pondering ends all the same, so the stop does not depend on a
  // successful load.
  EXPECT_FALSE(engine->InitializeSyzygy("/nonexistent/libFathomProbe.so", "/nonexistent"));
  EXPECT_FALSE(engine->Pondering());
}

TEST(SmpThreads, RecoveringFromAFailedSearchStopsItsHelpers) {
  auto engine = EngineAt(Middlegame, 3);
  // A copy, because the exception can leave the engine's board in the middle of a line, and the
  // recovery needs the position from before the search.
  const TBoard root = engine->CurrentBoard;
  engine->OnSearchPoll = [](TEngine&) { throw std::runtime_error("poll failed"); };
  engine->TimePerMove = 60000;
  EXPECT_THROW(engine->IterativeSearch(0, White, -100000, 100000), std::runtime_error);
  // The exception skips the usual joining of the helpers, so both threads run on until the
  // recovery call below stops them.
  EXPECT_EQ(A::HelperThreads(*engine).size(), 2u) << "the helpers outlive the failed search";
  engine->RecoverFromSearchException(root, White);
  EXPECT_TRUE(A::HelperThreads(*engine).empty());
}
