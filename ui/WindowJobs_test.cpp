// Jobs from other threads: they run on the window thread, and those that cannot run any more
// are freed, never run late and never leaked.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "uitesting/WindowTestKit.h"
#include "ui/WindowJobs.h"

namespace {

// Counts the copies of a job's captured state that are alive.
std::atomic<int> gLivePayloads{0};

struct Payload {
  Payload() { ++gLivePayloads; }
  Payload(const Payload&) { ++gLivePayloads; }
  Payload(Payload&&) noexcept { ++gLivePayloads; }
  ~Payload() { --gLivePayloads; }
};

std::function<void()> CountingJob(std::atomic<int>* runs) {
  return [payload = Payload(), runs] { ++*runs; };
}

TEST(WindowJobs, JobPostedFromAnotherThreadRunsOnTheWindowThread) {
  WindowJobs jobs;
  ASSERT_TRUE(jobs.Ok());
  DWORD windowThread = GetCurrentThreadId();
  std::atomic<DWORD> ranOn{0};
  std::atomic<bool> posted{false};
  std::thread worker([&, poster = jobs.Poster()] { posted = poster.Post([&] { ranOn = GetCurrentThreadId(); }); });
  worker.join();
  EXPECT_TRUE(posted);
  ASSERT_TRUE(PumpUntil([&] { return ranOn != 0; }));
  EXPECT_EQ(ranOn, windowThread);
}

TEST(WindowJobs, JobsQueuedAtCloseAndPostedAfterAreFreedWithoutRunning) {
  std::atomic<int> runs{0};
  JobPoster poster;
  {
    WindowJobs jobs;
    poster = jobs.Poster();
    std::thread worker([&] {
      for (int i = 0; i < 50; ++i) EXPECT_TRUE(poster.Post(CountingJob(&runs)));
    });
    worker.join();
    EXPECT_EQ(gLivePayloads, 50);
    jobs.Close();  // nothing was pumped: all 50 are still queued
    EXPECT_EQ(gLivePayloads, 0);
    EXPECT_FALSE(poster.Post(CountingJob(&runs)));
    EXPECT_EQ(gLivePayloads, 0);
  }
  // The poster outlives its WindowJobs.
  std::thread late([&] { EXPECT_FALSE(poster.Post(CountingJob(&runs))); });
  late.join();
  PumpPending();
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(gLivePayloads, 0);
  EXPECT_FALSE(JobPoster().Post(CountingJob(&runs)));
  EXPECT_EQ(gLivePayloads, 0);
}

TEST(WindowJobs, CloseWhileWorkersPostEveryJobRunsOrIsFreedOnce) {
  std::atomic<int> runs{0};
  std::atomic<int> accepted{0};
  std::atomic<int> refused{0};
  std::atomic<bool> stop{false};
  const int kPerWorker = 2000;
  auto jobs = std::make_unique<WindowJobs>();
  std::vector<std::thread> workers;
  for (int w = 0; w < 3; ++w) {
    workers.emplace_back([&, poster = jobs->Poster()] {
      for (int i = 0; i < kPerWorker && !stop; ++i) {
        (poster.Post(CountingJob(&runs)) ? accepted : refused)++;
      }
    });
  }
  // Run some jobs, then close in the middle of the posting.
  ASSERT_TRUE(PumpUntil([&] { return runs >= 100; }));
  jobs.reset();
  int runsAtClose = runs;
  for (auto& worker : workers) worker.join();
  PumpPending();
  EXPECT_EQ(runs, runsAtClose);  // nothing ran after the close
  EXPECT_LE(runs, accepted);
  EXPECT_EQ(gLivePayloads, 0);
  EXPECT_GT(refused + accepted, 0);
}

}  // namespace
