/*
 * Converts between GBK and wide text through the platform's UTF-16 conversions, reads and sets
 * window text as GBK, and cuts GBK text at character boundaries.
 */
#include "ui/WideText.h"

#include "zuvo/platform/Text.h"

std::wstring GbkToWide(std::string_view gbk) {
  std::u16string wide = GbkToUtf16(gbk);
  return std::wstring(wide.begin(), wide.end());
}

std::string WideToGbk(std::wstring_view wide) {
  return Utf16ToGbk(std::u16string(wide.begin(), wide.end()));
}

std::string GetWindowTextGbk(HWND window) {
  int length = GetWindowTextLengthW(window);
  if (length <= 0) return std::string();
  std::wstring text(size_t(length) + 1, L'\0');
  // Resized to the count actually copied, in case the text became shorter after its length was
  // read.
  text.resize(size_t(GetWindowTextW(window, &text[0], length + 1)));
  return WideToGbk(text);
}

bool SetWindowTextGbk(HWND window, std::string_view gbk) {
  return SetWindowTextW(window, GbkToWide(gbk).c_str()) != 0;
}

std::string CutGbk(std::string_view gbk, size_t maxBytes) {
  size_t end = 0;
  while (end < gbk.size() && end + GbkCharLength(gbk, end) <= maxBytes) end += GbkCharLength(gbk, end);
  return std::string(gbk.substr(0, end));
}
