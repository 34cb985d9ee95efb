/*
 * Tests thesaurus matching in two ways: first on text that is already combined and filled, then on
 * thesaurus files written into a test run directory. The file tests cover how files join at their
 * boundaries, template filling of keywords, cutting at NUL, reply choice across file rewrites, the
 * cache's text after changes, the active list file, folder listing order, and bad bytes and huge
 * files. The fixture's Candidates always returns the full scan's lines. Wherever the index also
 * answers, it checks that the index gives the same lines, so every fixture test exercises the
 * index too.
 */
#include "engine/Thesaurus.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <set>

#include "engine/EngineTestSupport.h"
#include "engine/FakeRobotClient.h"

namespace {

using namespace std::string_view_literals;
using Lines = std::vector<std::string>;

// Each text is matched as given, with no filling. An exact keyword beats a contained one, and an
// exact match without reply lines falls to [Gaia] instead of the contained keywords. Keywords keep
// leading spaces and case, and matching steps by whole GBK characters.
TEST(ThesaurusMatching, PoolsAndFallbacks) {
  struct Case {
    const char* name;
    std::string text;  // combined and filled, as matching sees it
    std::string message;
    // Expected reply lines in text order. Empty reply lines never appear, as "every reply line
    // counts" shows.
    Lines candidates;
  } const kCases[] = {
      {"nothing active", "", "你好", {}},
      {"exact beats contains", "\r\n#你好\r\n甲\r\n#好\r\n乙\r\n", "你好", {"甲"}},
      {"contains when no exact", "\r\n#你好\r\n甲\r\n#好\r\n乙\r\n", "大家好", {"乙"}},
      {"every reply line counts", "\r\n#早\r\n一\r\n\r\n二\r\n#早\r\n三\r\n", "早", {"一", "二", "三"}},
      {"exact without lines goes to Gaia, not contains",
       "\r\n#你好\r\n\r\n#你\r\n乙\r\n#[Gaia]\r\n没听懂\r\n", "你好", {"没听懂"}},
      {"entry line right after entry line is skipped", "\r\n#甲\r\n#乙\r\n回应\r\n#[Gaia]\r\n默认\r\n", "甲",
       {"默认"}},
      {"keyword alone at the end of a file", "\r\n#再见\r\n#[Gaia]\r\n默认\r\n", "再见", {"默认"}},
      {"a lone # and its lines are skipped", "\r\n#\r\n孤立\r\n", "孤立", {}},
      {"leading space is kept: no exact", "\r\n# 你好\r\n甲\r\n", "你好", {}},
      {"leading space is kept: contains", "\r\n# 你好\r\n甲\r\n", "说 你好", {"甲"}},
      {"case is kept", "\r\n#Hi\r\n甲\r\n", "hi", {}},
      {"a [br] keyword matches a message of lines", "\r\n#早[br]安\r\n甲\r\n", "早[br]安", {"甲"}},
      {"[Gaia] as a reply line is plain text", "\r\n#你好\r\n[Gaia]\r\n", "你好", {"[Gaia]"}},
      {"[Gaia] keyword is exact", "\r\n#[gaia]\r\n甲\r\n", "x", {}},
      // 啊啊 is B0A1 B0A1: the bytes A1 B0 straddle two characters and must not match.
      {"no match across characters", "\r\n#\xA1\xB0\r\n甲\r\n", "\xB0\xA1\xB0\xA1", {}},
      {"text before the first entry belongs to none", "\r\n开头\r\n#你好\r\n甲\r\n", "开头", {}},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(ThesaurusCandidates(c.text, c.message), c.candidates) << c.name;
  }
}

class ThesaurusFiles : public ::testing::Test {
 protected:
  // By the full scan, and checked against the index wherever the index answers.
  Lines Candidates(const Lines& names, const std::string& message, const std::string& sender = "") {
    const TemplateValues values = LookUpTemplateValues(templates, message, sender, nullptr);
    // Combined but not yet filled, because the index is built on the unfilled text and fills only
    // what it needs.
    std::string text = CombineThesaurusTexts(run.path(), names);
    ThesaurusIndex index;
    Lines indexed;
    // The && stops early when the text is too large for 32-bit offsets; answered is then false and
    // only the scan counts. It is also false when the index hands these values back.
    const bool answered = BuildThesaurusIndex(text, &index) && IndexedThesaurusCandidates(index, values, &indexed);
    // Filled in place only after the index is built, since the index must see the unfilled text.
    ApplyTemplateValues(values, &text);
    Lines scanned = ThesaurusCandidates(text, message);
    // Only a real answer from the index is compared. A handed-back one leaves indexed empty.
    if (answered) {
      EXPECT_EQ(indexed, scanned) << message;
    }
    return scanned;
  }
  TestRunDirectory run;
  FakeRobotClient client;
  // The name given here is what [ZuvoName] fills to, as the "小助手" message in
  // KeywordsAreFilledBeforeMatching shows. Nicknames come from client.
  TemplateSources templates{"小助手", &client};
  // Kept across calls within one test, so later calls see what the cache re-read or kept.
  ThesaurusCache cache;
};

TEST_F(ThesaurusFiles, FilesJoinAtTheirBoundaries) {
  run.WriteThesaurus("甲", "#你好\r\n甲一");  // as auto-record leaves it: no final line end
  run.WriteThesaurus("乙", "欢迎\r\n#再见\r\n乙一\r\n");
  run.WriteThesaurus("丙", "#早\r\n#结尾");  // keyword line without CR LF at the end
  run.WriteThesaurus("Gaia", "#[Gaia]\r\n默认\r\n");
  // A line break goes between files, so 欢迎 becomes a second reply line of 甲's 你好 entry rather than
  // joining 甲一.
  EXPECT_EQ(Candidates({"甲", "乙"}, "你好"), (Lines{"甲一", "欢迎"}));
  // With 乙 first, 欢迎 comes before any entry and belongs to none. 甲's "#你好" still starts a keyword
  // line.
  EXPECT_EQ(Candidates({"乙", "甲"}, "你好"), (Lines{"甲一"}));
  // 结尾's entry is followed at once by the next file's "#[Gaia]" line, so the exact match has no
  // lines and falls to 默认.
  EXPECT_EQ(Candidates({"丙", "Gaia"}, "结尾"), (Lines{"默认"}));
  // A name listed twice contributes its entries twice.
  EXPECT_EQ(Candidates({"甲", "甲"}, "你好"), (Lines{"甲一", "甲一"}));
  // A missing file adds nothing.
  EXPECT_EQ(Candidates({"缺", "甲"}, "你好"), (Lines{"甲一"}));
}

TEST_F(ThesaurusFiles, KeywordsAreFilledBeforeMatching) {
  client.nicknames["u1"] = "小明";
  run.WriteThesaurus("模板", "#[Kw]\r\n你说了[kw]\r\n#[ZuvoName]\r\n叫我？\r\n#问候\r\n你好[QName]\r\n");
  EXPECT_EQ(Candidates({"模板"}, "随便"), (Lines{"你说了随便"}));
  EXPECT_EQ(Candidates({"模板"}, "小助手"), (Lines{"你说了小助手", "叫我？"}));
  // The message exactly matches [Kw] filled with itself, which beats the contained keyword 问候. For
  // that reason 你好[QName] never shows, even with a nickname.
  EXPECT_EQ(Candidates({"模板"}, "问候一下", "u1"), (Lines{"你说了问候一下"}));
}

TEST_F(ThesaurusFiles, NulEndsTheFileText) {
  // sizeof - 1 drops only the literal's terminator, so the string keeps the NUL after 甲.
  const char kText[] = "#你好\r\n甲\0\r\n#后面\r\n乙\r\n";
  run.WriteThesaurus("坏", std::string(kText, sizeof kText - 1));
  EXPECT_EQ(Candidates({"坏"}, "你好"), (Lines{"甲"}));
  // Everything after the NUL is gone, so the 后面 entry is never seen.
  EXPECT_EQ(Candidates({"坏"}, "后面"), (Lines{}));
}

TEST_F(ThesaurusFiles, ChooseReadsAfreshAndDrawsEveryCandidate) {
  ActiveThesauri active;
  // An empty active list answers with an empty reply.
  EXPECT_EQ(ChooseThesaurusReply(run.path(), active, &cache, templates, "你好", "s", "u"), "");
  active.Set({"词库"});
  run.WriteThesaurus("词库", "#你好\r\n一\r\n二\r\n");
  std::set<std::string> seen;
  // 200 draws, so that each of the two candidates turns up.
  for (int i = 0; i < 200; ++i) seen.insert(ChooseThesaurusReply(run.path(), active, &cache, templates, "你好", "s", "u"));
  EXPECT_EQ(seen, (std::set<std::string>{"一", "二"}));
  run.WriteThesaurus("词库", "#你好\r\n三\r\n");
  EXPECT_EQ(ChooseThesaurusReply(run.path(), active, &cache, templates, "你好", "s", "u"), "三");
  run.WriteThesaurus("词库", "#你好\r\n四\r\n");  // the same size, well within a tick of the file clock
  // The reply must be 四, so the cache cannot tell the rewrite apart by size and file time alone.
  EXPECT_EQ(ChooseThesaurusReply(run.path(), active, &cache, templates, "你好", "s", "u"), "四");
  run.WriteThesaurus("别的", "#你好\r\n五\r\n");
  active.Set({"别的"});
  EXPECT_EQ(ChooseThesaurusReply(run.path(), active, &cache, templates, "你好", "s", "u"), "五");
}

// After a change the cache reads again only the files whose stamps changed and keeps the bytes
// of the others: its text must be what reading every file afresh gives.
TEST_F(ThesaurusFiles, CacheAfterAChangeHoldsWhatAFreshReadGives) {
  struct Step {
    const char* change;
    const char* file;  // rewritten or removed before the step, or null
    std::optional<std::string_view> content;  // what the file is rewritten with; none: removed
    Lines names;
  } const kSteps[] = {
      {"first read", nullptr, std::nullopt, {"甲", "乙", "丙"}},
      {"the middle file rewritten, longer", "乙", "#你好\r\n乙二\r\n乙三\r\n", {"甲", "乙", "丙"}},
      {"the first file rewritten, shorter", "甲", "#你好", {"甲", "乙", "丙"}},
      {"the last file removed", "丙", std::nullopt, {"甲", "乙", "丙"}},
      {"the removed file back", "丙", "#再见\r\n丙二\r\n", {"甲", "乙", "丙"}},
      {"the list reordered", nullptr, std::nullopt, {"丙", "甲", "乙"}},
      {"a name listed twice", nullptr, std::nullopt, {"甲", "乙", "甲"}},
      {"the file listed twice rewritten", "甲", "#早\r\n甲三\r\n", {"甲", "乙", "甲"}},
      {"a name dropped, a new one added", "丁", "欢迎\r\n#你好\r\n丁一", {"乙", "丁"}},
      {"a file cut at a NUL byte", "乙", "#你好\r\n乙四\0#后面\r\n乙五\r\n"sv, {"乙", "丁"}},
      {"a file listed that never existed", nullptr, std::nullopt, {"缺", "乙", "丁"}},
  };
  run.WriteThesaurus("甲", "#你好\r\n甲一\r\n");
  run.WriteThesaurus("乙", "#你好\r\n乙一\r\n");
  run.WriteThesaurus("丙", "#[Gaia]\r\n丙一\r\n");
  // Steps build on one another: files and the cache carry over from the step before.
  for (const Step& step : kSteps) {
    if (step.file && step.content) {
      run.WriteThesaurus(step.file, std::string(*step.content));
    } else if (step.file) {
      ASSERT_TRUE(RemoveFile(run.Thesaurus(step.file)));
    }
    // The cached text must equal a fresh combine of the same names in the same order.
    EXPECT_EQ(cache.Current(run.path(), step.names)->text, CombineThesaurusTexts(run.path(), step.names)) << step.change;
  }
}

TEST_F(ThesaurusFiles, ActiveListLoadsExistingNamesAndSavesWithLineEnds) {
  run.WriteThesaurus("甲", "#a\r\nb");
  run.WriteThesaurus("乙", "");
  // Loading drops 缺, which has no file, and the empty line, since no ".zc" exists yet. It keeps
  // both 甲s and reads the last name without a line end.
  ASSERT_TRUE(ReplaceWholeFile(ActiveListFilePath(run.path()), "甲\r\n缺\r\n乙\r\n\r\n甲"));
  ActiveThesauri active;
  LoadActiveThesauri(run.path(), &active);
  EXPECT_EQ(active.Names(), (Lines{"甲", "乙", "甲"}));
  // 乙 is already listed, so nothing is added. 丙 is appended even though no 丙 file was written.
  AddActiveThesaurus(&active, "乙");
  AddActiveThesaurus(&active, "丙");
  EXPECT_EQ(active.Names(), (Lines{"甲", "乙", "甲", "丙"}));
  ASSERT_TRUE(SaveActiveThesauri(run.path(), active));
  // Every name, the last included, is saved with CR LF after it.
  EXPECT_EQ(run.Read(ActiveListFilePath(run.path())), "甲\r\n乙\r\n甲\r\n丙\r\n");

  // An empty line names ".zc", kept only when that file exists.
  run.WriteThesaurus("", "");
  ActiveThesauri withEmpty;
  ASSERT_TRUE(ReplaceWholeFile(ActiveListFilePath(run.path()), "\r\n乙\r\n"));
  LoadActiveThesauri(run.path(), &withEmpty);
  EXPECT_EQ(withEmpty.Names(), (Lines{"", "乙"}));

  ActiveThesauri none;
  // The result is ignored; a missing list file simply loads no names.
  RemoveFile(ActiveListFilePath(run.path()));
  LoadActiveThesauri(run.path(), &none);
  EXPECT_TRUE(none.Names().empty());
}

TEST_F(ThesaurusFiles, ListPutsSubFoldersFirst) {
  std::string folder = ThesaurusFolderPath(run.path());
  ASSERT_TRUE(CreateFolderTree(folder + "\\子\\孙"));
  ASSERT_TRUE(CreateFolder(folder + "\\b"));
  for (const char* file : {"\\z.zc", "\\a.zc", "\\说明.txt", "\\子\\孙\\深.ZC", "\\子\\中.zc", "\\b\\乙.zc"}) {
    ASSERT_TRUE(ReplaceWholeFile(folder + file, ""));
  }
  // Files of subfolders come before a folder's own files, at every level, so 深.ZC precedes 中.zc.
  // ".ZC" matches regardless of ASCII case, and 说明.txt is left out.
  Lines expected = {folder + "\\b\\乙.zc", folder + "\\子\\孙\\深.ZC", folder + "\\子\\中.zc",
                    folder + "\\a.zc", folder + "\\z.zc"};
  EXPECT_EQ(ListThesaurusFiles(run.path()), expected);
}

}  // namespace

