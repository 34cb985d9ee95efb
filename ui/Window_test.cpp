// Real windows of ours: controls from a table at scaled rects with their GBK texts, the
// resize rules on WM_SIZE, DPI changes and modal use.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>

#include "uitesting/WindowTestKit.h"
#include "ui/Dpi.h"
#include "ui/Layout.h"
#include "ui/WideText.h"
#include "ui/Window.h"

namespace {

enum { kAccountLabel = 10, kAccountEdit, kLoginButton, kRememberCheck };

// Each entry gives id, class, style, a design rect as x, y, width and height, and its text in GBK.
// The rect is scaled with ScaleForDpi to the dpi of the window that creates it.
const ControlEntry kLoginControls[] = {
    {kAccountLabel, WC_STATICW, SS_LEFT, {12, 10, 60, 16}, "账号："},
    {kAccountEdit, WC_EDITW, WS_BORDER | ES_AUTOHSCROLL, {76, 8, 120, 20}, "你好，世界"},
    {kLoginButton, WC_BUTTONW, BS_PUSHBUTTON, {200, 60, 75, 25}, "登录"},
    {kRememberCheck, WC_BUTTONW, BS_AUTOCHECKBOX, {12, 40, 90, 18}, "记住密码"},
};
// The same texts as UTF-16, written independently of the GBK literals above.
const wchar_t* const kLoginTextsWide[] = {L"账号：", L"你好，世界", L"登录", L"记住密码"};

class TableWindow : public WindowBase {
 protected:
  bool OnCreate() override { return CreateControls(kLoginControls); }
};

RECT ChildRect(HWND control) { return ControlRect(control); }

// `what` is streamed into every expectation, so a failure names the control and the size or dpi it
// was checked at.
void ExpectRect(const RECT& rect, int left, int top, int right, int bottom, const std::string& what) {
  EXPECT_EQ(rect.left, left) << what;
  EXPECT_EQ(rect.top, top) << what;
  EXPECT_EQ(rect.right, right) << what;
  EXPECT_EQ(rect.bottom, bottom) << what;
}

// Each edge is scaled on its own: the expected right is ScaleForDpi(x + width), not ScaleForDpi(x)
// plus ScaleForDpi(width). So rounding must match for edges, not sizes.
void ExpectControlsAt(HWND parent, int dpi) {
  for (const ControlEntry& entry : kLoginControls) {
    HWND control = GetDlgItem(parent, entry.id);
    ASSERT_NE(control, nullptr) << entry.id;
    const DesignRect& r = entry.rect;
    ExpectRect(ChildRect(control), ScaleForDpi(r.x, dpi), ScaleForDpi(r.y, dpi), ScaleForDpi(r.x + r.width, dpi),
               ScaleForDpi(r.y + r.height, dpi), "control " + std::to_string(entry.id) + " at dpi " + std::to_string(dpi));
  }
}

TEST(ControlTable, CreatesEveryControlWithItsGbkTextAtTheScaledRect) {
  TableWindow window;
  ASSERT_TRUE(window.Create(nullptr, "控件表", WS_OVERLAPPEDWINDOW, 300, 100));
  window.Show();
  EXPECT_EQ(GetWindowTextGbk(window.Handle()), "控件表");
  ExpectControlsAt(window.Handle(), window.Dpi());
  // The texts are checked both ways: WM_GETTEXT in UTF-16 against literals written apart from the
  // table, and GetWindowTextGbk against the table's GBK bytes. Every control must also use the
  // window's font.
  for (size_t i = 0; i < std::size(kLoginControls); ++i) {
    HWND control = window.Control(kLoginControls[i].id);
    wchar_t wide[64] = {};
    SendMessageW(control, WM_GETTEXT, 64, reinterpret_cast<LPARAM>(wide));
    EXPECT_STREQ(wide, kLoginTextsWide[i]);
    EXPECT_EQ(GetWindowTextGbk(control), kLoginControls[i].text);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), window.Font());
  }
}

