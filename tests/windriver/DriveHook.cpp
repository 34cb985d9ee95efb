// The hook procedure the driver loads into the thread of a window under test. For the driver's
// request it writes one line per menu item: id TAB flags TAB submenu TAB text.
#include <algorithm>
#include <string>

#include "DriveHook.h"

namespace {

std::wstring MenuItemsText(HMENU menu) {
  std::wstring text;
  int count = GetMenuItemCount(menu);
  for (int index = 0; index < count; ++index) {
    wchar_t caption[512] = {};
    MENUITEMINFOW item = {};
    item.cbSize = sizeof item;
    item.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STATE | MIIM_SUBMENU | MIIM_STRING;
    item.dwTypeData = caption;
    item.cch = 511;
    if (!GetMenuItemInfoW(menu, UINT(index), TRUE, &item)) continue;
    std::wstring flags;
    if (item.fType & MFT_SEPARATOR) flags += L's';
    if (item.hSubMenu) flags += L'p';
    if (item.fState & MFS_DISABLED) flags += L'd';
    if (item.fState & MFS_CHECKED) flags += L'c';
    text += std::to_wstring(item.wID) + L'\t' + flags + L'\t' +
            std::to_wstring(reinterpret_cast<UINT_PTR>(item.hSubMenu)) + L'\t' + caption + L'\n';
  }
  return text;
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK ZuvoDriveHook(int code, WPARAM wParam, LPARAM lParam) {
  const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
  if (code == HC_ACTION && call->message == RegisterWindowMessageW(kDriveHookMessage)) {
    HMENU menu = call->wParam ? reinterpret_cast<HMENU>(call->wParam) : GetMenu(call->hwnd);
    std::wstring text = MenuItemsText(menu);
    HANDLE mapping = OpenFileMappingW(FILE_MAP_WRITE, FALSE, DriveHookMappingName(DWORD(call->lParam)).c_str());
    auto* shared = mapping ? static_cast<wchar_t*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0)) : nullptr;
    if (shared) {
      size_t room = kDriveHookMappingBytes / sizeof(wchar_t) - 1;
      text.resize(std::min(text.size(), room));
      text.copy(shared, text.size());
      shared[text.size()] = L'\0';
      UnmapViewOfFile(shared);
    }
    if (mapping) CloseHandle(mapping);
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}
