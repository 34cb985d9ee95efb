// The driver's own test window: one of each kind of control the program's windows use (edit
// with an Enter rule, button, check box, tree, virtual list view, menu bar, context and tray
// menus, message box), built on the window toolkit. Each action writes what happened into the
// status label, which the test reads back through the driver.
#include <windows.h>
#include <commctrl.h>

#include <string>

#include "ui/Dialogs.h"
#include "ui/Messages.h"
#include "ui/WideText.h"
#include "ui/Window.h"

namespace {

// One numbering for everything the window can be told: ids below 200 are the controls of
// kControls, 2xx the menu bar's commands, 3xx the tree's context menu and 4xx the tray menu, so no
// menu id collides with a control id.
enum ControlId {
  kEdit = 101, kCountButton, kOptionCheck, kTree, kList, kStatusLabel, kChangesLabel,
  kMenuMessageBox = 201, kMenuExit,
  kTreeRefresh = 301, kTreeDelete, kTreeDisabled,
  kTrayOpen = 401, kTrayExit,
};

// Rects are at 96 dpi and texts are GBK, as CreateControls takes them in OnCreate; the tree and
// list start empty and are filled by FillTree and FillList.
const ControlEntry kControls[] = {
    {kEdit, WC_EDITW, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, {10, 10, 160, 22}, "初始文字"},
    {kCountButton, WC_BUTTONW, BS_PUSHBUTTON | WS_TABSTOP, {180, 10, 70, 24}, "计数"},
    {kOptionCheck, WC_BUTTONW, BS_AUTOCHECKBOX | WS_TABSTOP, {260, 12, 80, 20}, "选项"},
    {kTree, WC_TREEVIEWW, WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
     {10, 42, 160, 160}, nullptr},
    {kList, WC_LISTVIEWW, WS_BORDER | LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS, {180, 42, 250, 160}, nullptr},
    {kStatusLabel, WC_STATICW, SS_LEFT, {10, 210, 420, 18}, "就绪"},
    {kChangesLabel, WC_STATICW, SS_LEFT, {10, 232, 420, 18}, "改变 0 次"},
};

struct ListRow {
  const char* cells[3];
};
// The list is LVS_OWNERDATA and stores no text: OnNotify answers LVN_GETDISPINFOW from these rows,
// indexed by row and then by the column's iSubItem.
const ListRow kRows[] = {
    {{"系统", "12:00:00", "驱动测试初始化成功。"}},
    {{"接收至：20001", "12:00:01", "你好"}},
    {{"发送至：20001", "12:00:02", "你好呀"}},
};
// One header per cell of ListRow; FillList pairs them by index with its widths array, which needs
// as many entries.
const char* const kColumns[] = {"消息标题", "消息时间", "消息内容"};

// Enter in the edit box is the box's own key, as in the program's login boxes.
LRESULT CALLBACK EditWithEnter(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  // DLGC_WANTALLKEYS for Enter keeps Enter from being taken as a dialog key, so the WM_KEYDOWN
  // below reaches the box.
  if (message == WM_GETDLGCODE && wParam == VK_RETURN) return DLGC_WANTALLKEYS;
  if (message == WM_KEYDOWN && wParam == VK_RETURN) {
    // The status shows the edit's current text, e.g. "回车：初始文字" when Enter is pressed on the
    // untouched box.
    SetWindowTextGbk(GetDlgItem(GetParent(edit), kStatusLabel), "回车：" + GetWindowTextGbk(edit));
    return 0;
  }
  // The WM_CHAR that follows the Enter key-down is swallowed as well, so the edit itself never
  // handles Enter.
  if (message == WM_CHAR && wParam == VK_RETURN) return 0;
  return DefSubclassProc(edit, message, wParam, lParam);
}

class FixtureWindow : public WindowBase {
 protected:
  // False ends window creation when a control could not be made; the subclass, menu bar and fills
  // come after CreateControls because they look controls up by id.
  bool OnCreate() override {
    if (!CreateControls(kControls)) return false;
    SetWindowSubclass(Control(kEdit), EditWithEnter, 1, 0);
    HMENU file = CreatePopupMenu();
    AppendMenuW(file, MF_STRING, kMenuMessageBox, GbkToWide("消息框(&M)").c_str());
    AppendMenuW(file, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(file, MF_STRING, kMenuExit, GbkToWide("退出(&X)").c_str());
    HMENU bar = CreateMenu();
    // With MF_POPUP the submenu's handle stands in the item-id slot; once SetMenu attaches the
    // bar, both menus are destroyed with the window.
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), GbkToWide("文件(&F)").c_str());
    SetMenu(Handle(), bar);
    FillTree();
    FillList();
    return true;
  }

