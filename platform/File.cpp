#include "zuvo/platform/File.h"

#include "zuvo/platform/Text.h"

namespace {

// Walks by character so that a GBK trail byte 0x5C is never taken for a backslash.
size_t LastSeparator(std::string_view path) {
  size_t last = std::string_view::npos;
  for (size_t i = 0; i < path.size(); i += GbkCharLength(path, i)) {
    if (path[i] == '\\' || path[i] == '/') last = i;
  }
  return last;
}

}  // namespace

std::string ParentFolder(std::string_view path) {
  size_t last = LastSeparator(path);
  return last == std::string_view::npos ? std::string() : std::string(path.substr(0, last));
}

std::string FileBaseName(std::string_view path) {
  size_t last = LastSeparator(path);
  std::string_view name = last == std::string_view::npos ? path : path.substr(last + 1);
  return std::string(name.substr(0, GbkFindLast(name, ".")));
}
