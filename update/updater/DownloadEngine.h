// Our download engine: one task at a time, fetched over several connections that each ask
// the server for a byte range of their own and write it into the target file at its place.
// A pause ends the connections and leaves a small state file beside the target; a resume,
// also by an engine of a later run of the program, goes on from it. A server that refuses the
// head request, names no usable size or does not keep to ranges is asked for the whole body
// with one plain GET, whose own answer names the size. A package whose address, size or
// validator (ETag, Last-Modified) changed since the pause is fetched again from its start. A
// task that cannot end well says why with a failure event instead of asking for ever.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "update/updater/UpdateFigures.h"
#include "zuvo/platform/ThreadAnnotations.h"

struct DownloadSettings {
  int64_t smallestRangeBytes = 4096;  // a range is never cut smaller for a connection of its own
  int connections = 5;
  int retries = 0;                  // further attempts at a failed range or size query; 0 = while the task runs
  int retryDelayMs = 5000;          // pause before such an attempt
  int requestTimeoutMs = 10000;     // a request that gets no answer or no byte for this long fails
  int64_t writeBufferBytes = 40960; // what a connection collects before it writes to the file
};

enum DownloadEvent {
  kDownloadSizeKnown = 3,  // value: the package's size in bytes
  kDownloadFinished = 4,   // value: 0; the whole package is in the file
  kDownloadFailed = 5,     // value: a DownloadFailure; the task has ended and will not go on
};

enum DownloadFailure {
  kDownloadRefused = 1,     // the server answered the package's address with an error
  kDownloadTooLarge = 2,    // the server names a size beyond kMostPackageBytes, or sends more
  kDownloadEmpty = 3,       // the server's package has no bytes
  kDownloadNotWritten = 4,  // the target file could not be made or written
  kDownloadGaveUp = 5,      // the task's retries are spent without the package
};

// No package of ours is larger: the archiver unpacks at most 256 MiB in all, and a zip of
// stored entries is that plus its headers (1,000 entries at most).
constexpr int64_t kMostPackageBytes = int64_t(257) << 20;

struct DownloadTask {
  std::string url;
  std::string targetPath;  // GBK
  DownloadSettings settings;
  // Called on one of the engine's threads; it must only store what it is given.
  std::function<void(int event, int64_t value)> onEvent;
};

struct RunningDownload;

// Every member is called from one thread (the window's); the work runs on threads of the
// engine, which end, within about a second, at StopTask or at the engine's end.
class DownloadEngine {
 public:
  DownloadEngine() = default;
  DownloadEngine(const DownloadEngine&) = delete;
  DownloadEngine& operator=(const DownloadEngine&) = delete;
  // Stops a running task keeping its state, as StopTask does.
  ~DownloadEngine();

  // Starts the task afresh: an old target file and its state are removed first.
  bool AddTask(const DownloadTask& task);
  // Ends the task's connections and saves its state beside the target; false when no task
  // ran or its state could not be saved (a resume then starts over).
  bool StopTask();
  // Goes on from the state saved beside the target; without a usable one, starts afresh.
  bool ResumeTask(const DownloadTask& task);
  // Stops the task and removes the target file and its state.
  void CancelTask();

  // Whether a pause left a usable state for `url` beside `targetPath`, with the file it describes.
  static bool HasSavedTask(const std::string& targetPath, const std::string& url);

  int64_t BytesDone() const;
  // Bytes per second over the last seconds: of the task, and of all tasks (only ever one).
  int64_t TaskSpeed();
  int64_t TotalSpeed() { return TaskSpeed(); }

 private:
  bool Start(const DownloadTask& task, bool resume);

  std::shared_ptr<RunningDownload> running_;
  Mutex speedLock_;
  SpeedMeter speed_ ZUVO_GUARDED_BY(speedLock_);
};
