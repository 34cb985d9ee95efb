/*
 * Tests the catalog against a real run directory. Each test starts from three thesauri, one of
 * them in a sub-folder, plus two files that must not be listed. The tests check list order, full
 * paths, and that deletes and renames change the file and the list together. They also check that
 * failed calls leave both untouched.
 */
#include "editor/ThesaurusCatalog.h"

#include <gtest/gtest.h>

#include "engine/EngineTestSupport.h"

namespace {

class Catalog : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CreateFolder(folder + "\\分类"));
    // The sub-folder is created first because 分类\天气 is written inside it, and the test expects it
    // at Thesaurus\分类\天气.zc.
    for (const char* name : {"问候", "分类\\天气", "闲聊"}) run.WriteThesaurus(name, "#甲\r\n一\r\n");
    // .zc has an empty base name, so Refresh leaves it out; syck.txt is not listed either, which
    // leaves three entries.
    ASSERT_TRUE(ReplaceWholeFile(folder + "\\.zc", ""));
    ASSERT_TRUE(ReplaceWholeFile(folder + "\\syck.txt", "问候\r\n"));
    catalog.Refresh();
  }
  std::string Names() const {
    std::string names;
    for (const CatalogEntry& entry : catalog.Entries()) names += entry.name + ";";
    return names;
  }

  TestRunDirectory run;
  const std::string folder = run.path() + "\\Thesaurus";
  ThesaurusCatalog catalog{run.path()};
};

TEST_F(Catalog, ListsSubFoldersByNameWithFullPaths) {
  // The expected order is the one ListThesaurusFiles gives, with the sub-folder's 天气 ahead of 问候
  // and 闲聊.
  EXPECT_EQ(Names(), "天气;问候;闲聊;");
  ASSERT_EQ(catalog.Entries().size(), 3u);
  EXPECT_EQ(catalog.Entries()[0].path, folder + "\\分类\\天气.zc");
  EXPECT_EQ(catalog.Entries()[1].path, folder + "\\问候.zc");
}

TEST_F(Catalog, DeleteAndRenameChangeTheFileAndTheListTogether) {
  // ThesaurusFilePath builds the target in the thesaurus folder itself, so renaming entry 0 moves
  // it out of its sub-folder.
  ASSERT_TRUE(catalog.Rename(0, "晴雨"));
  EXPECT_EQ(Names(), "晴雨;问候;闲聊;");
  EXPECT_EQ(catalog.Entries()[0].path, folder + "\\晴雨.zc") << "renamed into the thesaurus folder";
  EXPECT_TRUE(PathExists(folder + "\\晴雨.zc"));
  EXPECT_FALSE(PathExists(folder + "\\分类\\天气.zc"));

  // Index 1 is still 问候 because Rename replaces entry 0 in place without re-sorting.
  ASSERT_TRUE(catalog.Delete(1));
  EXPECT_EQ(Names(), "晴雨;闲聊;");
  EXPECT_FALSE(PathExists(folder + "\\问候.zc"));
}

TEST_F(Catalog, FailedDeleteOrRenameChangesNothing) {
  const std::string before = Names();
  // Removing the file behind entry 1 makes Delete and Rename of that entry fail at the file step,
  // while the entry stays listed.
  ASSERT_TRUE(RemoveFile(folder + "\\问候.zc"));
  EXPECT_FALSE(catalog.Delete(1)) << "file missing";
  EXPECT_FALSE(catalog.Rename(1, "问好")) << "file missing";
  // 闲聊.zc exists, so PathExists refuses before RenamePath runs; the last check shows its contents
  // were not replaced.
  EXPECT_FALSE(catalog.Rename(0, "闲聊")) << "target exists";
  EXPECT_FALSE(catalog.Rename(0, "没有的目录\\天气")) << "name the file system refuses";
  EXPECT_FALSE(catalog.Rename(0, "")) << "no name";
  EXPECT_FALSE(catalog.Delete(7));
  EXPECT_EQ(Names(), before);
  EXPECT_TRUE(PathExists(folder + "\\分类\\天气.zc"));
  EXPECT_EQ(run.Read(folder + "\\闲聊.zc"), "#甲\r\n一\r\n");
}

}  // namespace
