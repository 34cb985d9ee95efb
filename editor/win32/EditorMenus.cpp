/*
 * Builds a menu bar from a flat table in one pass. A row with id 0 and text opens a new drop-down,
 * and each later row goes to the drop-down its popup index names.
 */
#include "editor/win32/EditorMenus.h"

#include <vector>

#include "ui/WideText.h"

HMENU BuildMenuBar(const MenuEntry* entries, size_t count) {
  HMENU bar = CreateMenu();
  std::vector<HMENU> popups;
  for (size_t i = 0; i < count; ++i) {
    const MenuEntry& entry = entries[i];
    if (entry.id == 0 && entry.text) {
      popups.push_back(CreatePopupMenu());
      AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popups.back()), GbkToWide(entry.text).c_str());
    } else if (entry.popup < int(popups.size())) {
      HMENU popup = popups[size_t(entry.popup)];
      if (entry.text) {
        AppendMenuW(popup, MF_STRING, UINT_PTR(entry.id), GbkToWide(entry.text).c_str());
      } else {
        AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
      }
    }
  }
  return bar;
}
