// A main-thread queue for tests: queued calls run when the test serves it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "U_MainThreadQueue.h"

class TFakeQueue : public TMainThreadQueue {
 public:
  void Queue(std::function<void()> call) override {
    std::lock_guard lock(FMutex);
    FCalls.push_back(std::move(call));
    FArrived.notify_all();
  }

  void Serve(int milliseconds) override {
    std::deque<std::function<void()>> calls;
    {
      std::unique_lock lock(FMutex);
      FArrived.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return !FCalls.empty(); });
      calls.swap(FCalls);
    }
    for (auto& call : calls) call();
  }

  // Serves until Done holds; False when it still does not after the time-out.
  bool ServeUntil(const std::function<bool()>& done, int timeoutMs = 20000) {
    for (int waited = 0; !done(); waited += 10) {
      if (waited >= timeoutMs) return false;
      Serve(10);
    }
    return true;
  }

 private:
  std::mutex FMutex;
  std::condition_variable FArrived;
  std::deque<std::function<void()>> FCalls;
};
