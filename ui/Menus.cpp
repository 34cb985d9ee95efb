#include "ui/Menus.h"

#include "ui/WideText.h"

namespace {

void AppendEntry(HMENU menu, const MenuItem& item) {
  if (!item.text) {
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    return;
  }
  const std::wstring text = GbkToWide(item.text);
  MENUITEMINFOW info = {};
  info.cbSize = sizeof info;
  info.fMask = MIIM_ID | MIIM_STRING | MIIM_STATE | (item.picture ? MIIM_BITMAP : 0u);
  info.wID = UINT(item.id);
  info.dwTypeData = const_cast<wchar_t*>(text.c_str());
  info.fState = item.greyed ? MFS_GRAYED : MFS_ENABLED;
  info.hbmpItem = item.picture;
  InsertMenuItemW(menu, UINT(GetMenuItemCount(menu)), TRUE, &info);
}

}  // namespace

HMENU BuildPopupMenu(const MenuItem* items, size_t count) {
  HMENU menu = CreatePopupMenu();
  for (size_t i = 0; i < count; ++i) AppendEntry(menu, items[i]);
  return menu;
}

HMENU BuildMenuBar(const MenuItem* items, size_t count) {
  HMENU bar = CreateMenu();
  HMENU dropDown = nullptr;
  for (size_t i = 0; i < count; ++i) {
    if (items[i].id == 0 && items[i].text) {
      dropDown = CreatePopupMenu();
      AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(dropDown), GbkToWide(items[i].text).c_str());
    } else if (dropDown) {
      AppendEntry(dropDown, items[i]);
    }
  }
  return bar;
}

int RunMenu(HWND owner, HMENU menu, POINT point, UINT alignment) {
  return TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | alignment, point.x, point.y, 0, owner, nullptr);
}

int RunPopupMenu(HWND owner, const MenuItem* items, size_t count, POINT point, UINT alignment) {
  HMENU menu = BuildPopupMenu(items, count);
  const int chosen = RunMenu(owner, menu, point, alignment);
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
