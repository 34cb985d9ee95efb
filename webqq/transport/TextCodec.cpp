#include "webqq/transport/TextCodec.h"

#include <cstring>

#include "webqq/transport/Md5.h"
#include "zuvo/platform/Clock.h"
#include "zuvo/platform/Text.h"

namespace {

constexpr size_t kNone = std::string_view::npos;

bool IsAsciiLetter(unsigned char b) { return (b | 0x20) >= 'a' && (b | 0x20) <= 'z'; }

// A text ends at its first NUL.
std::string_view UpToNul(std::string_view text) {
  const void* nul = std::memchr(text.data(), '\0', text.size());
  return nul ? text.substr(0, static_cast<const char*>(nul) - text.data()) : text;
}

// Byte offset of a 1-based start position; kNone when it lies beyond the end of the text.
size_t StartOffset(std::string_view text, int64_t start) {
  if (start < 1) return 0;
  if (uint64_t(start - 1) > text.size()) return kNone;
  return size_t(start - 1);
}

const char kHexDigits[] = "0123456789ABCDEF";

std::string ReplaceQuoteMarker(std::string_view delimiter) {
  std::string out(delimiter);
  GbkReplaceAll(&out, "#引号", "\"");
  return out;
}

// One \uXXXX: its four digits as a UTF-16 code unit in GBK, without trailing blanks. A NUL
// ends a text, so the unit 0 also becomes nothing.
std::string UnescapedUnit(std::string_view digits) {
  const char16_t unit = char16_t(uint64_t(HexToNumber(digits)) & 0xFFFF);
  std::string gbk(UpToNul(Utf16ToGbk(std::u16string_view(&unit, 1), "")));
  while (!gbk.empty() && gbk.back() == ' ') gbk.pop_back();
  return gbk;
}

}  // namespace

int64_t FindText(std::string_view text, std::string_view needle, int64_t start, bool ignoreCase) {
  size_t at = GbkFind(text, needle, StartOffset(text, start), ignoreCase);
  return at == kNone ? -1 : int64_t(at) + 1;
}

// The extraction primitive of every reply parser, hence views and no copy but the result.
// An empty value counts as not found: parsers loop over lists with `nextPos` and stop at -1.
std::string TextBetween(std::string_view text, std::string_view left, std::string_view right,
                        int64_t start, int64_t* nextPos) {
  if (nextPos) *nextPos = -1;
  const size_t found = GbkFind(text, left, StartOffset(text, start));
  if (found == kNone) return {};
  const size_t value = found + left.size();
  const size_t end = GbkFind(text, right, value);
  if (end == kNone || end == value) return {};
  if (nextPos) *nextPos = int64_t(end + right.size()) + 1;
  return std::string(text.substr(value, end - value));
}

std::string TextBetweenQuoteMarked(std::string_view text, std::string_view left,
                                   std::string_view right, int64_t start, bool caseSensitive) {
  const std::string l = ReplaceQuoteMarker(left), r = ReplaceQuoteMarker(right);
  const size_t found = GbkFind(text, l, StartOffset(text, start), !caseSensitive);
  if (found == kNone) return {};
  const size_t value = found + l.size();
  const size_t end = GbkFind(text, r, value, !caseSensitive);
  if (end == kNone) return {};
  return std::string(text.substr(value, end - value));
}

std::string Utf8ToLocal(std::string_view bytes) { return Utf8ToGbk(UpToNul(bytes), "?"); }

std::string LocalToUtf8(std::string_view text) { return GbkToUtf8(UpToNul(text)); }

std::string UrlEncode(std::string_view text) {
  const std::string utf8 = LocalToUtf8(text);
  std::string out;
  out.reserve(utf8.size() * 3);
  for (unsigned char b : utf8) {
    if ((b >= '0' && b <= '9') || IsAsciiLetter(b)) {
      out.push_back(char(b));
    } else {
      out.push_back('%');
      out.push_back(kHexDigits[b >> 4]);
      out.push_back(kHexDigits[b & 0xF]);
    }
  }
  return out;
}

// One left-to-right pass. Replacing every occurrence of each escape in turn gives the same
// text, since what an escape becomes depends on its six characters alone; the pass is
// linear, and it reads the text character by character so that a backslash that is the
// second byte of a double-byte character starts no escape. A "\u" with fewer than four
// characters after it stays as it is.
std::string UnescapeUnicode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (text[i] == '\\' && i + 6 <= text.size() && (text[i + 1] == 'u' || text[i + 1] == 'U')) {
      out += UnescapedUnit(text.substr(i + 2, 4));
      i += 6;
      continue;
    }
    const size_t length = GbkCharLength(text, i);
    out.append(text, i, length);
    i += length;
  }
  return out;
}

// Unsigned arithmetic, so a long or hostile text wraps instead of overflowing. Each byte of
// a double-byte character is a character outside the digit set.
int64_t HexToNumber(std::string_view text) {
  const std::string upper = GbkUpperAscii(text);
  uint64_t value = 0;
  for (size_t i = 0; i < upper.size();) {
    const size_t length = GbkCharLength(upper, i);
    int64_t digit = -2;
    if (length == 1) {
      const char c = upper[i];
      const char* at = c ? std::strchr(kHexDigits, c) : nullptr;
      if (at) digit = at - kHexDigits;
    }
    for (size_t b = 0; b < length; ++b) value = value * 16 + uint64_t(digit);
    i += length;
  }
  return int64_t(value);
}

// The process-wide generator of RandomBetween, seeded once: reseeding from the clock on
// every call would give two calls within one second the same digits.
std::string RandomDigits(int count, int maximum) {
  const int64_t length = RandomBetween(count, maximum);
  std::string out;
  for (int64_t i = 0; i < length; ++i) out.push_back(char('0' + RandomBetween(0, 9)));
  return out;
}

// Seconds from 1970-01-01 08:00 local time to local now: the Unix time on a machine at UTC+8.
std::string TimeStamp() {
  const int64_t seconds = UnixSecondsNow() + LocalUtcOffsetSeconds() - 8 * 3600;
  return std::to_string(seconds * 1000 + RandomBetween(0, 999));
}

// key = ptwebqq + salt; pad = the QQ number repeated to the length of key; hash = hex of
// key XOR pad. An empty QQ number can pad nothing, so it gives the failure value.
std::string FriendListHash(std::string_view qq, std::string_view ptwebqq) {
  if (qq.empty()) return {};
  std::string key = std::string(ptwebqq) + "ticket missing";
  for (size_t i = 0; i < key.size(); ++i) key[i] = char(key[i] ^ qq[i % qq.size()]);
  return ToHexUpper(key);
}