TEST(ControlTable, ScalesRectsForTheDpi) {
  TableWindow window;
  ASSERT_TRUE(window.Create(nullptr, "DPI", WS_OVERLAPPEDWINDOW, 400, 200));
  for (int dpi : {96, 120, 144, 192}) {
    // A fresh parent for each dpi keeps GetDlgItem from finding a control made for an earlier dpi
    // under the same id.
    HWND parent = CreateWindowExW(0, WC_STATICW, L"", WS_CHILD, 0, 0, 800, 400, window.Handle(), nullptr,
                                  nullptr, nullptr);
    ASSERT_TRUE(CreateControls(parent, kLoginControls, std::size(kLoginControls), dpi, nullptr));
    ExpectControlsAt(parent, dpi);
    DestroyWindow(parent);
  }
}

TEST(ControlTable, FollowsTheWindowToAMonitorOfAnotherDpi) {
  TableWindow window;
  ASSERT_TRUE(window.Create(nullptr, "DPI", WS_OVERLAPPEDWINDOW, 300, 100));
  RECT suggested = {10, 20, 10 + 500, 20 + 250};
  // The dpi change is sent straight to the window, with 144 in both halves of wParam and the
  // suggested frame in lParam. The window must take that frame as its rect (10, 20, 510, 270) and
  // rescale its controls and font.
  SendMessageW(window.Handle(), kDpiChangedMessage, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
  EXPECT_EQ(window.Dpi(), 144);
  ExpectControlsAt(window.Handle(), 144);
  RECT frame = {};
  GetWindowRect(window.Handle(), &frame);
  ExpectRect(frame, 10, 20, 510, 270, "window");
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(window.Control(kLoginButton), WM_GETFONT, 0, 0)), window.Font());
}

// A main-window-like arrangement: a tree docked left, a status strip docked at the bottom,
// a list filling the rest; a label stretched to the right edge, a row of buttons sharing the
// width, and a button kept at the right edge.
enum { kTree = 20, kStatus, kList, kLabel, kRowFirst, kRowSecond, kRowThird, kCloseButton };

// The three frames' design rects never show, because OnSize sets every edge of them. The row
// buttons keep only their design top and height (30 to 54).
const ControlEntry kMainControls[] = {
    {kTree, WC_STATICW, SS_BLACKFRAME, {0, 0, 10, 10}, nullptr},
    {kStatus, WC_STATICW, SS_BLACKFRAME, {0, 0, 10, 10}, nullptr},
    {kList, WC_STATICW, SS_BLACKFRAME, {0, 0, 10, 10}, nullptr},
    {kLabel, WC_STATICW, SS_LEFT, {8, 8, 50, 16}, "个性签名"},
    {kRowFirst, WC_BUTTONW, BS_PUSHBUTTON, {8, 30, 40, 24}, "一"},
    {kRowSecond, WC_BUTTONW, BS_PUSHBUTTON, {8, 30, 40, 24}, "二"},
    {kRowThird, WC_BUTTONW, BS_PUSHBUTTON, {8, 30, 40, 24}, "三"},
    {kCloseButton, WC_BUTTONW, BS_PUSHBUTTON, {8, 60, 70, 24}, "关闭"},
};

class LaidOutWindow : public WindowBase {
 public:
  // Counts OnSize calls, so the test can tell that SetWindowPos reached the resize rules.
  int sizeCalls = 0;

 protected:
  bool OnCreate() override { return CreateControls(kMainControls); }
  void OnSize(int width, int height) override {
    ++sizeCalls;
    // MoveControl takes left, top, right and bottom. The tree runs from y 100 to the bottom, the
    // status strip is the last 20 pixels right of x 150, and the list fills what is left.
    MoveControl(Control(kTree), {0, 100, 150, height});
    MoveControl(Control(kStatus), {150, height - 20, width, height});
    MoveControl(Control(kList), {150, 100, width, height - 20});
    StretchToRightEdge(Control(kLabel), width, 8);
    HWND row[] = {Control(kRowFirst), Control(kRowSecond), Control(kRowThird)};
    // Three buttons from x 8 to width - 8 with 4 between them. The width is split evenly, and the
    // last button ends exactly at the right limit.
    ShareWidth(row, 3, 8, width - 8, 4);
    MoveToRightEdge(Control(kCloseButton), width, 10);
  }
};

