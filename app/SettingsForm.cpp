/*
 * Text rules of the robot settings window, each a free function with no shared state. Stored
 * semicolon lists lose their outer semicolons for their boxes, full-width ASCII forms in GBK text
 * fold to ASCII, a box's text yields its leading integer clamped to the int32 range, and thesaurus
 * list rows are built from the files ListThesaurusFiles returns, ticked against the names in use.
 */
#include "app/SettingsForm.h"

#include <algorithm>

#include "engine/Thesaurus.h"
#include "zuvo/platform/File.h"
#include "zuvo/platform/Text.h"

std::string ListBoxText(std::string_view stored) {
  // Only the semicolons go: a list edited by hand without them loses nothing.
  if (!stored.empty() && stored.front() == ';') stored.remove_prefix(1);
  if (!stored.empty() && stored.back() == ';') stored.remove_suffix(1);
  return std::string(stored);
}

std::string ToHalfWidth(std::string_view gbk) {
  std::string converted;
  converted.reserve(gbk.size());
  for (size_t pos = 0; pos < gbk.size();) {
    // The text is walked character by character in GBK, so a trail byte is never read as the start
    // of a character.
    const size_t length = GbkCharLength(gbk, pos);
    const std::u16string character = length == 2 ? GbkToUtf16(gbk.substr(pos, 2)) : std::u16string();
    // Single-byte characters, and two-byte ones that do not decode to exactly one UTF-16 unit, get
    // code 0 and fall through to the byte-for-byte copy.
    const char16_t code = character.size() == 1 ? character[0] : 0;
    if (code >= u'\uFF01' && code <= u'\uFF5E') {
      // For example "１" is U+FF11, and 0xFF11 - 0xFF01 + '!' gives 0x31, which is '1'; the range
      // ends at U+FF5E, which gives '~'.
      converted += char(code - 0xFF01 + '!');
    } else if (code == u'\u3000') {
      converted += ' ';
    } else {
      converted.append(gbk.substr(pos, length));  // also bytes that are no GBK character
    }
    pos += length;
  }
  return converted;
}

int32_t LeadingInteger(std::string_view text) {
  size_t pos = 0;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) negative = text[pos++] == '-';
  int64_t value = 0;
  for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
    // Clamping at every digit keeps the int64 from overflowing on long inputs: "99999999999" gives
    // INT32_MAX, and its negative gives -INT32_MAX.
    value = std::min<int64_t>(value * 10 + (text[pos] - '0'), INT32_MAX);
  }
  // A sign with no digits after it ("-") leaves value 0, so it gives 0, as does "-0".
  return int32_t(negative ? -value : value);
}

std::vector<ThesaurusRow> BuildThesaurusRows(std::string_view runDirectory, const std::vector<std::string>& inUse) {
  std::vector<ThesaurusRow> rows;
  for (const std::string& path : ListThesaurusFiles(runDirectory)) {
    ThesaurusRow row;
    row.name = FileBaseName(path);
    // A file whose base name is empty, such as ".zc", gets no row.
    if (row.name.empty()) continue;
    row.path = path;
    // Only an exact match of the name counts as in use.
    row.ticked = std::find(inUse.begin(), inUse.end(), row.name) != inUse.end();
    rows.push_back(std::move(row));
  }
  return rows;
}
