/*
 * Runs the borderless login window: a background picture shapes it, the account and password boxes
 * show grey placeholders, and it has a status menu, a drop-down of saved accounts and a tray icon.
 * StartLogin reads the form on the window thread and runs the login flow on a worker thread. The
 * worker reaches the window only through WorkerView, which posts jobs and waits on the ones that
 * need an answer. On success the worker posts HandOverToMainWindow, which gives the client and
 * contacts to the main window and closes this one. OnDestroy closes the jobs, cancels the captcha
 * prompt, stops the client while a login is still running, joins the worker and ends the message
 * loop unless a hand-over took place. loginFinished_ and handedOver_ are the state these steps
 * share.
 */
#include "app/win32/LoginWindow.h"

#include <commctrl.h>
#include <windowsx.h>

#include "app/win32/AboutWindow.h"
#include "app/win32/Artwork.h"
#include "app/win32/Program.h"
#include "app/win32/ProtectionWindow.h"
#include "app/win32/ServiceLinks.h"
#include "app/win32/UpdateCheck.h"
#include "app/win32/resource.h"
#include "ui/Menus.h"
#include "ui/Dialogs.h"
#include "ui/Dpi.h"
#include "ui/Layout.h"
#include "ui/Messages.h"
#include "ui/WaitedJob.h"
#include "ui/WideText.h"
#include "zuvo/platform/File.h"
#include "zuvo/platform/ThreadGuard.h"
#include "zuvo/platform/Process.h"

const char kLoginWindowTitle[] = "Zuvo机器人";
const char kAccountPlaceholder[] = "请输入QQ号码";
const char kPasswordPlaceholder[] = "请输入QQ密码";

namespace {

// Layout units; Scale turns them into pixels for the window and its shape.
constexpr int kWindowWidth = 434, kWindowHeight = 334;
// Typographic points; CreatePointFont turns them into pixels at the window's dpi.
constexpr int kBoxFontPoints = 9, kPasswordFontPoints = 14;
// U+25CF, a filled circle, shown for each password character.
constexpr wchar_t kPasswordChar = L'\x25CF';
const char kTrayTip[] = "Zuvo机器人";
// Used behind static text, check boxes and the opaque status picture, so they blend into the
// panel.
const COLORREF kPanelColour = RGB(236, 244, 252);

// The status picture sits on the status menu button: it comes first so that it stays on top.
const ControlEntry kLoginControls[] = {
    {IDC_LOGIN_PROGRESS, WC_STATICW, SS_CENTER | SS_CENTERIMAGE, {41, 192, 352, 92}, nullptr},
    {IDC_LOGIN_ACCOUNT, WC_EDITW, ES_AUTOHSCROLL | WS_TABSTOP, {142, 197, 163, 28}, nullptr},
    {IDC_LOGIN_ACCOUNT_ARROW, WC_BUTTONW, BS_OWNERDRAW, {305, 199, 22, 25}, nullptr},
    {IDC_LOGIN_PASSWORD, WC_EDITW, ES_AUTOHSCROLL | WS_TABSTOP, {142, 226, 184, 28}, nullptr},
    {IDC_LOGIN_REGISTER, WC_BUTTONW, BS_OWNERDRAW, {338, 204, 49, 13}, nullptr},
    {IDC_LOGIN_FIND_PASSWORD, WC_BUTTONW, BS_OWNERDRAW, {338, 234, 49, 13}, nullptr},
    {IDC_LOGIN_STATUS_PICTURE, WC_BUTTONW, BS_OWNERDRAW, {88, 263, 16, 16}, nullptr},
    {IDC_LOGIN_STATUS_MENU, WC_BUTTONW, BS_OWNERDRAW | WS_CLIPSIBLINGS, {81, 258, 38, 22}, nullptr},
    {IDC_LOGIN_REMEMBER, WC_BUTTONW, BS_AUTOCHECKBOX | WS_TABSTOP, {134, 262, 74, 16}, " 记住密码"},
    {IDC_LOGIN_AUTO_LOGIN, WC_BUTTONW, BS_AUTOCHECKBOX | WS_TABSTOP, {259, 262, 74, 16}, " 自动登录"},
    {IDC_LOGIN_BUTTON, WC_BUTTONW, BS_PUSHBUTTON | WS_TABSTOP, {120, 289, 194, 30}, "登 录"},
    {IDC_LOGIN_MINIMISE, WC_BUTTONW, BS_OWNERDRAW, {365, 0, 28, 20}, nullptr},
    {IDC_LOGIN_CLOSE, WC_BUTTONW, BS_OWNERDRAW, {393, 0, 39, 20}, nullptr},
};

// The status menu's items in order; -1 a separator.
const struct {
  // Statuses 0 to 5 only; offline (6) is not offered.
  int status;
  const char* text;
} kStatusMenu[] = {
    {0, "我在线上"}, {1, "Q我吧"}, {-1, nullptr}, {2, "离开"}, {3, "忙碌"}, {4, "请勿打扰"}, {-1, nullptr}, {5, "隐身"},
};

bool IsChecked(HWND box) { return SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED; }
void SetChecked(HWND box, bool checked) { SendMessageW(box, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0); }

HFONT CreatePointFont(int points, int dpi) {
  // A negative height asks for the character height: 9 points at 96 dpi gives MulDiv(9, 96, 72) =
  // -12 pixels, 14 points gives -19 (18.67 rounded).
  return CreateFontW(-MulDiv(points, dpi, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, GB2312_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH, L"SimSun");
}

}  // namespace

// The login flow's view on the worker: every call reaches the window thread through its
// jobs, in order. A message box and the protection window are waited for, so that the
// flow's next step comes after the user has answered, as it would on the window thread.
class LoginWindow::WorkerView : public LoginView {
 public:
  WorkerView(LoginWindow& window, JobPoster poster) : window_(window), poster_(std::move(poster)) {}
  void ShowMessageBox(const std::string& title, const std::string& text, MessageBoxStyle style) override {
    LoginWindow& window = window_;
    // Waits, so the flow's next step comes only after the box is closed; title and text may be
    // taken by reference because of the wait.
    RunOnWindowThreadAndWait(poster_, [&window, &title, &text, style] {
      ::ShowMessageBox(window.Handle(), title, text, style);
    });
  }
  void ShowProgress(const std::string& text) override {
    LoginWindow& window = window_;
    // Not waited for: the text is copied into the job, since the worker's string may be gone when
    // it runs.
    poster_.Post([&window, text] { window.ShowProgressNow(text); });
  }
  void SetLoginButton(const std::string& caption, bool enabled) override {
    LoginWindow& window = window_;
    poster_.Post([&window, caption, enabled] { window.SetLoginButtonNow(caption, enabled); });
  }
  void OpenAccountProtection() override {
    LoginWindow& window = window_;
    // Waits until the protection window has closed.
    RunOnWindowThreadAndWait(poster_, [&window] { window.OpenAccountProtectionNow(); });
  }
  // No main window exists yet, so the login window shows what the kick means: the account is
  // in use elsewhere (the forced-offline window, whose "重新登录" logs in again) or suspected
  // stolen (the protection window).
  void SendKickNotification(int value) override {
    // 1 opens the protection window, 0 the forced-offline window; any other value is ignored.
    if (value == 1) {
      OpenAccountProtection();
    } else if (value == 0) {
      LoginWindow& window = window_;
      // Posted without waiting: the forced-offline window is not modal.
      poster_.Post([&window] { window.OpenForcedOfflineNow(); });
    }
  }

