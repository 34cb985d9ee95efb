// A stand-in for the programs that our programs start or end (the updater, the archiver, the
// robot): each start appends two GBK lines to its own path + ".log", its command line as it
// was given and its working folder, then ends; with "--wait" it stays until it is ended, and
// while a file of its path + ".wait" exists it stays until that file is gone (a minute at most
// either way).
#include <windows.h>

#include <string>

#include "ui/WideText.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  wchar_t path[MAX_PATH], folder[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  GetCurrentDirectoryW(MAX_PATH, folder);
  const std::wstring commandLine = GetCommandLineW();
  const std::string record = WideToGbk(commandLine) + "\n" + WideToGbk(folder) + "\n";
  HANDLE log = CreateFileW((std::wstring(path) + L".log").c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (log != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    WriteFile(log, record.data(), DWORD(record.size()), &written, nullptr);
    CloseHandle(log);
  }
  if (commandLine.find(L"--wait") != std::wstring::npos) Sleep(60000);
  const std::wstring waitFile = std::wstring(path) + L".wait";
  for (int waited = 0; waited < 60000 && GetFileAttributesW(waitFile.c_str()) != INVALID_FILE_ATTRIBUTES; waited += 50) {
    Sleep(50);
  }
  return 0;
}
