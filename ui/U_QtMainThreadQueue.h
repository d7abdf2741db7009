// The main-thread queue over Qt's event queue: a queued call is posted to the
// application object and runs when the event loop, or Serve, delivers it.
#pragma once

#include <condition_variable>
#include <mutex>

#include "U_MainThreadQueue.h"

class TQtMainThreadQueue : public TMainThreadQueue {
 public:
  void Queue(std::function<void()> call) override;
  // Delivers only the queued calls, never user input, so that a wait for a
  // worker cannot re-enter the window's commands.
  void Serve(int milliseconds) override;

 private:
  std::mutex FMutex;
  std::condition_variable FPosted;
  unsigned FPostedCount = 0;  // calls posted so far
  unsigned FServedCount = 0;  // posted count at the last delivery
};