 private:
  LoginWindow& window_;
  JobPoster poster_;
};

// The drop-down's two callbacks: choosing a line selects that account, and removing one asks to
// remove the account, with or without its data.
LoginWindow::LoginWindow(ProgramState& program, HandOver handOver)
    : program_(program),
      handOver_(handOver),
      dropDown_({[this](const std::string& qq) { SelectAccount(qq); },
                 [this](const std::string& qq, bool withData) { RemoveAccountLineChosen(qq, withData); }}) {}

LoginWindow::~LoginWindow() {
  // OnDestroy must run while this object is whole: it joins the login worker.
  if (Handle()) DestroyWindow(Handle());
  // The six status pictures of the status menu, drawn in SetUpPictures.
  for (HBITMAP picture : statusMenuPictures_) {
    if (picture) DeleteObject(picture);
  }
  if (background_) DeleteObject(background_);
  if (panelBrush_) DeleteObject(panelBrush_);
  if (smallFont_) DeleteObject(smallFont_);
  if (passwordFont_) DeleteObject(passwordFont_);
  if (smallIcon_) DestroyIcon(smallIcon_);
  if (bigIcon_) DestroyIcon(bigIcon_);
}

bool LoginWindow::Open() {
  // A popup without a caption: the background is the title bar (see WM_NCHITTEST) and the
  // owner-drawn buttons close and minimise it.
  if (!Create(nullptr, kLoginWindowTitle, WS_POPUP | WS_MINIMIZEBOX | WS_SYSMENU | WS_CLIPCHILDREN, kWindowWidth,
              kWindowHeight, WS_EX_APPWINDOW)) {
    return false;
  }
  CentreWindow(Handle(), nullptr);

  // Order matters from here: the pictures need the controls' client sizes, the shape needs nothing
  // else, and the drop-down must exist before LoadAccountList adds its lines.
  StartUpdateCheck(program_.store.runDirectory, Handle());
  tray_.Add(Handle(), kTrayTip);
  SetUpPictures();
  ApplyShape(Scale(kWindowWidth), Scale(kWindowHeight));
  // The last account used comes back before its settings are loaded into the form.
  program_.store.account.qqNumber = ReadLastAccountNumber(program_.store.runDirectory);
  LoadAccountSettings(&program_.store, this);
  if (!dropDown_.Open(Handle(), Control(IDC_LOGIN_ACCOUNT_ARROW))) return false;
  LoadAccountList(&program_.store, this);
  Show();
  SetForegroundWindow(Handle());
  // The auto-login box as the loaded settings left it starts a login at once.
  if (IsChecked(Control(IDC_LOGIN_AUTO_LOGIN))) StartLogin();
  return true;
}

bool LoginWindow::OnCreate() {
  if (!CreateControls(kLoginControls)) return false;
  // The brush and fonts come before the placeholders, which set smallFont_ into the boxes.
  panelBrush_ = CreateSolidBrush(kPanelColour);
  SetUpFonts();
  ShowWindow(Control(IDC_LOGIN_PROGRESS), SW_HIDE);
  // Each box is subclassed with its control id and this window, which EditProc reads back.
  SetWindowSubclass(Control(IDC_LOGIN_ACCOUNT), EditProc, IDC_LOGIN_ACCOUNT, reinterpret_cast<DWORD_PTR>(this));
  SetWindowSubclass(Control(IDC_LOGIN_PASSWORD), EditProc, IDC_LOGIN_PASSWORD, reinterpret_cast<DWORD_PTR>(this));
  ShowAccountPlaceholder();
  ShowPasswordPlaceholder();
  smallIcon_ = ProgramIcon(GetSystemMetrics(SM_CXSMICON));
  bigIcon_ = ProgramIcon(GetSystemMetrics(SM_CXICON));
  SendMessageW(Handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));
  SendMessageW(Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_));
  // The prompt posts to this window's jobs; the client calls it on the login worker.
  captcha_ = std::make_unique<WindowCaptchaPrompt>(jobs_.Poster(), Handle());
  program_.client.SetCaptchaPrompt(captcha_.get());
  return true;
}

