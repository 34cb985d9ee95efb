#include "zuvo/platform/Text.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "GbkTable.h"

namespace {

const GbkTable& Table() {
  static std::unique_ptr<GbkTable> table;
  static std::once_flag once;
  std::call_once(once, [] {
    table = std::make_unique<GbkTable>();
    FillGbkForwardTable(table.get());
    // Reverse half: the first GBK code of a character wins, so duplicates resolve the same
    // way on every system.
    for (int b = 0; b < 128; ++b) {
      char16_t u = table->single[b];
      if (u != 0 && table->fromUnicode[u] == 0) table->fromUnicode[u] = uint16_t(0x80 + b);
    }
    for (int lead = 0; lead < 126; ++lead) {
      for (int trail = 0; trail < 191; ++trail) {
        char16_t u = table->pair[lead][trail];
        if (u != 0 && table->fromUnicode[u] == 0)
          table->fromUnicode[u] = uint16_t((0x81 + lead) << 8 | (0x40 + trail));
      }
    }
    for (int c = 0; c < 0x80; ++c) table->fromUnicode[c] = uint16_t(c);
  });
  return *table;
}

bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Reads one code point at `i` and advances; an unpaired surrogate is returned as itself.
char32_t NextCodePoint(std::u16string_view text, size_t* i) {
  char32_t c = text[(*i)++];
  if (IsHighSurrogate(c) && *i < text.size() && IsLowSurrogate(text[*i])) {
    c = 0x10000 + ((c - 0xD800) << 10) + (text[(*i)++] - 0xDC00);
  }
  return c;
}

void AppendUtf16(std::u16string* out, char32_t c) {
  if (c < 0x10000) {
    out->push_back(char16_t(c));
  } else {
    c -= 0x10000;
    out->push_back(char16_t(0xD800 + (c >> 10)));
    out->push_back(char16_t(0xDC00 + (c & 0x3FF)));
  }
}

}  // namespace

bool IsGbkLead(char byte) { return uint8_t(byte) >= 0x81 && uint8_t(byte) <= 0xFE; }

bool IsGbkTrail(char byte) { return uint8_t(byte) >= 0x40 && uint8_t(byte) <= 0xFE && uint8_t(byte) != 0x7F; }

size_t GbkCharLength(std::string_view text, size_t pos) {
  if (pos + 1 < text.size() && IsGbkLead(text[pos]) && IsGbkTrail(text[pos + 1])) return 2;
  return 1;
}

std::u16string GbkToUtf16(std::string_view gbk) {
  const GbkTable& table = Table();
  std::u16string out;
  out.reserve(gbk.size());
  for (size_t i = 0; i < gbk.size();) {
    unsigned char b = gbk[i];
    if (b < 0x80) {
      out.push_back(b);
      ++i;
    } else if (GbkCharLength(gbk, i) == 2) {
      char16_t u = table.pair[b - 0x81][(unsigned char)gbk[i + 1] - 0x40];
      out.push_back(u ? u : u'?');
      i += 2;
    } else {
      char16_t u = table.single[b - 0x80];
      out.push_back(u ? u : u'?');
      ++i;
    }
  }
  return out;
}

