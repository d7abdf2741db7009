#include "U_JobWorker.h"

#include <utility>

#include "U_Platform.h"

namespace {

constexpr int WaitStepMs = 10;

}  // namespace

TJobWorker::TJobWorker(std::shared_ptr<TMainThreadQueue> queue, std::function<void()> abort, TPriority priority)
    : FQueue(std::move(queue)), FAbort(std::move(abort)), FPriority(priority) {}

TJobWorker::~TJobWorker() {
  FLifeline->Alive = false;
  if (!FThread.joinable()) return;
  if (FThreadFinished->load())
    FThread.join();
  else
    FThread.detach();
}

void TJobWorker::Submit(TStart start) {
  if (FStopped) return;
  if (FBusy) {
    FPending = std::move(start);
    FAbort();
  } else {
    FPending = nullptr;
    Start(std::move(start));
  }
}

void TJobWorker::Cancel() {
  FPending = nullptr;
  if (FBusy) FAbort();
}

void TJobWorker::Start(TStart start) {
  FBusy = true;
  TWork work = start();
  // The thread that queued the delivery now running has ended or is about
  // to: joining it waits at most for its last instructions.
  if (FThread.joinable()) FThread.join();
  FThreadFinished->store(false);
  FThread = std::thread([queue = FQueue, lifeline = FLifeline, finished = FThreadFinished, work = std::move(work),
                         self = this, background = FPriority == TPriority::Background] {
    if (background) LowerThreadPriority(BackgroundPrioritySteps);
    const TPost post = [&queue, &lifeline](TDelivery call) {
      queue->Queue([lifeline, call = std::move(call)] {
        if (lifeline->Alive) call();
      });
    };
    TDelivery delivery = work(post);
    queue->Queue([lifeline, self, delivery = std::move(delivery)] {
      if (lifeline->Alive) self->Delivered(delivery);
    });
    finished->store(true);
  });
}

void TJobWorker::Delivered(const TDelivery& delivery) {
  FBusy = false;
  if (delivery) delivery();
  // The delivery may have started a newer job, which then replaced this one.
  if (!FBusy && FPending) Start(std::exchange(FPending, nullptr));
}

bool TJobWorker::Shutdown(int timeoutMs) {
  FLifeline->Alive = false;
  FStopped = true;
  FPending = nullptr;
  if (FBusy) {
    for (int waited = 0; !FThreadFinished->load() && waited < timeoutMs; waited += WaitStepMs) {
      FAbort();
      // Deliveries served here find the lifeline dead and do nothing.
      FQueue->Serve(WaitStepMs);
    }
    if (!FThreadFinished->load()) return false;
    FBusy = false;
  }
  if (FThread.joinable()) FThread.join();
  return true;
}