void LoginWindow::SetUpFonts() {
  // Handles made earlier are deleted first, so a call with a new dpi replaces them.
  if (smallFont_) DeleteObject(smallFont_);
  if (passwordFont_) DeleteObject(passwordFont_);
  smallFont_ = CreatePointFont(kBoxFontPoints, Dpi());
  passwordFont_ = CreatePointFont(kPasswordFontPoints, Dpi());
}

void LoginWindow::SetUpPictures() {
  struct Face {
    ImageButton* button;
    int id;
    ButtonFaceKind kind;
    const char* tip;
  };
  const Face faces[] = {
      {&arrowButton_, IDC_LOGIN_ACCOUNT_ARROW, ButtonFaceKind::kDropDownArrow, ""},
      {&registerButton_, IDC_LOGIN_REGISTER, ButtonFaceKind::kRegister, "注册账号"},
      {&findPasswordButton_, IDC_LOGIN_FIND_PASSWORD, ButtonFaceKind::kFindPassword, "找回密码"},
      {&statusMenuButton_, IDC_LOGIN_STATUS_MENU, ButtonFaceKind::kStatusMenu, "状态"},
      {&minimiseButton_, IDC_LOGIN_MINIMISE, ButtonFaceKind::kMinimise, "最小化"},
      {&closeButton_, IDC_LOGIN_CLOSE, ButtonFaceKind::kClose, "关闭"},
  };
  for (const Face& face : faces) {
    HWND control = Control(face.id);
    RECT size = {};
    GetClientRect(control, &size);
    face.button->Attach(control);
    for (int state = 0; state < int(ButtonPicture::kCount); ++state) {
      // Each state is drawn at the control's client size in pixels, which already includes the dpi
      // scaling.
      face.button->SetPicture(ButtonPicture(state), ButtonFace(face.kind, ButtonPicture(state), size.right, size.bottom));
    }
    face.button->SetTooltip(face.tip);
  }
  statusButton_.Attach(Control(IDC_LOGIN_STATUS_PICTURE));
  statusButton_.SetTooltip("状态");
  // Drawn with alpha at the scaled menu size, one per status 0 to 5.
  for (int status = 0; status < 6; ++status) statusMenuPictures_[status] = StatusPicture(status, Scale(16));
  // Draws the status picture for the current status.
  ShowLoginStatus(loginStatus_);
}

void LoginWindow::ApplyShape(int width, int height) {
  if (background_) DeleteObject(background_);
  // A new background at the new size replaces the old one, which WM_ERASEBKGND paints.
  background_ = LoginBackground(width, height);
  // +1 because the region leaves out the right and bottom edges; corners of 5 x 5.
  HRGN shape = CreateRoundRectRgn(0, 0, width + 1, height + 1, 5, 5);
  if (background_) {
    // The window keeps only the background's pixels not in the transparent colour; if drawing
    // fails the rounded rectangle alone is the shape.
    HRGN panel = RegionWithoutColour(background_, kLoginTransparentColour);
    if (panel) {
      CombineRgn(shape, shape, panel, RGN_AND);
      DeleteObject(panel);
    }
  }
  SetWindowRgn(Handle(), shape, TRUE);  // the system owns the region now
  InvalidateRect(Handle(), nullptr, TRUE);
}

