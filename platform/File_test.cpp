/*
 * Tests the platform's file, path, dynamic-library and clock helpers, mostly on paths that hold
 * GBK characters. Each file test works in its own randomly numbered folder under the run directory
 * and removes the whole tree at the end.
 */
#include "zuvo/platform/File.h"

#include <gtest/gtest.h>

#include "zuvo/platform/Clock.h"
#include "zuvo/platform/DynLib.h"
#include "zuvo/platform/Process.h"

namespace {

// The random suffix keeps repeated runs from meeting a folder left behind. A failed creation is
// reported, but the path is still returned.
std::string FreshFolder() {
  std::string folder = RunDirectory() + "\\文件测试" + std::to_string(RandomBetween(0, 1 << 30));
  EXPECT_TRUE(CreateFolder(folder));
  return folder;
}

TEST(File, WholeFileOperationsOnGbkPaths) {
  std::string folder = FreshFolder();
  std::string file = folder + "\\词库.zc";
  EXPECT_FALSE(PathExists(file));
  EXPECT_EQ(FileSize(file), -1);
  // Six bytes that include a NUL, CR LF and a high-byte pair. Any text-mode or C-string handling
  // would change the read-back, or the size, which should be 6 + 3 = 9.
  std::string bytes("a\0\r\n\xCB\xCE", 6);
  ASSERT_TRUE(ReplaceWholeFile(file, bytes));
  ASSERT_TRUE(AppendToFile(file, "xyz"));
  std::string read;
  ASSERT_TRUE(ReadWholeFile(file, &read));
  EXPECT_EQ(read, bytes + "xyz");
  EXPECT_EQ(FileSize(file), 9);
  ASSERT_TRUE(ReplaceWholeFile(file, "new"));
  ASSERT_TRUE(ReadWholeFile(file, &read));
  EXPECT_EQ(read, "new");

  // The last argument allows overwriting. With false, the second copy must fail because the target
  // now exists; with true, the third succeeds.
  EXPECT_TRUE(CopyFileTo(file, folder + "/copy.zc", false));
  EXPECT_FALSE(CopyFileTo(file, folder + "/copy.zc", false));
  EXPECT_TRUE(CopyFileTo(file, folder + "/copy.zc", true));
  EXPECT_TRUE(RenamePath(folder + "/copy.zc", folder + "\\改名.zc"));
  ASSERT_TRUE(CreateFolderTree(folder + "\\子\\孙"));

  std::vector<FolderEntry> entries;
  ASSERT_TRUE(ListFolder(folder, &entries));
  ASSERT_EQ(entries.size(), 3u);  // byte order: 子 D7D3, 改名 B8C4, 词库 B4CA
  EXPECT_EQ(entries[0].name, "词库.zc");
  EXPECT_EQ(entries[1].name, "改名.zc");
  EXPECT_EQ(entries[2].name, "子");
  EXPECT_TRUE(entries[2].isFolder);
  // The size is 3 because the file was last replaced with "new".
  EXPECT_EQ(entries[0].size, 3);

  // The second removal of the same file must report failure.
  EXPECT_TRUE(RemoveFile(folder + "\\改名.zc"));
  EXPECT_FALSE(RemoveFile(folder + "\\改名.zc"));
  EXPECT_TRUE(RemoveFolderTree(folder));
  EXPECT_FALSE(PathExists(folder));
  // The file went with its folder, so reading it now fails.
  EXPECT_FALSE(ReadWholeFile(file, &read));
}

// 淺 9C 5C, 誠 D5 5C, 衆 D0 5C and 籠 BB 5C end in the byte of a backslash.
TEST(File, PathPartsNeverSplitAGbkCharacter) {
  struct Case { const char* path; const char* parent; const char* baseName; };
  const Case cases[] = {
      {"a\\b\\c", "a\\b", "c"},
      {"a/b.txt", "a", "b"},
      {"abc", "", "abc"},
      {"d\\a.b.zc", "d", "a.b"},
      {"词库\\淺灘.zc", "词库", "淺灘"},
      {"D:\\插件\\誠.dll", "D:\\插件", "誠"},
      {"淺\\衆.籠.zpl", "淺", "衆.籠"},
      {"x\\籠", "x", "籠"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParentFolder(c.path), c.parent) << c.path;
    EXPECT_EQ(FileBaseName(c.path), c.baseName) << c.path;
  }
}

TEST(DynLib, MissingLibraryAndSymbolGiveNull) {
  EXPECT_EQ(LoadDynLib(RunDirectory() + "\\no-such-library.dll"), nullptr);
  EXPECT_EQ(FindDynLibSymbol(nullptr, "GetZpl"), nullptr);
  FreeDynLib(nullptr);
}

TEST(Clock, RandomStaysInRange) {
  for (int i = 0; i < 1000; ++i) {
    int64_t value = RandomBetween(7, 8);
    ASSERT_TRUE(value == 7 || value == 8);
  }
  EXPECT_EQ(RandomBetween(5, 5), 5);
  LocalTime now = LocalTimeNow();
  EXPECT_GE(now.year, 2024);
  EXPECT_GT(UnixSecondsNow(), 1700000000);
}

}  // namespace
