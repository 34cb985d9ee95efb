// What the driver and its hook library share: the hook runs inside the program under test, on
// the thread of a window, reads a menu there (menus cannot be read from another process under
// Wine) and writes its items to memory named after the driver's process.
#pragma once
#include <windows.h>

#include <string>

constexpr wchar_t kDriveHookLibrary[] = L"zuvo-drive-hook.dll";
constexpr char kDriveHookProcedure[] = "ZuvoDriveHook";
// Sent to a window of the thread: wParam the menu (0: the window's menu bar), lParam the
// driver's process id. The driver puts kDriveHookUnanswered first in the memory; the hook
// overwrites it with the items (a hook cannot give the message an answer of its own).
constexpr wchar_t kDriveHookMessage[] = L"ZuvoDriveReadMenu";
constexpr wchar_t kDriveHookUnanswered = 0xFFFF;
constexpr DWORD kDriveHookMappingBytes = 64 * 1024;

inline std::wstring DriveHookMappingName(DWORD driverProcessId) {
  return L"Local\\ZuvoDriveMenu" + std::to_wstring(driverProcessId);
}