void LoginWindow::OnSize(int clientWidth, int clientHeight) {
  // Zero sizes come with minimising; background_ is null until Open has called ApplyShape, so
  // sizes during Create are skipped.
  if (clientWidth > 0 && clientHeight > 0 && background_) ApplyShape(clientWidth, clientHeight);
}

// --- the boxes ----------------------------------------------------------------------------

void LoginWindow::LeaveAccountPlaceholder() {
  if (!accountPlaceholder_) return;
  SetWindowTextGbk(Control(IDC_LOGIN_ACCOUNT), "");  // still marked as placeholder: this is no emptying by the user
  // The flag drops only after the text is gone, so the EN_CHANGE of that SetWindowText leaves the
  // ticks and the password alone.
  EndAccountPlaceholder();
}

void LoginWindow::EndAccountPlaceholder() {
  accountPlaceholder_ = false;
  // The same small font as the placeholder; only the text colour from WM_CTLCOLOREDIT changes.
  SendMessageW(Control(IDC_LOGIN_ACCOUNT), WM_SETFONT, reinterpret_cast<WPARAM>(smallFont_), TRUE);
}

void LoginWindow::ShowAccountPlaceholder() {
  HWND box = Control(IDC_LOGIN_ACCOUNT);
  // The flag is set before the text, so the EN_CHANGE it causes sees the placeholder text and
  // keeps the flag.
  accountPlaceholder_ = true;
  SendMessageW(box, WM_SETFONT, reinterpret_cast<WPARAM>(smallFont_), TRUE);
  SetWindowTextGbk(box, kAccountPlaceholder);
}

void LoginWindow::LeavePasswordPlaceholder() {
  if (!passwordPlaceholder_) return;
  SetWindowTextGbk(Control(IDC_LOGIN_PASSWORD), "");
  EndPasswordPlaceholder();
}

void LoginWindow::EndPasswordPlaceholder() {
  HWND box = Control(IDC_LOGIN_PASSWORD);
  passwordPlaceholder_ = false;
  // Real password text is masked and gets the larger font.
  SendMessageW(box, EM_SETPASSWORDCHAR, kPasswordChar, 0);
  SendMessageW(box, WM_SETFONT, reinterpret_cast<WPARAM>(passwordFont_), TRUE);
}

void LoginWindow::ShowPasswordPlaceholder() {
  HWND box = Control(IDC_LOGIN_PASSWORD);
  passwordPlaceholder_ = true;
  // Password character 0 shows the placeholder as plain text.
  SendMessageW(box, EM_SETPASSWORDCHAR, 0, 0);
  SendMessageW(box, WM_SETFONT, reinterpret_cast<WPARAM>(smallFont_), TRUE);
  SetWindowTextGbk(box, kPasswordPlaceholder);
}

void LoginWindow::OnEditCommand(int id, int code) {
  const bool account = id == IDC_LOGIN_ACCOUNT;
  HWND box = Control(id);
  switch (code) {
    case EN_SETFOCUS:
      if (account) {
        LeaveAccountPlaceholder();
      } else {
        LeavePasswordPlaceholder();
      }
      break;
    case EN_KILLFOCUS:
      // A box gets its placeholder back only when it loses the focus empty.
      if (GetWindowTextLengthW(box) == 0) {
        if (account) {
          ShowAccountPlaceholder();
        } else {
          ShowPasswordPlaceholder();
        }
      }
      break;
    case EN_CHANGE:
      // Text put in without the focus while the placeholder shows (another program's
      // WM_SETTEXT, a form filler) is the user's text: it would otherwise count as empty.
      if (account ? accountPlaceholder_ : passwordPlaceholder_) {
        const std::string text = GetWindowTextGbk(box);
        // The placeholder's own text, set by the Show functions, does not end the placeholder.
        if (!text.empty() && text != (account ? kAccountPlaceholder : kPasswordPlaceholder)) {
          if (account) {
            EndAccountPlaceholder();
          } else {
            EndPasswordPlaceholder();
          }
        }
      }
      // Emptying the account box forgets the rest of the account too.
      if (account && !accountPlaceholder_ && GetWindowTextLengthW(box) == 0) {
        SetChecked(Control(IDC_LOGIN_REMEMBER), false);
        SetChecked(Control(IDC_LOGIN_AUTO_LOGIN), false);
        // ClearPassword shows the password placeholder.
        ClearPassword();
      }
      break;
  }
  // Repaints so the text colour follows the placeholder flag.
  InvalidateRect(box, nullptr, TRUE);
}

