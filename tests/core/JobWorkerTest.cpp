#include "U_JobWorker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "FakeMainThreadQueue.h"
#include "U_Platform.h"

namespace {

// The jobs' side of a test: each job records that it started, then waits
// until the test opens the gate or, when it heeds aborts, until it is
// aborted.
struct TGate {
  std::mutex Mutex;
  std::condition_variable Changed;
  bool Open = false;
  bool Aborted = false;
  std::vector<std::string> Started;

  void Abort() {
    std::lock_guard lock(Mutex);
    Aborted = true;
    Changed.notify_all();
  }
  void Release() {
    std::lock_guard lock(Mutex);
    Open = true;
    Changed.notify_all();
  }
  // Waits for the job and answers whether it ended on an abort.
  bool Pass(const std::string& name, bool heedAborts) {
    std::unique_lock lock(Mutex);
    Started.push_back(name);
    Changed.notify_all();
    Changed.wait(lock, [&] { return Open || (heedAborts && Aborted); });
    const bool aborted = !Open;
    Aborted = false;
    return aborted;
  }
  bool WaitStarted(size_t count) {
    std::unique_lock lock(Mutex);
    return Changed.wait_for(lock, std::chrono::seconds(20), [&] { return Started.size() >= count; });
  }
  std::vector<std::string> StartedJobs() {
    std::lock_guard lock(Mutex);
    return Started;
  }
};

class JobWorker : public ::testing::Test {
 protected:
  std::shared_ptr<TFakeQueue> Queue = std::make_shared<TFakeQueue>();
  std::shared_ptr<TGate> Gate = std::make_shared<TGate>();
  std::unique_ptr<TJobWorker> Worker = std::make_unique<TJobWorker>(Queue, [gate = Gate] { gate->Abort(); });
  // What reached the main thread, in order.
  std::vector<std::string> Delivered;

