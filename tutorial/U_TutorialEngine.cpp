#include "U_TutorialEngine.h"

#include <algorithm>

#include "U_Engine.h"

namespace {

class TEngineSearcher : public ITutorialSearcher {
 public:
  explicit TEngineSearcher(int hashMegabytes) : FEngine(TEngine::CreateDetached(hashMegabytes)) {
    FEngine->TouchTablePagesInBackground();
  }

  TSearchAnswer Run(const TSearchRequest& request) override {
    TEngine& engine = *FEngine;
    int side = FirstSideToMove(static_cast<int>(request.Positions.size()), request.Side);
    engine.CurrentBoard = request.Positions.front();
    engine.Player = side;
    engine.ResetPositionHistory(side);
    for (size_t i = 1; i < request.Positions.size(); ++i) {
      side = -side;
      engine.CurrentBoard = request.Positions[i];
      engine.RecordCurrentPosition(side);
    }
    engine.Player = request.Side;
    engine.AutoLevel = request.Adaptive;
    engine.Level = request.Level;
    engine.TimePerMove = request.TimeMs;
    TSearchAnswer answer;
    answer.Score = engine.IterativeSearch(0, request.Side, -InfiniteScore, InfiniteScore);
    answer.Move = engine.BestMove[0];
    answer.Level = engine.Level;
    return answer;
  }

  void Abort() override { FEngine->AbortSearch(); }

 private:
  std::unique_ptr<TEngine> FEngine;
};

}  // namespace

TSearchLimits OpponentLimits(TOpponent opponent) {
  switch (opponent) {
    case opGentle: return {2, 400, false};
    case opAdaptive: return {1, 1000, true};
    case opBest: break;
  }
  return {99, 800, false};
}

TSearchLimits JudgeLimits(int level) { return {std::clamp(level, 1, 60), 1500, false}; }

int FirstSideToMove(int count, int side) { return count % 2 == 1 ? side : -side; }

std::shared_ptr<ITutorialSearcher> MakeEngineSearcher(int hashMegabytes) {
  return std::make_shared<TEngineSearcher>(hashMegabytes);
}

TTutorialEngine::TTutorialEngine(int hashMegabytes, std::shared_ptr<TMainThreadQueue> queue)
    : TTutorialEngine(MakeEngineSearcher(hashMegabytes), std::move(queue)) {}

TTutorialEngine::TTutorialEngine(std::shared_ptr<ITutorialSearcher> searcher, std::shared_ptr<TMainThreadQueue> queue)
    : FSearcher(std::move(searcher)), FQueue(std::move(queue)) {}

TTutorialEngine::~TTutorialEngine() {
  if (!Shutdown(3000) && FWorker.joinable()) FWorker.detach();
}

int TTutorialEngine::Search(std::vector<TBoard> positions, int side, TSearchLimits limits, TEngineDone done) {
  const int id = ++FLatestId;
  if (FStopped || positions.empty()) return id;
  TJob job{id, FGeneration, std::move(positions), side, limits, std::move(done)};
  if (FBusy) {
    FPending = std::move(job);
    FHasPending = true;
    FSearcher->Abort();
  } else {
    Start(std::move(job));
  }
  return id;
}

void TTutorialEngine::Cancel() {
  ++FGeneration;
  FPending = TJob{};
  FHasPending = false;
  if (FBusy) FSearcher->Abort();
}

void TTutorialEngine::NewGame() { FAdaptiveLevel = 1; }

void TTutorialEngine::Start(TJob job) {
  TSearchRequest request{job.Positions, job.Side, job.Limits.Adaptive ? FAdaptiveLevel : job.Limits.Level,
                         job.Limits.TimeMs, job.Limits.Adaptive};
  // The worker that queued the delivery now running has finished or is about
  // to: joining it waits at most for its last instructions.
  if (FWorker.joinable()) FWorker.join();
  FBusy = true;
  FWorkerFinished = std::make_shared<std::atomic<bool>>(false);
  // The worker owns shares of everything it touches, so an adapter destroyed
  // while it runs frees nothing under it; its delivery then finds a dead
  // lifeline and never looks at the adapter.
  FWorker = std::thread([searcher = FSearcher, queue = FQueue, lifeline = FLifeline, finished = FWorkerFinished,
                         request = std::move(request), job = std::move(job), self = this]() mutable {
    TSearchAnswer answer;
    answer.Level = request.Level;
    try {
      answer = searcher->Run(request);
    } catch (...) {
      answer = TSearchAnswer{NoMove, 0, request.Level};
    }
    queue->Queue([lifeline, self, job = std::move(job), answer]() mutable {
      if (lifeline->Alive) self->Deliver(job, answer);
    });
    finished->store(true);
  });
}

void TTutorialEngine::Deliver(TJob& job, const TSearchAnswer& answer) {
  FBusy = false;
  if (job.Limits.Adaptive) FAdaptiveLevel = answer.Level;
  if (FHasPending) {
    FHasPending = false;
    Start(std::move(FPending));
    FPending = TJob{};
  }
  if (job.Id == FLatestId && job.Generation == FGeneration && job.Done) job.Done(job.Id, answer.Move, answer.Score);
}

bool TTutorialEngine::Shutdown(int timeoutMs) {
  FLifeline->Alive = false;
  FStopped = true;
  FPending = TJob{};
  FHasPending = false;
  if (FBusy) {
    for (int elapsed = 0; !FWorkerFinished->load() && elapsed < timeoutMs; elapsed += 10) {
      FSearcher->Abort();
      FQueue->Serve(10);
    }
    if (!FWorkerFinished->load()) return false;
    FBusy = false;
  }
  if (FWorker.joinable()) FWorker.join();
  return true;
}