std::string Utf16ToGbk(std::u16string_view text, std::string_view replacement) {
  const GbkTable& table = Table();
  std::string out;
  out.reserve(text.size() * 2);
  for (size_t i = 0; i < text.size();) {
    char32_t c = NextCodePoint(text, &i);
    uint16_t code = c < 0x10000 && !IsHighSurrogate(c) && !IsLowSurrogate(c) ? table.fromUnicode[c] : 0;
    if (c == 0) {
      out.push_back('\0');
    } else if (code == 0) {
      out.append(replacement);
    } else if (code < 0x100) {
      out.push_back(char(code));
    } else {
      out.push_back(char(code >> 8));
      out.push_back(char(code & 0xFF));
    }
  }
  return out;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    unsigned char b = utf8[i];
    int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    char32_t c = extra == 0 ? b : b & (0x3F >> extra);
    size_t j = i + 1;
    for (; j < i + 1 + extra; ++j) {
      if (j >= utf8.size() || (static_cast<unsigned char>(utf8[j]) & 0xC0) != 0x80) break;
      c = c << 6 | (utf8[j] & 0x3F);
    }
    static const char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
    bool complete = j == i + 1 + extra;
    if (!complete || c < kMinimum[extra] || c > 0x10FFFF || IsHighSurrogate(c) || IsLowSurrogate(c)) {
      out.push_back(0xFFFD);
      i = j;  // the lead and whatever continuation bytes it had
      continue;
    }
    AppendUtf16(&out, c);
    i = j;
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size() * 3);
  for (size_t i = 0; i < text.size();) {
    char32_t c = NextCodePoint(text, &i);
    if (IsHighSurrogate(c) || IsLowSurrogate(c)) c = 0xFFFD;
    if (c < 0x80) {
      out.push_back(char(c));
    } else if (c < 0x800) {
      out.push_back(char(0xC0 | c >> 6));
      out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(char(0xE0 | c >> 12));
      out.push_back(char(0x80 | (c >> 6 & 0x3F)));
      out.push_back(char(0x80 | (c & 0x3F)));
    } else {
      out.push_back(char(0xF0 | c >> 18));
      out.push_back(char(0x80 | (c >> 12 & 0x3F)));
      out.push_back(char(0x80 | (c >> 6 & 0x3F)));
      out.push_back(char(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

std::string GbkToUtf8(std::string_view gbk) { return Utf16ToUtf8(GbkToUtf16(gbk)); }

std::string Utf8ToGbk(std::string_view utf8, std::string_view replacement) {
  return Utf16ToGbk(Utf8ToUtf16(utf8), replacement);
}

namespace {

constexpr size_t kNone = std::string_view::npos;

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Where the run of lead bytes that ends just before `at` begins, looking back no further than
// `floor`, itself a character boundary. The byte before such a run is no lead byte and so ends
// a character, and inside the run each lead byte pairs with the next: `at` starts a character
// when the run has even length, or when the byte at `at` cannot be a trail byte.
size_t LeadRunStart(std::string_view text, size_t at, size_t floor) {
  while (at > floor && IsGbkLead(text[at - 1])) --at;
  return at;
}

bool StartsCharacterAfterRun(std::string_view text, size_t at, size_t floor) {
  return at == text.size() || !IsGbkTrail(text[at]) || (at - LeadRunStart(text, at, floor)) % 2 == 0;
}

// True when the needle, read from its own start, ends on a lead byte that stands alone.
// Only such a needle can match the first half of a double-byte character in the text.
bool EndsWithLoneLead(std::string_view needle) {
  const size_t last = needle.size() - 1;
  return IsGbkLead(needle[last]) && StartsCharacterAfterRun(needle, last, 0);
}

// Needle bytes match at `at` (a character boundary of the text), letters of single-byte
// characters compared without case. Past a boundary both sides then split into the same
// characters, so the needle's own character structure says which bytes are letters; it is
// asked only where the bytes differ.
bool MatchesIgnoringCase(std::string_view text, size_t at, std::string_view needle) {
  for (size_t k = 0; k < needle.size(); ++k) {
    const char t = text[at + k], n = needle[k];
    if (t == n) continue;
    if (!IsAsciiLetter(n) || UpperAscii(t) != UpperAscii(n) || !StartsCharacterAfterRun(needle, k, 0)) return false;
  }
  return true;
}

// Whether candidate positions start characters, with characters counted from `known`, a
// boundary. Candidates must come in increasing order; `known` then only moves forward, so even
// a text of lead bytes alone costs one pass in all.
struct BoundaryCursor {
  std::string_view text;
  size_t known;

  bool StartsCharacter(size_t at) {
    const bool starts = StartsCharacterAfterRun(text, at, known);
    known = starts ? at : at + 1;  // else the character before it ends just after it
    return starts;
  }
};

// The next position in [from, last] holding `byte`, or npos.
size_t FindByte(std::string_view text, size_t from, size_t last, char byte) {
  if (from > last) return kNone;
  const void* hit = std::memchr(text.data() + from, byte, last - from + 1);
  return hit ? size_t(static_cast<const char*>(hit) - text.data()) : kNone;
}

// Positions in [from, last] holding the needle's first byte in either case: one byte search per
// case, each resumed only once its own hit has been used.
struct CaseBlindFirstBytes {
  std::string_view text;
  size_t last;
  char lower, upper;
  size_t nextLower, nextUpper;

  CaseBlindFirstBytes(std::string_view text, size_t from, size_t last, char first)
      : text(text), last(last), lower(LowerAscii(first)), upper(UpperAscii(first)),
        nextLower(FindByte(text, from, last, lower)),
        nextUpper(lower == upper ? kNone : FindByte(text, from, last, upper)) {}

  size_t Next() {
    const size_t at = std::min(nextLower, nextUpper);
    if (at == kNone) return kNone;
    if (at == nextLower) nextLower = FindByte(text, at + 1, last, lower);
    if (at == nextUpper) nextUpper = FindByte(text, at + 1, last, upper);
    return at;
  }
};

}  // namespace

// Candidates come from a byte search (the whole needle, or its first byte in both cases), and
// only they are checked for character boundaries.
size_t GbkFind(std::string_view text, std::string_view needle, size_t from, bool ignoreAsciiCase) {
  if (needle.empty() || from > text.size() || needle.size() > text.size() - from) return kNone;
  const bool checkEnd = EndsWithLoneLead(needle);
  BoundaryCursor boundaries{text, from};
  auto onCharacters = [&](size_t at) {
    return boundaries.StartsCharacter(at) && !(checkEnd && GbkCharLength(text, at + needle.size() - 1) == 2);
  };
  if (!ignoreAsciiCase) {
    for (size_t at = from; (at = text.find(needle, at)) != kNone; ++at) {
      if (onCharacters(at)) return at;
    }
    return kNone;
  }
  CaseBlindFirstBytes candidates(text, from, text.size() - needle.size(), needle[0]);
  for (size_t at = candidates.Next(); at != kNone; at = candidates.Next()) {
    if (MatchesIgnoringCase(text, at, needle) && onCharacters(at)) return at;
  }
  return kNone;
}

size_t GbkFindLast(std::string_view text, std::string_view needle) {
  size_t last = kNone;
  for (size_t at = GbkFind(text, needle); at != kNone; at = GbkFind(text, needle, at + GbkCharLength(text, at))) {
    last = at;
  }
  return last;
}

size_t GbkReplaceAll(std::string* text, std::string_view from, std::string_view to, bool ignoreAsciiCase) {
  const std::string_view source(*text);
  std::string result;
  size_t count = 0, copied = 0;
  for (size_t at = GbkFind(source, from, 0, ignoreAsciiCase); at != kNone;
       at = GbkFind(source, from, copied, ignoreAsciiCase)) {
    if (count++ == 0) result.reserve(source.size());
    result.append(source.substr(copied, at - copied)).append(to);
    copied = at + from.size();  // a match ends on a boundary, so the next search may start there
  }
  if (count == 0) return 0;
  result.append(source.substr(copied));
  text->swap(result);
  return count;
}

std::vector<std::string_view> GbkSplit(std::string_view text, std::string_view delimiter) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  if (!delimiter.empty()) {
    for (size_t at = GbkFind(text, delimiter); at != kNone; at = GbkFind(text, delimiter, start)) {
      pieces.push_back(text.substr(start, at - start));
      start = at + delimiter.size();
    }
  }
  if (start < text.size()) pieces.push_back(text.substr(start));
  return pieces;
}

std::string_view GbkTrim(std::string_view text) {
  size_t begin = 0, end = 0;
  bool seenOther = false;
  for (size_t pos = 0; pos < text.size();) {
    const size_t length = GbkCharLength(text, pos);
    const bool space = text[pos] == ' ' || (length == 2 && text.substr(pos, 2) == "\xA1\xA1");
    if (!space) {
      if (!seenOther) begin = pos;
      seenOther = true;
      end = pos + length;
    }
    pos += length;
  }
  return seenOther ? text.substr(begin, end - begin) : std::string_view();
}

std::string GbkUpperAscii(std::string_view text) {
  std::string out(text);
  for (size_t pos = 0; pos < out.size();) {
    const size_t length = GbkCharLength(out, pos);
    if (length == 1) out[pos] = UpperAscii(out[pos]);
    pos += length;
  }
  return out;
}

bool IsDecimalDigits(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return !text.empty();
}
