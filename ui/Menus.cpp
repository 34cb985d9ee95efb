#include "ui/Menus.h"

#include "ui/WideText.h"

int RunPopupMenu(HWND owner, const MenuItem* items, size_t count, POINT point) {
  HMENU menu = CreatePopupMenu();
  for (size_t i = 0; i < count; ++i) {
    if (!items[i].text) {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    } else {
      AppendMenuW(menu, MF_STRING | (items[i].greyed ? MF_GRAYED : 0u), UINT_PTR(items[i].id),
                  GbkToWide(items[i].text).c_str());
    }
  }
  // The owner must be in front, or the menu stays open after a click elsewhere.
  SetForegroundWindow(owner);
  const int chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_LEFTALIGN | TPM_TOPALIGN, point.x,
                                    point.y, 0, owner, nullptr);
  DestroyMenu(menu);
  return chosen;
}

POINT CursorPoint() {
  POINT point = {};
  GetCursorPos(&point);
  return point;
}

HTREEITEM InsertTreeItem(HWND tree, HTREEITEM parent, const std::string& label, int picture, LPARAM data) {
  std::wstring text = GbkToWide(label);
  TVINSERTSTRUCTW insert = {};
  insert.hParent = parent;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
  insert.item.pszText = text.data();
  insert.item.iImage = picture;
  insert.item.iSelectedImage = picture;
  insert.item.lParam = data;
  return TreeView_InsertItem(tree, &insert);
}