// A box showing its placeholder counts as not empty here; the login flow sees it as empty.
void LoginWindow::OnEnter(int id) {
  const int other = id == IDC_LOGIN_ACCOUNT ? IDC_LOGIN_PASSWORD : IDC_LOGIN_ACCOUNT;
  // Enter in a box that is empty, or with any text in the other box (placeholder included), starts
  // the login; otherwise the focus moves to the other box.
  if (GetWindowTextLengthW(Control(id)) == 0 || GetWindowTextLengthW(Control(other)) > 0) {
    StartLogin();
  } else {
    SetFocus(Control(other));
  }
}

LRESULT CALLBACK LoginWindow::EditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                       DWORD_PTR self) {
  auto* window = reinterpret_cast<LoginWindow*>(self);
  switch (message) {
    case WM_GETDLGCODE:
      // The box asks for Enter, so the dialog manager does not turn it into IDOK.
      if (lParam && reinterpret_cast<const MSG*>(lParam)->wParam == VK_RETURN) return DLGC_WANTALLKEYS;
      break;
    case WM_KEYDOWN:
      if (wParam == VK_RETURN) {
        window->OnEnter(int(id));
        return 0;
      }
      break;
    case WM_CHAR:
      // The Enter character after WM_KEYDOWN is dropped as well.
      if (wParam == L'\r') return 0;  // no beep
      break;
    case WM_RBUTTONDOWN:
    case WM_CONTEXTMENU:
      // The password box never shows a context menu: a right click moves the focus to the account
      // box and selects its whole text.
      if (id == IDC_LOGIN_PASSWORD) {
        HWND account = window->Control(IDC_LOGIN_ACCOUNT);
        SetFocus(account);
        SendMessageW(account, EM_SETSEL, 0, -1);
        return 0;
      }
      break;
    case WM_NCDESTROY:
      // The subclass is removed as the box goes, with the id it was added with.
      RemoveWindowSubclass(edit, EditProc, id);
      break;
  }
  return DefSubclassProc(edit, message, wParam, lParam);
}

void LoginWindow::OnCheckBox(int id) {
  if (id == IDC_LOGIN_AUTO_LOGIN) {
    // Ticking auto-login ticks remember-password; unticking it changes nothing else.
    if (IsChecked(Control(IDC_LOGIN_AUTO_LOGIN))) SetChecked(Control(IDC_LOGIN_REMEMBER), true);
  } else {
    // Any click on remember-password, ticking or unticking, unticks auto-login.
    SetChecked(Control(IDC_LOGIN_AUTO_LOGIN), false);
  }
}

// --- LoginFormView ------------------------------------------------------------------------

void LoginWindow::ShowAccountNumber(const std::string& qqNumber) {
  // The placeholder is left first, so the number is not read as placeholder text.
  LeaveAccountPlaceholder();
  SetWindowTextGbk(Control(IDC_LOGIN_ACCOUNT), qqNumber);
}

void LoginWindow::ClearAccountNumber() {
  LeaveAccountPlaceholder();
  SetWindowTextGbk(Control(IDC_LOGIN_ACCOUNT), "");
  SetFocus(Control(IDC_LOGIN_ACCOUNT));
}

std::string LoginWindow::AccountNumberText() const {
  // The placeholder reads as an empty account number.
  return accountPlaceholder_ ? std::string() : GetWindowTextGbk(Control(IDC_LOGIN_ACCOUNT));
}

void LoginWindow::ShowPassword(const std::string& password) {
  LeavePasswordPlaceholder();
  SetWindowTextGbk(Control(IDC_LOGIN_PASSWORD), password);
}

// Clearing means showing the placeholder: the box is never left empty and unmarked.
void LoginWindow::ClearPassword() { ShowPasswordPlaceholder(); }

bool LoginWindow::AutoLoginTicked() const { return IsChecked(Control(IDC_LOGIN_AUTO_LOGIN)); }
void LoginWindow::TickAutoLogin(bool ticked) { SetChecked(Control(IDC_LOGIN_AUTO_LOGIN), ticked); }
void LoginWindow::TickRememberPassword(bool ticked) { SetChecked(Control(IDC_LOGIN_REMEMBER), ticked); }

void LoginWindow::ShowLoginStatus(int loginStatus) {
  // Kept for StartLogin's request and for redrawing in SetUpPictures.
  loginStatus_ = loginStatus;
  RECT size = {};
  GetClientRect(Control(IDC_LOGIN_STATUS_PICTURE), &size);
  for (int state = 0; state < int(ButtonPicture::kCount); ++state) {
    // Opaque over the panel colour, since picture buttons copy without alpha; the same picture for
    // every state.
    statusButton_.SetPicture(ButtonPicture(state), StatusPicture(loginStatus, size.right, kPanelColour));
  }
  InvalidateRect(Control(IDC_LOGIN_STATUS_PICTURE), nullptr, TRUE);
}

