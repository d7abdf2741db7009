/*
 * Drives a TReviewRunner over a fake main-thread queue, so progress calls and results reach the
 * recorder only when a test serves that queue. Most tests give the runner a latched step, which
 * reports its moves and then holds on the worker until the latch opens or the job is cancelled;
 * the last test uses an empty step instead. The usual order is to request a review, wait until it
 * has started or queued its calls, open the latch or cancel, serve the queue and then read the
 * recorder. The worker and the test thread share the latch state and the queue's counter, so these
 * are locked or atomic.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "FakeMainThreadQueue.h"
#include "ReviewBoards.h"
#include "TestEnvironment.h"
#include "U_ReviewRunner.h"

namespace {

// Each text is matched against the position left by the moves before it, so the list must be legal
// in order. The loop plays on a local board, which leaves input.StartBoard at the start. An empty
// list gives a bare position.
TReviewGameInput GameOf(const std::vector<const char*>& moves, const char* fen = StartPositionFEN) {
  const TSidedBoard start = FromFen(fen);
  TReviewGameInput input;
  input.StartBoard = start.Board;
  input.StartSide = static_cast<int8_t>(start.Side);
  TBoard board = start.Board;
  int side = start.Side;
  for (const char* text : moves) {
    input.Moves.push_back(LegalMove(board, side, text));
    PlayMove(board, side, input.Moves.back());
  }
  return input;
}

TReviewOptions TinyOptions() {
  TReviewOptions options = DefaultReviewOptions(rpQuick);
  options.NodesPerPosition = 2000;
  options.MultiPV = 2;
  return options;
}

// Counts the calls queued, so a test can wait for a delivery without running it.
class TCountingQueue : public TFakeQueue {
 public:
  // The count rises after the base class has taken the call, so a test that reads 2 knows two
  // calls are already in the queue.
  void Queue(std::function<void()> call) override {
    TFakeQueue::Queue(std::move(call));
    ++Queued;
  }
  std::atomic<int> Queued{0};
};

// An analysis that reports every move of the skeleton, then holds until the
// test opens the latch or the job is cancelled.
class TLatchedStep {
 public:
  enum TEnd { Finish, Incomplete, Throw };

  // The closure keeps a pointer to this object, so the latch must outlive the runner. Jobs made
  // from the same latch share its state and its start count.
  TReviewAnalysisStep Step() {
    return [this](TReviewAnalyser& analyser, const TReviewGameInput& input, const TReviewOptions&,
                  const TReviewProgress& progress) {
      TReviewGame game = analyser.Skeleton(input);
      const int total = static_cast<int>(game.Moves.size());
      bool stop = false;
      for (int i = 0; i < total && progress; ++i) progress(game.Moves[i], i + 1, total, stop);
      std::unique_lock lock(FMutex);
      // Raised after the progress loop, so WaitStarted(1) also means the first job has reported
      // its moves.
      ++FStarted;
      FChanged.notify_all();
      while (!FOpen && !analyser.Cancelled()) FChanged.wait_for(lock, std::chrono::milliseconds(5));
      // End is read after the hold, so even a throwing job has reported its moves first. Unwinding
      // releases the lock.
      if (End == Throw) throw std::runtime_error("the engine went away");
      // A cancel outranks Finish: a job released by Cancel returns an incomplete game even though
      // End still says Finish.
      game.Complete = End == Finish && !analyser.Cancelled();
      return game;
    };
  }

  // Nothing closes the latch again, so jobs that start after this call pass straight through.
  void Open() {
    std::lock_guard lock(FMutex);
    FOpen = true;
    FChanged.notify_all();
  }

  bool WaitStarted(int count) {
    std::unique_lock lock(FMutex);
    return FChanged.wait_for(lock, std::chrono::seconds(20), [&] { return FStarted >= count; });
  }

  int Started() {
    std::lock_guard lock(FMutex);
    return FStarted;
  }

  // Atomic because the test sets it without FMutex while the worker reads it.
  std::atomic<TEnd> End{Finish};

 private:
  std::mutex FMutex;
  std::condition_variable FChanged;
  int FStarted = 0;
  bool FOpen = false;
};

struct TDelivery {
  int32_t Id = 0;
  TReviewGame Game;
  bool FromCache = false;
};

// What the runner delivered, in order.
struct TRecorder {
  std::vector<int32_t> MoveIds;
  std::vector<TDelivery> Done;

  TReviewMoveEvent OnMove() {
    // Captures the recorder's address. Assigning a fresh value to Record empties the lists in
    // place and leaves such closures valid.
    return [this](int32_t id, const TReviewMove&, int32_t, int32_t) { MoveIds.push_back(id); };
  }
  TReviewDoneEvent OnDone() {
    return [this](int32_t id, const TReviewGame& game, bool fromCache) { Done.push_back({id, game, fromCache}); };
  }
};

// Tests hold their runner as a local variable, so it is destroyed before the latch and recorder
// that its callbacks point to.
class ReviewRunner : public ::testing::Test {
 protected:
  std::shared_ptr<TCountingQueue> Queue = std::make_shared<TCountingQueue>();
  std::shared_ptr<TReviewCache> Cache = std::make_shared<TReviewCache>(MakeTempFolder("review-cache"));
  TLatchedStep Latch;
  TRecorder Record;

  std::unique_ptr<TReviewRunner> MakeRunner(TReviewAnalysisStep step) {
    return std::make_unique<TReviewRunner>(1, Queue, Cache, std::move(step));
  }
  int32_t Review(TReviewRunner& runner, const TReviewGameInput& input, const TReviewOptions& options = TinyOptions()) {
    return runner.Review(input, options, Record.OnMove(), Record.OnDone());
  }
  // Polls the counter without serving, so the queued calls stay pending. Gives up after about 20
  // seconds of sleeps.
  bool WaitQueued(int count) {
    for (int waited = 0; Queue->Queued < count; waited += 5) {
      if (waited >= 20000) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
  // The count is the total since Record was last reset, so a second delivery is awaited with 2,
  // not 1.
  bool ServeUntilDelivered(size_t count) {
    return Queue->ServeUntil([&] { return Record.Done.size() >= count; });
  }
};

TEST_F(ReviewRunner, ANewerRequestCancelsTheRunningJobAndReplacesTheWaitingOne) {
  auto runner = MakeRunner(Latch.Step());
  const TReviewGameInput game = GameOf({"e2e4", "e7e5"});
  const int32_t first = Review(*runner, game);
  // Without this wait the second request might meet a job that is still waiting instead of a
  // running one.
  ASSERT_TRUE(Latch.WaitStarted(1));
  const int32_t second = Review(*runner, game);
  const int32_t third = Review(*runner, game);
  EXPECT_EQ(std::vector<int32_t>({first, second, third}), std::vector<int32_t>({1, 2, 3}));
  // The first job ends on its cancel; its result starts the third.
  ASSERT_TRUE(Queue->ServeUntil([&] { return Latch.Started() >= 2; }));
  // Opened only once the third job has started; opened earlier, the first could finish by itself
  // and the cancel would go untested.
  Latch.Open();
  ASSERT_TRUE(ServeUntilDelivered(1));
  EXPECT_FALSE(runner->Busy());
  Queue->Serve(50);
  EXPECT_EQ(Latch.Started(), 2) << "the second request never ran";
  ASSERT_EQ(Record.Done.size(), 1u);
  EXPECT_EQ(Record.Done[0].Id, third);
  EXPECT_TRUE(Record.Done[0].Game.Complete) << "the cancel of the first job must not reach the third";
  // The first job reported two moves as well, but its calls were served after newer requests and
  // are dropped. The two ids left are the third job's two moves.
  EXPECT_EQ(Record.MoveIds, std::vector<int32_t>({third, third}));
}

TEST_F(ReviewRunner, AJobThatDoesNotFinishIsDeliveredIncompleteAndNotStored) {
  struct TCase {
    const char* Name;
    TLatchedStep::TEnd End;
    bool CancelIt;
  };
  // The cancelled case must come first: it needs a closed latch, and the other cases open it for
  // good.
  const TCase cases[] = {
      {"cancelled", TLatchedStep::Finish, true},
      {"incomplete", TLatchedStep::Incomplete, false},
      {"throwing", TLatchedStep::Throw, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Record = {};
    Latch.End = c.End;
    auto runner = MakeRunner(Latch.Step());
    const int32_t id = Review(*runner, GameOf({"d2d4"}));
    if (c.CancelIt) {
      runner->Cancel();
    } else {
      Latch.Open();
    }
    ASSERT_TRUE(ServeUntilDelivered(1));
    EXPECT_EQ(Record.Done[0].Id, id);
    EXPECT_FALSE(Record.Done[0].Game.Complete);
    EXPECT_FALSE(Record.Done[0].FromCache);
    EXPECT_TRUE(Cache->Entries().empty());
  }
}

TEST_F(ReviewRunner, NothingIsDeliveredAfterShutdown) {
  auto runner = MakeRunner(Latch.Step());
  Review(*runner, GameOf({"e2e4"}));
  Latch.Open();
  // The move and the result are queued but not yet served.
  ASSERT_TRUE(WaitQueued(2));
  // A one-move game queues one progress call and one result. Both are still pending here, so the
  // shutdown has to silence calls that were queued before it.
  ASSERT_TRUE(runner->Shutdown(20000));
  EXPECT_FALSE(runner->Busy());
  Queue->Serve(50);
  EXPECT_TRUE(Record.MoveIds.empty());
  EXPECT_TRUE(Record.Done.empty());
  // A stopped runner still hands out the next id, though nothing follows from it.
  EXPECT_EQ(Review(*runner, GameOf({"e2e4"})), 2);
  Queue->Serve(50);
  EXPECT_TRUE(Record.Done.empty());
  EXPECT_EQ(Latch.Started(), 1) << "a stopped runner starts no job";
}

TEST_F(ReviewRunner, ShutdownCancelsTheRunningJobAndWaitsForIt) {
  auto runner = MakeRunner(Latch.Step());
  Review(*runner, GameOf({"e2e4"}));
  ASSERT_TRUE(Latch.WaitStarted(1));
  // The latch stays closed, so the job can end only through the cancel that Shutdown sends.
  EXPECT_TRUE(runner->Shutdown(20000));
  Queue->Serve(50);
  EXPECT_TRUE(Record.Done.empty());
  EXPECT_TRUE(Cache->Entries().empty()) << "a cancelled job is not stored";
}

TEST_F(ReviewRunner, ABarePositionIsStoredButNeverReadBack) {
  auto runner = MakeRunner(Latch.Step());
  const TReviewGameInput bare = GameOf({});
  for (int round = 1; round <= 2; ++round) {
    Review(*runner, bare);
    Latch.Open();
    ASSERT_TRUE(ServeUntilDelivered(round));
    EXPECT_FALSE(Record.Done.back().FromCache);
  }
  EXPECT_EQ(Latch.Started(), 2);
  // Both rounds were analysed, yet they share one entry.
  EXPECT_EQ(Cache->Entries().size(), 1u);
}

TEST_F(ReviewRunner, WithoutTheCacheNothingIsReadOrStored) {
  const TReviewGameInput game = GameOf({"e2e4"});
  auto runner = MakeRunner(Latch.Step());
  runner->SetUseCache(false);
  Review(*runner, game);
  Latch.Open();
  ASSERT_TRUE(ServeUntilDelivered(1));
  EXPECT_TRUE(Cache->Entries().empty());

  // This round fills the cache, so the third has an entry it could find. Three starts in total
  // prove that it was passed over.
  runner->SetUseCache(true);
  Review(*runner, game);
  Latch.Open();
  ASSERT_TRUE(ServeUntilDelivered(2));
  runner->SetUseCache(false);
  Review(*runner, game);
  Latch.Open();
  ASSERT_TRUE(ServeUntilDelivered(3));
  EXPECT_FALSE(Record.Done[2].FromCache);
  EXPECT_EQ(Latch.Started(), 3);
}

TEST_F(ReviewRunner, AStoredReviewComesBackFromTheCacheWithoutProgress) {
  // With an empty step the runner uses its own analysis, which gives real classifications and
  // accuracy to compare.
  auto runner = MakeRunner({});
  const TReviewGameInput game = GameOf({"e2e4", "e7e5", "g1f3"});
  Review(*runner, game);
  ASSERT_TRUE(ServeUntilDelivered(1));
  // Copied, because the next delivery may reallocate Done.
  const TDelivery fresh = Record.Done[0];
  ASSERT_TRUE(fresh.Game.Complete);
  EXPECT_FALSE(fresh.FromCache);
  EXPECT_EQ(Record.MoveIds.size(), 3u);
  EXPECT_EQ(Cache->Entries().size(), 1u);

  Record.MoveIds.clear();
  const int32_t again = Review(*runner, game);
  ASSERT_TRUE(ServeUntilDelivered(2));
  const TDelivery hit = Record.Done[1];
  EXPECT_EQ(hit.Id, again);
  EXPECT_TRUE(hit.FromCache);
  EXPECT_TRUE(hit.Game.Complete);
  EXPECT_TRUE(Record.MoveIds.empty());
  ASSERT_EQ(hit.Game.Moves.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(hit.Game.Moves[i].Analysed, fresh.Game.Moves[i].Analysed);
    EXPECT_EQ(hit.Game.Moves[i].Classification, fresh.Game.Moves[i].Classification) << i;
    EXPECT_EQ(hit.Game.Moves[i].SAN, fresh.Game.Moves[i].SAN);
  }
  EXPECT_FLOAT_EQ(hit.Game.White.Accuracy, fresh.Game.White.Accuracy);
}

}  // namespace
