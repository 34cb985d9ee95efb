// Code-page conversion at the program's edges, and the toolkit for the GBK texts inside it
// (below the conversions). Every text inside the program is GBK
// (code page 936); UTF-16 is for Win32 calls, UTF-8 for the wire, Linux file names and
// the terminal. The conversions are the same code on every system: only the GBK table
// comes from the platform (the system's code page 936 on Windows, iconv elsewhere).
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Invalid or unmapped bytes each become U+003F '?'.
std::u16string GbkToUtf16(std::string_view gbk);

// A code point without a GBK form becomes `replacement` (may be empty). A surrogate pair
// is one code point; an unpaired surrogate has no GBK form.
std::string Utf16ToGbk(std::u16string_view text, std::string_view replacement = "?");

// Malformed UTF-8 (bad lead, missing continuation, overlong, surrogate, above U+10FFFF)
// becomes U+FFFD, one per offending byte sequence.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view text);

std::string GbkToUtf8(std::string_view gbk);
std::string Utf8ToGbk(std::string_view utf8, std::string_view replacement = "?");

// The GBK text toolkit every layer uses. Positions here are 0-based byte offsets into the
// view, npos for "none"; the 1-based positions of the protocol's text routines (FindText,
// TextBetween) are built on these. A double-byte character counts as two bytes, and no
// search, replacement or split ever matches part of one: a trail byte may be "[", "\" or
// "]". Any byte below 0x40 is a character of its own.

bool IsGbkLead(char byte);   // 0x81-0xFE
bool IsGbkTrail(char byte);  // 0x40-0xFE except 0x7F

// Length in bytes of the GBK character that starts at `text[pos]`: 2 for a lead byte
// followed by a trail byte, else 1.
size_t GbkCharLength(std::string_view text, size_t pos);

// The first `needle` that starts at a character boundary at or after `from` (itself taken
// for a boundary) and does not end inside a character; npos when there is none or the
// needle is empty. `ignoreAsciiCase` folds A-Z and a-z of single-byte characters only.
size_t GbkFind(std::string_view text, std::string_view needle, size_t from = 0,
               bool ignoreAsciiCase = false);
// The last such `needle` in the whole text; npos when there is none.
size_t GbkFindLast(std::string_view text, std::string_view needle);

// Every `from` found as GbkFind finds it replaced by `to`, left to right; the inserted text
// is not searched again. Returns how many there were; the text is rebuilt only on a hit.
size_t GbkReplaceAll(std::string* text, std::string_view from, std::string_view to,
                     bool ignoreAsciiCase = false);

// The pieces between delimiters: every delimiter ends a piece (empty pieces kept), and the
// text after the last delimiter is a piece only when it is not empty. An empty delimiter
// gives the whole text as one piece.
std::vector<std::string_view> GbkSplit(std::string_view text, std::string_view delimiter);

// The text without the ASCII spaces and full-width spaces (A1 A1) at both ends.
std::string_view GbkTrim(std::string_view text);

// A-Z for a-z in single-byte characters; double-byte characters stay as they are.
std::string GbkUpperAscii(std::string_view text);

// True for a non-empty text of the digits 0-9 only.
bool IsDecimalDigits(std::string_view text);
