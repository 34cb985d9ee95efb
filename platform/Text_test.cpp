#include "zuvo/platform/Text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace {

// Every GBK code taken through the table, folded into one number. The same value on
// every system means the conversions agree everywhere, not only on the cases below.
uint64_t FingerprintOfGbkTable() {
  uint64_t hash = 1469598103934665603ull;
  auto mix = [&hash](uint32_t value) {
    for (int i = 0; i < 4; ++i) {
      hash ^= (value >> (8 * i)) & 0xFF;
      hash *= 1099511628211ull;
    }
  };
  for (int b = 0x80; b <= 0xFF; ++b) mix(GbkToUtf16(std::string(1, char(b)))[0]);
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      std::string pair{char(lead), char(trail)};
      std::u16string wide = GbkToUtf16(pair);
      mix(wide[0]);
      if (wide.size() == 2 || wide[0] == u'?') continue;
      mix(Utf16ToGbk(wide) == pair);  // round trip
    }
  }
  return hash;
}

TEST(Text, ChineseLiteralsAreGbkAndConvertBothWays) {
  const std::string songti = "宋体";
  ASSERT_EQ(songti, "\xCB\xCE\xCC\xE5");
  EXPECT_EQ(GbkToUtf8(songti), "\xE5\xAE\x8B\xE4\xBD\x93");
  EXPECT_EQ(Utf8ToGbk("\xE5\xAE\x8B\xE4\xBD\x93"), songti);
  EXPECT_EQ(Utf8ToGbk("a\xE2\x82\xAC" "b"), "a\x80" "b");  // the euro sign is one byte in code page 936
}

TEST(Text, CharactersWithoutGbkFormTakeTheReplacement) {
  struct Case { const char* utf8; const char* replacement; const char* gbk; };
  const Case cases[] = {
      {"x\xF0\x9F\x98\x80y", "?", "x?y"},       // outside the BMP: one replacement per character
      {"x\xF0\x9F\x98\x80y", "", "xy"},
      {"\xE0\xB8\x81", "?", "?"},               // Thai has no GBK form
      {"\xC3\x28", "?", "?("},                  // broken sequence
      {"\xED\xA0\x80", "?", "?"},               // an encoded surrogate
      {"\xC0\xAF", "?", "?"},                   // overlong
      {"\xE5\xAE", "?", "?"},                   // cut at the end
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToGbk(c.utf8, c.replacement), c.gbk) << c.utf8;
  EXPECT_EQ(Utf16ToGbk(u"\xD800z"), "?z");  // unpaired surrogate
}

TEST(Text, BrokenGbkBecomesQuestionMarks) {
  EXPECT_EQ(GbkToUtf16("\xCB"), u"?");            // lead byte at the end
  EXPECT_EQ(GbkToUtf16("\xCB\x30"), u"?0");       // lead byte before an invalid trail
  EXPECT_EQ(GbkToUtf16("\xFF" "a"), u"?a");
  EXPECT_EQ(GbkToUtf16(std::string("a\0b", 3)), std::u16string(u"a\0b", 3));
  EXPECT_EQ(GbkCharLength("\xCB\xCE", 0), 2u);
  EXPECT_EQ(GbkCharLength("\xCB\x7F", 0), 1u);
  EXPECT_EQ(GbkCharLength("\xCB", 0), 1u);
}

// Characters whose trail byte is a bracket or a backslash: 擺 94 5B, 淺 9C 5C, 沒 9B 5D.
constexpr size_t kNone = std::string_view::npos;

TEST(GbkText, SearchesNeverMatchPartOfACharacter) {
  struct Case { const char* text; const char* needle; size_t from; bool ignoreCase; size_t found; };
  const Case cases[] = {
      {"淺", "\\", 0, false, kNone},
      {"淺\\", "\\", 0, false, 2},
      {"擺br][br]", "[br]", 0, false, 5},
      {"沒]", "]", 0, false, 2},
      {"a\\b\\", "\\", 2, false, 3},
      {"淺", "\x9C", 0, false, kNone},  // a lone lead byte does not match the front of a character
      {"a\x9C", "\x9C", 0, false, 1},   // ... but is a character of its own at the end
      {"xABc", "abc", 0, true, 1},
      {"\x81" "a", "\x81" "A", 0, true, kNone},  // 81 61 is one character: its "a" is no letter
      {"擺BR]擺[Br]", "[br]", 0, true, 7},
      {"abc", "", 0, false, kNone},
      {"abc", "c", 4, false, kNone},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GbkFind(c.text, c.needle, c.from, c.ignoreCase), c.found) << c.text << " / " << c.needle;
  }
  struct LastCase { const char* text; const char* needle; size_t found; };
  const LastCase lastCases[] = {
      {"a\\b淺c", "\\", 1}, {"淺", "\\", kNone}, {"\\淺\\", "\\", 3}, {"擺[[", "[", 3},
  };
  for (const LastCase& c : lastCases) EXPECT_EQ(GbkFindLast(c.text, c.needle), c.found) << c.text;
}

