/*
 * Runs engine searches as jobs on a worker and passes back the answers that are still wanted.
 * Search stamps a job with an id and the current generation, Start builds its request and returns
 * the work, and Deliver compares both stamps before it calls the callback. Cancel makes earlier
 * jobs stale by raising the generation, while the adaptive level carries over from one delivered
 * search to the next until NewGame resets it.
 */
#include "U_TutorialEngine.h"

#include <algorithm>

#include "U_Engine.h"
#include "U_EngineRequest.h"

namespace {

class TEngineSearcher : public ITutorialSearcher {
 public:
  explicit TEngineSearcher(int hashMegabytes) : FEngine(TEngine::CreateDetached(hashMegabytes)) {
    FEngine->TouchTablePagesInBackground();
  }

  TSearchAnswer Run(const TEngineRequest& request) override {
    const TEngineResult result = RunEngineSearch(*FEngine, request);
    return {result.Best.Move, result.Best.Score, result.Level};
  }

  void Abort() override { FEngine->AbortSearch(); }

 private:
  std::unique_ptr<TEngine> FEngine;
};

}  // namespace

// The adaptive case's level of 1 is replaced in Start by the level kept so far.
TEngineLimits OpponentLimits(TOpponent opponent) {
  switch (opponent) {
    case opGentle: return {2, false, 400, std::nullopt};
    case opAdaptive: return {1, true, 1000, std::nullopt};
    case opBest: break;
  }
  return {99, false, 800, std::nullopt};
}

// Level 0 becomes 1 and 75 becomes 60.
TEngineLimits JudgeLimits(int level) { return {std::clamp(level, 1, 60), false, 1500, std::nullopt}; }

std::shared_ptr<ITutorialSearcher> MakeEngineSearcher(int hashMegabytes) {
  return std::make_shared<TEngineSearcher>(hashMegabytes);
}

TTutorialEngine::TTutorialEngine(int hashMegabytes, std::shared_ptr<TMainThreadQueue> queue)
    : TTutorialEngine(MakeEngineSearcher(hashMegabytes), std::move(queue)) {}

// The abort callback copies FSearcher, because the parameter has already been moved from; this
// needs FSearcher declared before FWorker.
TTutorialEngine::TTutorialEngine(std::shared_ptr<ITutorialSearcher> searcher, std::shared_ptr<TMainThreadQueue> queue)
    : FSearcher(std::move(searcher)), FWorker(std::move(queue), [searcher = FSearcher] { searcher->Abort(); }) {}

TTutorialEngine::~TTutorialEngine() { Shutdown(3000); }

int TTutorialEngine::Search(std::vector<TBoard> positions, int side, TEngineLimits limits, TEngineDone done) {
  // The id rises even for a refused request, so an older search still running goes unanswered; the
  // refused one never calls done.
  const int id = ++FLatestId;
  if (FStopped || positions.empty()) return id;
  FWorker.Submit([this, job = TJob{id, FGeneration, std::move(positions), side, limits, std::move(done)}]() mutable {
    return Start(std::move(job));
  });
  return id;
}

void TTutorialEngine::Cancel() {
  ++FGeneration;
  FWorker.Cancel();
}

void TTutorialEngine::NewGame() { FAdaptiveLevel = 1; }

TJobWorker::TWork TTutorialEngine::Start(TJob job) {
  TEngineRequest request;
  request.Positions = job.Positions;
  request.Side = job.Side;
  request.Limits = job.Limits;
  if (job.Limits.AdaptiveLevel) request.Limits->Level = FAdaptiveLevel;
  // The work owns a share of the searcher, so an adapter destroyed while it
  // runs frees nothing under it.
  return [searcher = FSearcher, request = std::move(request), job = std::move(job),
          self = this](const TJobWorker::TPost&) mutable -> TJobWorker::TDelivery {
    const int level = request.Limits->Level;
    TSearchAnswer answer;
    try {
      answer = searcher->Run(request);
    } catch (...) {
      // A failed search hands back the level it began with, so the adaptive level does not change.
      answer = TSearchAnswer{NoMove, 0, level};
    }
    return [self, job = std::move(job), answer]() mutable { self->Deliver(job, answer); };
  };
}

void TTutorialEngine::Deliver(TJob& job, const TSearchAnswer& answer) {
  if (job.Limits.AdaptiveLevel) FAdaptiveLevel = answer.Level;
  if (job.Id == FLatestId && job.Generation == FGeneration && job.Done) job.Done(job.Id, answer.Move, answer.Score);
}

bool TTutorialEngine::Shutdown(int timeoutMs) {
  FStopped = true;
  return FWorker.Shutdown(timeoutMs);
}