  // True marks a command as handled here; any other id is reported back as unhandled.
  bool OnCommand(int id, int code, HWND) override {
    switch (id) {
      case kEdit:
        if (code == EN_CHANGE) {
          // Every EN_CHANGE counts, including text set by the driver, e.g. three typed characters
          // show "改变 3 次".
          ++changes_;
          SetWindowTextGbk(Control(kChangesLabel), "改变 " + std::to_string(changes_) + " 次");
        }
        return true;
      case kCountButton:
        ++clicks_;
        Status("点击 " + std::to_string(clicks_) + " 次");
        return true;
      case kMenuMessageBox: {
        // The box is modal, so the status changes only after it closes; any answer other than
        // IDOK, including a failed box's 0, reads as cancel.
        int answer = ShowMessageBox(Handle(), kInfoTitle, "你好，驱动", MB_OKCANCEL | MB_ICONINFORMATION);
        Status(answer == IDOK ? "消息框：确定" : "消息框：取消");
        return true;
      }
      case kMenuExit:
        // Destroying the window reaches OnDestroy, which posts the quit message that ends
        // RunMessageLoop.
        DestroyWindow(Handle());
        return true;
      default:
        return false;
    }
  }

  bool OnNotify(const NMHDR& header, LRESULT* result) override {
    if (header.idFrom == kList && header.code == LVN_GETDISPINFOW) {
      auto& item = reinterpret_cast<const NMLVDISPINFOW&>(header).item;
      // Text is copied only when asked for and only for rows inside kRows; lstrcpynW stops at
      // cchTextMax, cutting a longer cell.
      if ((item.mask & LVIF_TEXT) && item.iItem >= 0 && item.iItem < int(std::size(kRows))) {
        std::wstring cell = GbkToWide(kRows[item.iItem].cells[item.iSubItem]);
        lstrcpynW(item.pszText, cell.c_str(), item.cchTextMax);
      }
      // True even when nothing was copied, so the notification still counts as handled.
      return true;
    }
    if (header.idFrom == kTree && header.code == NM_RCLICK) {
      HMENU menu = CreatePopupMenu();
      AppendMenuW(menu, MF_STRING, kTreeRefresh, GbkToWide("刷新(&R)").c_str());
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
      AppendMenuW(menu, MF_STRING, kTreeDelete, GbkToWide("删除").c_str());
      AppendMenuW(menu, MF_STRING | MF_GRAYED, kTreeDisabled, GbkToWide("禁用").c_str());
      // The grayed item cannot be chosen, so dismissing the menu and clicking it both end as 0,
      // shown as "菜单：无".
      int chosen = ShowPopup(menu);
      Status(chosen == kTreeRefresh ? "菜单：刷新" : chosen == kTreeDelete ? "菜单：删除" : "菜单：无");
      *result = 1;
      // With the nonzero *result this marks the right click as handled, so the tree does no
      // default handling of its own.
      return true;
    }
    return false;
  }

