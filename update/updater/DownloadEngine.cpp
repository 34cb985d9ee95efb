#include "update/updater/DownloadEngine.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <thread>
#include <vector>

#include "update/updater/DownloadPlan.h"
#include "zuvo/platform/Clock.h"
#include "zuvo/platform/File.h"
#include "zuvo/platform/Http.h"

// What the task's threads share. The task thread asks for the size, plans or loads the
// ranges and runs one connection thread per unfinished range; each connection alone writes
// its range's `done`, and the caller's thread reads the ranges only after joining them all.
struct RunningDownload {
  DownloadTask task;
  bool resume = false;
  HttpCancellation cancellation;
  std::atomic<bool> stopping{false};
  std::mutex waitLock;
  std::condition_variable wake;  // ends a pause between attempts at once

  int64_t size = -1;  // -1 while unknown
  bool rangesAccepted = false;
  std::vector<ByteRange> ranges;
  std::atomic<int64_t> done{0};
  std::atomic<bool> finished{false};
  PositionedFile file;
  std::thread worker;
};

namespace {

constexpr int64_t kLongestUnwrittenMs = 250;

// The value of the header `name` (any case) in a raw header block; empty when absent.
std::string HeaderValue(const std::string& headers, const std::string& name) {
  size_t lineStart = 0;
  while (lineStart < headers.size()) {
    size_t lineEnd = headers.find("\r\n", lineStart);
    if (lineEnd == std::string::npos) lineEnd = headers.size();
    const std::string line = headers.substr(lineStart, lineEnd - lineStart);
    const size_t colon = line.find(':');
    if (colon == name.size() && std::equal(name.begin(), name.end(), line.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        })) {
      const size_t valueStart = line.find_first_not_of(' ', colon + 1);
      return valueStart == std::string::npos ? "" : line.substr(valueStart);
    }
    lineStart = lineEnd + 2;
  }
  return "";
}

// "bytes A-B/T" or "bytes */T": the first byte (-1 for "*") and the total (-1 when unknown).
bool ParseContentRange(const std::string& value, int64_t* first, int64_t* total) {
  if (value.compare(0, 6, "bytes ") != 0) return false;
  const size_t slash = value.find('/');
  if (slash == std::string::npos) return false;
  const std::string span = value.substr(6, slash - 6), size = value.substr(slash + 1);
  *first = span == "*" ? -1 : std::atoll(span.c_str());
  *total = size == "*" ? -1 : std::atoll(size.c_str());
  return span == "*" || std::isdigit(static_cast<unsigned char>(span[0]));
}

bool WaitBeforeRetry(RunningDownload* run) {
  std::unique_lock<std::mutex> hold(run->waitLock);
  run->wake.wait_for(hold, std::chrono::milliseconds(run->task.settings.retryDelayMs),
                     [run] { return run->stopping.load(); });
  return !run->stopping;
}

// Another attempt after `failures` failed ones, once the pause between attempts is over?
bool MayRetry(RunningDownload* run, int failures) {
  const int retries = run->task.settings.retries;
  if (run->stopping || (retries > 0 && failures > retries)) return false;
  return WaitBeforeRetry(run);
}

RawHttpRequest PackageRequest(RunningDownload* run) {
  RawHttpRequest request;
  request.url = run->task.url;
  request.timeoutMilliseconds = run->task.settings.requestTimeoutMs;
  request.cancellation = &run->cancellation;
  return request;
}

// Asks for the head of the package: its length, and whether the server takes ranges. A
// server that says nothing of ranges gets one connection for the whole body.
bool QuerySize(RunningDownload* run) {
  RawHttpRequest request = PackageRequest(run);
  request.method = "HEAD";
  RawHttpResponse head;
  if (!PerformRawHttpRequest(request, &head) || head.status != 200) return false;
  const std::string length = HeaderValue(head.headers, "Content-Length");
  run->size = length.empty() ? -1 : std::atoll(length.c_str());
  run->rangesAccepted = run->size > 0 && HeaderValue(head.headers, "Accept-Ranges").find("bytes") != std::string::npos;
  return true;
}

