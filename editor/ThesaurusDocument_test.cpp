/*
 * Tests the editor file format and the document. Table cases cover reading, writing and the reply
 * check, each passing its name into the failure message. The document tests run on a temporary run
 * directory and cover the modified state, row placement, deletion, failed writes, and
 * byte-identical saving of unchanged files.
 */
#include "editor/ThesaurusDocument.h"

#include <gtest/gtest.h>

#include "editor/ThesaurusTestFiles.h"
#include "engine/EngineTestSupport.h"

namespace {

using Entries = std::vector<ThesaurusEntry>;

// Brackets each entry and puts | between keyword and reply, so line ends and empty replies show in
// a failure message and two lists compare as one string.
std::string Describe(const Entries& entries) {
  std::string text;
  for (const ThesaurusEntry& entry : entries) text += "[" + entry.keyword + "|" + entry.reply + "]";
  return text;
}

// A reply keeps its final CR LF only when its entry is last, because the next entry's "#" takes
// the CR LF before it as part of the separator: 早 loses it, 晚 keeps it.
TEST(EditorFormat, ReadingKeepsWhatTheFileSaysAndDropsHalfEntries) {
  struct Case {
    const char* name;
    std::string file;
    Entries entries;
  } const kCases[] = {
      {"empty file", "", {}},
      {"one entry", "#你好\r\n你好呀\r\n", {{"你好", "你好呀\r\n"}}},
      {"three reply lines stay three lines", "#早\r\n一\r\n二\r\n三\r\n#晚\r\n安\r\n",
       {{"早", "一\r\n二\r\n三"}, {"晚", "安\r\n"}}},
      {"entry line right after entry line is dropped", "#甲\r\n#乙\r\n回应\r\n", {{"乙", "回应\r\n"}}},
      {"keyword line ending the file without line end", "#甲\r\n一\r\n#再见", {{"甲", "一"}}},
      {"text before the first entry belongs to none", "欢迎\r\n#甲\r\n一\r\n", {{"甲", "一\r\n"}}},
      {"a lone # and its lines are dropped", "#\r\n孤立\r\n#甲\r\n一\r\n", {{"甲", "一\r\n"}}},
      {"an empty reply line is a reply", "#甲\r\n\r\n#乙\r\n二\r\n", {{"甲", ""}, {"乙", "二\r\n"}}},
      {"last reply without final line end", "#甲\r\n一", {{"甲", "一"}}},
      {"# inside a line is text", "#C#\r\n1#不是\r\n", {{"C#", "1#不是\r\n"}}},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(Describe(ParseEditorEntries(c.file)), Describe(c.entries)) << c.name;
  }
}

// Line ends are added only where missing, so the keyword "甲\r\n" gets no second CR LF and an empty
// reply becomes an empty line.
TEST(EditorFormat, WritingAddsOnlyMissingLineEnds) {
  struct Case {
    const char* name;
    Entries entries;
    std::string file;
  } const kCases[] = {
      {"nothing", {}, ""},
      {"typed over three lines", {{"早", "一\r\n二\r\n三"}}, "#早\r\n一\r\n二\r\n三\r\n"},
      {"reply ending with a line end", {{"甲", "一\r\n"}}, "#甲\r\n一\r\n"},
      {"keyword ending with a line end", {{"甲\r\n", "一"}}, "#甲\r\n一\r\n"},
      {"empty reply", {{"甲", ""}, {"乙", "二"}}, "#甲\r\n\r\n#乙\r\n二\r\n"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(FormatEditorEntries(c.entries), c.file) << c.name;
  }
}

// Only the first line and lines after a CR LF count; a "#" after a space or after a lone LF fits.
TEST(EditorFormat, ReplyLinesStartingWithTheKeywordMarkDoNotFit) {
  // {话题: "#今日话题\r\n大家好"} would read back as the keyword 今日话题.
  const std::pair<const char*, bool> cases[] = {
      {"大家好", true},          {"大家好\r\n第二行", true}, {"今天 #话题", true}, {"a\n#b", true},
      {"#今日话题\r\n大家好", false}, {"大家好\r\n#二", false}, {"#", false},
  };
  for (const auto& [reply, fits] : cases) EXPECT_EQ(ReplyFitsTheFormat(reply), fits) << reply;
}

// A trailing CR LF becomes a trailing [br], and an empty line becomes two markers in a row.
TEST(EditorFormat, PastedLinesBecomeOneReplyLine) {
  EXPECT_EQ(JoinPastedLines("第一行\r\n第二行"), "第一行[br]第二行");
  EXPECT_EQ(JoinPastedLines("一\r\n\r\n二\r\n"), "一[br][br]二[br]");
  EXPECT_EQ(JoinPastedLines("没有换行"), "没有换行");
}

class EditorDocument : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return run.Thesaurus(name); }
  std::string Read(const std::string& name) const { return run.Read(Path(name)); }

