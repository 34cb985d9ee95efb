// The Windows command-line split of one quoted argument, as the C runtime and CommandLineToArgvW
// do it, for the quoting test where no Windows is at hand: inside quotes, 2n backslashes before
// a quote give n and end the quotes, 2n+1 give n and a quote; other backslashes stand as they are.
#include <string>

std::string SplitAsWindowsDoes(const std::string& quoted) {
  if (quoted.size() < 2 || quoted.front() != '"') return "<not quoted>";
  std::string argument;
  size_t backslashes = 0;
  for (size_t i = 1; i < quoted.size(); ++i) {
    const char c = quoted[i];
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      argument.append(backslashes / 2, '\\');
      if (backslashes % 2 == 0) return i + 1 == quoted.size() ? argument : "<text after the closing quote>";
      argument += '"';
    } else {
      argument.append(backslashes, '\\');
      argument += c;
    }
    backslashes = 0;
  }
  return "<no closing quote>";
}