// The avatar file is compressed anew in place each time the list is loaded.
void LoginWindow::AddAccountLine(const std::string& qqNumber, const std::string& avatar) {
  // Quality 75; unreadable avatar bytes leave the file as it was and the drop-down gets the
  // original bytes.
  const std::string smaller = RecompressAsJpeg(avatar, 75);
  if (!smaller.empty()) ReplaceWholeFile(AvatarPath(program_.store.runDirectory, qqNumber), smaller);
  dropDown_.AddLine(qqNumber, smaller.empty() ? avatar : smaller);
}

void LoginWindow::RemoveAccountLine(const std::string& qqNumber) { dropDown_.RemoveLine(qqNumber); }

bool LoginWindow::AskOkCancel(const std::string& title, const std::string& text, MessageBoxIcon icon) {
  return ::ShowMessageBox(Handle(), title, text, MessageBoxStyle{icon, MessageBoxButtons::kOkCancel}) == IDOK;
}

// --- menus, drop-down, tray -------------------------------------------------------------

void LoginWindow::OpenStatusMenu() {
  // One item per kStatusMenu entry; separators become {0, nullptr}.
  MenuItem items[std::size(kStatusMenu)];
  for (size_t i = 0; i < std::size(kStatusMenu); ++i) {
    const int status = kStatusMenu[i].status;
    // Each item's id is IDM_LOGIN_STATUS_BASE + status, e.g. "忙碌" gives BASE + 3, which OnCommand
    // maps back to status 3.
    items[i] = status < 0 ? MenuItem{0, nullptr}
                          : MenuItem{IDM_LOGIN_STATUS_BASE + status, kStatusMenu[i].text, false, statusMenuPictures_[status]};
  }
  RECT button = {};
  GetWindowRect(Control(IDC_LOGIN_STATUS_MENU), &button);
  // The menu opens under the button's lower left corner in screen coordinates, and the chosen id
  // goes through OnCommand.
  OnCommand(RunPopupMenu(Handle(), items, {button.left, button.bottom}), 0, nullptr);
}

void LoginWindow::OpenTrayMenu() {
  static const MenuItem kItems[] = {
      {IDM_TRAY_OPEN, "打开主面板"}, {IDM_TRAY_ABOUT, "关于"}, {0, nullptr}, {IDM_TRAY_EXIT, "退出"}};
  // Bottom-aligned, so the menu opens upward from the tray.
  OnCommand(RunTrayMenu(Handle(), kItems, TPM_LEFTALIGN | TPM_BOTTOMALIGN), 0, nullptr);
}

void LoginWindow::ToggleDropDown() {
  if (dropDown_.Visible()) {
    dropDown_.Hide();
    return;
  }
  RECT window = {}, box = {};
  GetWindowRect(Handle(), &window);
  // The account box's rectangle from kLoginControls, scaled to the window's dpi.
  box = ScaleRectForDpi(RECT{142, 197, 142 + 163, 197 + 28}, Dpi());
  // Screen position from the window's corner: in layout units left 142 - 6 = 136 and top 197 + 28
  // + 58 = 283.
  dropDown_.ShowAt(window.left + box.left - Scale(6), window.top + box.top + (box.bottom - box.top) + Scale(58));
}

void LoginWindow::SelectAccount(const std::string& qqNumber) {
  // The account record belongs to the login worker while a login runs.
  if (LoginRunning()) return;
  // Placeholder left first, so the chosen number shows as real text.
  LeaveAccountPlaceholder();
  program_.store.account.qqNumber = qqNumber;
  SetWindowTextGbk(Control(IDC_LOGIN_ACCOUNT), qqNumber);
  // Fills the form with the chosen account's settings.
  LoadAccountSettings(&program_.store, this);
  dropDown_.Hide();
}

void LoginWindow::RemoveAccountLineChosen(const std::string& qqNumber, bool withData) {
  // Same rule as SelectAccount: no removal during a login.
  if (LoginRunning()) return;
  RemoveAccount(&program_.store, this, qqNumber, withData);
}

void LoginWindow::BringToFront() {
  ShowWindow(Handle(), SW_SHOW);
  // Restores the window when it is minimised as well as hidden.
  if (IsIconic(Handle())) ShowWindow(Handle(), SW_RESTORE);
  SetForegroundWindow(Handle());
}

// Ends the message loop; the window goes when the program unwinds, after any modal box.
void LoginWindow::Exit() {
  // The drop-down and the tray icon go before the loop ends.
  dropDown_.Hide();
  tray_.Remove();
  PostQuitMessage(0);
}

