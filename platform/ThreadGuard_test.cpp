/*
 * Runs each case's body on its own thread through RunGuarded, collecting report lines in a sink,
 * then checks that the return value is true only for the body that does not throw and that exactly
 * one expected line, or none, was reported.
 */
#include "zuvo/platform/ThreadGuard.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Whatever a thread's work throws, the thread ends, the process goes on and one line names it.
TEST(RunGuarded, ALeakingThrowEndsOnlyItsThreadWithOneLine) {
  struct Case {
    std::function<void()> body;
    std::string line;
  };
  const Case cases[] = {
      {[] { throw std::runtime_error("no reply"); }, "thread worker ended by exception: no reply"},
      {[] { throw std::bad_alloc(); }, "thread worker ended by exception: std::bad_alloc"},
      {[] { throw 42; }, "thread worker ended by unknown exception"},
      {[] {}, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines;
    SetThreadFailureSink([&](const std::string& line) { lines.push_back(line); });
    bool ranThrough = false;
    std::thread thread([&] { ranThrough = RunGuarded("worker", c.body); });
    thread.join();
    // The sink holds a reference to this round's lines, so it is cleared before that vector goes
    // out of scope.
    SetThreadFailureSink(nullptr);
    EXPECT_EQ(ranThrough, c.line.empty()) << c.line;
    EXPECT_EQ(lines, c.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.line});
  }
}

}  // namespace
