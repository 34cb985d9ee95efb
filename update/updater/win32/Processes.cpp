/*
 * Wraps three Windows process operations: ending processes by executable name through a Toolhelp
 * snapshot, running a command line without a window and waiting for its exit code, and handing a
 * target to ShellExecute. Narrow strings are converted with GbkToWide before each wide API call.
 */
#include "update/updater/win32/Processes.h"

#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <vector>

#include "ui/WideText.h"

int EndProcessesNamed(const std::wstring& exeName) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  std::vector<DWORD> ids;
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    // Exact, case-sensitive name comparison that skips this process. The IDs are collected first,
    // so the snapshot is closed before anything is terminated.
    if (exeName == entry.szExeFile && entry.th32ProcessID != GetCurrentProcessId()) ids.push_back(entry.th32ProcessID);
  }
  CloseHandle(snapshot);
  int ended = 0;
  for (DWORD id : ids) {
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id);
    if (!process) continue;
    if (TerminateProcess(process, 0)) {
      ++ended;
      // Waits at most 5 seconds and ignores the result, so the count can include processes that
      // are still exiting.
      WaitForSingleObject(process, 5000);
    }
    CloseHandle(process);
  }
  return ended;
}

int RunHiddenAndWait(const std::string& commandLine, const std::string& workingDirectory) {
  std::wstring command = GbkToWide(commandLine);
  const std::wstring folder = GbkToWide(workingDirectory);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION process = {};
  // CreateProcessW may write to the command buffer, hence the mutable copy. An empty folder passes
  // nullptr, which keeps the current directory.
  if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                      folder.empty() ? nullptr : folder.c_str(), &startup, &process))
    return kNotStarted;
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exitCode = 0;
  // An exit code that cannot be read is reported as kNotStarted.
  if (!GetExitCodeProcess(process.hProcess, &exitCode)) exitCode = DWORD(kNotStarted);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return int(exitCode);
}

bool OpenThroughShell(const std::string& target, const std::string& workingDirectory) {
  const std::wstring folder = GbkToWide(workingDirectory);
  const HINSTANCE result = ShellExecuteW(nullptr, L"open", GbkToWide(target).c_str(), nullptr,
                                         folder.empty() ? nullptr : folder.c_str(), SW_SHOWNORMAL);
  // ShellExecuteW returns a value above 32 on success; lower values are error codes.
  return reinterpret_cast<INT_PTR>(result) > 32;
}