bool LoginWindow::OnCommand(int id, int code, HWND) {
  // Menu ids BASE to BASE + 5 are statuses 0 to 5.
  if (id >= IDM_LOGIN_STATUS_BASE && id < IDM_LOGIN_STATUS_BASE + 6) {
    ShowLoginStatus(id - IDM_LOGIN_STATUS_BASE);
    return true;
  }
  switch (id) {
    case IDC_LOGIN_ACCOUNT:
    case IDC_LOGIN_PASSWORD:
      OnEditCommand(id, code);
      return true;
    case IDOK:  // Enter that reached the dialog manager rather than a box
      if (GetFocus() == Control(IDC_LOGIN_ACCOUNT) || GetFocus() == Control(IDC_LOGIN_PASSWORD)) {
        OnEnter(GetDlgCtrlID(GetFocus()));
      }
      return true;
    case IDC_LOGIN_REMEMBER:
    case IDC_LOGIN_AUTO_LOGIN:
      // Only clicks change the linked check box.
      if (code == BN_CLICKED) OnCheckBox(id);
      return true;
    case IDC_LOGIN_BUTTON:
      StartLogin();
      return true;
    case IDC_LOGIN_ACCOUNT_ARROW:
      ToggleDropDown();
      return true;
    case IDC_LOGIN_STATUS_MENU:
    case IDC_LOGIN_STATUS_PICTURE:
      OpenStatusMenu();
      return true;
    case IDC_LOGIN_REGISTER:
      OpenThroughShell(RegistrationPage(program_.client.Addresses()));
      return true;
    case IDC_LOGIN_FIND_PASSWORD:
      OpenThroughShell(FindPasswordPage(program_.client.Addresses()));
      return true;
    case IDC_LOGIN_MINIMISE:
      dropDown_.Hide();
      // Hidden without a taskbar entry; the tray icon brings it back.
      ShowWindow(Handle(), SW_HIDE);
      return true;
    case IDC_LOGIN_CLOSE:
      // Destroying leads to OnDestroy, which also ends the loop unless a hand-over took place.
      DestroyWindow(Handle());
      return true;
    case IDM_TRAY_OPEN:
      BringToFront();
      return true;
    case IDM_TRAY_ABOUT:
      OpenAboutWindow(Handle());
      return true;
    case IDM_TRAY_EXIT:
      Exit();
      return true;
  }
  return false;
}

LRESULT LoginWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND: {
      // Copies the background 1:1 over the client area and returns 1, so no default erase runs.
      HDC dc = reinterpret_cast<HDC>(wParam);
      RECT client = {};
      GetClientRect(Handle(), &client);
      HDC source = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(source, background_);
      BitBlt(dc, 0, 0, client.right, client.bottom, source, 0, 0, SRCCOPY);
      SelectObject(source, old);
      DeleteDC(source);
      return 1;
    }
    case WM_CTLCOLOREDIT: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      HWND box = reinterpret_cast<HWND>(lParam);
      const bool placeholder = (box == Control(IDC_LOGIN_ACCOUNT) && accountPlaceholder_) ||
                               (box == Control(IDC_LOGIN_PASSWORD) && passwordPlaceholder_);
      // Placeholder text is grey, real text black, both on white.
      SetTextColor(dc, placeholder ? kPlaceholderColour : RGB(0, 0, 0));
      SetBkColor(dc, RGB(255, 255, 255));
      return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      // Labels, check boxes and buttons sit on the panel colour.
      SetBkColor(dc, kPanelColour);
      SetTextColor(dc, RGB(0, 0, 0));
      return reinterpret_cast<LRESULT>(panelBrush_);
    }
    case WM_NCHITTEST: {
      // The background moves the window: it has no title bar.
      const LRESULT hit = DefWindowProcW(Handle(), message, wParam, lParam);
      return hit == HTCLIENT ? HTCAPTION : hit;
    }
    case kTrayEventMessage:
      // The tray callback's lParam carries the mouse message.
      if (lParam == WM_LBUTTONDBLCLK) BringToFront();
      if (lParam == WM_RBUTTONUP) OpenTrayMenu();
      return 0;
    case WM_MOVE:
      // The drop-down is placed in screen coordinates when it opens, so moving the window hides
      // it.
      dropDown_.Hide();
      break;
  }
  return WindowBase::HandleMessage(message, wParam, lParam);
}

void LoginWindow::OnDestroy() {
  dropDown_.Hide();
  // The drop-down is its own window and goes with this one.
  if (dropDown_.Handle()) DestroyWindow(dropDown_.Handle());
  tray_.Remove();
  // Release a worker that waits for this thread, cut its requests short and wait for it.
  jobs_.Close();
  // Any later captcha request then answers "cancelled" at once.
  if (captcha_) captcha_->Cancel();
  if (loginThread_.joinable()) {
    // After the hand-over the client is the main window's, polling, whatever the worker's
    // last step is doing.
    if (!loginFinished_ && !handedOver_) program_.client.Stop();
    // Joined here, while this object is whole, since the worker uses it.
    loginThread_.join();
  }
  if (!handedOver_) {
    // The prompt belongs to this window and dies with it.
    program_.client.SetCaptchaPrompt(nullptr);
    // After a hand-over the main window runs the loop, so the loop ends only when no hand-over
    // took place.
    PostQuitMessage(0);
  }
}

