// A throw-away run directory with its "Thesaurus" folder, removed when the test ends, and a
// wait for a condition.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "zuvo/platform/Clock.h"
#include "zuvo/platform/File.h"
#include "zuvo/platform/Process.h"

// Waits for `condition` to hold. False only when it still does not after a deadline that only
// a hung test reaches, however slow the machine or the sanitizer.
inline bool WaitFor(const std::function<bool()>& condition) {
  const int64_t deadline = SteadyMilliseconds() + 120000;
  while (!condition()) {
    if (SteadyMilliseconds() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class TestRunDirectory {
 public:
  TestRunDirectory()
      : path_(RunDirectory() + "\\引擎测试" + std::to_string(RandomBetween(0, 1 << 30))) {
    EXPECT_TRUE(CreateFolderTree(path_ + "\\Thesaurus"));
  }
  ~TestRunDirectory() { RemoveFolderTree(path_); }
  const std::string& path() const { return path_; }
  std::string Thesaurus(const std::string& name) const { return path_ + "\\Thesaurus\\" + name + ".zc"; }
  void WriteThesaurus(const std::string& name, const std::string& content) const {
    ASSERT_TRUE(ReplaceWholeFile(Thesaurus(name), content));
  }
  std::string Read(const std::string& file) const {
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(file, &bytes)) << file;
    return bytes;
  }

 private:
  std::string path_;
};
