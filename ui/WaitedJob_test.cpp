// A worker's waited call: it returns only after the job has run on the window thread, and at
// once, unrun, when the jobs are closed.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "uitesting/WindowTestKit.h"
#include "ui/WaitedJob.h"

namespace {

TEST(WaitedJob, ReturnsAfterTheJobRanAndAtOnceOnceTheJobsClosed) {
  WindowJobs jobs;
  ASSERT_TRUE(jobs.Ok());
  std::atomic<bool> workerDone{false};
  bool ran = false;
  int seenByWorker = -1;
  int runOn = 0;
  std::thread worker([&] {
    int state = 0;
    ran = RunOnWindowThreadAndWait(jobs.Poster(), [&] {
      state = 1;
      runOn = int(GetCurrentThreadId());
    });
    seenByWorker = state;  // the job has finished by now
    workerDone = true;
  });
  EXPECT_TRUE(PumpUntil([&] { return workerDone.load(); }));
  worker.join();
  EXPECT_TRUE(ran);
  EXPECT_EQ(seenByWorker, 1);
  EXPECT_EQ(runOn, int(GetCurrentThreadId()));

  jobs.Close();
  bool ranAfterClose = true;
  std::thread late([&] { ranAfterClose = RunOnWindowThreadAndWait(jobs.Poster(), [] {}); });
  late.join();  // no pumping: a closed target must not be waited for
  EXPECT_FALSE(ranAfterClose);
}

}  // namespace