  // The tray message carries the mouse event in lParam; only a right-button release opens the
  // menu, and every other message goes on to WindowBase.
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == kTrayEventMessage && lParam == WM_RBUTTONUP) {
      HMENU menu = CreatePopupMenu();
      AppendMenuW(menu, MF_STRING, kTrayOpen, GbkToWide("打开主面板").c_str());
      AppendMenuW(menu, MF_STRING, kTrayExit, GbkToWide("退出").c_str());
      int chosen = ShowPopup(menu);
      // Exit closes the window instead of writing a status, so the test sees the window go away.
      if (chosen == kTrayExit) {
        DestroyWindow(Handle());
      } else {
        Status(chosen == kTrayOpen ? "托盘：打开主面板" : "托盘：无");
      }
      return 0;
    }
    return WindowBase::HandleMessage(message, wParam, lParam);
  }

  // Posting the quit message here ends RunMessageLoop in WinMain, whichever path closed the
  // window.
  void OnDestroy() override { PostQuitMessage(0); }

 private:
  void Status(const std::string& text) { SetWindowTextGbk(Control(kStatusLabel), text); }

  // The window is brought to the foreground before tracking so the menu closes when the user
  // clicks elsewhere; TPM_RETURNCMD returns the chosen id, or 0, instead of sending WM_COMMAND,
  // and the menu is destroyed here, so callers must not reuse it.
  int ShowPopup(HMENU menu) {
    POINT cursor;
    GetCursorPos(&cursor);
    SetForegroundWindow(Handle());
    int chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, cursor.x, cursor.y, 0, Handle(), nullptr);
    DestroyMenu(menu);
    return chosen;
  }

  // The tree copies the text during TVM_INSERTITEMW, so the local wide string need only live until
  // the message returns; the result is the new item, or null.
  HTREEITEM AddTreeItem(HTREEITEM parent, const char* text, LPARAM value) {
    std::wstring wide = GbkToWide(text);
    TVINSERTSTRUCTW insert = {};
    insert.hParent = parent;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM;
    insert.item.pszText = wide.data();
    insert.item.lParam = value;
    return reinterpret_cast<HTREEITEM>(SendMessageW(Control(kTree), TVM_INSERTITEMW, 0, LPARAM(&insert)));
  }

  void FillTree() {
    // The lParam values come back to the driver as each item's "value"; only the friends branch is
    // expanded, so the group's child exists but is hidden.
    HTREEITEM friends = AddTreeItem(TVI_ROOT, "我的好友 [2]", 1);
    AddTreeItem(friends, "Tom", 2001);
    AddTreeItem(friends, "小明(Ann)", 2002);
    HTREEITEM groups = AddTreeItem(TVI_ROOT, "我的QQ群 [1]", 0);
    AddTreeItem(groups, "测试群", 4001);
    SendMessageW(Control(kTree), TVM_EXPAND, TVE_EXPAND, LPARAM(friends));
  }

  void FillList() {
    HWND list = Control(kList);
    const int widths[] = {110, 70, 60};
    for (int i = 0; i < int(std::size(kColumns)); ++i) {
      std::wstring text = GbkToWide(kColumns[i]);
      LVCOLUMNW column = {};
      column.mask = LVCF_TEXT | LVCF_WIDTH;
      column.pszText = text.data();
      column.cx = widths[i];
      SendMessageW(list, LVM_INSERTCOLUMNW, i, LPARAM(&column));
    }
    // Owner-data lists store only a count; the rows' text is asked for through OnNotify when the
    // list draws or is read.
    SendMessageW(list, LVM_SETITEMCOUNT, std::size(kRows), 0);
  }

  int clicks_ = 0;
  int changes_ = 0;
};

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // The tree and list classes are registered here so CreateControls can make WC_TREEVIEWW and
  // WC_LISTVIEWW windows.
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_TREEVIEW_CLASSES | ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&controls);
  FixtureWindow window;
  if (!window.Create(nullptr, "驱动测试窗口", WS_OVERLAPPEDWINDOW, 440, 276)) return 1;
  window.Show();
  return RunMessageLoop();
}