TEST(Layout, ResizeRulesRunOnEveryWmSize) {
  LaidOutWindow window;
  ASSERT_TRUE(window.Create(nullptr, "布局", WS_OVERLAPPEDWINDOW, 400, 300));
  window.Show();
  struct Case {
    int width, height;
  };
  for (Case size : {Case{640, 480}, Case{300, 220}, Case{301, 220}, Case{400, 300}}) {
    RECT frame = {0, 0, size.width, size.height};
    // AdjustWindowRectEx turns the wanted client size into a frame size. The client actually
    // obtained can still differ, so the expectations use the size GetClientRect measures.
    AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
    int before = window.sizeCalls;
    SetWindowPos(window.Handle(), nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER);
    RECT client = {};
    GetClientRect(window.Handle(), &client);
    ASSERT_GT(window.sizeCalls, before);
    int w = client.right, h = client.bottom;
    std::string at = " at " + std::to_string(w) + "x" + std::to_string(h);
    ExpectRect(ChildRect(window.Control(kTree)), 0, 100, 150, h, "tree" + at);
    ExpectRect(ChildRect(window.Control(kStatus)), 150, h - 20, w, h, "status" + at);
    ExpectRect(ChildRect(window.Control(kList)), 150, 100, w, h - 20, "list" + at);
    ExpectRect(ChildRect(window.Control(kLabel)), 8, 8, w - 8, 24, "label" + at);
    // For a client 300 wide: share = (300 - 16 - 8) / 3 = 92, giving 8 to 100, 104 to 196 and 200
    // to 292. At 301 the division leaves 1 pixel, and the third button ends at 293 to take it.
    int share = (w - 16 - 8) / 3;
    ExpectRect(ChildRect(window.Control(kRowFirst)), 8, 30, 8 + share, 54, "first" + at);
    ExpectRect(ChildRect(window.Control(kRowSecond)), 12 + share, 30, 12 + 2 * share, 54, "second" + at);
    ExpectRect(ChildRect(window.Control(kRowThird)), 16 + 2 * share, 30, w - 8, 54, "third" + at);
    // The close button keeps its design width of 70 and stays 10 from the right edge: w - 80 to w
    // - 10.
    ExpectRect(ChildRect(window.Control(kCloseButton)), w - 80, 60, w - 10, 84, "close" + at);
  }
}

RECT WorkAreaOf(HWND window) {
  MONITORINFO info = {sizeof info, {}, {}, 0};
  GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info);
  return info.rcWork;
}

