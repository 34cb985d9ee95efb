// Stands in for ZuvoUpdater.exe in the update check's tests: writes its arguments, one a
// line, and then its working folder to "updater-ran.txt" beside itself, in UTF-8.
#include <windows.h>

#include <string>

#include "zuvo/platform/File.h"
#include "zuvo/platform/Process.h"
#include "zuvo/platform/Text.h"

namespace {

std::string Utf8(const wchar_t* text) { return Utf16ToUtf8(reinterpret_cast<const char16_t*>(text)); }

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::string record;
  for (int i = 1; i < argc; ++i) record += Utf8(argv[i]) + "\n";
  wchar_t folder[MAX_PATH];
  if (GetCurrentDirectoryW(MAX_PATH, folder) == 0) return 1;
  record += Utf8(folder) + "\n";
  return ReplaceWholeFile(RunDirectory() + "\\updater-ran.txt", record) ? 0 : 1;
}
