/*
 * Checks CreateWorkingFolders and the first-failure message of CheckPrerequisites, with probe
 * functions passed in for the HTTP client check. The folder case runs the creation twice under a
 * randomly named run folder, checking that the second run keeps a file and a sub-folder made in
 * between.
 */
#include "app/Startup.h"

#include <gtest/gtest.h>

#include "zuvo/platform/Clock.h"
#include "zuvo/platform/File.h"
#include "zuvo/platform/Process.h"

namespace {

// Probes for CheckPrerequisites: one always answers present, the other always answers missing.
bool Present() { return true; }
bool Missing() { return false; }

TEST(Startup, MissingHttpClientGivesTheFirstMessage) {
  PrerequisiteResult result = CheckPrerequisites(Missing);
  EXPECT_TRUE(result.failed);
  EXPECT_EQ(result.title, "警告");
  EXPECT_EQ(result.text, "您的系统没有安装WinHttp.WinHttpRequest.5.1所以无法启动！");
  EXPECT_EQ(result.style, (MessageBoxStyle{MessageBoxIcon::kExclamation, MessageBoxButtons::kOk}));

  // When every probe passes, the same result variable is left with failed false and empty text.
  result = CheckPrerequisites(Present);
  EXPECT_FALSE(result.failed);
  EXPECT_EQ(result.text, "");
}

TEST(Startup, WorkingFoldersAreCreatedAndExistingOnesKept) {
  std::string run = RunDirectory() + "\\启动测试" + std::to_string(RandomBetween(0, 1 << 30));
  ASSERT_TRUE(CreateFolder(run));
  CreateWorkingFolders(run);
  EXPECT_TRUE(IsFolder(run + "\\Thesaurus"));
  EXPECT_TRUE(IsFolder(run + "\\libzpl"));

  ASSERT_TRUE(ReplaceWholeFile(run + "\\Thesaurus\\词库.zc", "内容"));
  ASSERT_TRUE(CreateFolder(run + "\\libzpl\\插件"));
  // The second call finds both folders present, so the file's bytes and the sub-folder must
  // survive it.
  CreateWorkingFolders(run);
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(run + "\\Thesaurus\\词库.zc", &bytes));
  EXPECT_EQ(bytes, "内容");
  EXPECT_TRUE(IsFolder(run + "\\libzpl\\插件"));
  EXPECT_TRUE(RemoveFolderTree(run));
}

}  // namespace