namespace {

TEST_F(ThesaurusFiles, BadBytesAndHugeFilesStillAnswer) {
  // Lone lead bytes, bytes no GBK character uses, a lead byte right before CR LF.
  run.WriteThesaurus("坏字节", "\xFF\x80#\r\n#你好\r\n\x81\r\n#\xFF\xFE\r\n甲\x81");
  // The lone lead byte 0x81 before CR LF stays a reply line of its own.
  EXPECT_EQ(Candidates({"坏字节"}, "你好"), (Lines{"\x81"}));
  // The keyword of bytes no GBK character uses still matches exactly. The last line, with no line
  // end, keeps its trailing lead byte.
  EXPECT_EQ(Candidates({"坏字节"}, "\xFF\xFE"), (Lines{"甲\x81"}));

  // 50 MB on one line, every "[Kw]" hidden inside a character (81 5B), no byte below 0x40:
  // the worst case for finding character boundaries.
  std::string huge;
  // 50u << 20 is 52,428,800 bytes.
  huge.reserve(50u << 20);
  while (huge.size() < (50u << 20)) huge += "\x81[Kw]";
  // Only the final "[Kw]好", on its own line after the keyword, is a template word. Filled with 你好,
  // it gives 你好好.
  run.WriteThesaurus("巨大", huge + "\r\n#你好\r\n[Kw]好\r\n");
  ActiveThesauri active;
  active.Set({"巨大"});
  int64_t start = SteadyMilliseconds();
  EXPECT_EQ(ChooseThesaurusReply(run.path(), active, &cache, templates, "你好", "s", "u"), "你好好");
  // The time is printed, not checked.
  std::printf("50 MB thesaurus answered in %lld ms\n", static_cast<long long>(SteadyMilliseconds() - start));
}

}  // namespace
