// The login window and its windows for real, under Wine, against the simulator: the layout,
// the boxes' rules, the account drop-down, and logins that end in each of their outcomes.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "SimControl.h"
#include "uitesting/WindowTestKit.h"
#include "app/DefaultAvatar.h"
#include "app/win32/CaptchaWindow.h"
#include "app/win32/LoginWindow.h"
#include "app/win32/Program.h"
#include "app/win32/ProtectionWindow.h"
#include "app/win32/resource.h"
#include "ui/Dpi.h"
#include "ui/Layout.h"
#include "ui/Picture.h"
#include "ui/WideText.h"
#include "zuvo/platform/Clock.h"
#include "zuvo/platform/File.h"
#include "zuvo/platform/Process.h"

namespace {

// A fresh run directory whose "Servers" point at the simulator (or at a closed port).
std::string FreshRunDirectory(bool reachable = true) {
  // Each call gets its own folder under the run directory, named by a random number from 0 to
  // 2^30, so tests that open the login window never see each other's accounts or settings files.
  const std::string folder = RunDirectory() + "\\loginwin" + std::to_string(RandomBetween(0, 1 << 30));
  EXPECT_TRUE(CreateFolderTree(folder));
  // For the unreachable case every server key gets the loopback port 9 instead of the simulator's
  // base URL, which gives the "unreachable" outcome in the failed-logins test.
  const std::string base = reachable ? SimBaseUrl() : "http://127.0.0.1:9";
  std::string ini = "[Servers]\r\n";
  // All six keys get the same base, so every kind of request the program makes goes to the one
  // simulator.
  for (const char* key : {"LoginPage", "Login", "Captcha", "Channel", "Api", "Avatar"}) {
    ini += std::string(key) + "=" + base + "\r\n";
  }
  // ReplaceWholeFile overwrites any earlier content, so the ini holds only the [Servers] section
  // until a test appends more, as the drop-down test does with [User].
  EXPECT_TRUE(ReplaceWholeFile(folder + "\\ZuvoRobot.ini", ini));
  return folder;
}

// accountExtras is pasted raw after the lnick field and before the closing brace, so it must begin
// with a comma: R"(,"captcha":true)" gives {"qq":"10001",...,"lnick":"","captcha":true}.
void ResetSimulator(const std::string& accountExtras = "") {
  // A failed ASSERT here returns only from this helper, so callers go on against an unconfigured
  // simulator and fail on their own expectations.
  ASSERT_FALSE(SimBaseUrl().empty()) << "run through tools/with-sim";
  SimPost("/__sim/reset", "{}");
  SimPost("/__sim/poll_hold", R"({"seconds":1})");
  SimPost("/__sim/accounts",
          R"({"qq":"10001","password":"pw","nick":"Tester","lnick":"")" + accountExtras + "}");
}

// Records the hand-over instead of opening a main window. The login worker must be done with
// the client by then: the main window owns it from here on.
int gHandOvers = 0;
// Set by OpenLogin for the life of one window, so RecordHandOver can check the worker's state at
// the moment of hand-over; null turns that check off.
const LoginWindow* gHandingOver = nullptr;
// Matches LoginWindow::HandOver and always returns true, so no main window is opened while the
// hand-over is still counted.
bool RecordHandOver(MainWindowStart start) {
  ++gHandOvers;
  EXPECT_NE(start.program, nullptr);
  if (gHandingOver) {
    EXPECT_FALSE(gHandingOver->LoginRunning()) << "the hand-over came before the login finished";
  }
  return true;
}

// The whole window's size, frame included, as the layouts give it (at 96 dpi).
void ExpectWindowSize(HWND window, int width, int height, int dpi) {
  RECT frame = {};
  ASSERT_TRUE(GetWindowRect(window, &frame));
  EXPECT_EQ(frame.right - frame.left, ScaleForDpi(width, dpi));
  EXPECT_EQ(frame.bottom - frame.top, ScaleForDpi(height, dpi));
}

// The members are declared in the order program, owned, window, so the initialiser list builds the
// program state first, then the window that refers to it, and only then binds the reference to the
// made window.
struct OpenLogin {
  explicit OpenLogin(const std::string& runDirectory)
      : program(runDirectory), owned(std::make_unique<LoginWindow>(program, RecordHandOver)), window(*owned) {
    // The counter and the checked window are set before Open, because an auto-login can reach the
    // hand-over while Open runs.
    gHandOvers = 0;
    gHandingOver = &window;
    EXPECT_TRUE(window.Open());
  }
  // The teardown order is: stop the hand-over check, take a screenshot while the window still
  // exists, destroy the window, then drain the quit messages its closing posted.
  ~OpenLogin() {
    gHandingOver = nullptr;
    if (::testing::Test::HasFailure()) SaveScreenshot("login_window_failure");
    owned.reset();
    // The closed login window ends the program's loop; here the next test goes on.
    MSG quit;
    while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
  }
  HWND Box(int id) const { return window.Control(id); }
  std::string Text(int id) const { return GetWindowTextGbk(Box(id)); }
  // Only BST_CHECKED counts as ticked; any other state reads as false.
  bool Checked(int id) const { return SendMessageW(Box(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
  // SendMessageW returns only after the button has handled the click, so the window's reaction can
  // be checked on the next line.
  void Click(int id) { SendMessageW(Box(id), BM_CLICK, 0, 0); }
  // The colour the window gives the box's text.
  COLORREF TextColour(int id) const {
    // The window's WM_CTLCOLOREDIT handling sets the text colour on the DC it is given, so a bare
    // memory DC is enough to read that colour back; the brush it returns is not used.
    HDC dc = CreateCompatibleDC(nullptr);
    SendMessageW(window.Handle(), WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(Box(id)));
    const COLORREF colour = GetTextColor(dc);
    DeleteDC(dc);
    return colour;
  }
  // Only the key-down is sent, straight to the box, so whatever EditProc does with Enter runs
  // before this returns.
  void PressEnter(int id) { SendMessageW(Box(id), WM_KEYDOWN, VK_RETURN, 0); }
  // Returns false when PumpUntil returns false before the worker ends.
  bool WaitIdle() {
    return PumpUntil([&] { return !window.LoginRunning(); });
  }

  ProgramState program;
  std::unique_ptr<LoginWindow> owned;
  LoginWindow& window;
};

TEST(LoginWindow, FirstStartShowsEveryControlAtItsPlaceWithGreyPlaceholders) {
  OpenLogin login(FreshRunDirectory());
  RECT client = {};
  GetClientRect(login.window.Handle(), &client);
  const int dpi = login.window.Dpi();
  // The client area is 434 by 334 at 96 dpi, scaled to the window's dpi.
  EXPECT_EQ(client.right, ScaleForDpi(434, dpi));
  EXPECT_EQ(client.bottom, ScaleForDpi(334, dpi));
  // Without a caption the window has no system title bar; the minimise and close buttons in the
  // table below sit at the client area's top right instead.
  EXPECT_FALSE(GetWindowLongW(login.window.Handle(), GWL_STYLE) & WS_CAPTION);
  const struct {
    int id;
    RECT at;  // at 96 dpi
  } kPlaces[] = {
      {IDC_LOGIN_PROGRESS, {41, 192, 393, 284}},       {IDC_LOGIN_ACCOUNT, {142, 197, 305, 225}},
      {IDC_LOGIN_ACCOUNT_ARROW, {305, 199, 327, 224}}, {IDC_LOGIN_PASSWORD, {142, 226, 326, 254}},
      {IDC_LOGIN_REGISTER, {338, 204, 387, 217}},      {IDC_LOGIN_FIND_PASSWORD, {338, 234, 387, 247}},
      {IDC_LOGIN_STATUS_MENU, {81, 258, 119, 280}},    {IDC_LOGIN_STATUS_PICTURE, {88, 263, 104, 279}},
      {IDC_LOGIN_REMEMBER, {134, 262, 208, 278}},      {IDC_LOGIN_AUTO_LOGIN, {259, 262, 333, 278}},
      {IDC_LOGIN_BUTTON, {120, 289, 314, 319}},        {IDC_LOGIN_MINIMISE, {365, 0, 393, 20}},
      {IDC_LOGIN_CLOSE, {393, 0, 432, 20}},
  };
  // Each rectangle is scaled to the window's dpi before it is compared, and a mismatch prints
  // where the control actually is.
  for (const auto& place : kPlaces) {
    const RECT want = ScaleRectForDpi(place.at, dpi);
    const RECT got = ControlRect(login.Box(place.id));
    EXPECT_TRUE(EqualRect(&want, &got)) << "control " << place.id << " at " << got.left << "," << got.top << ","
                                        << got.right << "," << got.bottom;
  }
  // The progress control's rectangle, 41,192 to 393,284, covers the account and password boxes and
  // both check boxes, so it must be hidden while the window is idle.
  EXPECT_FALSE(IsWindowVisible(login.Box(IDC_LOGIN_PROGRESS)));
  EXPECT_EQ(login.Text(IDC_LOGIN_BUTTON), "登 录");
  EXPECT_EQ(login.Text(IDC_LOGIN_ACCOUNT), kAccountPlaceholder);
  EXPECT_EQ(login.Text(IDC_LOGIN_PASSWORD), kPasswordPlaceholder);
  EXPECT_EQ(login.TextColour(IDC_LOGIN_ACCOUNT), kPlaceholderColour);
  EXPECT_EQ(login.TextColour(IDC_LOGIN_PASSWORD), kPlaceholderColour);
  // A password character of 0 lets the placeholder text show in plain letters.
  EXPECT_EQ(SendMessageW(login.Box(IDC_LOGIN_PASSWORD), EM_GETPASSWORDCHAR, 0, 0), 0);
  EXPECT_TRUE(login.window.Tray().Shown());
  // The corners are cut away by the background's transparent colour.
  HRGN shape = CreateRectRgn(0, 0, 0, 0);
  // GetWindowRgn returns ERROR when no shape has been set, so this also checks that ApplyShape
  // ran.
  ASSERT_NE(GetWindowRgn(login.window.Handle(), shape), ERROR);
  EXPECT_FALSE(PtInRegion(shape, 0, 0));
  EXPECT_TRUE(PtInRegion(shape, client.right / 2, client.bottom / 2));
  DeleteObject(shape);
}

TEST(LoginWindow, FocusPlaceholdersAndCheckBoxesFollowTheirRules) {
  OpenLogin login(FreshRunDirectory());
  // Focusing the empty account box clears its placeholder and turns the text black.
  SetFocus(login.Box(IDC_LOGIN_ACCOUNT));
  EXPECT_EQ(login.Text(IDC_LOGIN_ACCOUNT), "");
  EXPECT_EQ(login.TextColour(IDC_LOGIN_ACCOUNT), RGB(0, 0, 0));
  // Focus leaving an empty account box puts the placeholder back, while the password box, taking
  // the focus, clears its own and turns its password character on.
  SetFocus(login.Box(IDC_LOGIN_PASSWORD));
  EXPECT_EQ(login.Text(IDC_LOGIN_ACCOUNT), kAccountPlaceholder) << "an empty account box shows its placeholder";
  EXPECT_EQ(login.Text(IDC_LOGIN_PASSWORD), "");
  EXPECT_NE(SendMessageW(login.Box(IDC_LOGIN_PASSWORD), EM_GETPASSWORDCHAR, 0, 0), 0);
  // Typed text is kept when the focus leaves the box.
  SetWindowTextGbk(login.Box(IDC_LOGIN_PASSWORD), "secret");
  SetFocus(login.Box(IDC_LOGIN_ACCOUNT));
  EXPECT_EQ(login.Text(IDC_LOGIN_PASSWORD), "secret");

  // Ticking auto-login also ticks remember-password.
  login.Click(IDC_LOGIN_AUTO_LOGIN);
  EXPECT_TRUE(login.Checked(IDC_LOGIN_AUTO_LOGIN));
  EXPECT_TRUE(login.Checked(IDC_LOGIN_REMEMBER)) << "auto-login ticks remember-password";
  // After two clicks remember-password is ticked again, yet auto-login stays off, since each click
  // unticks it whatever the new state.
  login.Click(IDC_LOGIN_REMEMBER);
  login.Click(IDC_LOGIN_REMEMBER);
  EXPECT_TRUE(login.Checked(IDC_LOGIN_REMEMBER));
  EXPECT_FALSE(login.Checked(IDC_LOGIN_AUTO_LOGIN)) << "every click on remember-password unticks auto-login";

  // Emptying the account box forgets the password and both ticks.
  login.Click(IDC_LOGIN_AUTO_LOGIN);
  SetFocus(login.Box(IDC_LOGIN_ACCOUNT));
  SetWindowTextGbk(login.Box(IDC_LOGIN_ACCOUNT), "10001");
  // Setting the text sends the box a change notification, so OnEditCommand sees the box become
  // empty.
  SetWindowTextGbk(login.Box(IDC_LOGIN_ACCOUNT), "");
  EXPECT_FALSE(login.Checked(IDC_LOGIN_REMEMBER));
  EXPECT_FALSE(login.Checked(IDC_LOGIN_AUTO_LOGIN));
  EXPECT_EQ(login.Text(IDC_LOGIN_PASSWORD), kPasswordPlaceholder);

  // Text set from outside while the placeholders show is taken as typed, not as empty.
  SetFocus(login.Box(IDC_LOGIN_REMEMBER));
  ASSERT_EQ(login.Text(IDC_LOGIN_ACCOUNT), kAccountPlaceholder);
  SetWindowTextGbk(login.Box(IDC_LOGIN_ACCOUNT), "10001");
  SetWindowTextGbk(login.Box(IDC_LOGIN_PASSWORD), "secret");
  EXPECT_EQ(login.TextColour(IDC_LOGIN_ACCOUNT), RGB(0, 0, 0));
  EXPECT_EQ(login.TextColour(IDC_LOGIN_PASSWORD), RGB(0, 0, 0));
  EXPECT_NE(SendMessageW(login.Box(IDC_LOGIN_PASSWORD), EM_GETPASSWORDCHAR, 0, 0), 0);
  SetFocus(login.Box(IDC_LOGIN_ACCOUNT));
  SetFocus(login.Box(IDC_LOGIN_PASSWORD));
  EXPECT_EQ(login.Text(IDC_LOGIN_ACCOUNT), "10001") << "the focus keeps what was set";
  EXPECT_EQ(login.Text(IDC_LOGIN_PASSWORD), "secret");

  // The status menu's items set the status.
  SendMessageW(login.window.Handle(), WM_COMMAND, IDM_LOGIN_STATUS_BASE + 4, 0);
  EXPECT_EQ(login.window.LoginStatus(), 4);
}

TEST(LoginWindow, EnterMovesTheFocusOrStartsTheLogin) {
  ResetSimulator();
  OpenLogin login(FreshRunDirectory());
  // Account typed, password box with its placeholder (which counts as text): the login
  // starts and the flow itself reports the missing password.
  SetFocus(login.Box(IDC_LOGIN_ACCOUNT));
  // The password box still shows its placeholder here.
  SetWindowTextGbk(login.Box(IDC_LOGIN_ACCOUNT), "10001");
  {
    // The answerer's scope ends with this block, before the second answerer below is made.
    DialogAnswerer answer(IDOK);
    login.PressEnter(IDC_LOGIN_ACCOUNT);
    ASSERT_TRUE(login.WaitIdle());
    EXPECT_EQ(answer.ControlText(65535), "请输入您的密码后登录!");
  }
  // Account box emptied, password typed: Enter in the password box goes to the account box.
  SetWindowTextGbk(login.Box(IDC_LOGIN_ACCOUNT), "");
  SetFocus(login.Box(IDC_LOGIN_PASSWORD));
  SetWindowTextGbk(login.Box(IDC_LOGIN_PASSWORD), "pw");
  // With the account box empty, Enter in the password box only moves the focus and starts no
  // login.
  login.PressEnter(IDC_LOGIN_PASSWORD);
  EXPECT_FALSE(login.window.LoginRunning());
  EXPECT_EQ(GetFocus(), login.Box(IDC_LOGIN_ACCOUNT));
  // Empty account box: Enter starts the flow, which asks for the account.
  DialogAnswerer answer(IDOK);
  // In the empty account box, Enter starts the flow instead of moving the focus.
  login.PressEnter(IDC_LOGIN_ACCOUNT);
  ASSERT_TRUE(login.WaitIdle());
  EXPECT_EQ(answer.Title(), "提示");
  EXPECT_EQ(answer.ControlText(65535), "请输入您的账号后登录!");
}

// Types the account and password and presses the login button.
void StartLogin(OpenLogin& login, const char* qq, const char* password) {
  // Each box is focused before its text is set, so its placeholder is cleared and the text goes in
  // as typed.
  SetFocus(login.Box(IDC_LOGIN_ACCOUNT));
  SetWindowTextGbk(login.Box(IDC_LOGIN_ACCOUNT), qq);
  SetFocus(login.Box(IDC_LOGIN_PASSWORD));
  SetWindowTextGbk(login.Box(IDC_LOGIN_PASSWORD), password);
  login.Click(IDC_LOGIN_BUTTON);
}

TEST(LoginWindow, FailedLoginsShowTheirMessageAndReturnToIdle) {
  const struct {
    const char* name;
    bool reachable;
    const char* password;
    const char* title;
    const char* text;
  } kCases[] = {
      {"wrong password", true, "bad", "提示", "您输入的帐号或密码不正确，请重新输入。"},
      {"unreachable", false, "pw", "登录失败",
       "登录失败，可能由于以下原因导致：\r\n\r\n1、本机日期不准确\r\n\r\n2、无法连接腾讯服务器\r\n\r\n"
       "3、无法获取服务器信息\r\n\r\n4、Zuvo机器人版本过低"},
  };
  // Each case has its own simulator reset, run directory, window and answerer, and SCOPED_TRACE
  // names the case in any failure.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ResetSimulator();
    OpenLogin login(FreshRunDirectory(c.reachable));
    DialogAnswerer answer(IDOK);
    StartLogin(login, "10001", c.password);
    ASSERT_TRUE(login.WaitIdle());
    // PumpPending runs window messages still queued when the worker ended, before the box and the
    // reset button are checked.
    PumpPending();
    EXPECT_EQ(answer.Title(), c.title);
    EXPECT_EQ(answer.ControlText(65535), c.text);
    EXPECT_EQ(login.Text(IDC_LOGIN_BUTTON), "登 录");
    EXPECT_TRUE(IsWindowEnabled(login.Box(IDC_LOGIN_BUTTON)));
    EXPECT_FALSE(IsWindowVisible(login.Box(IDC_LOGIN_PROGRESS)));
    // A failed login never reaches the hand-over.
    EXPECT_EQ(gHandOvers, 0);
  }
}

// Runs `drive` on a thread of its own while this thread runs the window's messages until
// the login is over and the driver has finished.
void DriveWhileLoginRuns(OpenLogin& login, const std::function<void(DWORD windowThread)>& drive) {
  // The driver gets this thread's id because the login's windows belong to this thread, the one
  // pumping its messages.
  const DWORD windowThread = GetCurrentThreadId();
  // Atomic because the driver thread writes it while this thread reads it inside the pump loop.
  std::atomic<bool> driven{false};
  // A SendMessageW from the driver to this thread's windows is handled only while this thread
  // pumps, so the driver must not wait on anything this thread is not pumping.
  std::thread driver([&] {
    drive(windowThread);
    driven = true;
  });
  // The pump goes on until both the driver has returned and the worker has ended; the join comes
  // after it, so the references the driver captured stay alive while it runs.
  EXPECT_TRUE(PumpUntil([&] { return driven && !login.window.LoginRunning(); }));
  driver.join();
  PumpPending();
}

// The size of the simulator's answer for the path, which the tests compare as a count of requests,
// such as one for /login.
size_t SimRequests(const char* path) { return SimGet(std::string("/__sim/requests?path=") + path).size(); }

TEST(LoginWindow, CaptchaEmptyCodeNewPictureWrongCodeAndCancel) {
  ResetSimulator(R"(,"captcha":true)");
  OpenLogin login(FreshRunDirectory());
  StartLogin(login, "10001", "pw");
  std::string emptyCodeText;
  bool confirmOffWhileEmpty = false, boxAfterWrongCode = true;
  size_t picturesBeforeNew = 0, picturesAfterNew = 0;
  DriveWhileLoginRuns(login, [&](DWORD windowThread) {
    // On any early return the results keep their starting values: confirmOffWhileEmpty false and
    // boxAfterWrongCode true, each of which fails its expectation.
    HWND captcha = WaitForTitledWindow(windowThread, kCaptchaTitle);
    if (!captcha) return;
    // The confirm button is off while the entry is empty, so the IDOK command below is posted
    // straight to the window to reach the empty-code check.
    confirmOffWhileEmpty = !IsWindowEnabled(GetDlgItem(captcha, IDOK));
    // An empty code is refused with a message and the window stays.
    PostMessageW(captcha, WM_COMMAND, IDOK, 0);
    // "#32770" is the dialog class used by message boxes.
    HWND box = WaitForThreadWindow(windowThread, L"#32770");
    if (!box) return;
    emptyCodeText = GetWindowTextGbk(GetDlgItem(box, 65535));
    SendMessageW(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
    // A new picture comes from the same address.
    picturesBeforeNew = SimRequests("/getimage");
    // The fields are hwndFrom, idFrom and code, so this fakes a click on the new-picture link.
    NMHDR link = {GetDlgItem(captcha, IDC_CAPTCHA_NEW_PICTURE), IDC_CAPTCHA_NEW_PICTURE, UINT(NM_CLICK)};
    SendMessageW(captcha, WM_NOTIFY, IDC_CAPTCHA_NEW_PICTURE, reinterpret_cast<LPARAM>(&link));
    captcha = WaitForTitledWindow(windowThread, kCaptchaTitle, captcha);
    if (!captcha) return;
    picturesAfterNew = SimRequests("/getimage");
    // A wrong code starts a new attempt at once: a new captcha, no message box.
    SendMessageW(GetDlgItem(captcha, IDC_CAPTCHA_ENTRY), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"xxxx"));
    PostMessageW(captcha, WM_COMMAND, IDOK, 0);
    captcha = WaitForTitledWindow(windowThread, kCaptchaTitle, captcha);
    if (!captcha) return;
    // Records whether any dialog box is on the window thread once the next captcha window has
    // appeared.
    boxAfterWrongCode = WaitForThreadWindow(windowThread, L"#32770", 0) != nullptr;
    // Cancel: back to idle without a word.
    PostMessageW(captcha, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_TRUE(confirmOffWhileEmpty) << "confirm is off while the entry is empty";
  EXPECT_EQ(emptyCodeText, "请输入验证码！");
  EXPECT_EQ(picturesAfterNew, picturesBeforeNew + 1);
  EXPECT_FALSE(boxAfterWrongCode);
  // However many captcha attempts were made, the simulator saw one login request.
  EXPECT_EQ(SimRequests("/login"), 1u);
  EXPECT_EQ(login.Text(IDC_LOGIN_BUTTON), "登 录");
  EXPECT_FALSE(IsWindowVisible(login.Box(IDC_LOGIN_PROGRESS)));
  EXPECT_EQ(gHandOvers, 0);
}

TEST(LoginWindow, AProtectedAccountShowsTheProtectionWindowThenTheLoginWindow) {
  ResetSimulator(R"(,"protected":true)");
  OpenLogin login(FreshRunDirectory());
  StartLogin(login, "10001", "pw");
  bool loginHidden = false;
  std::string button;
  DriveWhileLoginRuns(login, [&](DWORD windowThread) {
    HWND protection = WaitForTitledWindow(windowThread, kProtectionTitle);
    if (!protection) return;
    // The login window is hidden while the protection window shows.
    loginHidden = !IsWindowVisible(login.window.Handle());
    // The protection window must be 398 by 181 at 96 dpi, frame included.
    ExpectWindowSize(protection, 398, 181, login.window.Dpi());
    button = GetWindowTextGbk(GetDlgItem(protection, IDC_PROTECTION_RESTORE));
    PostMessageW(protection, WM_CLOSE, 0, 0);
  });
  EXPECT_TRUE(loginHidden);
  EXPECT_EQ(button, "立即恢复使用");
  // Closing the protection window brings the login window back, idle.
  EXPECT_TRUE(IsWindowVisible(login.window.Handle()));
  EXPECT_EQ(login.Text(IDC_LOGIN_BUTTON), "登 录");
}

TEST(LoginWindow, ALoginRefusedWithAKickTextShowsWhatTheKickMeans) {
  // In use elsewhere: the forced-offline window, whose "重新登录" logs in again.
  {
    // SimJsonText turns the refusal text into a JSON string, spliced after a comma like the other
    // extras.
    ResetSimulator(",\"refusal\":" + SimJsonText("您的帐号在另一地点登录，您已被迫下线。"));
    OpenLogin login(FreshRunDirectory());
    StartLogin(login, "10001", "pw");
    ASSERT_TRUE(login.WaitIdle());
    HWND offline = nullptr;
    // The forced-offline window appears after the worker has ended, so this thread looks for it
    // itself while pumping, without a driver.
    ASSERT_TRUE(PumpUntil([&] { return (offline = FindTitledWindow(GetCurrentThreadId(), "被迫下线")) != nullptr; }));
    // The window's owner is the login window.
    EXPECT_EQ(GetWindow(offline, GW_OWNER), login.window.Handle());
    ExpectWindowSize(offline, 338, 216, login.window.Dpi());
    EXPECT_TRUE(IsWindowVisible(login.window.Handle()));
    EXPECT_EQ(login.Text(IDC_LOGIN_BUTTON), "登 录");
    // Relogin starts a second login, seen as a second /login request once the window is gone.
    SendMessageW(offline, WM_COMMAND, IDC_OFFLINE_RELOGIN, 0);
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(offline) && SimRequests("/login") == 2; }));
    ASSERT_TRUE(login.WaitIdle());
    EXPECT_EQ(gHandOvers, 0);
  }
  // Suspected stolen: the protection window, then the login window again.
  {
    ResetSimulator(",\"refusal\":" + SimJsonText("您的QQ帐号疑似被盗，请修改密码。"));
    OpenLogin login(FreshRunDirectory());
    StartLogin(login, "10001", "pw");
    bool protectionShown = false;
    DriveWhileLoginRuns(login, [&](DWORD windowThread) {
      HWND protection = WaitForTitledWindow(windowThread, kProtectionTitle);
      if (!protection) return;
      protectionShown = true;
      PostMessageW(protection, WM_CLOSE, 0, 0);
    });
    EXPECT_TRUE(protectionShown);
    EXPECT_TRUE(IsWindowVisible(login.window.Handle()));
    EXPECT_EQ(login.Text(IDC_LOGIN_BUTTON), "登 录");
  }
}

TEST(LoginWindow, TheTrayMenusAboutOpensTheAboutWindowAtItsSize) {
  OpenLogin login(FreshRunDirectory());
  // The command goes straight to the login window, as the tray menu's About item would send it.
  SendMessageW(login.window.Handle(), WM_COMMAND, IDM_TRAY_ABOUT, 0);
  // The window is looked for right after the send returns, so it must exist by the time the
  // command has been handled.
  HWND about = FindTitledWindow(GetCurrentThreadId(), "关于");
  ASSERT_NE(about, nullptr);
  ExpectWindowSize(about, 380, 285, login.window.Dpi());
  // IDOK closes and destroys the about window.
  SendMessageW(about, WM_COMMAND, IDOK, 0);
  EXPECT_FALSE(IsWindow(about));
}

TEST(LoginWindow, RememberedPasswordIsSavedAndAutoLoginLogsInAtStart) {
  ResetSimulator();
  // The four windows below share one run directory, so each finds what the one before it saved.
  const std::string runDirectory = FreshRunDirectory();
  {
    OpenLogin login(runDirectory);
    StartLogin(login, "10001", "pw");
    // OpenLogin sets gHandOvers to 0, so reaching 1 counts only this window's hand-over.
    ASSERT_TRUE(PumpUntil([&] { return gHandOvers == 1; }));
  }
  {  // not remembered: the next start shows the placeholder
    OpenLogin login(runDirectory);
    // The account is kept after a login without remember-password, while the password is not.
    EXPECT_EQ(login.Text(IDC_LOGIN_ACCOUNT), "10001");
    EXPECT_EQ(login.Text(IDC_LOGIN_PASSWORD), kPasswordPlaceholder);
    EXPECT_FALSE(login.Checked(IDC_LOGIN_REMEMBER));
    StartLogin(login, "10001", "pw");
    ASSERT_TRUE(PumpUntil([&] { return gHandOvers == 1; }));
  }
  {  // remembered with auto-login
    OpenLogin login(runDirectory);
    // Ticking auto-login also ticks remember-password, so this login saves the password.
    login.Click(IDC_LOGIN_AUTO_LOGIN);
    StartLogin(login, "10001", "pw");
    ASSERT_TRUE(PumpUntil([&] { return gHandOvers == 1; }));
  }
  OpenLogin login(runDirectory);
  EXPECT_EQ(login.Text(IDC_LOGIN_PASSWORD), "pw");
  EXPECT_TRUE(login.Checked(IDC_LOGIN_REMEMBER));
  // No control is touched here: the saved auto-login starts the login from Open on its own.
  EXPECT_TRUE(PumpUntil([&] { return gHandOvers == 1; })) << "auto-login at start";
}

TEST(AccountDropDown, ListsAccountsWithAvatarsSelectsAndRemoves) {
  const std::string runDirectory = FreshRunDirectory();
  // A 64 by 64 red PNG, so the stored avatar can be told apart from the default one.
  const std::string avatar = EncodeTestPicture(L"image/png", 64, 64, RGB(255, 0, 0));
  ASSERT_FALSE(avatar.empty());
  for (const char* qq : {"10001", "10002"}) {
    ASSERT_TRUE(CreateFolderTree(AccountFolderPath(runDirectory, qq)));
  }
  ASSERT_TRUE(ReplaceWholeFile(AvatarPath(runDirectory, "10001"), avatar));
  ASSERT_TRUE(ReplaceWholeFile(AvatarPath(runDirectory, "10002"), "not a picture"));
  // 10002 gets a status of 2 in its settings file, read back through LoginStatus once its line is
  // selected.
  ASSERT_TRUE(ReplaceWholeFile(AccountSettingsPath(runDirectory, "10002"),
                               "[账号信息]\r\nQQ号码=10002\r\n自动登录=假\r\n状态=2\r\n"));
  // The list names three accounts, but 10003 has no folder.
  ASSERT_TRUE(AppendToFile(runDirectory + "\\ZuvoRobot.ini", "[User]\r\nQQNumber=10001\r\nList=10001,10002,10003,\r\n"));

  OpenLogin login(runDirectory);
  AccountDropDown& dropDown = login.window.DropDown();
  HWND list = dropDown.List();
  ASSERT_EQ(ListView_GetItemCount(list), 2) << "an account without its folder is left out";
  EXPECT_EQ(dropDown.LineNumber(0), "10001");
  EXPECT_EQ(dropDown.LineNumber(1), "10002");
  std::string recompressed;
  ASSERT_TRUE(ReadWholeFile(AvatarPath(runDirectory, "10001"), &recompressed));
  // FF D8 is the JPEG start-of-image marker, so the PNG was replaced on disk.
  EXPECT_EQ(recompressed.substr(0, 2), "\xFF\xD8") << "re-compressed as JPEG in place";
  // The damaged avatar's line shows the default picture: compare the centre pixels.
  HIMAGELIST avatars = ListView_GetImageList(list, LVSIL_SMALL);
  const int size = ScaleForDpi(AccountDropDown::kAvatarSize, dropDown.Dpi());
  HBITMAP fallback = DecodePictureBitmap(DefaultAvatar().data(), DefaultAvatar().size(), size, size, RGB(255, 255, 255));
  ASSERT_NE(fallback, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP canvas = CreateCompatibleBitmap(GetDC(nullptr), size, size);
  HGDIOBJ old = SelectObject(dc, canvas);
  LVITEMW item = {};
  item.mask = LVIF_IMAGE;
  item.iItem = 1;
  ListView_GetItem(list, &item);
  ImageList_Draw(avatars, item.iImage, dc, 0, 0, ILD_NORMAL);
  const COLORREF shown = GetPixel(dc, size / 2, size / 2);
  // The default picture is selected into the same DC so its centre pixel is read the same way.
  SelectObject(dc, fallback);
  const COLORREF expected = GetPixel(dc, size / 2, size / 2);
  SelectObject(dc, old);
  DeleteObject(canvas);
  DeleteObject(fallback);
  DeleteDC(dc);
  EXPECT_EQ(shown, expected);

  // The arrow shows and hides it (its press takes the focus from the list first).
  for (bool shown : {true, false, true}) {
    // Three clicks in a row show, hide and show the drop-down.
    login.Click(IDC_LOGIN_ACCOUNT_ARROW);
    EXPECT_EQ(dropDown.Visible(), shown);
  }
  // Selecting a line fills the boxes from that account and hides it.
  ListView_SetItemState(list, 1, LVIS_SELECTED, LVIS_SELECTED);
  NMHDR click = {list, UINT_PTR(AccountDropDown::kListId), UINT(NM_CLICK)};
  SendMessageW(dropDown.Handle(), WM_NOTIFY, AccountDropDown::kListId, reinterpret_cast<LPARAM>(&click));
  EXPECT_FALSE(dropDown.Visible());
  EXPECT_EQ(login.Text(IDC_LOGIN_ACCOUNT), "10002");
  EXPECT_EQ(login.Text(IDC_LOGIN_PASSWORD), kPasswordPlaceholder);
  // Status 2 comes from 10002's settings file.
  EXPECT_EQ(login.window.LoginStatus(), 2);

  // "删除账号及数据" asks first: Cancel keeps everything, OK removes folder and line.
  const struct {
    int button;
    bool removed;
  } kAnswers[] = {{IDCANCEL, false}, {IDOK, true}};
  for (const auto& a : kAnswers) {
    ListView_SetItemState(list, 1, LVIS_SELECTED, LVIS_SELECTED);
    DialogAnswerer answer(a.button);
    // true asks to remove the account's data folder as well as its line.
    dropDown.RemoveSelected(true);
    EXPECT_EQ(answer.Title(), "询问");
    EXPECT_EQ(answer.ControlText(65535), "确定要删除该账号的所有数据吗？");
    EXPECT_EQ(PathExists(AccountFolderPath(runDirectory, "10002")), !a.removed);
    EXPECT_EQ(ListView_GetItemCount(list), a.removed ? 1 : 2);
  }
  // 10002 was in the account box, so removing it cleared the box.
  EXPECT_EQ(login.Text(IDC_LOGIN_ACCOUNT), "") << "the removed account left the box";
  // "删除账号" keeps the folder.
  ListView_SetItemState(list, 0, LVIS_SELECTED, LVIS_SELECTED);
  // false removes only the line, and the folder stays on disk.
  dropDown.RemoveSelected(false);
  EXPECT_EQ(ListView_GetItemCount(list), 0);
  EXPECT_TRUE(PathExists(AccountFolderPath(runDirectory, "10001")));
  std::string programFile;
  ASSERT_TRUE(ReadWholeFile(runDirectory + "\\ZuvoRobot.ini", &programFile));
  // With both lines gone, the ini's List key is saved with no value.
  EXPECT_NE(programFile.find("List=\r\n"), std::string::npos) << programFile;

  // The pictures belong to the drop-down, not to its list: they outlive the list's window and
  // are freed once, by the drop-down.
  DestroyWindow(dropDown.Handle());
  // Two images remain: the red avatar and the default picture used for the damaged one.
  EXPECT_EQ(ImageList_GetImageCount(avatars), 2);
}

TEST(LoginWindow, CallsGetNewOfNewDllWithItsHandleAndVersionWhenTheFileIsThere) {
  const std::string record = RunDirectory() + "\\new_record.txt";
  // The recording DLL copied below writes its call to the file this variable names.
  _putenv_s("ZUVO_NEW_RECORD", record.c_str());
  for (bool present : {false, true}) {
    SCOPED_TRACE(present ? "New.dll present" : "no New.dll");
    RemoveFile(record);
    const std::string runDirectory = FreshRunDirectory();
    if (present) {
      ASSERT_TRUE(CopyFileTo(RunDirectory() + "\\recorder\\New.dll", runDirectory + "\\New.dll", true));
    }
    OpenLogin login(runDirectory);
    std::string recorded;
    EXPECT_EQ(ReadWholeFile(record, &recorded), present);
    if (present) {
      // The record is the window handle as a decimal number, a space, and the version text.
      EXPECT_EQ(recorded, std::to_string(long(reinterpret_cast<intptr_t>(login.window.Handle()))) + " V2.0.83");
    }
  }
  // Cleared so later tests do not pass the record path on.
  _putenv_s("ZUVO_NEW_RECORD", "");
}

TEST(Program, WithoutTheHttpClientOnlyTheWarningAppearsAndItEndsWithZero) {
  // The variable makes the program act as if no HTTP client were installed; it is cleared again as
  // soon as RunRobotProgram returns.
  _putenv_s(kNoHttpClientVariable, "1");
  DialogAnswerer answer(IDOK);
  EXPECT_EQ(RunRobotProgram(), 0);
  _putenv_s(kNoHttpClientVariable, "");
  EXPECT_EQ(answer.Title(), "警告");
  EXPECT_EQ(answer.ControlText(65535), "您的系统没有安装WinHttp.WinHttpRequest.5.1所以无法启动！");
}

}  // namespace
