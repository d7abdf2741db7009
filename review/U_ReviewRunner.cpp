#include "U_ReviewRunner.h"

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
      FStep(std::move(step)),
      FWorker(
          std::move(queue), [analyser = FAnalyser] { analyser->Cancel(); }, TJobWorker::TPriority::Background) {}

TReviewRunner::~TReviewRunner() { Shutdown(5000); }

int32_t TReviewRunner::Review(const TReviewGameInput& input, const TReviewOptions& options, TReviewMoveEvent onMove,
                              TReviewDoneEvent onDone) {
  const int32_t id = ++FLatestId;
  if (FStopped) return id;
  FWorker.Submit([this, job = TJob{id, input, options, std::move(onMove), std::move(onDone)}]() mutable {
    return Start(std::move(job));
  });
  return id;
}

void TReviewRunner::Cancel() { FWorker.Cancel(); }

TJobWorker::TWork TReviewRunner::Start(TJob job) {
  FAnalyser->Arm();
  FRunning = std::move(job);
  // The work holds shares of all it touches, so a runner that gives up
  // waiting for it frees nothing under it.
  return [analyser = FAnalyser, cache = FCache, step = FStep, self = this, id = FRunning.Id, input = FRunning.Input,
          options = FRunning.Options, useCache = FUseCache, thresholds = FAnalyser->Thresholds(),
          reportMoves = static_cast<bool>(FRunning.OnMove)](const TJobWorker::TPost& post) -> TJobWorker::TDelivery {
    TReviewProgress progress;
    if (reportMoves) {
      progress = [&](const TReviewMove& move, int32_t done, int32_t total, bool&) {
        post([self, id, move, done, total] { self->JobProgress(id, move, done, total); });
      };
    }
    bool fromCache = false;
    TReviewGame game = RunJob(*analyser, *cache, step, input, options, useCache, thresholds, progress, fromCache);
    return [self, id, game = std::move(game), fromCache] { self->JobDone(id, game, fromCache); };
  };
}

void TReviewRunner::JobProgress(int32_t id, const TReviewMove& move, int32_t done, int32_t total) {
  if (id == FLatestId && id == FRunning.Id && FRunning.OnMove) FRunning.OnMove(id, move, done, total);
}

void TReviewRunner::JobDone(int32_t id, const TReviewGame& game, bool fromCache) {
  const TJob finished = std::move(FRunning);
  FRunning = TJob{};
  // Last: the owner may start, cancel or stop reviews from its event.
  if (id == FLatestId && finished.OnDone) finished.OnDone(id, game, fromCache);
}

bool TReviewRunner::Shutdown(int timeoutMs) {
  FStopped = true;
  const bool stopped = FWorker.Shutdown(timeoutMs);
  if (stopped) FRunning = TJob{};
  return stopped;
}
