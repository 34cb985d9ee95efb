// Threads a window starts for work that waits on the network; each hands its result back
// through the window's jobs. A finished worker releases its thread at once, so a long session
// does not gather threads. The window thread never waits for a worker while the window lives:
// only the destructor waits, for workers that have done their work by then.
#pragma once
#include <condition_variable>
#include <functional>
#include <memory>

#include "zuvo/platform/ThreadAnnotations.h"

class WindowWorkers {
 public:
  WindowWorkers();
  // Waits until no worker runs.
  ~WindowWorkers();
  WindowWorkers(const WindowWorkers&) = delete;
  WindowWorkers& operator=(const WindowWorkers&) = delete;

  // Any thread. Runs `work` on a thread of its own; `work` is destroyed before the worker
  // counts as finished.
  void Start(std::function<void()> work);
  // Workers started and not yet finished.
  int Running() const;
  // Returns once at most `count` workers run: 1 from a worker that waits for all the others
  // (the end of a session, for the work that still uses what it frees), 0 from elsewhere.
  void WaitUntilAtMost(int count);

 private:
  struct Shared {
    Mutex mutex;
    std::condition_variable_any finished;
    int running ZUVO_GUARDED_BY(mutex) = 0;
  };

  // Shared with every worker: a finished worker still signals through it after the window
  // has been freed.
  std::shared_ptr<Shared> shared_;
};
