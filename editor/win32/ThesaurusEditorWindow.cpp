/*
 * Runs the thesaurus editor window over a ThesaurusDocument and its owner-data list view. The list
 * stores only a row count; it asks for each cell through LVN_GETDISPINFOW, and FillCell reads the
 * cell from the document, so ShowRows only resets the count and selection after a change. Menu
 * items, list keys and the right-click pop-up all end in RunCommand. The file commands there pass
 * through ConfirmDiscard before unsaved work is replaced. gOpenEditor tracks the one editor whose
 * window exists: OnCreate sets it, and OnDestroy and the destructor clear it. The free functions
 * use it to close the editor, bring it forward or refuse to open a second one.
 */
#include "editor/win32/ThesaurusEditorWindow.h"

#include <commctrl.h>

#include <iterator>
#include <memory>

#include "editor/ThesaurusCatalog.h"
#include "editor/win32/resource.h"
#include "editor/win32/EntryDialog.h"
#include "editor/win32/OpenThesaurusDialog.h"
#include "engine/Thesaurus.h"
#include "ui/Dialogs.h"
#include "ui/Layout.h"
#include "ui/Menus.h"
#include "ui/WideText.h"
#include "zuvo/platform/Clipboard.h"
#include "zuvo/platform/File.h"
#include "zuvo/platform/Process.h"
#include "zuvo/platform/Text.h"

namespace {

// Used as the window title when there is no file, and as the prefix ShowTitle puts before the
// bracketed path.
const char kEditorTitle[] = "词库编辑器";
// Position of the edit pop-up in the menu bar, counted from 0 over kMenu's top-level captions:
// "文件" is 0 and "编辑" is 1. EditMenu finds the pop-up by this position, so it must follow kMenu's
// order.
const int kEditMenuIndex = 1;

// A flat table. An id-0 entry with a caption starts a top-level pop-up, and an id-0 entry with a
// null caption is a separator; the test reads this structure back from the menu bar. The text
// after "\t" only labels a key. The keys themselves work through kListKeys, so a new shortcut
// needs an entry there as well.
const MenuItem kMenu[] = {
    {0, "文件(&F)"},
    {IDM_EDITOR_NEW, "新建(&N)"},
    {IDM_EDITOR_OPEN, "打开(&O)"},
    {IDM_EDITOR_SAVE, "保存(&S)"},
    {IDM_EDITOR_SAVE_AS, "另存为(&A)"},
    {0, nullptr},
    {IDM_EDITOR_EXIT, "退出(&X)"},
    {0, "编辑(&E)"},
    {IDM_EDITOR_ADD, "添加词条(&B)\tCtrl+B"},
    {IDM_EDITOR_EDIT, "编辑词条(&E)"},
    {IDM_EDITOR_INSERT, "插入词条(&N)"},
    {0, nullptr},
    {IDM_EDITOR_CLEAR, "清空(&U)"},
    {IDM_EDITOR_DELETE, "删除(&L)\tDel"},
    {0, nullptr},
    {IDM_EDITOR_SELECT_ALL, "全选(&A)\tCtrl+A"},
    {0, "说明"},
    {IDM_EDITOR_KEYWORD_HELP, "关键字说明"},
};

// LVS_OWNERDATA makes the list keep no text of its own. The size given here is only a starting
// size, because OnSize stretches the list over the client area.
const ControlEntry kControls[] = {
    {IDC_EDITOR_LIST, WC_LISTVIEWW, WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS,
     {0, 0, 520, 360}, nullptr},
};

struct ColumnEntry {
  const char* title;
  int width;  // at 96 dpi; the reply column is fitted to the list
};
const ColumnEntry kColumns[] = {{"关键词", 150}, {"回应内容", 350}};

// Keys on the list: the edit menu's keys and the file menu's shortcuts.
struct ListKey {
  WORD key;
  bool ctrlAlone;  // Ctrl held without Shift or Alt; otherwise any modifiers
  int command;
};
// Only the first entry that matches is run. Delete works with any modifiers. The letters need Ctrl
// alone, so for example Ctrl+Shift+A does not select all.
const ListKey kListKeys[] = {
    {VK_DELETE, false, IDM_EDITOR_DELETE}, {'A', true, IDM_EDITOR_SELECT_ALL}, {'B', true, IDM_EDITOR_ADD},
    {'N', true, IDM_EDITOR_NEW},           {'O', true, IDM_EDITOR_OPEN},       {'S', true, IDM_EDITOR_SAVE},
};

// A negative SHORT from GetKeyState means the key was down when the message now being handled was
// posted. It does not read the live hardware state.
bool KeyHeld(int key) { return GetKeyState(key) < 0; }

// A list cell shows a reply's lines on one line, " | " between them (a line end shows as a box).
std::wstring ReplyForList(std::string_view reply) {
  // Only one trailing line end is dropped, so the cell does not end in " | ". For example,
  // "你好呀\r\n您好\r\n" is shown as "你好呀 | 您好".
  if (reply.size() >= 2 && reply.substr(reply.size() - 2) == "\r\n") reply.remove_suffix(2);
  std::string shown(reply);
  GbkReplaceAll(&shown, "\r\n", " | ");
  return GbkToWide(shown);
}

// A minimized window is restored first, so that bringing it to the foreground actually shows it.
void BringForward(HWND window) {
  if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
  SetForegroundWindow(window);
}

// Does not own the editor. It points at whichever editor, modal or modeless, has a live window.
ThesaurusEditorWindow* gOpenEditor = nullptr;
// Owns the editor started without a file, so that it outlives OpenThesaurusEditor. A later call
// replaces it, and that only happens when gOpenEditor is null.
std::unique_ptr<ThesaurusEditorWindow> gModelessEditor;

}  // namespace

