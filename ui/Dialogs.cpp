/*
 * Wraps MessageBoxW, the open-file dialog and a modal input box so callers work in GBK text,
 * converted to wide strings on the way in and back to GBK on the way out. MessageBoxStyle becomes
 * MB_* flags through two tables indexed by the enum values. The input box needs no resource:
 * DialogTemplate builds its template in memory, ShowInputBox adds four controls and runs it
 * modally, and InputBoxProc fills the edit on WM_INITDIALOG and copies its text back only on OK.
 */
#include "ui/Dialogs.h"

#include <commdlg.h>

#include <vector>

#include "ui/Controls.h"
#include "ui/Dpi.h"
#include "ui/WideText.h"

const char kInfoTitle[] = "提示";
const char kWarningTitle[] = "警告";
const char kQuestionTitle[] = "询问";
const char kErrorTitle[] = "错误";

int ShowMessageBox(HWND owner, std::string_view title, std::string_view text, UINT flags) {
  return MessageBoxW(owner, GbkToWide(text).c_str(), GbkToWide(title).c_str(), flags);
}

int ShowMessageBox(HWND owner, std::string_view title, std::string_view text, MessageBoxStyle style) {
  return ShowMessageBox(owner, title, text, MessageBoxFlags(style));
}

UINT MessageBoxFlags(MessageBoxStyle style) {
  // The tables are indexed by enum value, so their order must follow MessageBoxIcon and
  // MessageBoxButtons, while the static_asserts check only their lengths; e.g. {kQuestion, kYesNo}
  // gives MB_ICONQUESTION | MB_YESNO = 36.
  static const UINT kIconFlags[] = {0, MB_ICONINFORMATION, MB_ICONEXCLAMATION, MB_ICONERROR, MB_ICONQUESTION};
  static const UINT kButtonFlags[] = {MB_OK, MB_OKCANCEL, MB_YESNO, MB_YESNOCANCEL};
  static_assert(sizeof kIconFlags / sizeof kIconFlags[0] == int(MessageBoxIcon::kQuestion) + 1, "one flag an icon");
  static_assert(sizeof kButtonFlags / sizeof kButtonFlags[0] == int(MessageBoxButtons::kYesNoCancel) + 1,
                "one flag a button choice");
  return kIconFlags[int(style.icon)] | kButtonFlags[int(style.buttons)];
}

bool ChooseFileToOpen(HWND owner, std::string_view title, std::string_view filter, std::string* path) {
  std::wstring filterText = GbkToWide(filter);
  // The "|" pairs become the NUL-separated list the dialog reads, ended by two NULs, e.g.
  // "所有文件|*.*" becomes "所有文件\0*.*\0\0".
  for (wchar_t& c : filterText) {
    if (c == L'|') c = L'\0';
  }
  filterText.append(2, L'\0');
  const std::wstring titleText = GbkToWide(title);
  // Room for the longest wide path, 32768 chars, already zeroed so the dialog starts with no file
  // name.
  std::vector<wchar_t> chosen(32768, L'\0');
  OPENFILENAMEW dialog = {};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = filterText.c_str();
  dialog.lpstrFile = chosen.data();
  dialog.nMaxFile = DWORD(chosen.size());
  dialog.lpstrTitle = titleText.c_str();
  dialog.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  // Cancel and failure both give false and leave *path as it was.
  if (!GetOpenFileNameW(&dialog)) return false;
  *path = WideToGbk(chosen.data());
  return true;
}

namespace {

// An in-memory dialog template: the header, then one item per control, each DWORD-aligned,
// with classes given by their predefined atoms.
class DialogTemplate {
 public:
  // Header fields in DLGTEMPLATE order; itemCount must equal the number of AddItem calls that
  // follow.
  DialogTemplate(DWORD style, short width, short height, const std::wstring& title, WORD itemCount) {
    Add(LOWORD(style));
    Add(HIWORD(style));
    Add(0);  // extended style
    Add(0);
    Add(itemCount);
    Add(0);  // x, y: centred by DS_CENTER
    Add(0);
    Add(WORD(width));
    Add(WORD(height));
    Add(0);  // no menu
    Add(0);  // the predefined dialog class
    AddText(title);
    Add(9);  // point size of the font below (DS_SETFONT)
    AddText(L"MS Shell Dlg");
  }

