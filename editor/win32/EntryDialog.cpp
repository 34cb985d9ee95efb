/*
 * Runs the modal entry dialog. Run stores the starting entry and the result pointer, and OnCreate
 * fills the two boxes from that entry. OK goes through Confirm, which writes *result_ and ends the
 * dialog only when both texts are non-empty and the reply fits the file format. The two menu items
 * put text into the reply box at the caret and also onto the clipboard.
 */
#include "editor/win32/EntryDialog.h"

#include <iterator>

#include "editor/win32/resource.h"
#include "ui/Dialogs.h"
#include "ui/Layout.h"
#include "ui/Menus.h"
#include "ui/WideText.h"
#include "zuvo/platform/Clipboard.h"

namespace {

const ControlEntry kControls[] = {
    {IDC_ENTRY_KEYWORD_LABEL, WC_STATICW, SS_LEFT, {10, 8, 340, 16}, "关键词"},
    {IDC_ENTRY_KEYWORD, WC_EDITW, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, {10, 26, 340, 22}, nullptr},
    {IDC_ENTRY_REPLY_LABEL, WC_STATICW, SS_LEFT, {10, 58, 340, 16}, "回应内容（多种回应请换行）"},
    {IDC_ENTRY_REPLY, WC_EDITW,
     WS_BORDER | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN, {10, 76, 340, 166},
     nullptr},
    {IDOK, WC_BUTTONW, WS_TABSTOP | BS_DEFPUSHBUTTON, {194, 252, 75, 25}, "确定"},
    {IDCANCEL, WC_BUTTONW, WS_TABSTOP, {275, 252, 75, 25}, "取消"},
};

const MenuItem kMenu[] = {
    {0, "插入字符(&I)"},
    {IDM_ENTRY_LINE_BREAK, "换行符"},
    {IDM_ENTRY_PASTE, "粘贴"},
};

// Indexed by int(mode), so this order must match kEdit = 0, kInsert = 1, kAdd = 2.
const char* const kTitles[] = {"编辑词条", "插入词条", "添加词条"};  // by EntryMode

}  // namespace

bool EntryDialog::Run(HWND owner, EntryMode mode, const ThesaurusEntry& start, ThesaurusEntry* result) {
  start_ = start;
  result_ = result;
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
  // Any end other than IDOK returns false; only Confirm writes *result.
  if (!Create(owner, kTitles[int(mode)], style, 360, 287, WS_EX_DLGMODALFRAME)) return false;
  return RunModal() == IDOK;
}

bool EntryDialog::OnCreate() {
  SetMenu(Handle(), BuildMenuBar(kMenu, std::size(kMenu)));
  if (!CreateControls(kControls)) return false;
  SetWindowTextGbk(Control(IDC_ENTRY_KEYWORD), start_.keyword);
  SetWindowTextGbk(Control(IDC_ENTRY_REPLY), start_.reply);
  SetFocus(Control(IDC_ENTRY_KEYWORD));
  return true;
}

// The labels and the keyword box stretch with the width. The buttons keep their size, sit
// Scale(35) above the bottom edge, and have Cancel at the right margin with OK Scale(81) further
// left. The reply box takes the rest, ending Scale(10) above the buttons.
void EntryDialog::OnSize(int clientWidth, int clientHeight) {
  const int margin = Scale(10);
  for (int id : {IDC_ENTRY_KEYWORD_LABEL, IDC_ENTRY_KEYWORD, IDC_ENTRY_REPLY_LABEL}) {
    StretchToRightEdge(Control(id), clientWidth, margin);
  }
  const int buttonTop = clientHeight - Scale(35);
  for (int id : {IDOK, IDCANCEL}) {
    RECT button = ControlRect(Control(id));
    // Only the vertical position changes here; MoveToRightEdge sets the horizontal one next.
    MoveControl(Control(id), {button.left, buttonTop, button.right, buttonTop + (button.bottom - button.top)});
  }
  MoveToRightEdge(Control(IDCANCEL), clientWidth, margin);
  MoveToRightEdge(Control(IDOK), clientWidth, margin + Scale(81));
  RECT reply = ControlRect(Control(IDC_ENTRY_REPLY));
  reply.right = clientWidth - margin;
  reply.bottom = buttonTop - Scale(10);
  MoveControl(Control(IDC_ENTRY_REPLY), reply);
}

bool EntryDialog::OnCommand(int id, int, HWND) {
  if (id == IDOK) {
    Confirm();
  } else if (id == IDCANCEL) {
    EndModal(IDCANCEL);
  } else if (id == IDM_ENTRY_LINE_BREAK) {
    // The marker goes onto the clipboard as well as into the box.
    SetClipboardText("[br]");
    PasteIntoReply("[br]");
  } else if (id == IDM_ENTRY_PASTE) {
    std::string text;
    // Without clipboard text nothing is pasted, and the command still counts as handled.
    if (!GetClipboardText(&text)) return true;
    // CR LF pairs become [br], so the pasted block stays one reply line; the joined text also
    // replaces the clipboard contents.
    text = JoinPastedLines(text);
    SetClipboardText(text);
    PasteIntoReply(text);
  } else {
    return false;
  }
  return true;
}

void EntryDialog::Confirm() {
  ThesaurusEntry entry{GetWindowTextGbk(Control(IDC_ENTRY_KEYWORD)), GetWindowTextGbk(Control(IDC_ENTRY_REPLY))};
  // Each refusal returns before EndModal, so the dialog stays open with what was typed.
  if (entry.keyword.empty() || entry.reply.empty()) {
    ShowMessageBox(Handle(), kInfoTitle, "关键词或回应内容不能为空。", MB_OK);
    return;
  }
  // Without this check, a reply line starting with "#" would be read back from the file as a new
  // keyword.
  if (!ReplyFitsTheFormat(entry.reply)) {
    ShowMessageBox(Handle(), kInfoTitle, "回应内容的行不能以“#”开头：词库里以“#”开头的行是关键词。", MB_OK);
    return;
  }
  *result_ = std::move(entry);
  EndModal(IDOK);
}

void EntryDialog::PasteIntoReply(const std::string& text) {
  // The text goes in at the caret as a paste would put it, whatever code page the clipboard
  // would be read back in.
  HWND reply = Control(IDC_ENTRY_REPLY);
  // TRUE lets the edit control's undo take the insertion back.
  SendMessageW(reply, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(GbkToWide(text).c_str()));
  SetFocus(reply);
}
