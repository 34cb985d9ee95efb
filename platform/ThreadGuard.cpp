#include "zuvo/platform/ThreadGuard.h"

#include <cstdio>
#include <exception>
#include <mutex>

namespace {

std::mutex gSinkLock;
std::function<void(const std::string& line)> gSink;  // empty: standard error

void Report(const std::string& line) noexcept {
  try {
    std::function<void(const std::string&)> sink;
    {
      std::lock_guard<std::mutex> hold(gSinkLock);
      sink = gSink;
    }
    if (sink) return sink(line);
  } catch (...) {
    // A sink that fails itself leaves standard error.
  }
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

}  // namespace

bool RunGuarded(const char* threadName, const std::function<void()>& body) noexcept {
  const char* caught = nullptr;
  std::string what;
  try {
    body();
    return true;
  } catch (const std::exception& error) {
    caught = "exception";
    try {
      what = error.what();
    } catch (...) {
    }
  } catch (...) {
    caught = "unknown exception";
  }
  try {
    Report(std::string("thread ") + threadName + " ended by " + caught + (what.empty() ? "" : ": " + what));
  } catch (...) {
    // Out of memory even for the line: the thread still ends quietly.
  }
  return false;
}

void SetThreadFailureSink(std::function<void(const std::string& line)> sink) {
  std::lock_guard<std::mutex> hold(gSinkLock);
  gSink = std::move(sink);
}
