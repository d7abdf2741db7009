// Engine answers for the lessons without blocking the window: one private
// engine, at most one search at a time on a worker thread, at most one more
// request waiting, and every result handed back on the main thread. Only the
// newest request is answered; Cancel forgets every request made so far.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "U_ChessTypes.h"
#include "U_EngineRequest.h"
#include "U_JobWorker.h"
#include "U_MainThreadQueue.h"
#include "U_TutorialTypes.h"

// Job id, the move found (From -1 when none) and the score in centipawns for
// the searching side (mates 100000 minus the plies, negative when mated).
// Always called on the main thread.
using TEngineDone = std::function<void(int id, const TMove& move, int score)>;

class ITutorialEngine {
 public:
  virtual ~ITutorialEngine() = default;
  // Positions: the game up to the position to search, whose side to move is
  // Side; the sides alternate backwards, and the earlier positions only let
  // the engine see repetitions. An adaptive level searches at the adapter's
  // adaptive level instead of the limits' and keeps the level the engine
  // moved it to for the next adaptive search. Answers the job id at once.
  virtual int Search(std::vector<TBoard> positions, int side, TEngineLimits limits, TEngineDone done) = 0;
  virtual void Cancel() = 0;
  // The adaptive level back to 1, at the start of each play-out.
  virtual void NewGame() = 0;
};

TEngineLimits OpponentLimits(TOpponent opponent);
TEngineLimits JudgeLimits(int level);

struct TSearchAnswer {
  TMove Move = NoMove;
  int Score = 0;
  int Level = 0;  // the level after the search (an adaptive search may move it)
};

// What the adapter searches with: the private engine, or a fake in tests.
class ITutorialSearcher {
 public:
  virtual ~ITutorialSearcher() = default;
  // On the worker thread, one call at a time; the request has its limits.
  virtual TSearchAnswer Run(const TEngineRequest& request) = 0;
  // From any thread: the running search ends soon.
  virtual void Abort() = 0;
};

std::shared_ptr<ITutorialSearcher> MakeEngineSearcher(int hashMegabytes);

class TTutorialEngine : public ITutorialEngine {
 public:
  // Over a private detached engine of that hash size.
  TTutorialEngine(int hashMegabytes, std::shared_ptr<TMainThreadQueue> queue);
  TTutorialEngine(std::shared_ptr<ITutorialSearcher> searcher, std::shared_ptr<TMainThreadQueue> queue);
  // Shutdown(3000); a worker still running then keeps what it uses alive
  // and finishes on its own.
  ~TTutorialEngine() override;
  TTutorialEngine(const TTutorialEngine&) = delete;
  TTutorialEngine& operator=(const TTutorialEngine&) = delete;

  int Search(std::vector<TBoard> positions, int side, TEngineLimits limits, TEngineDone done) override;
  void Cancel() override;
  void NewGame() override;
  // Stops the adapter for good, serving the main-thread queue while it waits;
  // True when no worker runs any more. Main thread only.
  bool Shutdown(int timeoutMs);
  bool Busy() const { return FWorker.Busy(); }

 private:
  struct TJob {
    int Id = 0;
    int Generation = 0;
    std::vector<TBoard> Positions;
    int Side = White;
    TEngineLimits Limits;
    TEngineDone Done;
  };
  TJobWorker::TWork Start(TJob job);
  void Deliver(TJob& job, const TSearchAnswer& answer);

  std::shared_ptr<ITutorialSearcher> FSearcher;
  TJobWorker FWorker;
  bool FStopped = false;
  int FLatestId = 0;
  int FGeneration = 0;
  int FAdaptiveLevel = 1;
};
