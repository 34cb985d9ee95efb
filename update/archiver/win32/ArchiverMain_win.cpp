// 7z.exe: the arguments as the system holds them (UTF-16), so that no code page of the
// machine narrows a path before the program sees it.
#include <string>
#include <vector>

#include "update/archiver/Archiver.h"
#include "zuvo/platform/Text.h"

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) {
    const std::wstring argument = argv[i];
    arguments.push_back(Utf16ToGbk(std::u16string(argument.begin(), argument.end())));
  }
  return RunArchiverProgram(arguments);
}
