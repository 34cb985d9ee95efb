// Pop-up menus built from a table of entries, and tree items with a GBK label.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <cstddef>
#include <string>

// One entry of a pop-up menu; a null text is a separator.
struct MenuItem {
  int id;
  const char* text;  // GBK
  bool greyed = false;
};

// Window thread. Shows the menu of `items` at `point` (screen coordinates) for `owner`;
// the chosen entry's id, or 0.
int RunPopupMenu(HWND owner, const MenuItem* items, size_t count, POINT point);

// The mouse's position on the screen, where a context menu opens.
POINT CursorPoint();

// Appends an item under `parent` with the GBK `label`, the image list's `picture` (also when
// selected) and `data` as its lParam.
HTREEITEM InsertTreeItem(HWND tree, HTREEITEM parent, const std::string& label, int picture, LPARAM data);