// --- the login ----------------------------------------------------------------------------

void LoginWindow::StartLogin() {
  if (LoginRunning()) return;  // "取 消" has no effect while a login runs
  // A finished earlier worker is joined before a new thread is assigned; assigning to a joinable
  // std::thread ends the program.
  if (loginThread_.joinable()) loginThread_.join();
  LoginRequest request;
  request.qqNumber = AccountNumberText();
  // A password box showing its placeholder sends an empty password.
  request.password = passwordPlaceholder_ ? std::string() : GetWindowTextGbk(Control(IDC_LOGIN_PASSWORD));
  request.choices.loginStatus = loginStatus_;
  request.choices.rememberPassword = IsChecked(Control(IDC_LOGIN_REMEMBER));
  request.choices.autoLogin = IsChecked(Control(IDC_LOGIN_AUTO_LOGIN));
  dropDown_.Hide();
  // Reset before the worker starts, so OnDestroy stops a running login even after an earlier one
  // finished.
  loginFinished_ = false;
  // The request is copied into the thread; RunGuarded wraps the flow under the name "login".
  loginThread_ = std::thread([this, request] { RunGuarded("login", [&] { RunLogin(request); }); });
}

// Login worker.
void LoginWindow::RunLogin(LoginRequest request) {
  const JobPoster poster = jobs_.Poster();
  // The flow sees only WorkerView, so every change to the window goes through the jobs.
  WorkerView view(*this, poster);
  LoadedContacts contacts;
  const bool online = flow_.Run(program_.client, &program_.store, view, request, &contacts) == LoginOutcome::kOnline;
  // Finished before the hand-over is posted: once the main window has the client, a closing
  // login window must not take this worker for one that may still need stopping.
  loginFinished_ = true;
  if (online) {
    // The contacts move into a shared object that the posted job carries.
    auto handed = std::make_shared<LoadedContacts>(std::move(contacts));
    // Runs later on the window thread.
    poster.Post([this, handed] { HandOverToMainWindow(std::move(*handed)); });
  }
}

void LoginWindow::ShowProgressNow(const std::string& text) {
  HWND label = Control(IDC_LOGIN_PROGRESS);
  if (text.empty()) {
    // Empty text hides the progress label.
    ShowWindow(label, SW_HIDE);
    return;
  }
  SetWindowTextGbk(label, text);
  // HWND_TOP lifts the label over the boxes its rectangle covers; shown at once.
  SetWindowPos(label, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  // Painted now, not at the next idle paint.
  UpdateWindow(label);
}

void LoginWindow::SetLoginButtonNow(const std::string& caption, bool enabled) {
  HWND button = Control(IDC_LOGIN_BUTTON);
  SetWindowTextGbk(button, caption);
  EnableWindow(button, enabled);
}

void LoginWindow::OpenAccountProtectionNow() {
  // The login window hides while the protection window runs.
  ShowWindow(Handle(), SW_HIDE);
  ProtectionWindow protection(program_.client.Addresses(), program_.store.account.qqNumber);
  protection.Run(Handle());
  // Shown again only if the window still exists.
  if (Handle()) ShowWindow(Handle(), SW_SHOW);
}

void LoginWindow::OpenForcedOfflineNow() {
  // At most one forced-offline window at a time.
  if (forcedOffline_ && forcedOffline_->Handle()) return;
  // After its button's click has returned: the window goes before the new login starts.
  forcedOffline_ = std::make_unique<ForcedOfflineWindow>(program_.client.Addresses(), [this] {
    jobs_.Poster().Post([this] {
      if (forcedOffline_) forcedOffline_->Close();
      // The new login starts after the old window is closed.
      StartLogin();
    });
  });
  forcedOffline_->Open(Handle());
}

void LoginWindow::HandOverToMainWindow(LoadedContacts contacts) {
  // The login window's tray icon goes before the main window takes over.
  tray_.Remove();
  MainWindowStart start;
  start.program = &program_;
  start.contacts = std::move(contacts);
  // The main window writes its progress into this window's label until this one closes.
  start.showProgress = [this](const std::string& text) { ShowProgressNow(text); };
  // true means the main window now owns the client and the loop, so OnDestroy neither stops the
  // client nor ends the loop.
  handedOver_ = handOver_(std::move(start));
  // Posted, so the close runs after this job returns.
  PostMessageW(Handle(), WM_CLOSE, 0, 0);
}
