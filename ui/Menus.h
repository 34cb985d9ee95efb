// Menus built from tables of one entry type, for menu bars and pop-ups alike, and tree items
// with a GBK label.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <cstddef>
#include <string>

// One entry. Id 0 with a text: in a bar's table, the caption of the drop-down that the
// following entries fill; id 0 without a text: a separator.
struct MenuItem {
  int id;
  const char* text;        // GBK
  bool greyed = false;
  HBITMAP picture = nullptr;  // shown beside the text; the caller keeps it
};

// The mouse's position on the screen, where a context menu opens.
POINT CursorPoint();

// A pop-up menu of the entries; the caller destroys it (or gives it to a menu that does).
HMENU BuildPopupMenu(const MenuItem* items, size_t count);
// A menu bar of drop-downs, each opened by a caption entry; the window given it destroys it.
HMENU BuildMenuBar(const MenuItem* items, size_t count);

// Window thread. Shows `menu` at `point` (screen coordinates) for `owner`, aligned by
// `alignment` (TPM_* flags); the chosen entry's id, or 0. No WM_COMMAND is sent.
int RunMenu(HWND owner, HMENU menu, POINT point, UINT alignment = TPM_LEFTALIGN | TPM_TOPALIGN);
// The same for a pop-up built from the entries, destroyed afterwards.
int RunPopupMenu(HWND owner, const MenuItem* items, size_t count, POINT point,
                 UINT alignment = TPM_LEFTALIGN | TPM_TOPALIGN);
template <size_t N>
int RunPopupMenu(HWND owner, const MenuItem (&items)[N], POINT point, UINT alignment = TPM_LEFTALIGN | TPM_TOPALIGN) {
  return RunPopupMenu(owner, items, N, point, alignment);
}
// A tray icon's menu: its owner (maybe hidden) comes to the front first, or the menu would
// stay open after a click elsewhere.
template <size_t N>
int RunTrayMenu(HWND owner, const MenuItem (&items)[N], UINT alignment = TPM_LEFTALIGN | TPM_TOPALIGN) {
  SetForegroundWindow(owner);
  const int chosen = RunPopupMenu(owner, items, N, CursorPoint(), alignment);
  PostMessageW(owner, WM_NULL, 0, 0);  // lets the menu close properly next time
  return chosen;
}

// Appends an item under `parent` with the GBK `label`, the image list's `picture` (also when
// selected) and `data` as its lParam.
HTREEITEM InsertTreeItem(HWND tree, HTREEITEM parent, const std::string& label, int picture, LPARAM data);
