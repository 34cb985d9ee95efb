#include "engine/ThesaurusIndex.h"

#include <gtest/gtest.h>

#include <random>

#include "engine/Thesaurus.h"

namespace {

using Lines = std::vector<std::string>;

// The full scan the index stands in for: fill the whole combined text, then match.
Lines ScannedCandidates(const std::string& text, const TemplateValues& values) {
  std::string filled = text;
  ApplyTemplateValues(values, &filled);
  return ThesaurusCandidates(filled, values.message);
}

// Builds the index and checks it against the scan; false when the index handed the values back.
bool IndexAgreesWithScan(const std::string& text, const TemplateValues& values, const std::string& label) {
  ThesaurusIndex index;
  EXPECT_TRUE(BuildThesaurusIndex(text, &index));
  Lines indexed;
  if (!IndexedThesaurusCandidates(index, values, &indexed)) return false;
  EXPECT_EQ(indexed, ScannedCandidates(text, values)) << label;
  return true;
}

TEST(ThesaurusIndex, GivesTheScansCandidates) {
  struct Case {
    const char* name;
    std::string text;  // combined, unfilled
    std::string message;
    Lines candidates;
  } const kCases[] = {
      {"exact beats contains", "\r\n#你好\r\n甲\r\n#好\r\n乙\r\n#你\r\n丙\r\n", "你好", {"甲"}},
      {"contains keeps the text's order", "\r\n#好\r\n乙\r\n#你\r\n丙\r\n#好\r\n丁\r\n", "你好", {"乙", "丙", "丁"}},
      {"a keyword met twice counts once", "\r\n#a\r\n甲\r\n", "aba", {"甲"}},
      {"exact without lines goes to Gaia", "\r\n#你好\r\n\r\n#你\r\n乙\r\n#[Gaia]\r\n没听懂\r\n", "你好",
       {"没听懂"}},
      {"keyword filled with the message", "\r\n#[Kw]\r\n你说了[kw]\r\n#早\r\n乙\r\n", "早", {"你说了早", "乙"}},
      {"keyword filled with the nickname, itself filled", "\r\n#[ZuvoName]\r\n叫我？\r\n", "小", {"叫我？"}},
      {"keyword filled to [Gaia]", "\r\n#[Kw]\r\n回声\r\n#甲\r\n乙\r\n", "[Gaia]", {"回声"}},
      {"keyword filled to nothing is skipped", "\r\n#[QName]\r\n甲\r\n#[Gaia]\r\n默认\r\n", "x", {"默认"}},
      {"line filled to nothing is no candidate", "\r\n#早\r\n[QName]\r\n乙\r\n", "早", {"乙"}},
      {"[Gaia] only exactly", "\r\n#[gaia]\r\n甲\r\n#[Gaia]\r\n乙\r\n", "[gaia]", {"甲"}},
      {"no match across characters", "\r\n#\xA1\xB0\r\n甲\r\n", "\xB0\xA1\xB0\xA1", {}},
      {"a lone lead byte is a character at the end", "\r\n#\xB0\r\n甲\r\n", "a\xB0", {"甲"}},
      {"... but not before a trail byte", "\r\n#a\xB0\r\n甲\r\n", "a\xB0\xA1", {}},
      {"a bracket as trail byte is no word", "\r\n#\x94[Kw]\r\n甲\r\n", "\x94[Kw]", {"甲"}},
      {"keyword line at the very end", "\r\n#再见\r\n#[Gaia]\r\n默认\r\n#结尾", "结尾", {"默认"}},
      {"CR before CR LF stays in the line", "\r\n#早\r\n甲\r\r\n", "早", {"甲\r"}},
      {"empty keywords and their lines are skipped", "\r\n#\r\n孤立\r\n#\r\n", "孤立", {}},
      {"text before the first entry belongs to none", "\r\n开头\r\n#你好\r\n甲\r\n", "开头", {}},
      {"empty message", "\r\n#a\r\n甲\r\n#[Kw]\r\n乙\r\n#[Gaia]\r\n丙\r\n", "", {"丙"}},
  };
  for (const Case& c : kCases) {
    const TemplateValues values{"小[QName]", c.message, "", "远方", "10001"};
    EXPECT_EQ(ScannedCandidates(c.text, values), c.candidates) << c.name;
    EXPECT_TRUE(IndexAgreesWithScan(c.text, values, c.name)) << c.name;
  }
}

// Filling can start a new line or entry: a value with CR, LF or "#" (「#你好」 echoed by a
// reply line that is only "[Kw]" makes a new entry), or a word filled to nothing between a line
// break and a "#", or between CR and LF. Those messages go back to the scan.
TEST(ThesaurusIndex, HandsBackFillingThatMovesEntries) {
  const std::string echo = "\r\n#复读\r\n[Kw]\r\n";
  for (const char* message : {"#你好", "a\r\nb", "a\nb"}) {
    EXPECT_FALSE(IndexAgreesWithScan(echo, TemplateValues{"", message, "", "", ""}, message)) << message;
  }
  EXPECT_FALSE(IndexAgreesWithScan(echo, TemplateValues{"", "x", "#名", "", ""}, "name"));
  EXPECT_EQ(ScannedCandidates(echo, TemplateValues{"", "#你好", "", "", ""}), Lines{});

  const std::string hidden = "\r\n#甲\r\n[QName]#你好\r\n乙\r\n#丙\r[QName]\n丁\r\n";
  EXPECT_FALSE(IndexAgreesWithScan(hidden, TemplateValues{"", "你好", "", "", ""}, "empty name"));
  EXPECT_TRUE(IndexAgreesWithScan(hidden, TemplateValues{"", "你好", "名", "", ""}, "a name"));
}

// Random thesauri and messages from pieces that meet at every edge the rules have: template
// words in either case, brackets and lead bytes that pair with what follows, CR LF, "#", [Gaia].
TEST(ThesaurusIndex, AgreesWithTheScanOnRandomThesauri) {
  const char* const kPieces[] = {"\r\n#", "\r\n", "#", "\r", "[Kw]", "[kW]", "[QName]", "[ZuvoName]",
                                 "[Gaia]", "[", "]", "a", "A", "好", "你好", "\xB0", "\xA1", "\x94",
                                 "\n", "[QName]#", "\r[Kw]\n"};
  const char* const kValues[] = {"", "好", "[Kw]", "a", "\xB0", "[Gaia]", "你好"};
  std::mt19937 random(23);
  auto pick = [&](int maxPieces, size_t pieceCount) {
    std::string text;
    for (int n = random() % (maxPieces + 1); n > 0; --n) text += kPieces[random() % pieceCount];
    return text;
  };
  int compared = 0;
  for (int round = 0; round < 3000; ++round) {
    const std::string text = pick(40, std::size(kPieces));
    const std::string message = random() % 3 ? pick(4, std::size(kPieces)) : kValues[random() % std::size(kValues)];
    const TemplateValues values{kValues[random() % std::size(kValues)], message, kValues[random() % std::size(kValues)],
                                kValues[random() % std::size(kValues)], "1"};
    compared += IndexAgreesWithScan(text, values, testing::PrintToString(text) + " / " + testing::PrintToString(message));
    if (HasFailure()) return;
  }
  EXPECT_GT(compared, 1000);  // most rounds must reach the comparison, not hand the values back
}

}  // namespace
