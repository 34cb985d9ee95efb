/*
 * Counts calls per binding so that Bind can block until those on the replaced engine have left.
 */
#include "engine/RobotBinding.h"

RobotBinding::Call::Call(RobotBinding& binding) : binding_(binding) {
  MutexLock lock(binding_.mutex_);
  engine_ = binding_.engine_;
  generation_ = binding_.generation_;
  ++binding_.callsOnCurrent_;
}

RobotBinding::Call::~Call() {
  MutexLock lock(binding_.mutex_);
  if (generation_ == binding_.generation_) {
    --binding_.callsOnCurrent_;
  } else {
    --binding_.callsOnEarlier_;
    binding_.callLeft_.notify_all();
  }
}

void RobotBinding::Bind(RobotEngine* engine) {
  MutexLock lock(mutex_);
  engine_ = engine;
  ++generation_;
  // Calls now open belong to the old engine; their destructors see a stale generation and count
  // down here.
  callsOnEarlier_ += callsOnCurrent_;
  callsOnCurrent_ = 0;
  while (callsOnEarlier_ > 0) callLeft_.wait(mutex_);
}