bool CloseThesaurusEditor() {
  if (!gOpenEditor) return true;
  // SendMessageW returns only after OnClose has run, so the outcome of the question is known by
  // the next line.
  SendMessageW(gOpenEditor->Handle(), WM_CLOSE, 0, 0);
  // A close that went through destroys the window, and OnDestroy clears gOpenEditor. So a null
  // pointer or a null handle both mean the editor is gone.
  if (!gOpenEditor || !gOpenEditor->Handle()) return true;
  BringForward(gOpenEditor->Handle());
  return false;
}

const int ThesaurusEditorWindow::kListId = IDC_EDITOR_LIST;

void RunThesaurusEditor(HWND owner, const std::string& gbkPath) {
  // With no directory given, names typed in the editor resolve under the program's own run
  // directory.
  RunThesaurusEditor(owner, gbkPath, RunDirectory());
}

void RunThesaurusEditor(HWND owner, const std::string& gbkPath, const std::string& runDirectory) {
  // The user kept the open editor and its changes, so that editor is left in front and no new one
  // is started.
  if (!CloseThesaurusEditor()) return;
  // The editor lives on this stack frame. RunModal returns once the window closes, and the
  // destructor then leaves gOpenEditor null.
  ThesaurusEditorWindow editor(runDirectory);
  // Open fails only when the window cannot be created. A missing file still returns true, with the
  // open command posted.
  if (editor.Open(owner, gbkPath)) editor.RunModal();
}

void OpenThesaurusEditor(HWND owner, const std::string& runDirectory) {
  // One editor at a time: whether the open one is modal or not, it is raised instead of creating
  // another.
  if (gOpenEditor) {
    BringForward(gOpenEditor->Handle());
    return;
  }
  gModelessEditor = std::make_unique<ThesaurusEditorWindow>(runDirectory);
  // The empty path always takes Open's branch that posts the open command.
  if (gModelessEditor->Open(owner, std::string())) gModelessEditor->Show();
}

HWND ThesaurusEditorHandle() { return gOpenEditor ? gOpenEditor->Handle() : nullptr; }

ThesaurusEditorWindow::~ThesaurusEditorWindow() {
  // Keeps gOpenEditor from pointing at a destroyed object even when OnDestroy did not clear it.
  if (gOpenEditor == this) gOpenEditor = nullptr;
}

bool ThesaurusEditorWindow::Open(HWND owner, const std::string& path) {
  // The window is created hidden. The caller makes it visible through Show or RunModal.
  if (!Create(owner, kEditorTitle, WS_OVERLAPPEDWINDOW, 520, 360)) return false;
  // A file that exists but fails to load falls through to the same posted open command as a
  // missing file.
  if (!path.empty() && PathExists(path) && document_.Load(path)) {
    ShowRows({});
    ShowTitle();
  } else {
    // Offered once the window shows and runs its messages.
    PostMessageW(Handle(), WM_COMMAND, IDM_EDITOR_OPEN, 0);
  }
  // Returns true even when nothing was loaded. If the posted open dialog is then cancelled, the
  // editor stays untitled and empty.
  return true;
}

