/*
 * Wraps the Win32 process calls the program needs: the folder of the running executable, the ids
 * of other processes with a given executable name, ending a process, and starting a program hidden
 * and waited for, detached, or through the shell. Every text argument arrives as GBK and is
 * widened to UTF-16 for the wide Win32 calls. An empty working folder is passed as null, so the
 * new process or shell action uses the caller's current folder.
 */
#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <string>

#include "zuvo/platform/File.h"
#include "zuvo/platform/Process.h"
#include "zuvo/platform/Text.h"

namespace {

// wchar_t is 16 bits on Windows, so the UTF-16 code units copy one for one.
std::wstring Wide(const std::string& gbk) {
  const std::u16string text = GbkToUtf16(gbk);
  return std::wstring(text.begin(), text.end());
}

// The folder argument of the system calls: null for "this one".
const wchar_t* FolderOrNull(const std::wstring& folder) { return folder.empty() ? nullptr : folder.c_str(); }

}  // namespace

std::string RunDirectory() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    // GetModuleFileNameW returns the buffer size when the path was cut short, so n equal to the
    // size means the buffer is too small; a full path of 300 characters fills a 260 buffer, which
    // then doubles to 520 and succeeds.
    DWORD n = GetModuleFileNameW(nullptr, &path[0], DWORD(path.size()));
    // When the executable's path cannot be read, the current folder "." stands in.
    if (n == 0) return ".";
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  return ParentFolder(Utf16ToGbk(std::u16string(path.begin(), path.end())));
}

std::vector<ProcessId> ProcessIdsNamed(const std::string& programName) {
  std::vector<ProcessId> ids;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return ids;
  const std::wstring wanted = Wide(programName);
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    // Matches the bare executable name exactly, without a folder and case for case, and leaves out
    // this process so it never lists itself.
    if (wanted == entry.szExeFile && entry.th32ProcessID != GetCurrentProcessId()) ids.push_back(entry.th32ProcessID);
  }
  CloseHandle(snapshot);
  return ids;
}

bool EndProcess(ProcessId id, int exitCode, int waitMs) {
  // SYNCHRONIZE is needed for the wait below as well as PROCESS_TERMINATE for the kill.
  HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, DWORD(id));
  if (!process) return false;
  // True only when the kill was accepted and the process actually ended within waitMs; a process
  // still exiting at the deadline counts as not ended.
  const bool ended = TerminateProcess(process, UINT(exitCode)) && WaitForSingleObject(process, DWORD(waitMs)) == WAIT_OBJECT_0;
  CloseHandle(process);
  return ended;
}

int RunHiddenAndWait(const std::string& commandLine, const std::string& workingDirectory) {
  std::wstring command = Wide(commandLine);
  const std::wstring folder = Wide(workingDirectory);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION process = {};
  // CreateProcessW may write into the command-line buffer, so it gets the mutable copy in command
  // rather than a const string.
  if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, FolderOrNull(folder),
                      &startup, &process)) {
    return kNotStarted;
  }
  // Waits with no limit, so a child that never exits blocks the calling thread for good.
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exitCode = 0;
  // An exit code that cannot be read is reported as kNotStarted as well.
  if (!GetExitCodeProcess(process.hProcess, &exitCode)) exitCode = DWORD(kNotStarted);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return int(exitCode);
}

bool StartProgram(const std::string& program, const std::string& arguments, const std::string& workingDirectory) {
  const std::wstring path = Wide(program);
  // The program's own name comes first on its command line, as every C runtime expects.
  std::wstring commandLine = L"\"" + path + L"\" " + Wide(arguments);
  const std::wstring folder = Wide(workingDirectory);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started = {};
  // The program path is also given as the module name, so the command line is not searched for the
  // program to run.
  if (!CreateProcessW(path.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, FolderOrNull(folder),
                      &startup, &started)) {
    return false;
  }
  // The process is not waited for; closing both handles leaves it running on its own.
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  return true;
}

bool OpenThroughShell(const std::string& target, const std::string& workingDirectory) {
  const std::wstring folder = Wide(workingDirectory);
  const HINSTANCE result =
      ShellExecuteW(nullptr, L"open", Wide(target).c_str(), nullptr, FolderOrNull(folder), SW_SHOWNORMAL);
  // ShellExecuteW signals success with a value above 32; smaller values are error codes.
  return reinterpret_cast<INT_PTR>(result) > 32;
}
