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
#include "zuvo/platform/ThreadGuard.h"

// What the task's threads share. The task thread asks for the head, plans or loads the
// ranges and runs one connection thread per unfinished range; each connection alone writes
// its range's `done`, and the task thread reads the ranges only after joining them all. When
// ranges turn out not to work, the task thread itself fetches the whole body with one GET.
struct RunningDownload {
  DownloadTask task;
  bool resume = false;
  HttpCancellation cancellation;       // every request of the task
  HttpCancellation rangeCancellation;  // the range requests, also when ranges turn out of no use
  std::atomic<bool> stopping{false};
  Mutex waitLock;                     // held while a flag the waits look at is set
  std::condition_variable_any wake;  // ends a pause between attempts at once

  int64_t size = -1;  // -1 while unknown
  int64_t sizeReported = -1;
  bool rangesAccepted = false;
  std::string validator;  // the package's ETag or Last-Modified from the head; may be empty
  std::vector<ByteRange> ranges;
  std::atomic<int64_t> done{0};
  std::atomic<bool> finished{false};
  std::atomic<bool> rangesUnusable{false};  // a range answer showed that ranges do not work here
  std::atomic<int> failure{0};              // a DownloadFailure that has ended the task
  PositionedFile file;
  std::thread worker;
};

namespace {

constexpr int64_t kLongestUnwrittenMs = 250;

// What one answer of the server means for the task.
enum class Answer { kGood, kTryAgain, kRangesUnusable, kFailed };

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

// A count of bytes in decimal digits; -1 for anything else. Counts past any package read as
// kMostPackageBytes + 1, so that a huge one cannot overflow.
int64_t ParseByteCount(const std::string& text) {
  if (text.empty() || text.size() > 30) return -1;
  int64_t value = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
    value = std::min(value * 10 + (c - '0'), kMostPackageBytes + 1);
  }
  return value;
}

// "bytes A-B/T" or "bytes */T": the first byte (-1 for "*") and the total (-1 when unknown).
bool ParseContentRange(const std::string& value, int64_t* first, int64_t* total) {
  if (value.compare(0, 6, "bytes ") != 0) return false;
  const size_t slash = value.find('/');
  if (slash == std::string::npos) return false;
  const std::string span = value.substr(6, slash - 6), size = value.substr(slash + 1);
  *first = span == "*" ? -1 : ParseByteCount(span.substr(0, span.find('-')));
  *total = size == "*" ? -1 : ParseByteCount(size);
  return span == "*" || *first >= 0;
}

// A strong ETag, else Last-Modified: what If-Range may name. A weak ETag cannot be used there.
std::string Validator(const std::string& headers) {
  const std::string etag = HeaderValue(headers, "ETag");
  if (!etag.empty() && etag.compare(0, 2, "W/") != 0) return etag;
  return HeaderValue(headers, "Last-Modified");
}

// Whether the connections should end: the task stops or failed, or ranges proved of no use.
bool Abandoned(const RunningDownload* run) {
  return run->stopping || run->failure != 0 || (run->rangesAccepted && run->rangesUnusable);
}

// Sets `flag` and wakes the connections that wait for their next attempt.
void Signal(RunningDownload* run, const std::function<void()>& flag) {
  {
    MutexLock hold(run->waitLock);
    flag();
  }
  run->wake.notify_all();
  run->rangeCancellation.Cancel();
}

Answer Fail(RunningDownload* run, DownloadFailure reason) {
  Signal(run, [&] {
    int none = 0;
    run->failure.compare_exchange_strong(none, reason);
  });
  return Answer::kFailed;
}

Answer GiveUpRanges(RunningDownload* run) {
  Signal(run, [&] { run->rangesUnusable = true; });
  return Answer::kRangesUnusable;
}

