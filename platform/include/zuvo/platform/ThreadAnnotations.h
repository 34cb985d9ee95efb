// Lock annotations that clang's -Wthread-safety checks (empty for other compilers), and the
// annotated mutex that every piece of shared data sits beside.
#pragma once

#include <mutex>

#if defined(__clang__)
#define ZUVO_THREAD_ATTRIBUTE(x) __attribute__((x))
#else
#define ZUVO_THREAD_ATTRIBUTE(x)
#endif

#define ZUVO_CAPABILITY(x) ZUVO_THREAD_ATTRIBUTE(capability(x))
#define ZUVO_SCOPED_CAPABILITY ZUVO_THREAD_ATTRIBUTE(scoped_lockable)
#define ZUVO_ACQUIRE(...) ZUVO_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
#define ZUVO_RELEASE(...) ZUVO_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))
#define ZUVO_GUARDED_BY(x) ZUVO_THREAD_ATTRIBUTE(guarded_by(x))
#define ZUVO_PT_GUARDED_BY(x) ZUVO_THREAD_ATTRIBUTE(pt_guarded_by(x))
#define ZUVO_REQUIRES(...) ZUVO_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
#define ZUVO_EXCLUDES(...) ZUVO_THREAD_ATTRIBUTE(locks_excluded(__VA_ARGS__))
#define ZUVO_NO_THREAD_SAFETY_ANALYSIS ZUVO_THREAD_ATTRIBUTE(no_thread_safety_analysis)

// BasicLockable, so std::condition_variable_any can wait on it.
class ZUVO_CAPABILITY("mutex") Mutex {
 public:
  void lock() ZUVO_ACQUIRE() { mutex_.lock(); }
  void unlock() ZUVO_RELEASE() { mutex_.unlock(); }

 private:
  std::mutex mutex_;
};

class ZUVO_SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& mutex) ZUVO_ACQUIRE(mutex) : mutex_(mutex) { mutex_.lock(); }
  ~MutexLock() ZUVO_RELEASE() { mutex_.unlock(); }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

 private:
  Mutex& mutex_;
};
