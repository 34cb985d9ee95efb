/*
 * Terminal output and input for the console. Every output line is converted and then written under
 * one mutex, so lines from several threads never interleave. The stop flag is set by the installed
 * terminal stop handler. InputLines has a detached thread that queues converted stdin lines and
 * notifies a condition variable, and Next takes queued lines, reports the end, or returns on a
 * stop or cancel, looking again every 200 ms.
 */
#include "app/console/ConsoleIo.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <thread>

#include "zuvo/platform/ThreadGuard.h"

namespace {

Mutex gWriteMutex;  // one line at a time on both streams
std::atomic<bool> gStopRequested{false};  // lock-free, so a signal handler may set it

void MarkStopRequested() { gStopRequested = true; }

// Every '\r' is dropped, so "\r\n" becomes "\n" and a lone '\r' disappears.
std::string WithPlainLineEnds(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c != '\r') out += c;
  }
  return out;
}

void WriteLine(std::FILE* stream, std::string_view gbk) {
  // Conversion happens before the lock is taken, so the lock covers only the write and the flush;
  // the flush makes each line appear at once even when the stream is a pipe.
  std::string line = ToTerminalText(WithPlainLineEnds(gbk)) + "\n";
  MutexLock lock(gWriteMutex);
  std::fwrite(line.data(), 1, line.size(), stream);
  std::fflush(stream);
}

}  // namespace

void WriteOutputLine(std::string_view gbk) { WriteLine(stdout, gbk); }
void WriteErrorLine(std::string_view gbk) { WriteLine(stderr, gbk); }

void WriteMessageBox(std::string_view title, std::string_view text) {
  WriteErrorLine("[" + std::string(title) + "] " + std::string(text));
}

void InstallStopSignals() { InstallTerminalStopHandler(MarkStopRequested); }

bool StopRequested() { return gStopRequested; }

void InputLines::Start() {
  // Detached, so the thread can stay blocked in getline without being joined; RunGuarded reports
  // what it throws under "console input".
  std::thread([this] { RunGuarded("console input", [this] { ReadAll(); }); }).detach();
}

void InputLines::ReadAll() {
  std::string line;
  while (std::getline(std::cin, line)) {
    // Strips the '\r' of input that ends its lines with "\r\n".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    MutexLock lock(mutex_);
    lines_.push_back(FromTerminalText(line));
    changed_.notify_all();
  }
  // Once getline fails, at end of input or on an error, ended_ wakes any waiter; Next returns kEnd
  // only after the queue is drained.
  MutexLock lock(mutex_);
  ended_ = true;
  changed_.notify_all();
}

LineWait InputLines::Next(std::string* line, const std::atomic<bool>* cancelled) {
  MutexLock lock(mutex_);
  for (;;) {
    // A stop or cancel is checked before the queue, so lines still queued are not handed out after
    // a stop; a null cancelled is never read.
    if (StopRequested() || (cancelled && *cancelled)) return LineWait::kStopped;
    if (!lines_.empty()) {
      *line = std::move(lines_.front());
      lines_.pop_front();
      return LineWait::kLine;
    }
    if (ended_) return LineWait::kEnd;
    // Signals (and a cancel) cannot notify a condition variable, so look again now and then.
    changed_.wait_for(mutex_, std::chrono::milliseconds(200));
  }
}