TEST(Layout, CentredWindowsStayInsideTheWorkArea) {
  TableWindow owner;
  ASSERT_TRUE(owner.Create(nullptr, "主窗口", WS_OVERLAPPEDWINDOW, 200, 100));
  const RECT work = WorkAreaOf(owner.Handle());
  const int workWidth = work.right - work.left, workHeight = work.bottom - work.top;
  struct Case {
    const char* name;
    RECT owner;  // relative to the work area's top left
    bool ownerShown;
    int width, height;  // of the centred window
    RECT expected;      // likewise relative
  };
  // Expected rects are relative to the work area. In the middle case, (300 + 700 - 200) / 2 = 400
  // and (200 + 600 - 100) / 2 = 350. At the left edge, the centred left would be negative, so it
  // is held at 0. The top is (100 + 500 - 351) / 2 = 124. Below the bottom, the centred rect would
  // end past workHeight, so it is pushed up to end there.
  const Case cases[] = {
      {"owner in the middle", {300, 200, 700, 600}, true, 200, 100, {400, 350, 600, 450}},
      {"narrow owner at the left edge", {0, 100, 220, 500}, true, 434, 351, {0, 124, 434, 475}},
      {"owner at the right edge", {workWidth - 220, 100, workWidth, 500}, true, 434, 351,
       {workWidth - 434, 124, workWidth, 475}},
      {"owner partly below the bottom", {300, workHeight - 50, 700, workHeight + 150}, true, 200, 300,
       {400, workHeight - 300, 600, workHeight}},
      {"owner hidden: the work area's middle", {0, 0, 220, 400}, false, 200, 100,
       {(workWidth - 200) / 2, (workHeight - 100) / 2, (workWidth - 200) / 2 + 200, (workHeight - 100) / 2 + 100}},
      {"larger than the work area: its top left shows", {0, 0, 220, 400}, true, workWidth + 100, workHeight + 40,
       {0, 0, workWidth + 100, workHeight + 40}},
  };
  for (const Case& c : cases) {
    // The owner is moved, and shown or hidden, in work-area coordinates before each centred window
    // is made. A hidden owner must make CentreWindow centre on the work area instead.
    SetWindowPos(owner.Handle(), nullptr, work.left + c.owner.left, work.top + c.owner.top, c.owner.right - c.owner.left,
                 c.owner.bottom - c.owner.top, SWP_NOZORDER | (c.ownerShown ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
    HWND window = CreateWindowExW(0, WC_STATICW, L"", WS_POPUP, 0, 0, c.width, c.height, owner.Handle(), nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(window, nullptr) << c.name;
    CentreWindow(window, owner.Handle());
    RECT placed = {};
    GetWindowRect(window, &placed);
    // Shifting by the work area's top left makes the expectations hold whatever monitor the owner
    // is on.
    OffsetRect(&placed, -work.left, -work.top);
    ExpectRect(placed, c.expected.left, c.expected.top, c.expected.right, c.expected.bottom, c.name);
    DestroyWindow(window);
  }
}

class ModalWindow : public WindowBase {
 public:
  int endWith = 0;  // 0: closed as by the user
  bool ownerWasDisabled = false;

 protected:
  // The timer fires only once RunModal's loop is pumping. It is how the window acts from inside
  // the modal run.
  bool OnCreate() override {
    SetTimer(Handle(), 1, 10, nullptr);
    return true;
  }
  void OnTimer(UINT_PTR id) override {
    KillTimer(Handle(), id);
    // This is read while the modal loop runs, which is when the owner must be disabled.
    ownerWasDisabled = !IsWindowEnabled(GetWindow(Handle(), GW_OWNER));
    if (endWith) {
      EndModal(endWith);
    } else {
      // A posted WM_CLOSE closes it as a user would, without an end value.
      PostMessageW(Handle(), WM_CLOSE, 0, 0);
    }
  }
};

TEST(Modal, DisablesTheOwnerAndReturnsTheEndValue) {
  TableWindow owner;
  ASSERT_TRUE(owner.Create(nullptr, "主窗口", WS_OVERLAPPEDWINDOW, 200, 100));
  owner.Show();
  for (int endWith : {IDOK, IDNO, 0}) {
    ModalWindow modal;
    modal.endWith = endWith;
    ASSERT_TRUE(modal.Create(owner.Handle(), "模态", WS_POPUPWINDOW | WS_CAPTION, 200, 80));
    // A window closed without EndModal must report IDCANCEL. The others return the value passed to
    // EndModal.
    EXPECT_EQ(modal.RunModal(), endWith ? endWith : IDCANCEL);
    EXPECT_TRUE(modal.ownerWasDisabled);
    // After RunModal the window is gone and its handle cleared, and the owner is enabled again,
    // for each of the three end values.
    EXPECT_EQ(modal.Handle(), nullptr);
    EXPECT_TRUE(IsWindowEnabled(owner.Handle()));
  }
}

}  // namespace
