#include "U_ReviewRunner.h"

#include <chrono>

#include "U_ReviewClassify.h"

namespace {

// The worker's part of a job: the cache first, else the analysis step; a
// complete fresh analysis is stored. Never throws: a failure gives a game
// with Complete False, as far as it was built.
TReviewGame RunJob(TReviewAnalyser& analyser, TReviewCache& cache, const TReviewAnalysisStep& step,
                   const TReviewGameInput& input, const TReviewOptions& options, bool useCache,
                   const TReviewThresholds& thresholds, const TReviewProgress& progress, bool& fromCache) {
  TReviewGame game;
  fromCache = false;
  try {
    const std::string signature = TReviewAnalyser::Signature(options);
    const std::string key = TReviewCache::KeyOf(input.StartBoard, input.StartSide, input.Moves, signature);
    if (useCache) {
      game = analyser.Skeleton(input);
      game.Signature = signature;
      // A bare position is stored but never read back: its file holds no
      // start-position lines.
      TReviewGame loaded = game;
      if (!game.Moves.empty() && cache.TryLoad(key, loaded)) {
        game = std::move(loaded);
        ReclassifyGame(game, thresholds);
        fromCache = true;
        return game;
      }
    }
    game = step ? step(analyser, input, options, progress) : analyser.Analyse(input, options, progress);
    if (game.Complete && useCache) cache.Save(key, game);
  } catch (...) {
    game.Complete = false;
    fromCache = false;
  }
  return game;
}

}  // namespace

TReviewRunner::TReviewRunner(int hashMegabytes, std::shared_ptr<TMainThreadQueue> queue,
                             std::shared_ptr<TReviewCache> cache, TReviewAnalysisStep step)
    : FAnalyser(std::make_shared<TReviewAnalyser>(hashMegabytes)),
      FCache(cache ? std::move(cache) : std::make_shared<TReviewCache>()),
      FQueue(std::move(queue)),
      FStep(std::move(step)) {}

TReviewRunner::~TReviewRunner() {
  if (!Shutdown(5000) && FWorker.joinable()) FWorker.detach();
}

int32_t TReviewRunner::Review(const TReviewGameInput& input, const TReviewOptions& options, TReviewMoveEvent onMove,
                              TReviewDoneEvent onDone) {
  const int32_t id = ++FLatestId;
  if (FStopped) return id;
  TJob job{id, input, options, std::move(onMove), std::move(onDone)};
  if (FBusy) {
    FPending = std::move(job);
    FHasPending = true;
    FAnalyser->Cancel();
  } else {
    Start(std::move(job));
  }
  return id;
}

void TReviewRunner::Cancel() {
  FPending = TJob{};
  FHasPending = false;
  if (FBusy) FAnalyser->Cancel();
}

void TReviewRunner::Start(TJob job) {
  // The previous worker has queued its result, so it is ending now.
  if (FWorker.joinable()) FWorker.join();
  FBusy = true;
  FWorkerFinished->store(false);
  FAnalyser->Arm();
  FRunning = std::move(job);
  // The worker holds shares of all it touches, so a runner that gives up
  // waiting for it frees nothing under it; its deliveries then find a dead
  // lifeline and never reach the runner.
  FWorker = std::thread([analyser = FAnalyser, cache = FCache, queue = FQueue, step = FStep, finished = FWorkerFinished,
                         lifeline = FLifeline, self = this, id = FRunning.Id, input = FRunning.Input,
                         options = FRunning.Options, useCache = FUseCache, thresholds = FAnalyser->Thresholds(),
                         reportMoves = static_cast<bool>(FRunning.OnMove)] {
    TReviewProgress progress;
    if (reportMoves) {
      progress = [&](const TReviewMove& move, int32_t done, int32_t total, bool&) {
        queue->Queue([lifeline, self, id, move, done, total] {
          if (lifeline->Alive) self->JobProgress(id, move, done, total);
        });
      };
    }
    bool fromCache = false;
    TReviewGame game = RunJob(*analyser, *cache, step, input, options, useCache, thresholds, progress, fromCache);
    finished->store(true);
    queue->Queue([lifeline, self, id, game = std::move(game), fromCache] {
      if (lifeline->Alive) self->JobDone(id, game, fromCache);
    });
  });
}

void TReviewRunner::JobProgress(int32_t id, const TReviewMove& move, int32_t done, int32_t total) {
  if (id == FLatestId && id == FRunning.Id && FRunning.OnMove) FRunning.OnMove(id, move, done, total);
}

void TReviewRunner::JobDone(int32_t id, const TReviewGame& game, bool fromCache) {
  FBusy = false;
  const TJob finished = std::move(FRunning);
  FRunning = TJob{};
  if (FHasPending) {
    FHasPending = false;
    Start(std::move(FPending));
    FPending = TJob{};
  }
  // Last: the owner may start, cancel or stop reviews from its event.
  if (id == FLatestId && finished.OnDone) finished.OnDone(id, game, fromCache);
}

bool TReviewRunner::Shutdown(int timeoutMs) {
  FLifeline->Alive = false;
  FStopped = true;
  FPending = TJob{};
  FHasPending = false;
  if (FBusy) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!FWorkerFinished->load()) {
      FAnalyser->Cancel();
      if (std::chrono::steady_clock::now() >= deadline) return false;
      // Deliveries served here find the lifeline dead and do nothing.
      FQueue->Serve(10);
    }
    FBusy = false;
  }
  if (FWorker.joinable()) FWorker.join();
  FRunning = TJob{};
  return true;
}
