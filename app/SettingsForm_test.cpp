/*
 * Checks the settings window's text rules one by one. The thesaurus case builds a run folder under
 * a random name, with a sub-folder, an empty-named file and a syck.txt, and checks which rows
 * appear, in what order, and which are ticked.
 */
#include "app/SettingsForm.h"

#include <gtest/gtest.h>

#include "zuvo/platform/Clock.h"
#include "zuvo/platform/File.h"
#include "zuvo/platform/Process.h"

namespace {

TEST(SettingsForm, ListBoxesShowTheListWithoutItsOuterSemicolons) {
  const std::pair<const char*, const char*> cases[] = {
      {";10001;10002;", "10001;10002"}, {";;", ""}, {";", ""}, {"", ""}, {"10001", "10001"}, {";群;", "群"}};
  for (const auto& [stored, shown] : cases) EXPECT_EQ(ListBoxText(stored), shown) << stored;
}

TEST(SettingsForm, FullWidthFormsBecomeAscii) {
  // Full-width digits and the full-width semicolon become their ASCII forms, so a number list
  // typed with an input method reads like a typed one.
  EXPECT_EQ(ToHalfWidth("１０００１；１０００２"), "10001;10002");
  // The ideographic space becomes ' ', and '～', the last form in the range, becomes '~'.
  EXPECT_EQ(ToHalfWidth("ＡＢｃ　！～"), "ABc !~");
  // Other double-byte characters, including those whose trail byte looks like a full-width
  // form's, stay as they are.
  EXPECT_EQ(ToHalfWidth("好友;群；"), "好友;群;");
  EXPECT_EQ(ToHalfWidth("\xA4\xA3\xA3\xFF"), "\xA4\xA3\xA3\xFF");
}

TEST(SettingsForm, LeadingIntegerAndTheNegativeCategoryRule) {
  const std::pair<const char*, int32_t> cases[] = {{"12", 12},   {"-3", -3},         {"-3abc", -3}, {"abc", 0},
                                                  {"", 0},      {"-", 0},           {"+7", 7},    {"-0", 0},
                                                  {"99999999999", INT32_MAX}};
  for (const auto& [text, value] : cases) EXPECT_EQ(LeadingInteger(text), value) << text;
  EXPECT_TRUE(IsNegativeCategory("-1"));
  // A lone sign reads as 0, so it is not a negative category.
  EXPECT_FALSE(IsNegativeCategory("-"));
  EXPECT_FALSE(IsNegativeCategory("0"));
}

TEST(SettingsForm, ThesaurusRowsListSubFoldersFirstAndTickTheNamesInUse) {
  const std::string run = RunDirectory() + "/settingsform" + std::to_string(RandomBetween(0, 1 << 30));
  ASSERT_TRUE(CreateFolderTree(run + "/Thesaurus/更多"));
  ASSERT_TRUE(ReplaceWholeFile(run + "/Thesaurus/问候.zc", "#你好\r\n你好呀\r\n"));
  ASSERT_TRUE(ReplaceWholeFile(run + "/Thesaurus/闲聊.zc", ""));
  // Its base name is empty, so this file gives no row: four thesaurus files make three rows.
  ASSERT_TRUE(ReplaceWholeFile(run + "/Thesaurus/.zc", ""));
  ASSERT_TRUE(ReplaceWholeFile(run + "/Thesaurus/更多/深处.zc", ""));
  ASSERT_TRUE(ReplaceWholeFile(run + "/Thesaurus/syck.txt", "闲聊\r\n"));

  // The names in use are passed in directly; the syck.txt written above does not decide the ticks.
  const std::vector<ThesaurusRow> rows = BuildThesaurusRows(run, {"闲聊", "深处"});
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].name, "深处");
  // The first row's file lies in the sub-folder, which shows that sub-folder files come before the
  // top-level ones.
  EXPECT_EQ(FileBaseName(ParentFolder(rows[0].path)), "更多");
  EXPECT_TRUE(rows[0].ticked);
  EXPECT_EQ(rows[1].name, "问候");
  EXPECT_FALSE(rows[1].ticked);
  EXPECT_EQ(rows[2].name, "闲聊");
  EXPECT_TRUE(rows[2].ticked);
  RemoveFolderTree(run);
}

}  // namespace
