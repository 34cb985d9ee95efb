// A stand-in for the programs the updater starts or ends (the archiver, the robot): it
// appends its command line and working folder to its own path + ".log", then ends, or with
// "--wait" stays until it is terminated (a minute at most).
#include <windows.h>

#include <string>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  wchar_t path[MAX_PATH], folder[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  GetCurrentDirectoryW(MAX_PATH, folder);
  const std::wstring record = std::wstring(GetCommandLineW()) + L"\n" + folder + L"\n";
  HANDLE log = CreateFileW((std::wstring(path) + L".log").c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (log != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    WriteFile(log, record.data(), DWORD(record.size() * sizeof(wchar_t)), &written, nullptr);
    CloseHandle(log);
  }
  if (std::wstring(GetCommandLineW()).find(L"--wait") != std::wstring::npos) Sleep(60000);
  return 0;
}
