/*
 * Shows a captcha picture in a modal window and collects the code the user types. Ask clears the
 * previous answer, creates and centres the window, and runs its modal loop until Finish ends it.
 * OnCreate turns the picture bytes into a bitmap the size of the picture box, and the entry box
 * drops typed spaces. OnCommand and OnNotify decide the answer's kind: a code, a new picture or
 * cancel. WindowCaptchaPrompt lets the login worker run this window on the window thread and wait
 * for the answer, checking its cancelled flag before, during and after.
 */
#include "app/win32/CaptchaWindow.h"

#include <commctrl.h>

#include "app/win32/resource.h"
#include "ui/Dialogs.h"
#include "ui/Layout.h"
#include "ui/Picture.h"
#include "ui/WaitedJob.h"
#include "ui/WideText.h"

const char kCaptchaTitle[] = "验证码";

namespace {

// Layout units, the picture box's size; OnCreate scales them to pixels for the decoded bitmap.
constexpr int kPictureWidth = 130, kPictureHeight = 53;

// OK starts disabled and is enabled by EN_CHANGE once the entry holds text.
const ControlEntry kCaptchaControls[] = {
    {IDC_CAPTCHA_LABEL, WC_STATICW, SS_LEFT, {12, 12, 276, 18}, "为了您的账号安全，本次登录需要验证。"},
    {IDC_CAPTCHA_PICTURE, WC_STATICW, SS_BITMAP | SS_CENTERIMAGE | WS_BORDER, {12, 38, kPictureWidth, kPictureHeight}, nullptr},
    {IDC_CAPTCHA_ENTRY, WC_EDITW, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, {154, 50, 134, 24}, nullptr},
    {IDC_CAPTCHA_NEW_PICTURE, WC_LINK, WS_TABSTOP, {154, 80, 134, 18}, "<a>看不清，换一张</a>"},
    {IDOK, WC_BUTTONW, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_DISABLED, {118, 108, 80, 26}, "确认"},
    {IDCANCEL, WC_BUTTONW, BS_PUSHBUTTON | WS_TABSTOP, {208, 108, 80, 26}, "取消"},
};

// The entry box swallows blanks: the code never holds one.
LRESULT CALLBACK EntryProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  // Only typed characters pass through WM_CHAR, so only typed spaces are dropped here.
  if (message == WM_CHAR && wParam == L' ') return 0;
  return DefSubclassProc(window, message, wParam, lParam);
}

}  // namespace

// The decoded bitmap lives with this object; OnCreate gives it to the picture control.
CaptchaWindow::~CaptchaWindow() {
  if (pictureBitmap_) DeleteObject(pictureBitmap_);
}

CaptchaAnswer CaptchaWindow::Ask(HWND owner) {
  // Reset first, so a failed Create returns a default answer and never one left from an earlier
  // Ask.
  answer_ = CaptchaAnswer();
  if (!Create(owner, kCaptchaTitle, WS_POPUP | WS_CAPTION | WS_SYSMENU, 300, 146, WS_EX_DLGMODALFRAME)) return answer_;
  CentreWindow(Handle(), owner);
  // Returns once Finish has called EndModal; answer_ is filled by then.
  RunModal();
  return answer_;
}

bool CaptchaWindow::OnCreate() {
  if (!CreateControls(kCaptchaControls)) return false;
  // Decoded at the scaled size of the picture control.
  pictureBitmap_ = DecodePictureBitmap(picture_.data(), picture_.size(), Scale(kPictureWidth), Scale(kPictureHeight));
  SendMessageW(Control(IDC_CAPTCHA_PICTURE), STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(pictureBitmap_));
  // Subclass id 0 and no data: EntryProc needs neither.
  SetWindowSubclass(Control(IDC_CAPTCHA_ENTRY), EntryProc, 0, 0);
  SetFocus(Control(IDC_CAPTCHA_ENTRY));
  return true;
}

bool CaptchaWindow::OnCommand(int id, int code, HWND) {
  switch (id) {
    case IDC_CAPTCHA_ENTRY:
      if (code == EN_CHANGE) {
        // OK follows the entry: enabled only while it holds at least one character.
        EnableWindow(Control(IDOK), GetWindowTextLengthW(Control(IDC_CAPTCHA_ENTRY)) > 0);
      }
      return true;
    case IDOK:
      Confirm();
      return true;
    case IDCANCEL:
      Finish(CaptchaAnswer::Kind::Cancel);
      return true;
  }
  return false;
}

bool CaptchaWindow::OnNotify(const NMHDR& header, LRESULT*) {
  // The link reacts to a mouse click (NM_CLICK) and to Enter (NM_RETURN) alike.
  if (header.idFrom == IDC_CAPTCHA_NEW_PICTURE && (header.code == NM_CLICK || header.code == NM_RETURN)) {
    Finish(CaptchaAnswer::Kind::NewPicture);
    return true;
  }
  return false;
}

void CaptchaWindow::Confirm() {
  const std::string code = GetWindowTextGbk(Control(IDC_CAPTCHA_ENTRY));
  // IDOK can also arrive while the box is empty, so an empty code gets a message box and the
  // window stays open.
  if (code.empty()) {
    ShowMessageBox(Handle(), kInfoTitle, "请输入验证码！", MB_OK);
    return;
  }
  answer_.code = code;
  Finish(CaptchaAnswer::Kind::Code);
}

void CaptchaWindow::Finish(CaptchaAnswer::Kind kind) {
  answer_.kind = kind;
  // Only a Code answer carries text; NewPicture and Cancel always come back with an empty code.
  if (kind != CaptchaAnswer::Kind::Code) answer_.code.clear();
  // Code ends the loop with IDOK, every other kind with IDCANCEL.
  EndModal(kind == CaptchaAnswer::Kind::Code ? IDOK : IDCANCEL);
}

// Login worker. The lambda takes picture and answer by reference, which holds because the call
// waits for the job.
CaptchaAnswer WindowCaptchaPrompt::Ask(const std::string&, const std::string& picture) {
  CaptchaAnswer answer;
  // Cancelled before posting: answer at once without touching the window thread.
  if (cancelled_) return answer;
  RunOnWindowThreadAndWait(poster_, [&] {
    // Cancel may have come while the job waited in the queue.
    if (cancelled_) return;
    CaptchaWindow window(picture);
    answer = window.Ask(owner_);
  });
  // Cancel during or after the window, or a job queue closed before running the job: the user's
  // answer is dropped.
  if (cancelled_) return CaptchaAnswer();
  return answer;
}