// Counting every character from `from` and comparing character by character: the plain
// reading of what a search may match.
size_t FindByCountingCharacters(std::string_view text, std::string_view needle, size_t from, bool ignoreCase) {
  auto fold = [ignoreCase](char c) { return ignoreCase && c >= 'a' && c <= 'z' ? char(c - 0x20) : c; };
  for (size_t at = from; !needle.empty() && at + needle.size() <= text.size(); at += GbkCharLength(text, at)) {
    bool same = true;
    for (size_t k = 0, length = 0; same && k < needle.size(); k += length) {
      length = GbkCharLength(text, at + k);
      same = k + length <= needle.size() && GbkCharLength(needle, k) == length &&
             (length == 1 ? fold(text[at + k]) == fold(needle[k]) : text.substr(at + k, 2) == needle.substr(k, 2));
    }
    if (same) return at;
  }
  return kNone;
}

// The search takes candidates from a byte search and counts characters only a few bytes back
// from each; long runs of lead bytes, brackets as trail bytes and letters of both cases are
// where that could go wrong.
TEST(GbkText, SearchAgreesWithCountingEveryCharacter) {
  const char alphabet[] = {'a', 'A', '[', '\\', '\r', '\x7F', '\x81', '\x9C', '\xA1', '\xB0'};
  std::mt19937 random(23);
  auto pick = [&](size_t maxLength) {
    std::string text(random() % (maxLength + 1), ' ');
    for (char& c : text) c = alphabet[random() % sizeof alphabet];
    return text;
  };
  for (int round = 0; round < 20000; ++round) {
    const std::string text = pick(24), needle = pick(4);
    const size_t from = random() % (text.size() + 1);
    const bool ignoreCase = random() % 2;
    ASSERT_EQ(GbkFind(text, needle, from, ignoreCase), FindByCountingCharacters(text, needle, from, ignoreCase))
        << testing::PrintToString(text) << " / " << testing::PrintToString(needle) << " from " << from;
    size_t last = kNone;
    for (size_t at = FindByCountingCharacters(text, needle, 0, false); at != kNone;
         at = FindByCountingCharacters(text, needle, at + GbkCharLength(text, at), false)) {
      last = at;
    }
    ASSERT_EQ(GbkFindLast(text, needle), last) << testing::PrintToString(text);
  }
}

TEST(GbkText, ReplaceAllCountsAndLeavesCharactersWhole) {
  struct Case { const char* text; const char* from; const char* to; bool ignoreCase; const char* result; size_t count; };
  const Case cases[] = {
      {"淺\\", "\\", "\\\\", false, "淺\\\\", 1},
      {"擺br][br]", "[br]", "\r", false, "擺br]\r", 1},
      {"[SK]a[sk]", "[sk]", "", true, "a", 2},
      {"aaa", "a", "aa", false, "aaaaaa", 3},  // what was put in is not searched again
      {"x", "", "y", false, "x", 0},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(GbkReplaceAll(&text, c.from, c.to, c.ignoreCase), c.count) << c.text;
    EXPECT_EQ(text, c.result) << c.text;
  }
}

TEST(GbkText, SplitTrimAndUpperCase) {
  using Pieces = std::vector<std::string_view>;
  struct SplitCase { const char* text; const char* delimiter; Pieces pieces; };
  const SplitCase splits[] = {
      {"", "\r\n", {}},
      {"\r\na\r\n\r\nb", "\r\n", {"", "a", "", "b"}},
      {"a\r\n", "\r\n", {"a"}},
      {"淺\\b", "\\", {"淺", "b"}},
      {"a,b", "", {"a,b"}},
  };
  for (const SplitCase& c : splits) EXPECT_EQ(GbkSplit(c.text, c.delimiter), c.pieces) << c.text;

  struct Pair { const char* in; const char* out; };
  const Pair trims[] = {
      {" \xA1\xA1 早安\xA1\xA1 ", "早安"},
      {"\t早安 ", "\t早安"},
      {"\xB0\xA1\xA1", "\xB0\xA1\xA1"},  // B0 A1 is one character; the A1 after it is a lone byte
      {"\xA1\xA1", ""},
      {"", ""},
  };
  for (const Pair& c : trims) EXPECT_EQ(GbkTrim(c.in), c.out) << c.in;

  const Pair uppers[] = {{"abc1", "ABC1"}, {"\x81" "ab", "\x81" "aB"}, {"淺x", "淺X"}};
  for (const Pair& c : uppers) EXPECT_EQ(GbkUpperAscii(c.in), c.out) << c.in;

  EXPECT_TRUE(IsDecimalDigits("0123456789"));
  for (const char* text : {"", "12a", "-1", " 1", "１"}) EXPECT_FALSE(IsDecimalDigits(text)) << text;
}

TEST(Text, GbkTableIsTheSameOnEverySystem) {
  const uint64_t fingerprint = FingerprintOfGbkTable();
  std::printf("GBK table fingerprint %016llx\n", static_cast<unsigned long long>(fingerprint));
  EXPECT_EQ(fingerprint, 0xa8b0631b04d61e9cull);  // the system code page 936 of Windows
}

}  // namespace
