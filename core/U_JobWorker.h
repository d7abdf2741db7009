// Background jobs one at a time, each on a thread of its own, with the
// result handed back on the main thread. While a job runs, a newer one waits
// in place of any that waited before it, and the running one is aborted.
// After Shutdown nothing more is delivered: a job still running then ends on
// its own, holding shares of whatever it uses.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "U_MainThreadQueue.h"

class TJobWorker {
 public:
  // What a job hands back: runs on the main thread after the job, unless the
  // worker has been shut down meanwhile.
  using TDelivery = std::function<void()>;
  // Queues a call from the job's thread to the main thread, where it runs
  // unless the worker has been shut down meanwhile: progress along the way.
  using TPost = std::function<void(TDelivery call)>;
  // The job itself, on the worker thread.
  using TWork = std::function<TDelivery(const TPost& post)>;
  // Runs on the main thread when the job starts and gives its work, so that
  // a job that waited is built from the state of the moment it starts.
  using TStart = std::function<TWork()>;

  // How a job's thread is scheduled: at the usual priority, or below it, so
  // that on a busy processor the main thread runs before a long job.
  enum class TPriority { Usual, Background };

  // Abort makes the running job end soon. It is called on the main thread,
  // again on every step of a wait, since it may come before the job looks.
  TJobWorker(std::shared_ptr<TMainThreadQueue> queue, std::function<void()> abort,
             TPriority priority = TPriority::Usual);
  // Delivers nothing more; a job still running keeps its thread.
  ~TJobWorker();
  TJobWorker(const TJobWorker&) = delete;
  TJobWorker& operator=(const TJobWorker&) = delete;

  // Main thread: starts the job, or keeps it waiting while another runs.
  // Nothing happens after Shutdown.
  void Submit(TStart start);
  // Drops the waiting job and aborts the running one, whose delivery still
  // comes.
  void Cancel();
  // Stops for good: drops the waiting job, delivers nothing more, and aborts
  // and serves the queue until the job's thread has ended; True when no
  // thread runs any more.
  bool Shutdown(int timeoutMs);
  // A job runs: from its start until its delivery.
  bool Busy() const { return FBusy; }

 private:
  // Read and written on the main thread only; a job's share keeps it alive
  // until its queued delivery has run.
  struct TLifeline {
    bool Alive = true;
  };

  void Start(TStart start);
  void Delivered(const TDelivery& delivery);

  std::shared_ptr<TMainThreadQueue> FQueue;
  std::function<void()> FAbort;
  TPriority FPriority;
  std::shared_ptr<TLifeline> FLifeline = std::make_shared<TLifeline>();
  // True while no job's thread runs; the thread sets it after it has queued
  // its delivery.
  std::shared_ptr<std::atomic<bool>> FThreadFinished = std::make_shared<std::atomic<bool>>(true);
  std::thread FThread;
  bool FBusy = false;
  bool FStopped = false;
  TStart FPending;
};
