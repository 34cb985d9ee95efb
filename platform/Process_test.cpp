// Other programs run, started and ended: through the system's own shell, so the same cases
// hold on both systems.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "zuvo/platform/Clock.h"
#include "zuvo/platform/File.h"
#include "zuvo/platform/Process.h"

namespace {

#ifdef _WIN32
// On Windows the commands run through cmd /c. Elsewhere the command line runs as given, and each
// system uses its own path separator.
const char kShell[] = "cmd /c ";
const char kSeparator[] = "\\";
#else
const char kShell[] = "";
const char kSeparator[] = "/";
#endif

std::string FreshFolder() {
  // The random suffix keeps runs from sharing a folder.
  const std::string folder = RunDirectory() + kSeparator + "process" + std::to_string(RandomBetween(0, 1 << 30));
  EXPECT_TRUE(CreateFolderTree(folder));
  return folder;
}

TEST(Processes, RunHiddenAndWaitGivesTheExitCodeAndRunsInTheFolderGiven) {
  const std::string folder = FreshFolder();
  EXPECT_EQ(RunHiddenAndWait(std::string(kShell) + "exit 3", ""), 3);
  // The redirect writes made.txt relative to the working folder. Finding it in the new folder, and
  // not in the current one, shows the folder argument is used.
  EXPECT_EQ(RunHiddenAndWait(std::string(kShell) + "echo here> made.txt", folder), 0);
  EXPECT_TRUE(PathExists(folder + kSeparator + "made.txt"));
  EXPECT_FALSE(PathExists("made.txt"));
  RemoveFolderTree(folder);
}

#ifndef _WIN32
// Windows's half is checked with a stand-in robot in the updater's tests.
TEST(Processes, AStartedProgramIsFoundByItsNameAndEndedWithoutWaitingForIt) {
  // A copy of sleep under a random name gives processes that only this test owns.
  const std::string folder = FreshFolder();
  const std::string name = "zuvo-stand-in-" + std::to_string(RandomBetween(0, 1 << 30));
  ASSERT_TRUE(CopyFileTo("/bin/sleep", folder + "/" + name, true));
  ASSERT_EQ(RunHiddenAndWait("chmod +x " + name, folder), 0);
  ASSERT_TRUE(StartProgram(folder + "/" + name, "30", folder));
  ASSERT_TRUE(StartProgram(folder + "/" + name, "30", folder));
  // Both copies are given 30 seconds to run, and the loop waits up to 10 seconds for both to be
  // listed, polling every 10 ms.
  const int64_t deadline = SteadyMilliseconds() + 10000;
  while (ProcessIdsNamed(name).size() < 2 && SteadyMilliseconds() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(ProcessIdsNamed(name).size(), 2u);
  // Ending must report both and leave none listed under the name.
  EXPECT_EQ(EndProcessesNamed(name), 2);
  EXPECT_TRUE(ProcessIdsNamed(name).empty());
  // Starting a path that does not exist must report failure.
  EXPECT_FALSE(StartProgram(folder + "/missing", "", folder));
  RemoveFolderTree(folder);
}
#endif

}  // namespace
