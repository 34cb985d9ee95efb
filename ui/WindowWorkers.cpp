#include "ui/WindowWorkers.h"

#include <windows.h>
#include <process.h>

#include "zuvo/platform/ThreadGuard.h"

namespace {

struct WorkerStart {
  std::function<void()> work;
  std::function<void()> finished;
};

unsigned __stdcall RunWorker(void* parameter) {
  auto* start = static_cast<WorkerStart*>(parameter);
  RunGuarded("window worker", start->work);
  start->work = nullptr;  // what the work captured goes before the owner may go
  std::function<void()> finished = std::move(start->finished);
  delete start;
  finished();
  return 0;
}

}  // namespace

WindowWorkers::WindowWorkers() : shared_(std::make_shared<Shared>()) {}

WindowWorkers::~WindowWorkers() { WaitUntilAtMost(0); }

void WindowWorkers::Start(std::function<void()> work) {
  {
    MutexLock lock(shared_->mutex);
    ++shared_->running;
  }
  auto* start = new WorkerStart{std::move(work), [shared = shared_] {
                                  MutexLock lock(shared->mutex);
                                  --shared->running;
                                  shared->finished.notify_all();
                                }};
  // A thread of the C runtime, its handle closed at once: nothing joins it, and a finished
  // worker leaves nothing behind.
  const uintptr_t thread = _beginthreadex(nullptr, 0, RunWorker, start, 0, nullptr);
  if (thread) {
    CloseHandle(reinterpret_cast<HANDLE>(thread));
    return;
  }
  // No thread: the work runs here rather than not at all.
  RunWorker(start);
}

int WindowWorkers::Running() const {
  MutexLock lock(shared_->mutex);
  return shared_->running;
}

void WindowWorkers::WaitUntilAtMost(int count) {
  MutexLock lock(shared_->mutex);
  while (shared_->running > count) shared_->finished.wait(shared_->mutex);
}
