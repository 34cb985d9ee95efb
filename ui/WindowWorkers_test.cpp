// Workers release their threads when they finish, and the end waits only for running work.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "ui/WindowWorkers.h"

namespace {

// Fifty short workers must all finish on their own, then a worker that waits for the others must
// see them done before the destructor returns.
TEST(WindowWorkers, AFinishedWorkerIsReleasedAndTheLastOneWaitsForTheOthers) {
  std::atomic<bool> release{false};
  std::atomic<int> done{0};
  auto workers = std::make_unique<WindowWorkers>();
  for (int i = 0; i < 50; ++i) workers->Start([&] { ++done; });
  while (workers->Running() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(done.load(), 50);

  // This worker spins until `release` is set, so it keeps Running at 2 until then.
  workers->Start([&] {
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ++done;
  });
  std::atomic<bool> aloneSeen{false};
  WindowWorkers* raw = workers.get();
  // The waiting worker counts itself among those running, so it waits for at most 1. Its wait
  // returns only after the spinning worker finished, when `done` is 51.
  workers->Start([&, raw] {
    raw->WaitUntilAtMost(1);
    aloneSeen = done.load() == 51;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(workers->Running(), 2);
  release = true;
  // The destructor waits until 0 run, so `aloneSeen` is final when read below.
  workers.reset();  // waits for both
  EXPECT_TRUE(aloneSeen);
}

}  // namespace
