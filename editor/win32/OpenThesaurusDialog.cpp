/*
 * Runs the modal open dialog over catalog_. The list box shows the catalog's names in the same
 * order, so a list index is a catalog index, and OK copies that entry's full path to *path_.
 * Delete and rename ask first, call the catalog, and redraw the list only when that call
 * succeeded. Both buttons are enabled only while a row is selected.
 */
#include "editor/win32/OpenThesaurusDialog.h"

#include "editor/win32/resource.h"
#include "ui/Dialogs.h"
#include "ui/Layout.h"
#include "ui/WideText.h"

namespace {

const ControlEntry kControls[] = {
    {IDC_OPEN_LIST, WC_LISTBOXW, WS_BORDER | WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
     {8, 8, 304, 252}, nullptr},
    {IDC_OPEN_DELETE, WC_BUTTONW, WS_TABSTOP, {8, 268, 70, 25}, "删除词库"},
    {IDC_OPEN_RENAME, WC_BUTTONW, WS_TABSTOP, {84, 268, 70, 25}, "重命名"},
    {IDOK, WC_BUTTONW, WS_TABSTOP | BS_DEFPUSHBUTTON, {166, 268, 70, 25}, "确定"},
    {IDCANCEL, WC_BUTTONW, WS_TABSTOP, {242, 268, 70, 25}, "取消"},
};

}  // namespace

bool OpenThesaurusDialog::Run(HWND owner, std::string* path) {
  path_ = path;
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
  // Any end other than IDOK returns false; only Confirm writes *path.
  if (!Create(owner, "选择词库", style, 320, 301, WS_EX_DLGMODALFRAME)) return false;
  return RunModal() == IDOK;
}

bool OpenThesaurusDialog::OnCreate() {
  if (!CreateControls(kControls)) return false;
  // -1 leaves no row selected, so delete and rename start disabled.
  ShowNames(-1);
  SetFocus(Control(IDC_OPEN_LIST));
  return true;
}

void OpenThesaurusDialog::OnSize(int clientWidth, int clientHeight) {
  const int margin = Scale(8);
  // The buttons keep their size on a row Scale(33) above the bottom edge, with OK Scale(76) left
  // of Cancel's margin. Delete and rename keep their left positions, and the list fills the space
  // above.
  const int buttonTop = clientHeight - Scale(33);
  for (int id : {IDC_OPEN_DELETE, IDC_OPEN_RENAME, IDOK, IDCANCEL}) {
    RECT button = ControlRect(Control(id));
    MoveControl(Control(id), {button.left, buttonTop, button.right, buttonTop + (button.bottom - button.top)});
  }
  MoveToRightEdge(Control(IDCANCEL), clientWidth, margin);
  MoveToRightEdge(Control(IDOK), clientWidth, margin + Scale(76));
  MoveControl(Control(IDC_OPEN_LIST), {margin, margin, clientWidth - margin, buttonTop - margin});
}

bool OpenThesaurusDialog::OnCommand(int id, int code, HWND) {
  if (id == IDOK) {
    Confirm();
  } else if (id == IDCANCEL) {
    EndModal(IDCANCEL);
  } else if (id == IDC_OPEN_DELETE) {
    DeleteSelected();
  } else if (id == IDC_OPEN_RENAME) {
    RenameSelected();
  } else if (id == IDC_OPEN_LIST && code == LBN_SELCHANGE) {
    UpdateButtons();
  } else {
    return false;
  }
  return true;
}

int OpenThesaurusDialog::Selected() const {
  // LB_GETCURSEL gives LB_ERR, which is -1, when nothing is selected; callers test for < 0.
  return int(SendMessageW(Control(IDC_OPEN_LIST), LB_GETCURSEL, 0, 0));
}

void OpenThesaurusDialog::ShowNames(int selected) {
  HWND list = Control(IDC_OPEN_LIST);
  // Rebuilding from scratch keeps the list's indices equal to those of catalog_.Entries() after
  // any change.
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  for (const CatalogEntry& entry : catalog_.Entries()) {
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(GbkToWide(entry.name).c_str()));
  }
  SendMessageW(list, LB_SETCURSEL, WPARAM(selected), 0);
  UpdateButtons();
}

void OpenThesaurusDialog::UpdateButtons() {
  const bool chosen = Selected() >= 0;
  EnableWindow(Control(IDC_OPEN_DELETE), chosen);
  EnableWindow(Control(IDC_OPEN_RENAME), chosen);
}

void OpenThesaurusDialog::Confirm() {
  const int selected = Selected();
  if (selected < 0) {
    ShowMessageBox(Handle(), kInfoTitle, "请选择要打开的词库。", MB_OK);
    return;
  }
  *path_ = catalog_.Entries()[size_t(selected)].path;
  EndModal(IDOK);
}

void OpenThesaurusDialog::DeleteSelected() {
  const int selected = Selected();
  if (selected < 0) return;
  const std::string question = "确定要删除“" + catalog_.Entries()[size_t(selected)].name + "”吗？";
  // Any answer but OK leaves both the file and the list unchanged.
  if (ShowMessageBox(Handle(), kInfoTitle, question, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
  // The deleted row is gone, so no row is selected afterwards.
  if (catalog_.Delete(size_t(selected))) ShowNames(-1);
}

void OpenThesaurusDialog::RenameSelected() {
  const int selected = Selected();
  if (selected < 0) return;
  // The input box starts with the current name, and cancelling it keeps everything.
  std::string name = catalog_.Entries()[size_t(selected)].name;
  if (!ShowInputBox(Handle(), "词库重命名", "请输入要修改的文件名", &name)) return;
  // Rename keeps the entry at its index, so the same row is selected again. A failed rename, such
  // as one onto an existing name, shows no message and leaves the list as it was.
  if (catalog_.Rename(size_t(selected), name)) ShowNames(selected);
}
