#include "ui/WindowWorkers.h"

#include <thread>

#include "zuvo/platform/ThreadGuard.h"

WindowWorkers::WindowWorkers() : shared_(std::make_shared<Shared>()) {}

WindowWorkers::~WindowWorkers() { WaitUntilAtMost(0); }

void WindowWorkers::Start(std::function<void()> work) {
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    ++shared_->running;
  }
  std::thread([shared = shared_, work = std::move(work)]() mutable {
    RunGuarded("window worker", work);
    work = nullptr;  // what the work captured goes before the owner may go
    std::lock_guard<std::mutex> lock(shared->mutex);
    --shared->running;
    shared->finished.notify_all();
  }).detach();
}

int WindowWorkers::Running() const {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  return shared_->running;
}

void WindowWorkers::WaitUntilAtMost(int count) {
  std::unique_lock<std::mutex> lock(shared_->mutex);
  shared_->finished.wait(lock, [&] { return shared_->running <= count; });
}
