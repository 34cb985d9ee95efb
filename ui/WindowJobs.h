// Work handed from any thread to the window thread. The window thread owns a WindowJobs; a
// worker keeps a JobPoster (a copy is cheap) and posts closures through it. A job runs on
// the window thread and is freed there; a job posted after the WindowJobs has closed, or still
// queued when it closes, is freed without running, so nothing a worker posts outlives it. A
// window that owns one declares it after the members its jobs use, so that it closes first.
#pragma once
#include <windows.h>

#include <functional>
#include <memory>

struct JobTarget;

class JobPoster {
 public:
  JobPoster() = default;
  // Any thread. True when the job was queued; false when it was dropped (and freed).
  bool Post(std::function<void()> job) const;

 private:
  friend class WindowJobs;
  explicit JobPoster(std::shared_ptr<JobTarget> target) : target_(std::move(target)) {}
  std::shared_ptr<JobTarget> target_;
};

class WindowJobs {
 public:
  // Window thread: creates the message-only window that receives the jobs.
  WindowJobs();
  // Window thread: Close.
  ~WindowJobs();
  WindowJobs(const WindowJobs&) = delete;
  WindowJobs& operator=(const WindowJobs&) = delete;

  bool Ok() const;
  JobPoster Poster() const { return JobPoster(target_); }
  // Window thread: refuses later posts and frees the queued jobs without running them.
  void Close();

 private:
  std::shared_ptr<JobTarget> target_;
};

// True on the thread that made `window` (its window thread).
bool OnWindowThread(HWND window);
