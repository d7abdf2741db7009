/*
 * Tests how the engine adapter orders, supersedes, cancels and shuts down searches, using a
 * searcher whose runs block until the test lets them end. Ask hands a request to the adapter, a
 * worker thread enters Run, and the answer comes back through the fake queue into Answers while
 * the test serves that queue. The searcher's counters and request list are shared between threads
 * under FMutex. A test that depends on a search already running must first call WaitForRequests,
 * since Ask returns before the worker has reached Run.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "../core/RulesFixture.h"
#include "FakeMainThreadQueue.h"
#include "U_EngineRequest.h"
#include "U_TutorialEngine.h"

namespace {

// Blocks each search until the test releases it or the adapter aborts it,
// and records what it was asked.
class TBlockingSearcher : public ITutorialSearcher {
 public:
  // The default answer echoes the requested level, so it leaves an adaptive level where it was.
  // Tests replace it to script levels or failures.
  std::function<TSearchAnswer(const TEngineRequest&)> Answer = [](const TEngineRequest& request) {
    return TSearchAnswer{TMove{12, 28, 1, 0}, 35, request.Limits->Level};
  };
  // When set, aborts are still counted but no longer end a run, which imitates an engine that is
  // slow to stop.
  bool IgnoreAborts = false;

  TSearchAnswer Run(const TEngineRequest& request) override {
    std::unique_lock lock(FMutex);
    // Recorded before blocking, so a test can see that the search has started while it is still
    // held here.
    FRequests.push_back(request);
    FChanged.notify_all();
    // Releases and aborts are counters rather than flags: one that arrives before Run gets here is
    // kept, and each run uses up exactly one. A pending release is taken before a pending abort.
    FChanged.wait(lock, [&] { return FReleases > 0 || (FAborts > 0 && !IgnoreAborts); });
    if (FReleases > 0) {
      --FReleases;
    } else {
      --FAborts;
    }
    ++FFinished;
    // Called with FMutex still held, so an Answer must not call Release, Abort or Requests, which
    // would deadlock. If it throws, the lock is released as the stack unwinds.
    return Answer(request);
  }
  void Abort() override {
    std::lock_guard lock(FMutex);
    ++FAborts;
    FChanged.notify_all();
  }

  void Release() {
    std::lock_guard lock(FMutex);
    ++FReleases;
    FChanged.notify_all();
  }
  // Returns a copy, so tests can walk the list while the worker may still be appending to it.
  std::vector<TEngineRequest> Requests() {
    std::lock_guard lock(FMutex);
    return FRequests;
  }
  int Finished() {
    std::lock_guard lock(FMutex);
    return FFinished;
  }

 private:
  std::mutex FMutex;
  std::condition_variable FChanged;
  std::vector<TEngineRequest> FRequests;
  int FReleases = 0;
  int FAborts = 0;
  int FFinished = 0;
};

struct TAnswer {
  int Id;
  TMove Move;
  int Score;
};

class TutorialEngineTest : public ::testing::Test {
 protected:
  std::shared_ptr<TBlockingSearcher> Searcher = std::make_shared<TBlockingSearcher>();
  std::shared_ptr<TFakeQueue> Queue = std::make_shared<TFakeQueue>();
  // Must stay declared after Searcher and Queue, because its initializer uses both.
  std::unique_ptr<TTutorialEngine> Adapter = std::make_unique<TTutorialEngine>(Searcher, Queue);
  std::vector<TAnswer> Answers;

  // Returns the request's id. Answers has no lock, which relies on callbacks running on the thread
  // that serves the queue.
  int Ask(TEngineLimits limits = {}) {
    return Adapter->Search({TBoard{}}, White, limits, [this](int id, const TMove& move, int score) {
      Answers.push_back({id, move, score});
    });
  }
  bool WaitForRequests(size_t count) {
    return Queue->ServeUntil([&] { return Searcher->Requests().size() >= count; });
  }
  // Serves the queue until the adapter is idle.
  bool Settle() {
    return Queue->ServeUntil([&] { return !Adapter->Busy(); });
  }
};

}  // namespace

TEST_F(TutorialEngineTest, OnlyTheNewestRequestIsAnswered) {
  EXPECT_EQ(Ask(), 1);
  EXPECT_EQ(Ask(), 2);
  EXPECT_EQ(Ask(), 3);
  // The first request is already with the worker and the second is replaced by the third while
  // waiting, so three asks give only two runs.
  ASSERT_TRUE(WaitForRequests(2));
  Searcher->Release();
  ASSERT_TRUE(Settle());
  ASSERT_EQ(Answers.size(), 1u);
  EXPECT_EQ(Answers[0].Id, 3);
  EXPECT_EQ(Answers[0].Move.To, 28);
  EXPECT_EQ(Answers[0].Score, 35);
  EXPECT_EQ(Searcher->Requests().size(), 2u);
}

TEST_F(TutorialEngineTest, CancelDropsEverythingAskedBefore) {
  Ask();
  Adapter->Cancel();
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(Answers.empty());
  // A cancelled request keeps its id: numbering goes on at 2, so a late answer to request 1 could
  // not be mistaken for this one.
  EXPECT_EQ(Ask(), 2);
  Searcher->Release();
  ASSERT_TRUE(Queue->ServeUntil([&] { return !Answers.empty(); }));
  EXPECT_EQ(Answers[0].Id, 2);
}

TEST_F(TutorialEngineTest, AskedWhileBusyAfterCancelStillAnswers) {
  Ask();
  ASSERT_TRUE(WaitForRequests(1));
  // Keeps the cancelled search running, so the next Ask arrives while the worker is still
  // occupied.
  Searcher->IgnoreAborts = true;
  Adapter->Cancel();
  Ask();
  // This release ends the cancelled run, whose answer is dropped; the later one ends request 2.
  Searcher->Release();
  ASSERT_TRUE(WaitForRequests(2));
  Searcher->Release();
  ASSERT_TRUE(Queue->ServeUntil([&] { return !Answers.empty(); }));
  ASSERT_TRUE(Settle());
  ASSERT_EQ(Answers.size(), 1u);
  EXPECT_EQ(Answers[0].Id, 2);
}

TEST_F(TutorialEngineTest, TheAdaptiveLevelFollowsEveryAdaptiveSearch) {
  Searcher->Answer = [](const TEngineRequest& request) {
    return TSearchAnswer{NoMove, 0, request.Limits->AdaptiveLevel ? request.Limits->Level + 4 : 50};
  };
  const TEngineLimits adaptive = OpponentLimits(opAdaptive);
  Ask(adaptive);
  Ask(JudgeLimits(7));  // supersedes the adaptive search, whose level still counts
  ASSERT_TRUE(WaitForRequests(2));
  Searcher->Release();
  ASSERT_TRUE(Settle());
  // Must run at level 5, the 1 + 4 reported by the superseded adaptive search. Level 1 would mean
  // that report was lost, and level 50 that the judging search had overwritten it.
  Ask(adaptive);
  ASSERT_TRUE(WaitForRequests(3));
  Searcher->Release();
  ASSERT_TRUE(Settle());
  // The previous search reported 5 + 4 = 9, so the final 1 in the list can only come from this
  // reset.
  Adapter->NewGame();
  Ask(adaptive);
  ASSERT_TRUE(WaitForRequests(4));
  Searcher->Release();
  ASSERT_TRUE(Settle());
  std::vector<int> levels;
  for (const TEngineRequest& request : Searcher->Requests()) levels.push_back(request.Limits->Level);
  EXPECT_EQ(levels, (std::vector<int>{1, 7, 5, 1}));
  EXPECT_EQ(Answers.size(), 3u);
}

TEST_F(TutorialEngineTest, AFailedSearchAnswersNoMove) {
  // The exception is thrown on the worker thread and must still reach the caller as an ordinary
  // answer, or whoever waits for it would wait forever.
  Searcher->Answer = [](const TEngineRequest&) -> TSearchAnswer { throw std::runtime_error("no engine"); };
  Ask();
  Searcher->Release();
  ASSERT_TRUE(Queue->ServeUntil([&] { return !Answers.empty(); }));
  EXPECT_TRUE(Answers[0].Move.IsNone());
  EXPECT_EQ(Answers[0].Score, 0);
}

TEST_F(TutorialEngineTest, RequestsWithoutPositionsOrAfterShutdownNeverRun) {
  // An empty position list still uses up id 1 but starts no search.
  EXPECT_EQ(Adapter->Search({}, White, {},
                            [this](int id, const TMove&, int) {
                              Answers.push_back({id, NoMove, 0});
                            }),
            1);
  EXPECT_FALSE(Adapter->Busy());
  EXPECT_TRUE(Adapter->Shutdown(3000));
  EXPECT_EQ(Ask(), 2);
  EXPECT_FALSE(Adapter->Busy());
  Queue->Serve(50);
  EXPECT_TRUE(Answers.empty());
  EXPECT_TRUE(Searcher->Requests().empty());
}

TEST_F(TutorialEngineTest, ShutdownWaitsForTheRunningSearchAndDropsItsAnswer) {
  Ask();
  ASSERT_TRUE(WaitForRequests(1));
  // Nothing releases the searcher here, so the run can end only because Shutdown aborts it.
  EXPECT_TRUE(Adapter->Shutdown(20000));
  EXPECT_FALSE(Adapter->Busy());
  Queue->Serve(50);
  EXPECT_TRUE(Answers.empty());
}

TEST_F(TutorialEngineTest, AWorkerOutlivingTheAdapterTouchesNothingFreed) {
  Searcher->IgnoreAborts = true;
  Ask();
  ASSERT_TRUE(WaitForRequests(1));
  // The searcher ignores the abort, so the wait of 30 runs out and Shutdown reports failure with
  // the worker still inside Run.
  EXPECT_FALSE(Adapter->Shutdown(30));
  EXPECT_TRUE(Adapter->Busy());
  Adapter.reset();
  Searcher->Release();
  // The worker keeps its own reference to the searcher. A count of 1 means that only the fixture
  // still holds it, so the worker has let go.
  ASSERT_TRUE(Queue->ServeUntil([&] { return Searcher.use_count() == 1; }));
  Queue->Serve(10);
  EXPECT_TRUE(Answers.empty());
}

// The judging depth is clamped to 1 through 60: 0 becomes 1 and 75 becomes 60.
TEST(TutorialEngineLimits, ByOpponentAndJudgingDepth) {
  const struct {
    TEngineLimits limits;
    int level, timeMs;
    bool adaptive;
  } cases[] = {
      {OpponentLimits(opBest), 99, 800, false},
      {OpponentLimits(opGentle), 2, 400, false},
      {OpponentLimits(opAdaptive), 1, 1000, true},
      {JudgeLimits(0), 1, 1500, false},
      {JudgeLimits(6), 6, 1500, false},
      {JudgeLimits(75), 60, 1500, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.limits.Level, c.level);
    EXPECT_EQ(c.limits.TimeMs, c.timeMs);
    EXPECT_EQ(c.limits.AdaptiveLevel, c.adaptive);
  }
  // Counts back from the side to move in the last position. Two positions are one move apart, so
  // the side flips; three are two moves apart, so it stays the same.
  EXPECT_EQ(FirstSideToMove(2, White), Black);
  EXPECT_EQ(FirstSideToMove(1, White), White);
  EXPECT_EQ(FirstSideToMove(3, Black), Black);
  EXPECT_EQ(FirstSideToMove(4, Black), White);
}
