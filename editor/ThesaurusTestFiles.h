// Test input shared by the editor's native and window tests.
#pragma once

#include <string>

// A well-formed thesaurus of a little over 50 MB: entries of two reply lines each.
inline std::string LargeThesaurusText() {
  std::string text;
  text.reserve(51 << 20);
  for (int i = 0; text.size() < (50u << 20); ++i) {
    const std::string n = std::to_string(i);
    text += "#关键词" + n + "\r\n回应" + n + "的第一行，长一些的回应内容[br]换行之后\r\n第二种回应" + n + "\r\n";
  }
  return text;
}
