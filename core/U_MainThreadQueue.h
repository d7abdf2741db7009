// How code that runs off the main thread hands work back to it. The window
// passes an implementation over Qt's event queue; tests pass one that runs
// the queued calls when they ask.
#pragma once

#include <functional>

class TMainThreadQueue {
 public:
  virtual ~TMainThreadQueue() = default;
  // Called from any thread; the call runs later on the main thread, never
  // inside Queue itself.
  virtual void Queue(std::function<void()> call) = 0;
  // Main thread only: runs the calls queued so far, waiting up to
  // milliseconds for one to arrive when none is waiting.
  virtual void Serve(int milliseconds) = 0;
};