// Creation and layout.

bool ThesaurusEditorWindow::OnCreate() {
  // Set before the controls exist, so ThesaurusEditorHandle already returns this window while it
  // is still being created.
  gOpenEditor = this;
  SetMenu(Handle(), BuildMenuBar(kMenu, std::size(kMenu)));
  if (!CreateControls(kControls)) return false;
  HWND list = List();
  // Full-row select lets a click on the reply column select the row. Double buffering reduces
  // flicker when ShowRows repaints the whole list.
  ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_DOUBLEBUFFER);
  for (int i = 0; i < int(std::size(kColumns)); ++i) {
    std::wstring title = GbkToWide(kColumns[i].title);
    LVCOLUMNW column = {};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    // The list view copies the column text during the insert, so pointing into the local title is
    // enough.
    column.pszText = title.data();
    // The width is scaled from 96 dpi. The reply column's width set here is replaced in OnSize.
    column.cx = Scale(kColumns[i].width);
    ListView_InsertColumn(list, i, &column);
  }
  return true;
}

void ThesaurusEditorWindow::OnSize(int clientWidth, int clientHeight) {
  HWND list = List();
  // WM_SIZE can arrive during Create, before the list control exists.
  if (!list) return;
  MoveControl(list, {0, 0, clientWidth, clientHeight});
  // The reply column takes what is left after the keyword column and a scaled margin of 20. For
  // example, a 700-pixel client with a 150-pixel keyword column gives 530 at 96 dpi. A narrow
  // window clamps the width at 0.
  const int replyWidth = clientWidth - ListView_GetColumnWidth(list, 0) - Scale(20);
  ListView_SetColumnWidth(list, 1, replyWidth > 0 ? replyWidth : 0);
}

void ThesaurusEditorWindow::ShowTitle() {
  const std::string& path = document_.CurrentPath();
  // An untitled document shows only the bare title; otherwise the title reads "词库编辑器 - [full
  // path]".
  SetWindowTextGbk(Handle(), path.empty() ? std::string(kEditorTitle) : std::string(kEditorTitle) + " - [" + path + "]");
}

void ThesaurusEditorWindow::ShowRows(const std::vector<size_t>& selected) {
  HWND list = List();
  // With owner data, setting the count is all the list needs. LVSICF_NOSCROLL keeps the scroll
  // position where it was.
  ListView_SetItemCountEx(list, int(document_.RowCount()), LVSICF_NOSCROLL);
  // Index -1 applies to every item. Old selection and focus are cleared so they do not land on
  // rows that have shifted.
  ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
  for (size_t row : selected) ListView_SetItemState(list, int(row), LVIS_SELECTED, LVIS_SELECTED);
  // The cells have no stored text, so the whole list is repainted to ask FillCell again. FALSE
  // skips erasing the background.
  InvalidateRect(list, nullptr, FALSE);
}

std::vector<size_t> ThesaurusEditorWindow::SelectedRows() const {
  std::vector<size_t> rows;
  // Rows come in ascending order. The walk stops at the document's row count, so no index handed
  // on is past the document's end.
  for (int row = ListView_GetNextItem(List(), -1, LVNI_SELECTED); row >= 0 && size_t(row) < document_.RowCount();
       row = ListView_GetNextItem(List(), row, LVNI_SELECTED)) {
    rows.push_back(size_t(row));
  }
  return rows;
}

void ThesaurusEditorWindow::FillCell(NMLVDISPINFOW& info) {
  if (!(info.item.mask & LVIF_TEXT)) return;
  const size_t row = size_t(info.item.iItem);
  if (info.item.iItem < 0 || row >= document_.RowCount()) {
    // A row out of range gets an empty cell rather than reading past Entries().
    cellText_.clear();
  } else {
    const ThesaurusEntry& entry = document_.Entries()[row];
    cellText_ = info.item.iSubItem == 0 ? GbkToWide(entry.keyword) : ReplyForList(entry.reply);
  }
  // The list reads pszText after this handler returns. The text therefore lives in the member
  // cellText_, and it is valid only until the next cell is asked for.
  info.item.pszText = cellText_.data();
}

