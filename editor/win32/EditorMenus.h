// The editor's windows build their menu bars from tables.
#pragma once
#include <windows.h>

#include <cstddef>

struct MenuEntry {
  int popup;          // which drop-down menu of the bar, from 0
  int id;             // 0: the drop-down's own caption, or a separator when `text` is null
  const char* text;   // GBK
};

// Window thread. A menu bar with the table's drop-downs in order; the caller gives it to a
// window, which destroys it.
HMENU BuildMenuBar(const MenuEntry* entries, size_t count);