// One request for the rest of range `index`, written into the file as it comes. True when
// the request ended well; the range may still be short (a server that stopped early).
bool FetchOnce(RunningDownload* run, size_t index) {
  ByteRange& range = run->ranges[index];
  if (!run->rangesAccepted && range.done > 0) {
    // Without ranges a broken transfer can only begin again.
    run->done -= range.done;
    range.done = 0;
  }
  const int64_t from = range.start + range.done;
  RawHttpRequest request = PackageRequest(run);
  if (run->rangesAccepted) {
    request.headers.emplace_back("Range", "bytes=" + std::to_string(from) + "-" + std::to_string(range.end - 1));
  }
  std::string buffer;
  bool writeFailed = false;
  auto flush = [&] {
    if (buffer.empty() || writeFailed) return;
    if (!run->file.WriteAt(range.start + range.done, buffer)) {
      writeFailed = true;
      return;
    }
    range.done += int64_t(buffer.size());
    run->done += int64_t(buffer.size());
    buffer.clear();
  };
  bool headChecked = false;
  int64_t flushDue = SteadyMilliseconds() + kLongestUnwrittenMs;
  request.bodySink = [&](const RawHttpResponse& head, std::string_view piece) {
    if (run->stopping) return false;
    if (!headChecked) {
      int64_t first = -1, total = -1;
      const bool rightRange = head.status == 206 &&
                              ParseContentRange(HeaderValue(head.headers, "Content-Range"), &first, &total) &&
                              first == from && total == run->size;
      if (run->rangesAccepted ? !rightRange : head.status != 200) return false;
      headChecked = true;
    }
    if (range.end >= 0) {
      const int64_t room = range.end - range.start - range.done - int64_t(buffer.size());
      piece = piece.substr(0, size_t(std::max<int64_t>(0, std::min<int64_t>(room, int64_t(piece.size())))));
    }
    buffer.append(piece);
    // A slow server still shows progress: what came is written at least a few times a second.
    if (int64_t(buffer.size()) >= run->task.settings.writeBufferBytes || SteadyMilliseconds() >= flushDue) {
      flush();
      flushDue = SteadyMilliseconds() + kLongestUnwrittenMs;
    }
    return !writeFailed;
  };
  RawHttpResponse response;
  // An answer without a body never reaches the sink: its status is checked here.
  bool ok = PerformRawHttpRequest(request, &response) && response.status == (run->rangesAccepted ? 206 : 200);
  flush();  // what arrived before a failure is good as far as it goes
  if (ok && range.end < 0) range.end = range.start + range.done;  // the body's end is the package's end
  return ok && !writeFailed;
}

void FetchRange(RunningDownload* run, size_t index) {
  int failures = 0;
  while (!run->stopping && !RangeComplete(run->ranges[index])) {
    FetchOnce(run, index);
    if (RangeComplete(run->ranges[index])) break;
    if (!MayRetry(run, ++failures)) return;
  }
}

bool LoadSavedRanges(RunningDownload* run) {
  std::string text;
  SavedDownload saved;
  const std::string& target = run->task.targetPath;
  if (!run->resume || !run->rangesAccepted || !ReadWholeFile(SavedDownloadPath(target), &text) ||
      !ParseSavedDownload(text, &saved) || saved.url != run->task.url || saved.size != run->size ||
      FileSize(target) != run->size)
    return false;
  run->ranges = saved.ranges;
  return true;
}