// Menus and keys.

HMENU ThesaurusEditorWindow::EditMenu() const { return GetSubMenu(GetMenu(Handle()), kEditMenuIndex); }

// Runs before either the menu-bar pop-up or the right-click pop-up opens, so both show the same
// states. Add is always available.
void ThesaurusEditorWindow::UpdateEditMenu() {
  const bool hasRows = document_.RowCount() > 0;
  const bool hasSelection = ListView_GetSelectedCount(List()) > 0;
  const struct {
    int id;
    bool available;
  } kStates[] = {
      {IDM_EDITOR_CLEAR, hasRows},          {IDM_EDITOR_SELECT_ALL, hasRows}, {IDM_EDITOR_EDIT, hasSelection},
      {IDM_EDITOR_DELETE, hasSelection},    {IDM_EDITOR_INSERT, hasSelection}, {IDM_EDITOR_ADD, true},
  };
  for (const auto& state : kStates) {
    EnableMenuItem(EditMenu(), UINT(state.id), MF_BYCOMMAND | (state.available ? MF_ENABLED : MF_GRAYED));
  }
}

void ThesaurusEditorWindow::ShowEditMenuAtCursor() {
  UpdateEditMenu();
  // RunMenu gives 0 when the menu is dismissed. Otherwise the chosen id is run here directly.
  if (const int chosen = RunMenu(Handle(), EditMenu(), CursorPoint())) RunCommand(chosen);
}

void ThesaurusEditorWindow::OnListKey(WORD key) {
  // Alt is checked through VK_MENU. For example, with Ctrl and Shift held, ctrlAlone is false, so
  // 'A' is skipped while Delete still matches.
  const bool ctrlAlone = KeyHeld(VK_CONTROL) && !KeyHeld(VK_SHIFT) && !KeyHeld(VK_MENU);
  for (const ListKey& listKey : kListKeys) {
    if (listKey.key == key && (!listKey.ctrlAlone || ctrlAlone)) {
      RunCommand(listKey.command);
      return;
    }
  }
}

bool ThesaurusEditorWindow::OnCommand(int id, int, HWND) {
  // Only ids in the range from IDM_EDITOR_NEW to IDM_EDITOR_KEYWORD_HELP reach RunCommand, so a
  // new menu id must lie inside it. Other ids are left to the default handling.
  if (id < IDM_EDITOR_NEW || id > IDM_EDITOR_KEYWORD_HELP) return false;
  RunCommand(id);
  return true;
}

bool ThesaurusEditorWindow::OnNotify(const NMHDR& header, LRESULT* result) {
  // Only notifications from the editor's own list are handled here.
  if (header.idFrom != UINT_PTR(kListId)) return false;
  if (header.code == LVN_GETDISPINFOW) {
    // LVN_GETDISPINFOW's header is the head of an NMLVDISPINFOW. The const is cast away because
    // FillCell writes pszText back into the struct the list passed.
    FillCell(*reinterpret_cast<NMLVDISPINFOW*>(const_cast<NMHDR*>(&header)));
  } else if (header.code == LVN_KEYDOWN) {
    OnListKey(reinterpret_cast<const NMLVKEYDOWN&>(header).wVKey);
  } else if (header.code == NM_RCLICK) {
    ShowEditMenuAtCursor();
  } else {
    return false;
  }
  *result = 0;
  return true;
}

LRESULT ThesaurusEditorWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  // wParam of WM_INITMENUPOPUP is the pop-up about to open; only the edit menu is refreshed.
  if (message == WM_INITMENUPOPUP && reinterpret_cast<HMENU>(wParam) == EditMenu()) {
    // The menu bar's edit menu shows the same states as the list's pop-up.
    UpdateEditMenu();
    return 0;
  }
  // Focus is forwarded to the list when the window is activated, so key presses reach LVN_KEYDOWN
  // and OnListKey.
  if (message == WM_SETFOCUS && List()) {
    SetFocus(List());
    return 0;
  }
  return WindowBase::HandleMessage(message, wParam, lParam);
}

void ThesaurusEditorWindow::OnClose() {
  // Cancel, a cancelled name or a failed save leaves the window and its changes open.
  if (ConfirmDiscard()) WindowBase::OnClose();
}

void ThesaurusEditorWindow::OnDestroy() {
  if (gOpenEditor == this) gOpenEditor = nullptr;
}