// Another attempt after `failures` failed ones, once the pause between attempts is over?
bool MayRetry(RunningDownload* run, int failures) {
  const int retries = run->task.settings.retries;
  if (Abandoned(run) || (retries > 0 && failures > retries)) return false;
  MutexLock hold(run->waitLock);
  run->wake.wait_for(run->waitLock, std::chrono::milliseconds(run->task.settings.retryDelayMs),
                     [run] { return Abandoned(run); });
  return !Abandoned(run);
}

// A refusal stands; a server that is busy or slow may answer the next time.
Answer JudgeErrorStatus(RunningDownload* run, int status) {
  const bool refused = status >= 400 && status < 500 && status != 408 && status != 429;
  return refused ? Fail(run, kDownloadRefused) : Answer::kTryAgain;
}

// The task thread only: the window hears of each size once.
void ReportSize(RunningDownload* run, int64_t size) {
  if (size == run->sizeReported) return;
  run->sizeReported = size;
  run->task.onEvent(kDownloadSizeKnown, size);
}

// A range request must be answered with exactly the bytes asked for of a package of the size
// the head named; anything else (the whole body, another range or size, "not satisfiable")
// means ranges cannot be trusted here, or the package changed.
Answer JudgeRangeAnswer(RunningDownload* run, const RawHttpResponse& head, int64_t from) {
  if (head.status == 206) {
    int64_t first = -1, total = -1;
    const bool right = ParseContentRange(HeaderValue(head.headers, "Content-Range"), &first, &total) &&
                       first == from && total == run->size;
    return right ? Answer::kGood : GiveUpRanges(run);
  }
  if (head.status == 200 || head.status == 416) return GiveUpRanges(run);
  return JudgeErrorStatus(run, head.status);
}

// The whole body's answer names the package's size itself, when it names one.
Answer JudgeWholeAnswer(RunningDownload* run, const RawHttpResponse& head, ByteRange* range) {
  if (head.status != 200) return JudgeErrorStatus(run, head.status);
  const int64_t size = ParseByteCount(HeaderValue(head.headers, "Content-Length"));
  if (size < 0) return Answer::kGood;  // none: the body's end tells
  if (size > kMostPackageBytes) return Fail(run, kDownloadTooLarge);
  if (size == 0) return Fail(run, kDownloadEmpty);
  range->end = size;
  run->size = size;
  ReportSize(run, size);
  return Answer::kGood;
}

RawHttpRequest PackageRequest(RunningDownload* run, HttpCancellation* cancellation) {
  RawHttpRequest request;
  request.url = run->task.url;
  request.timeoutMilliseconds = run->task.settings.requestTimeoutMs;
  request.cancellation = cancellation;
  return request;
}

// Asks for the head of the package. A server that answers it with a size we can take and
// says it takes ranges gets several connections; any other is asked for the whole body with
// one plain GET, whose own answer names the size. False when the task ends meanwhile.
bool QueryHead(RunningDownload* run) {
  RawHttpRequest request = PackageRequest(run, &run->cancellation);
  request.method = "HEAD";
  RawHttpResponse head;
  for (int failures = 0; !PerformRawHttpRequest(request, &head);) {
    if (!MayRetry(run, ++failures)) return false;
  }
  const int64_t size = ParseByteCount(HeaderValue(head.headers, "Content-Length"));
  run->rangesAccepted = head.status == 200 && size > 0 && size <= kMostPackageBytes &&
                        HeaderValue(head.headers, "Accept-Ranges").find("bytes") != std::string::npos;
  if (run->rangesAccepted) {
    run->size = size;
    run->validator = Validator(head.headers);
  }
  return true;
}

