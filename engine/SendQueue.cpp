/*
 * Holds outgoing items in a mutex-guarded deque and runs one thread that repeats a cycle until
 * asked to stop. A cycle copies the head, and removes it or counts a failure only afterwards, each
 * step under its own lock. The worker's waits sleep on a condition variable, so Stop cuts a
 * pending wait short and then joins the thread.
 */
#include "engine/SendQueue.h"

#include <chrono>

#include "zuvo/platform/ThreadGuard.h"

void SendQueue::Append(OutgoingMessage item) {
  MutexLock lock(mutex_);
  items_.push_back(std::move(item));
}

void SendQueue::AppendAll(std::vector<OutgoingMessage> items) {
  MutexLock lock(mutex_);
  for (OutgoingMessage& item : items) items_.push_back(std::move(item));
}

bool SendQueue::CopyHead(OutgoingMessage* head) const {
  MutexLock lock(mutex_);
  if (items_.empty()) return false;
  *head = items_.front();
  return true;
}

void SendQueue::RemoveHead() {
  MutexLock lock(mutex_);
  if (!items_.empty()) items_.pop_front();
}

int32_t SendQueue::CountFailedAttempt() {
  MutexLock lock(mutex_);
  // An empty queue gives -1 and changes nothing.
  if (items_.empty()) return -1;
  return ++items_.front().attempts;
}

size_t SendQueue::Size() const {
  MutexLock lock(mutex_);
  return items_.size();
}

std::vector<OutgoingMessage> SendQueue::Items() const {
  MutexLock lock(mutex_);
  return std::vector<OutgoingMessage>(items_.begin(), items_.end());
}

void SendWorker::Start(std::function<void(SendWorker& worker)> cycle) {
  // A second Start while a thread exists does nothing; Stop has to join it first.
  if (thread_.joinable()) return;
  // Cleared so a worker started again after Stop runs its loop.
  stopRequested_ = false;
  thread_ = std::thread([this, cycle = std::move(cycle)] {
    RunGuarded("send", [&] {
      while (!stopRequested_.load()) cycle(*this);
    });
  });
}

void SendWorker::Stop() {
  if (!thread_.joinable()) return;
  {
    MutexLock lock(wakeMutex_);
    // Set under wakeMutex_ so a Wait that has checked the flag but not yet slept cannot miss the
    // notify.
    stopRequested_ = true;
  }
  wake_.notify_all();
  // Blocks until the current cycle returns and the loop sees the flag.
  thread_.join();
}

bool SendWorker::Wait(int milliseconds) {
  MutexLock lock(wakeMutex_);
  // wait_for with a predicate returns the predicate's value, true once stopped, so the result is
  // negated; a stop during the 500 ms text delay returns false at once.
  return !wake_.wait_for(wakeMutex_, std::chrono::milliseconds(milliseconds),
                         [this] { return stopRequested_.load(); });
}
