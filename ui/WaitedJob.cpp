#include "ui/WaitedJob.h"

#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

struct Waiter {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  bool ran = false;
};

// Its destructor runs whenever the job is freed: after running, or dropped unrun.
struct FinishSignal {
  std::shared_ptr<Waiter> waiter;
  ~FinishSignal() {
    std::lock_guard<std::mutex> lock(waiter->mutex);
    waiter->done = true;
    waiter->finished.notify_all();
  }
};

}  // namespace

bool RunOnWindowThreadAndWait(const JobPoster& poster, std::function<void()> job) {
  auto waiter = std::make_shared<Waiter>();
  // Built in place: a temporary FinishSignal would signal "done" when it dies, before the job ran.
  auto signal = std::make_shared<FinishSignal>();
  signal->waiter = waiter;
  poster.Post([signal, waiter, job = std::move(job)] {
    job();
    std::lock_guard<std::mutex> lock(waiter->mutex);
    waiter->ran = true;
  });
  signal.reset();  // from here on only the job holds it
  std::unique_lock<std::mutex> lock(waiter->mutex);
  waiter->finished.wait(lock, [&] { return waiter->done; });
  return waiter->ran;
}