void RunTask(RunningDownload* run) {
  for (int failures = 0; !QuerySize(run);) {
    if (!MayRetry(run, ++failures)) return;
  }
  const std::string& target = run->task.targetPath;
  const bool resumed = LoadSavedRanges(run);
  if (!resumed) {
    RemoveFile(SavedDownloadPath(target));
    RemoveFile(target);
    const DownloadSettings& settings = run->task.settings;
    run->ranges = run->rangesAccepted ? PlanRanges(run->size, settings.connections, settings.smallestRangeBytes)
                                      : WholeBodyRange(run->size);
  }
  if (!run->file.Open(target) || (!resumed && run->size > 0 && !run->file.Resize(run->size))) return;
  run->done = BytesDone(run->ranges);
  if (run->size >= 0) run->task.onEvent(kDownloadSizeKnown, run->size);

  std::vector<std::thread> connections;
  for (size_t i = 0; i < run->ranges.size(); ++i) {
    if (!RangeComplete(run->ranges[i])) connections.emplace_back(FetchRange, run, i);
  }
  for (std::thread& connection : connections) connection.join();
  if (run->stopping) return;
  for (const ByteRange& range : run->ranges) {
    if (!RangeComplete(range)) return;  // a range gave up: the task stays where it is
  }
  run->file.Close();
  RemoveFile(SavedDownloadPath(target));
  if (run->size < 0) {
    run->size = run->done;
    run->task.onEvent(kDownloadSizeKnown, run->size);
  }
  run->finished = true;
  run->task.onEvent(kDownloadFinished, 0);
}

// Ends the task's threads; the caller owns the ranges afterwards.
void EndThreads(RunningDownload* run) {
  {
    std::lock_guard<std::mutex> hold(run->waitLock);
    run->stopping = true;
  }
  run->wake.notify_all();
  run->cancellation.Cancel();
  if (run->worker.joinable()) run->worker.join();
  run->file.Close();
}

}  // namespace

DownloadEngine::~DownloadEngine() { StopTask(); }

bool DownloadEngine::Start(const DownloadTask& task, bool resume) {
  StopTask();
  auto run = std::make_shared<RunningDownload>();
  run->task = task;
  if (!run->task.onEvent) run->task.onEvent = [](int, int64_t) {};
  run->resume = resume;
  if (!resume) {
    RemoveFile(SavedDownloadPath(task.targetPath));
    RemoveFile(task.targetPath);
  }
  {
    std::lock_guard<std::mutex> hold(speedLock_);
    speed_.Reset();
  }
  run->worker = std::thread(RunTask, run.get());
  running_ = std::move(run);
  return true;
}

bool DownloadEngine::AddTask(const DownloadTask& task) { return Start(task, false); }

bool DownloadEngine::ResumeTask(const DownloadTask& task) { return Start(task, true); }

bool DownloadEngine::StopTask() {
  if (!running_) return false;
  std::shared_ptr<RunningDownload> run = std::move(running_);
  EndThreads(run.get());
  if (run->finished || !run->rangesAccepted || run->size <= 0 || run->ranges.empty()) return false;
  const SavedDownload saved{run->task.url, run->size, run->ranges};
  return ReplaceWholeFile(SavedDownloadPath(run->task.targetPath), FormatSavedDownload(saved));
}

void DownloadEngine::CancelTask() {
  if (!running_) return;
  std::shared_ptr<RunningDownload> run = std::move(running_);
  EndThreads(run.get());
  RemoveFile(SavedDownloadPath(run->task.targetPath));
  RemoveFile(run->task.targetPath);
}

bool DownloadEngine::HasSavedTask(const std::string& targetPath, const std::string& url) {
  std::string text;
  SavedDownload saved;
  return ReadWholeFile(SavedDownloadPath(targetPath), &text) && ParseSavedDownload(text, &saved) && saved.url == url &&
         FileSize(targetPath) == saved.size;
}

int64_t DownloadEngine::BytesDone() const { return running_ ? running_->done.load() : 0; }

int64_t DownloadEngine::TaskSpeed() {
  if (!running_) return 0;
  std::lock_guard<std::mutex> hold(speedLock_);
  return speed_.Sample(SteadyMilliseconds(), running_->done);
}
