#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "U_QtMainThreadQueue.h"

// Calls queued from a worker run on the main thread, in order, when Serve
// delivers them, and Serve waits for a call that is still to come.
TEST(QtMainThreadQueue, ServeRunsCallsFromAnotherThread) {
  TQtMainThreadQueue queue;
  const std::thread::id mainThread = std::this_thread::get_id();
  std::vector<int> ran;
  bool onMain = true;
  std::thread worker([&] {
    for (int i = 0; i < 3; ++i) {
      queue.Queue([&, i] {
        ran.push_back(i);
        onMain = onMain && std::this_thread::get_id() == mainThread;
      });
    }
  });
  worker.join();
  EXPECT_TRUE(ran.empty()) << "nothing runs inside Queue";
  queue.Serve(0);
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(onMain);

  std::thread late([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    queue.Queue([&] { ran.push_back(3); });
  });
  queue.Serve(5000);
  late.join();
  EXPECT_EQ(ran.size(), 4u);
}
