// The engine that threads the engine does not own reach it through: the client's poll
// threads and the threads plug-ins start. Bind replaces the engine and waits until every
// call that entered on an earlier binding has left, so the earlier engine may be destroyed
// afterwards. Calls entering meanwhile see the new engine and are not waited for.
#pragma once

#include <condition_variable>
#include <cstdint>

#include "zuvo/platform/ThreadAnnotations.h"

struct RobotEngine;

class RobotBinding {
 public:
  // One call: engine() stays valid until the Call is destroyed; null when unbound.
  class Call {
   public:
    explicit Call(RobotBinding& binding);
    ~Call();
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;
    RobotEngine* engine() const { return engine_; }

   private:
    RobotBinding& binding_;
    RobotEngine* engine_;
    uint64_t generation_;
  };

  // Null unbinds. Must not be called inside a Call on the same binding, nor while a call
  // waits for the calling thread.
  void Bind(RobotEngine* engine);

 private:
  Mutex mutex_;
  std::condition_variable_any callLeft_;
  RobotEngine* engine_ ZUVO_GUARDED_BY(mutex_) = nullptr;
  uint64_t generation_ ZUVO_GUARDED_BY(mutex_) = 0;
  int callsOnCurrent_ ZUVO_GUARDED_BY(mutex_) = 0;
  int callsOnEarlier_ ZUVO_GUARDED_BY(mutex_) = 0;
};