  void AddItem(WORD classAtom, WORD id, DWORD style, short x, short y, short width, short height,
               const std::wstring& text) {
    // Each item must start on a DWORD, so an odd count of WORDs so far needs one padding word.
    if (words_.size() % 2) Add(0);
    style |= WS_CHILD | WS_VISIBLE;
    Add(LOWORD(style));
    Add(HIWORD(style));
    Add(0);  // extended style
    Add(0);
    Add(WORD(x));
    Add(WORD(y));
    Add(WORD(width));
    Add(WORD(height));
    Add(id);
    // 0xFFFF before the atom marks an ordinal class instead of a class-name string.
    Add(0xFFFF);
    Add(classAtom);
    AddText(text);
    Add(0);  // no creation data
  }

  // Points into words_, so it is good only while this object lives and no item is added.
  const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

 private:
  void Add(WORD word) { words_.push_back(word); }
  void AddText(const std::wstring& text) {
    words_.insert(words_.end(), text.begin(), text.end());
    Add(0);
  }
  // The vector of WORDs keeps the DWORD alignment the system needs at the start.
  std::vector<WORD> words_;
};

const WORD kButtonAtom = 0x0080;
const WORD kEditAtom = 0x0081;
const WORD kStaticAtom = 0x0082;

struct InputBoxState {
  std::string* text;
  HFONT font;
};

INT_PTR CALLBACK InputBoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // DWLP_USER is still 0 before WM_INITDIALOG, so state is null for the earliest messages; only
  // the cases below use it, after it has been set.
  auto* state = reinterpret_cast<InputBoxState*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      state = reinterpret_cast<InputBoxState*>(lParam);
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      // The message boxes' font, so that Chinese shows as it does in them.
      state->font = CreateMessageFont(WindowDpi(dialog));
      // The font is made for the dialog's dpi and kept in state; ShowInputBox deletes it once the
      // dialog has ended, since the controls use it until then.
      for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(state->font), FALSE);
      }
      HWND edit = GetDlgItem(dialog, kInputBoxEditId);
      SetWindowTextGbk(edit, *state->text);
      SendMessageW(edit, EM_SETSEL, 0, -1);
      SetFocus(edit);
      return FALSE;  // the focus is set
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        *state->text = GetWindowTextGbk(GetDlgItem(dialog, kInputBoxEditId));
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

bool ShowInputBox(HWND owner, std::string_view title, std::string_view prompt, std::string* text) {
  DialogTemplate dialog(DS_SETFONT | DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU, 220, 74,
                        GbkToWide(title), 4);
  dialog.AddItem(kStaticAtom, kInputBoxPromptId, SS_LEFT, 7, 7, 206, 18, GbkToWide(prompt));
  dialog.AddItem(kEditAtom, kInputBoxEditId, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 7, 28, 206, 13, L"");
  dialog.AddItem(kButtonAtom, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 109, 52, 50, 15, GbkToWide("确定"));
  dialog.AddItem(kButtonAtom, IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 163, 52, 50, 15, GbkToWide("取消"));
  // The dialog works on a copy, so *text changes only when the result is IDOK; a dialog that
  // failed to show also returns false.
  std::string entered = *text;
  InputBoxState state = {&entered, nullptr};
  INT_PTR result = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), dialog.Get(), owner, InputBoxProc,
                                           reinterpret_cast<LPARAM>(&state));
  if (state.font) DeleteObject(state.font);
  if (result != IDOK) return false;
  *text = entered;
  return true;
}