  // A job named Name; the step of its start on the main thread is recorded
  // too, and its delivery says whether it was aborted.
  void Submit(const std::string& name, bool heedAborts = true) {
    Worker->Submit([this, name, heedAborts] {
      Delivered.push_back("start " + name);
      {
        std::lock_guard lock(Gate->Mutex);
        Gate->Aborted = false;
      }
      return [gate = Gate, name, heedAborts, self = this](const TJobWorker::TPost& post) -> TJobWorker::TDelivery {
        post([self, name] { self->Delivered.push_back("progress " + name); });
        const bool aborted = gate->Pass(name, heedAborts);
        return [self, name, aborted] { self->Delivered.push_back((aborted ? "aborted " : "done ") + name); };
      };
    });
  }
  bool ServeUntilDelivered(size_t count) {
    return Queue->ServeUntil([&] { return Delivered.size() >= count; });
  }
};

TEST_F(JobWorker, RunsAJobOnItsOwnThreadAndDeliversOnTheMainThread) {
  Submit("a");
  EXPECT_TRUE(Worker->Busy());
  ASSERT_TRUE(Gate->WaitStarted(1));
  Gate->Release();
  ASSERT_TRUE(ServeUntilDelivered(3));
  EXPECT_EQ(Delivered, (std::vector<std::string>{"start a", "progress a", "done a"}));
  EXPECT_FALSE(Worker->Busy());
  // Each job has a thread of its own; the next one starts after the delivery.
  Submit("b");
  ASSERT_TRUE(ServeUntilDelivered(6));
  EXPECT_EQ(Delivered.back(), "done b");
}

TEST(JobWorkerPriority, ABackgroundWorkersJobsRunBelowTheUsualPriorityAndTheCallerKeepsItsOwn) {
  const int usual = ThreadPriorityLowering();
  for (const auto priority : {TJobWorker::TPriority::Usual, TJobWorker::TPriority::Background}) {
    auto queue = std::make_shared<TFakeQueue>();
    TJobWorker worker(
        queue, [] {}, priority);
    std::optional<int> seen;
    worker.Submit([&] {
      return [&](const TJobWorker::TPost&) -> TJobWorker::TDelivery {
        const int lowering = ThreadPriorityLowering();
        return [&seen, lowering] { seen = lowering; };
      };
    });
    ASSERT_TRUE(queue->ServeUntil([&] { return seen.has_value(); }));
    if (priority == TJobWorker::TPriority::Usual)
      EXPECT_EQ(*seen, usual);
    else
      EXPECT_GT(*seen, usual);
    EXPECT_EQ(ThreadPriorityLowering(), usual);
  }
}

TEST_F(JobWorker, ANewerJobReplacesTheWaitingOneAndAbortsTheRunningOne) {
  Submit("a");
  ASSERT_TRUE(Gate->WaitStarted(1));
  Submit("b");
  Submit("c");
  // The waiting job is built when it starts, after the delivery before it.
  ASSERT_TRUE(Queue->ServeUntil([&] { return Gate->StartedJobs().size() >= 2; }));
  Gate->Release();
  ASSERT_TRUE(ServeUntilDelivered(6));
  EXPECT_EQ(Delivered,
            (std::vector<std::string>{"start a", "progress a", "aborted a", "start c", "progress c", "done c"}));
  EXPECT_EQ(Gate->StartedJobs(), (std::vector<std::string>{"a", "c"}));
}

TEST_F(JobWorker, CancelDropsTheWaitingJobAndAbortsTheRunningOne) {
  Submit("a");
  Submit("b");
  ASSERT_TRUE(Gate->WaitStarted(1));
  Worker->Cancel();
  ASSERT_TRUE(ServeUntilDelivered(3));
  EXPECT_EQ(Delivered.back(), "aborted a") << "a cancelled job is still delivered";
  Queue->Serve(50);
  EXPECT_FALSE(Worker->Busy());
  EXPECT_EQ(Gate->StartedJobs(), (std::vector<std::string>{"a"}));
}

TEST_F(JobWorker, AnAbortThatCameBeforeTheJobLookedIsRepeatedWhileShuttingDown) {
  // The job clears the abort it missed: only an abort repeated while shutting
  // down ends it.
  Worker->Submit([this] {
    return [gate = Gate](const TJobWorker::TPost&) -> TJobWorker::TDelivery {
      {
        std::lock_guard lock(gate->Mutex);
        gate->Aborted = false;
      }
      gate->Pass("a", true);
      return {};
    };
  });
  EXPECT_TRUE(Worker->Shutdown(20000));
  EXPECT_FALSE(Worker->Busy());
}

TEST_F(JobWorker, ShutdownAbortsTheRunningJobWaitsForItAndDeliversNothingMore) {
  Submit("a");
  Submit("b");
  ASSERT_TRUE(Gate->WaitStarted(1));
  EXPECT_TRUE(Worker->Shutdown(20000));
  EXPECT_FALSE(Worker->Busy());
  Submit("c");
  Queue->Serve(50);
  EXPECT_EQ(Delivered, (std::vector<std::string>{"start a"})) << "neither the progress nor the result arrive";
  EXPECT_EQ(Gate->StartedJobs(), (std::vector<std::string>{"a"}));
}

TEST_F(JobWorker, AJobOutlivingATimedOutShutdownEndsOnItsOwnAndTouchesNothingFreed) {
  Submit("a", false);
  ASSERT_TRUE(Gate->WaitStarted(1));
  EXPECT_FALSE(Worker->Shutdown(30)) << "the job does not heed aborts";
  Worker.reset();
  std::weak_ptr<TGate> gate = Gate;
  Gate->Release();
  Gate.reset();
  // The job's thread holds its share of the gate until it has ended.
  for (int waited = 0; !gate.expired() && waited < 20000; waited += 10) Queue->Serve(10);
  EXPECT_TRUE(gate.expired());
  Queue->Serve(50);
  EXPECT_EQ(Delivered, (std::vector<std::string>{"start a"}));
}

}  // namespace