  TestRunDirectory run;
  ThesaurusDocument document;
};

// MayDiscard compares the list with the last loaded or saved entries in order. Undoing a change by
// hand therefore counts as unchanged, but the same entries in another order do not.
TEST_F(EditorDocument, DiscardAsksOnlyWhenTheListDiffersFromTheFile) {
  EXPECT_TRUE(document.MayDiscard()) << "nothing open, no rows";
  // No file is open and savedEntries_ is empty, so one added row already makes the document
  // modified.
  document.ApplyEntry(EntryMode::kAdd, kNoRow, {"甲", "一"});
  EXPECT_FALSE(document.MayDiscard()) << "rows without a file";

  run.WriteThesaurus("问候", "#你好\r\n你好呀\r\n#早\r\n早上好\r\n");
  ASSERT_TRUE(document.Load(Path("问候")));
  EXPECT_TRUE(document.MayDiscard()) << "opened, unchanged";
  const size_t row = document.ApplyEntry(EntryMode::kAdd, kNoRow, {"晚", "晚安"});
  EXPECT_FALSE(document.MayDiscard()) << "an entry added";
  // Deleting the added row gives back exactly the loaded entries.
  document.DeleteRows({row});
  EXPECT_TRUE(document.MayDiscard()) << "the same entries again";
  // A single trailing space after the reply's CR LF is enough to differ.
  document.ApplyEntry(EntryMode::kEdit, 0, {"你好", "你好呀\r\n "});
  EXPECT_FALSE(document.MayDiscard()) << "a reply changed";
  document.ApplyEntry(EntryMode::kEdit, 0, {"你好", "你好呀\r\n"});
  document.DeleteRows({0});
  // The list is now 早 then 你好, the loaded entries in reverse order.
  document.ApplyEntry(EntryMode::kAdd, kNoRow, {"你好", "你好呀\r\n"});
  EXPECT_FALSE(document.MayDiscard()) << "same entries, other order";

  // StartNew empties both lists without asking, so the document reads as unchanged even though
  // unsaved rows were dropped.
  ASSERT_TRUE(document.StartNew(Path("新的")));
  EXPECT_TRUE(document.MayDiscard()) << "new: list and saved entries both empty";
  EXPECT_EQ(Read("新的"), "");
}

// Traced: the leading 开头 piece starts with CR LF, 甲 has no line end, and 再见 ends the file without
// one, so all three give no entry. 乙 reads as reply "二" without its CR LF, which writing adds
// back.
TEST_F(EditorDocument, SavingDropsWhatLoadingDropped) {
  run.WriteThesaurus("残缺", "开头\r\n#甲\r\n#乙\r\n二\r\n#再见");
  ASSERT_TRUE(document.Load(Path("残缺")));
  EXPECT_EQ(document.CurrentPath(), Path("残缺"));
  ASSERT_TRUE(document.Write());
  EXPECT_EQ(Read("残缺"), "#乙\r\n二\r\n");
  // The dropped parts never counted as a change, because Load took the parsed entries as saved.
  EXPECT_TRUE(document.MayDiscard());
}

// Each case builds a fresh document holding 甲乙丙, so no case sees another's change. kNoRow is past
// every row: insert then appends, and edit returns kNoRow without changing anything.
TEST_F(EditorDocument, EntryDialogCommandsPlaceTheirRow) {
  struct Case {
    const char* name;
    EntryMode mode;
    size_t selected;
    size_t row;
    std::string keywords;
  } const kCases[] = {
      {"add goes to the end", EntryMode::kAdd, 0, 3, "甲乙丙新"},
      {"insert goes before the selected row", EntryMode::kInsert, 1, 1, "甲新乙丙"},
      {"insert with no row selected appends", EntryMode::kInsert, kNoRow, 3, "甲乙丙新"},
      {"edit replaces the selected row", EntryMode::kEdit, 2, 2, "甲乙新"},
      {"edit without a row does nothing", EntryMode::kEdit, kNoRow, kNoRow, "甲乙丙"},
  };
  for (const Case& c : kCases) {
    ThesaurusDocument fresh;
    for (const char* keyword : {"甲", "乙", "丙"}) fresh.ApplyEntry(EntryMode::kAdd, kNoRow, {keyword, "回应"});
    EXPECT_EQ(fresh.ApplyEntry(c.mode, c.selected, {"新", "新回应"}), c.row) << c.name;
    std::string keywords;
    for (const ThesaurusEntry& entry : fresh.Entries()) keywords += entry.keyword;
    EXPECT_EQ(keywords, c.keywords) << c.name;
    // Only a row that was written can be checked for its reply.
    if (c.row != kNoRow) {
      EXPECT_EQ(fresh.Entries()[c.row].reply, "新回应") << c.name;
    }
  }
}