// Commands.

void ThesaurusEditorWindow::RunCommand(int command) {
  // Ids that match no case are ignored.
  switch (command) {
    case IDM_EDITOR_NEW:
      NewThesaurus();
      break;
    case IDM_EDITOR_OPEN:
      OpenThesaurus();
      break;
    case IDM_EDITOR_SAVE:
      Save();
      break;
    case IDM_EDITOR_SAVE_AS:
      SaveAs();
      break;
    case IDM_EDITOR_EXIT:
      // Goes through OnClose, so Exit asks about unsaved changes just as the close box does.
      SendMessageW(Handle(), WM_CLOSE, 0, 0);
      break;
    case IDM_EDITOR_ADD:
      EditEntry(EntryMode::kAdd);
      break;
    case IDM_EDITOR_EDIT:
      EditEntry(EntryMode::kEdit);
      break;
    case IDM_EDITOR_INSERT:
      EditEntry(EntryMode::kInsert);
      break;
    case IDM_EDITOR_CLEAR:
      // Emptying the rows marks a change in the document. The list is then reset to zero rows.
      document_.Clear();
      ShowRows({});
      break;
    case IDM_EDITOR_DELETE:
      DeleteSelected();
      break;
    case IDM_EDITOR_SELECT_ALL:
      // Index -1 selects every row.
      ListView_SetItemState(List(), -1, LVIS_SELECTED, LVIS_SELECTED);
      break;
    case IDM_EDITOR_KEYWORD_HELP:
      ShowKeywordHelp();
      break;
    default:
      break;
  }
}

bool ThesaurusEditorWindow::ConfirmDiscard() {
  // When the document may be discarded, for example when it is unchanged, no question is asked.
  if (document_.MayDiscard()) return true;
  const int answer =
      ShowMessageBox(Handle(), kQuestionTitle, "当前词库已经被修改，请问是否要保存？", MB_YESNOCANCEL | MB_ICONQUESTION);
  if (answer == IDNO) return true;
  // A save that failed or was cancelled at the name keeps the changes here rather than losing them.
  if (answer == IDYES) return Save() == SaveOutcome::kSaved;
  // Cancel, and any other answer, keeps the editor open.
  return false;
}

std::string ThesaurusEditorWindow::AskThesaurusName(const char* title, const char* prompt) {
  std::string name;
  // A cancelled box and an empty typed name both come back empty, and every caller treats empty as
  // cancel.
  if (!ShowInputBox(Handle(), title, prompt, &name)) return std::string();
  return name;
}

void ThesaurusEditorWindow::NewThesaurus() {
  // Asked first, so unsaved edits can be saved before the new document replaces them.
  if (!ConfirmDiscard()) return;
  const std::string name = AskThesaurusName("新建词库", "请输入要新建的词库文件名");
  if (name.empty()) return;
  // The test shows the layout this gives: "<run directory>\Thesaurus\<name>.zc". A name may
  // include a subfolder.
  const std::string path = ThesaurusFilePath(runDirectory_, name);
  // Any answer other than Yes leaves both the document and the file as they were.
  if (PathExists(path) && ShowMessageBox(Handle(), kQuestionTitle, "词库“" + name + "”已经存在，是否清空它？",
                                         MB_YESNO | MB_ICONQUESTION) != IDYES) {
    return;
  }
  if (!document_.StartNew(path)) {
    ShowMessageBox(Handle(), kErrorTitle, "无法创建词库文件：" + path, MB_OK | MB_ICONERROR);
    return;
  }
  ShowRows({});
  ShowTitle();
}

void ThesaurusEditorWindow::OpenThesaurus() {
  if (!ConfirmDiscard()) return;
  // A new catalog is built and refreshed on each open, so files added, deleted or renamed on disk
  // since the last time are listed.
  ThesaurusCatalog catalog(runDirectory_);
  catalog.Refresh();
  // With no thesaurus found, the dialog is not shown at all.
  if (catalog.Entries().empty()) {
    ShowMessageBox(Handle(), "温馨提示", "没有发现任何词库，请新建词库吧。", MB_OK | MB_ICONINFORMATION);
    return;
  }
  OpenThesaurusDialog dialog(catalog);
  std::string path;
  // Cancelling the dialog keeps the current document.
  if (!dialog.Run(Handle(), &path)) return;
  if (!document_.Load(path)) {
    ShowMessageBox(Handle(), kErrorTitle, "无法读取词库文件：" + path, MB_OK | MB_ICONERROR);
    return;
  }
  ShowRows({});
  ShowTitle();
}

