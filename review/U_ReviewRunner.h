// Reviews in the background: one job at a time on a worker thread below the
// usual priority, at most one more waiting. A newer request replaces the waiting job and cancels the
// running one; only the newest request's progress and result are delivered,
// always on the main thread. Finished reviews of games with moves are kept
// in the review cache and served from it. After Shutdown nothing more is
// delivered: queued deliveries find the runner's lifeline dead.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "U_JobWorker.h"
#include "U_MainThreadQueue.h"
#include "U_ReviewAnalysis.h"
#include "U_ReviewCache.h"

using TReviewMoveEvent = std::function<void(int32_t id, const TReviewMove& move, int32_t done, int32_t total)>;
using TReviewDoneEvent = std::function<void(int32_t id, const TReviewGame& game, bool fromCache)>;

// What the worker runs when the cache has no answer: the analyser's Analyse
// by default; tests put a step of their own in its place.
using TReviewAnalysisStep = std::function<TReviewGame(TReviewAnalyser& analyser, const TReviewGameInput& input,
                                                      const TReviewOptions& options, const TReviewProgress& progress)>;

class TReviewRunner {
 public:
  // With no cache the runner keeps one over the default folder.
  TReviewRunner(int hashMegabytes, std::shared_ptr<TMainThreadQueue> queue,
                std::shared_ptr<TReviewCache> cache = nullptr, TReviewAnalysisStep step = {});
  // Shutdown(5000); a worker still running then keeps the analyser and the
  // cache alive and ends on its own.
  ~TReviewRunner();
  TReviewRunner(const TReviewRunner&) = delete;
  TReviewRunner& operator=(const TReviewRunner&) = delete;

  // Answers the job's id (the first is 1); either event may be empty. After
  // Shutdown the id is new and nothing ever comes back for it.
  int32_t Review(const TReviewGameInput& input, const TReviewOptions& options, TReviewMoveEvent onMove = {},
                 TReviewDoneEvent onDone = {});
  // Drops the waiting job and cancels the running one, which, when it is the
  // newest request, still delivers its game with Complete False.
  void Cancel();
  // Stops the runner for good, serving the main-thread queue while it waits
  // for the worker; True when no worker runs any more.
  bool Shutdown(int timeoutMs);

  bool Busy() const { return FWorker.Busy(); }
  TReviewAnalyser& Analyser() { return *FAnalyser; }
  TReviewCache& Cache() { return *FCache; }
  bool UseCache() const { return FUseCache; }
  void SetUseCache(bool useCache) { FUseCache = useCache; }

 private:
  struct TJob {
    int32_t Id = 0;
    TReviewGameInput Input;
    TReviewOptions Options;
    TReviewMoveEvent OnMove;
    TReviewDoneEvent OnDone;
  };
  TJobWorker::TWork Start(TJob job);
  void JobProgress(int32_t id, const TReviewMove& move, int32_t done, int32_t total);
  void JobDone(int32_t id, const TReviewGame& game, bool fromCache);

  std::shared_ptr<TReviewAnalyser> FAnalyser;
  std::shared_ptr<TReviewCache> FCache;
  TReviewAnalysisStep FStep;
  TJobWorker FWorker;
  bool FStopped = false;
  int32_t FLatestId = 0;
  TJob FRunning;  // its events stay here, on the main thread
  bool FUseCache = true;
};