// Of {3, 0, 9}, 9 is ignored and 3 and 0 go, which leaves 乙 and 丙 in order. LastEdited holds a
// copy of the entry, so deleting or clearing rows leaves it as it was.
TEST_F(EditorDocument, DeleteTakesEverySelectedRowAndEditingRemembersItsEntry) {
  for (const char* keyword : {"甲", "乙", "丙", "丁"}) document.ApplyEntry(EntryMode::kAdd, kNoRow, {keyword, "回应"});
  document.TakeForEditing(1);
  document.DeleteRows({3, 0, 9});
  ASSERT_EQ(document.RowCount(), 2u);
  EXPECT_EQ(document.Entries()[0].keyword, "乙");
  EXPECT_EQ(document.Entries()[1].keyword, "丙");
  EXPECT_EQ(document.LastEdited(), (ThesaurusEntry{"乙", "回应"}));
  document.Clear();
  EXPECT_EQ(document.RowCount(), 0u);
  EXPECT_EQ(document.LastEdited().keyword, "乙") << "the dialog still starts with it";
}

TEST_F(EditorDocument, FailedWritesKeepTheOldFileAndTheModifiedState) {
  run.WriteThesaurus("问候", "#你好\r\n你好呀\r\n");
  ASSERT_TRUE(document.Load(Path("问候")));
  document.ApplyEntry(EntryMode::kAdd, kNoRow, {"晚", "晚安"});
  // A folder that does not exist, so every write and read at this path fails.
  const std::string nowhere = run.path() + "\\没有的目录\\问候.zc";

  EXPECT_FALSE(document.WriteAs(nowhere));
  EXPECT_EQ(document.CurrentPath(), Path("问候"));
  EXPECT_FALSE(document.MayDiscard());
  // A failed StartNew must not clear the rows or change the path.
  EXPECT_FALSE(document.StartNew(nowhere));
  EXPECT_EQ(document.RowCount(), 2u);
  EXPECT_EQ(document.CurrentPath(), Path("问候"));
  EXPECT_FALSE(document.Load(nowhere));
  EXPECT_EQ(document.RowCount(), 2u);

  // A second document shows that Write fails once its folder is removed, and that the failed write
  // does not recreate the file.
  ThesaurusDocument opened;
  ASSERT_TRUE(opened.Load(Path("问候")));
  ASSERT_TRUE(RemoveFolderTree(run.path() + "\\Thesaurus"));
  EXPECT_FALSE(opened.Write());
  EXPECT_FALSE(PathExists(Path("问候")));

  // With the folder back, the first document's path is unchanged, so Write succeeds there and
  // includes the added entry.
  ASSERT_TRUE(CreateFolder(run.path() + "\\Thesaurus"));
  EXPECT_TRUE(document.Write());
  EXPECT_EQ(Read("问候"), "#你好\r\n你好呀\r\n#晚\r\n晚安\r\n");
  EXPECT_TRUE(document.MayDiscard());
}

// Unlike the catalog's rename, WriteAs replaces an existing file instead of refusing.
TEST_F(EditorDocument, SaveAsReplacesAnExistingFile) {
  run.WriteThesaurus("旧", "#旧\r\n旧的\r\n");
  document.ApplyEntry(EntryMode::kAdd, kNoRow, {"新", "新的"});
  ASSERT_TRUE(document.WriteAs(Path("旧")));
  EXPECT_EQ(Read("旧"), "#新\r\n新的\r\n");
  EXPECT_EQ(document.CurrentPath(), Path("旧"));
}

// Bad input: nothing changed means the same bytes back, however large or malformed the file.
TEST_F(EditorDocument, UnchangedFilesSaveBackByteIdentical) {
  // Both byte strings are loaded, written without changes and compared. One is a large well-formed
  // text; the other holds malformed byte sequences and lines in odd places.
  const std::string large = LargeThesaurusText();
  std::string invalid = "#\x81\r\n\xFF\xFE\x80\r\n#\xA1\xA1\x81\x7F\r\n\x81";
  // The explicit length of 9 keeps the embedded NUL byte, where a C string would end.
  invalid += std::string("\0\x81\r\n\x81\x23#\r\n", 9);
  invalid += "#\xFE\xFE\xFE\r\n\x80\x80\r\n\x81\r\n";
  for (const std::string* bytes : std::vector<const std::string*>{&large, &invalid}) {
    run.WriteThesaurus("原样", *bytes);
    ThesaurusDocument loaded;
    ASSERT_TRUE(loaded.Load(Path("原样")));
    EXPECT_TRUE(loaded.MayDiscard());
    ASSERT_TRUE(loaded.Write());
    // Comparing with == keeps a 50 MB string out of the failure message; only its size is printed.
    EXPECT_TRUE(Read("原样") == *bytes) << "file of " << bytes->size() << " bytes changed";
  }
}

}  // namespace