// The first save of an unnamed thesaurus replaces another of the typed name only when the user
// says so, as "新建" asks before it empties one ("另存为" is the command that replaces).
ThesaurusEditorWindow::SaveOutcome ThesaurusEditorWindow::Save() {
  // A document that has a path is written in place without asking.
  if (!document_.CurrentPath().empty()) return WriteTo(document_.CurrentPath());
  const std::string name = AskThesaurusName("保存词库", "请输入要保存的词库文件名");
  // kCancelled here makes ConfirmDiscard keep the window open.
  if (name.empty()) return SaveOutcome::kCancelled;
  const std::string path = ThesaurusFilePath(runDirectory_, name);
  if (PathExists(path) && ShowMessageBox(Handle(), kQuestionTitle, "词库“" + name + "”已经存在，是否替换它？",
                                         MB_YESNO | MB_ICONQUESTION) != IDYES) {
    return SaveOutcome::kCancelled;
  }
  return WriteTo(path);
}

void ThesaurusEditorWindow::SaveAs() {
  const std::string name = AskThesaurusName("另存为词库", "请输入要另存为的词库文件名");
  // Replaces an existing file without asking, and ignores the outcome. On success the title
  // follows the new path; after a failure it stays on the old one.
  if (!name.empty()) WriteTo(ThesaurusFilePath(runDirectory_, name));
}

ThesaurusEditorWindow::SaveOutcome ThesaurusEditorWindow::WriteTo(const std::string& path) {
  if (!document_.WriteAs(path)) {
    ShowMessageBox(Handle(), kErrorTitle, "词库没有保存，无法写入文件：" + path, MB_OK | MB_ICONERROR);
    return SaveOutcome::kFailed;
  }
  // The title is refreshed from the document's path, which after a successful write is `path`.
  ShowTitle();
  return SaveOutcome::kSaved;
}

void ThesaurusEditorWindow::EditEntry(EntryMode mode) {
  // The selection is read before the dialog opens. Rows come in ascending order, so `first` is the
  // lowest selected index.
  std::vector<size_t> selected = SelectedRows();
  const size_t first = selected.empty() ? kNoRow : selected.front();
  if (mode == EntryMode::kEdit) {
    if (first == kNoRow) return;
    // Edit needs a selection. TakeForEditing sets the entry that later dialogs start from through
    // LastEdited.
    document_.TakeForEditing(first);
  }
  EntryDialog dialog;
  ThesaurusEntry entry;
  // Cancelling the dialog changes nothing.
  if (!dialog.Run(Handle(), mode, document_.LastEdited(), &entry)) return;
  // Add, and insert without a selection, pass kNoRow. The return value is the row the entry now
  // occupies, or kNoRow when nothing was applied.
  const size_t row = document_.ApplyEntry(mode, first, std::move(entry));
  if (row == kNoRow) return;
  // The selection stays with its rows, which an insert moves down by one.
  if (mode == EntryMode::kInsert) {
    // For example, with rows {1, 3} selected, an insert at row 1 moves them to {2, 4}, which are
    // the same entries.
    for (size_t& selectedRow : selected) {
      if (selectedRow >= row) ++selectedRow;
    }
  }
  ShowRows(selected);
  // Scrolls the row that was added or edited into view.
  ListView_EnsureVisible(List(), int(row), FALSE);
}

void ThesaurusEditorWindow::DeleteSelected() {
  const std::vector<size_t> selected = SelectedRows();
  if (selected.empty()) return;
  // All selected rows are deleted in one call. The selection is then cleared, since the indexes
  // have shifted.
  document_.DeleteRows(selected);
  ShowRows({});
}

void ThesaurusEditorWindow::ShowKeywordHelp() {
  const std::string text = std::string(kKeywordHelpText) + kKeywordHelpQuestion;
  // Only the help text, without the question, goes to the clipboard. No leaves the clipboard as it
  // was.
  if (ShowMessageBox(Handle(), "关键字说明", text, MB_YESNO) == IDYES) SetClipboardText(kKeywordHelpText);
}