// One request for the rest of range `index` (or, without ranges, for the whole body), written
// into the file as it comes. A good answer may still leave the range short (a server that
// stopped early).
Answer FetchOnce(RunningDownload* run, size_t index) {
  ByteRange& range = run->ranges[index];
  const bool ranged = run->rangesAccepted;
  if (!ranged && range.done > 0) {
    // Without ranges a broken transfer can only begin again.
    run->done -= range.done;
    range.done = 0;
  }
  const int64_t from = range.start + range.done;
  RawHttpRequest request = PackageRequest(run, ranged ? &run->rangeCancellation : &run->cancellation);
  if (ranged) {
    request.headers.emplace_back("Range", "bytes=" + std::to_string(from) + "-" + std::to_string(range.end - 1));
    // Bytes of another package than the one planned for come as a whole body, not as a range.
    if (!run->validator.empty()) request.headers.emplace_back("If-Range", run->validator);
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
  bool judged = false;
  Answer answer = Answer::kTryAgain;
  auto judge = [&](const RawHttpResponse& head) {
    judged = true;
    answer = ranged ? JudgeRangeAnswer(run, head, from) : JudgeWholeAnswer(run, head, &range);
  };
  int64_t flushDue = SteadyMilliseconds() + kLongestUnwrittenMs;
  request.bodySink = [&](const RawHttpResponse& head, std::string_view piece) {
    if (Abandoned(run)) return false;
    if (!judged) judge(head);
    if (answer != Answer::kGood) return false;
    const int64_t room = (range.end >= 0 ? range.end - range.start : kMostPackageBytes) - range.done -
                         int64_t(buffer.size());
    if (range.end < 0 && int64_t(piece.size()) > room) {
      answer = Fail(run, kDownloadTooLarge);
      return false;
    }
    piece = piece.substr(0, size_t(std::max<int64_t>(0, std::min<int64_t>(room, int64_t(piece.size())))));
    buffer.append(piece);
    // A slow server still shows progress: what came is written at least a few times a second.
    if (int64_t(buffer.size()) >= run->task.settings.writeBufferBytes || SteadyMilliseconds() >= flushDue) {
      flush();
      flushDue = SteadyMilliseconds() + kLongestUnwrittenMs;
    }
    return !writeFailed;
  };
  RawHttpResponse response;
  const bool complete = PerformRawHttpRequest(request, &response);
  // An answer without a body never reaches the sink: it is judged here.
  if (!judged && response.status != 0) judge(response);
  flush();  // what arrived before a failure is good as far as it goes
  if (writeFailed) return Fail(run, kDownloadNotWritten);
  if (answer != Answer::kGood || !complete) return answer == Answer::kGood ? Answer::kTryAgain : answer;
  if (range.end < 0) {
    if (range.done == 0) return Fail(run, kDownloadEmpty);
    range.end = range.start + range.done;  // the body's end is the package's end
  }
  return Answer::kGood;
}

void FetchRange(RunningDownload* run, size_t index) {
  for (int failures = 0; !RangeComplete(run->ranges[index]);) {
    const Answer answer = FetchOnce(run, index);
    if (answer == Answer::kFailed || answer == Answer::kRangesUnusable) return;
    if (RangeComplete(run->ranges[index])) return;
    if (!MayRetry(run, ++failures)) return;
  }
}

bool LoadSavedRanges(RunningDownload* run) {
  std::string text;
  SavedDownload saved;
  const std::string& target = run->task.targetPath;
  // A state written before packages had validators names none; then the size has to do.
  if (!run->resume || !ReadWholeFile(SavedDownloadPath(target), &text) || !ParseSavedDownload(text, &saved) ||
      saved.url != run->task.url || saved.size != run->size ||
      (!saved.validator.empty() && saved.validator != run->validator) || FileSize(target) != run->size)
    return false;
  run->ranges = saved.ranges;
  return true;
}

// The package over several connections, each with its own range.
void FetchRanges(RunningDownload* run) {
  const std::string& target = run->task.targetPath;
  const bool resumed = LoadSavedRanges(run);
  if (!resumed) {
    RemoveFile(SavedDownloadPath(target));
    RemoveFile(target);
    const DownloadSettings& settings = run->task.settings;
    run->ranges = PlanRanges(run->size, settings.connections, settings.smallestRangeBytes);
  }
  if (!run->file.Open(target) || (!resumed && !run->file.Resize(run->size))) {
    Fail(run, kDownloadNotWritten);
    return;
  }
  run->done = BytesDone(run->ranges);
  ReportSize(run, run->size);

  std::vector<std::thread> connections;
  for (size_t i = 0; i < run->ranges.size(); ++i) {
    if (!RangeComplete(run->ranges[i])) {
      connections.emplace_back([run, i] { RunGuarded("download connection", [&] { FetchRange(run, i); }); });
    }
  }
  for (std::thread& connection : connections) connection.join();
}

// The whole body with one plain GET, on the task thread: its answer names the size.
void FetchWhole(RunningDownload* run) {
  const std::string& target = run->task.targetPath;
  run->rangesAccepted = false;
  run->file.Close();
  RemoveFile(SavedDownloadPath(target));
  run->size = -1;
  run->ranges = WholeBodyRange(-1);
  run->done = 0;
  if (!run->file.Open(target) || !run->file.Resize(0)) {
    Fail(run, kDownloadNotWritten);
    return;
  }
  FetchRange(run, 0);
  const ByteRange& whole = run->ranges[0];
  if (!RangeComplete(whole) || run->failure != 0) return;
  run->size = whole.end;
  // An earlier attempt that broke off may have left a longer tail.
  if (!run->file.Resize(run->size)) Fail(run, kDownloadNotWritten);
}

// Every task that ends of itself says how: the package is whole, or why it is not.
void Conclude(RunningDownload* run) {
  if (run->stopping) return;
  const bool whole = run->failure == 0 && !run->ranges.empty() &&
                     std::all_of(run->ranges.begin(), run->ranges.end(), RangeComplete);
  if (!whole) {
    int none = 0;
    run->failure.compare_exchange_strong(none, kDownloadGaveUp);  // the retries are spent
    run->file.Close();
    run->task.onEvent(kDownloadFailed, run->failure);
    return;
  }
  run->file.Close();
  RemoveFile(SavedDownloadPath(run->task.targetPath));
  ReportSize(run, run->size);
  run->finished = true;
  run->task.onEvent(kDownloadFinished, 0);
}

void RunTask(RunningDownload* run) {
  if (!QueryHead(run)) return Conclude(run);
  if (run->rangesAccepted) {
    FetchRanges(run);
    // A server that does not keep to its ranges, or a package that changed, gets one plain GET.
    if (!run->rangesUnusable || run->stopping || run->failure != 0) return Conclude(run);
  }
  FetchWhole(run);
  Conclude(run);
}

// Ends the task's threads; the caller owns the ranges afterwards.
void EndThreads(RunningDownload* run) {
  {
    MutexLock hold(run->waitLock);
    run->stopping = true;
  }
  run->wake.notify_all();
  run->cancellation.Cancel();
  run->rangeCancellation.Cancel();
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
    MutexLock hold(speedLock_);
    speed_.Reset();
  }
  run->worker = std::thread([task = run.get()] { RunGuarded("download", [&] { RunTask(task); }); });
  running_ = std::move(run);
  return true;
}

bool DownloadEngine::AddTask(const DownloadTask& task) { return Start(task, false); }

bool DownloadEngine::ResumeTask(const DownloadTask& task) { return Start(task, true); }

bool DownloadEngine::StopTask() {
  if (!running_) return false;
  std::shared_ptr<RunningDownload> run = std::move(running_);
  EndThreads(run.get());
  if (run->finished || run->failure != 0 || !run->rangesAccepted || run->rangesUnusable || run->size <= 0 ||
      run->ranges.empty())
    return false;
  const SavedDownload saved{run->task.url, run->size, run->validator, run->ranges};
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
  MutexLock hold(speedLock_);
  return speed_.Sample(SteadyMilliseconds(), running_->done);
}
