// The image button in a real window: its click reaches the parent, and each state shows its
// own picture (read back from the button's pixels).
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <vector>

#include "uitesting/WindowTestKit.h"
#include "ui/ImageButton.h"
#include "ui/WideText.h"
#include "ui/Window.h"

namespace {

enum { kPictureButton = 300, kLabel, kOtherButton };

const ControlEntry kControls[] = {
    {kPictureButton, WC_BUTTONW, BS_OWNERDRAW | WS_TABSTOP, {20, 20, 48, 32}, nullptr},
    {kLabel, WC_STATICW, SS_LEFT, {80, 28, 70, 16}, "图片按钮"},
    {kOtherButton, WC_BUTTONW, BS_PUSHBUTTON, {160, 20, 60, 32}, "其他"},
};

struct Command {
  int id, code;
};

class ButtonWindow : public WindowBase {
 public:
  ImageButton button;
  std::vector<Command> commands;

 protected:
  bool OnCreate() override { return CreateControls(kControls) && button.Attach(Control(kPictureButton)); }
  bool OnCommand(int id, int code, HWND) override {
    commands.push_back({id, code});
    return true;
  }
};

HBITMAP SolidBitmap(COLORREF colour) {
  HDC screen = GetDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 8, 8);
  HDC dc = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  HBRUSH brush = CreateSolidBrush(colour);
  RECT all = {0, 0, 8, 8};
  FillRect(dc, &all, brush);
  DeleteObject(brush);
  SelectObject(dc, old);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return bitmap;
}

COLORREF ShownColour(HWND button) {
  RedrawWindow(button, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  RECT client = {};
  GetClientRect(button, &client);
  HDC dc = GetDC(button);
  COLORREF pixel = GetPixel(dc, client.right / 2, client.bottom / 2);
  ReleaseDC(button, dc);
  return pixel;
}

const COLORREF kNormal = RGB(255, 0, 0), kHover = RGB(0, 255, 0), kPressed = RGB(0, 0, 255),
               kDisabled = RGB(128, 128, 128);

class ImageButtonTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window.Create(nullptr, "图片按钮", WS_OVERLAPPEDWINDOW, 240, 80, WS_EX_TOPMOST));
    window.Show();
    UpdateWindow(window.Handle());
    window.button.SetPicture(ButtonPicture::kNormal, SolidBitmap(kNormal));
    window.button.SetPicture(ButtonPicture::kHover, SolidBitmap(kHover));
    window.button.SetPicture(ButtonPicture::kPressed, SolidBitmap(kPressed));
    window.button.SetPicture(ButtonPicture::kDisabled, SolidBitmap(kDisabled));
    button = window.button.Handle();
  }
  ButtonWindow window;
  HWND button = nullptr;
};

TEST_F(ImageButtonTest, ClickReachesTheParentWithTheButtonsId) {
  SendMessageW(button, BM_CLICK, 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return !window.commands.empty(); }));
  EXPECT_EQ(window.commands[0].id, kPictureButton);
  EXPECT_EQ(window.commands[0].code, BN_CLICKED);
}

TEST_F(ImageButtonTest, EachStateShowsItsPicture) {
  EXPECT_EQ(ShownColour(button), kNormal);
  SendMessageW(button, WM_MOUSEMOVE, 0, MAKELPARAM(4, 4));
  EXPECT_EQ(ShownColour(button), kHover);
  SendMessageW(button, WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(ShownColour(button), kNormal);
  SendMessageW(button, BM_SETSTATE, TRUE, 0);
  EXPECT_EQ(ShownColour(button), kPressed);
  SendMessageW(button, BM_SETSTATE, FALSE, 0);
  EnableWindow(button, FALSE);
  EXPECT_EQ(ShownColour(button), kDisabled);
  // Without a picture of its own, a state shows the normal one.
  window.button.SetPicture(ButtonPicture::kDisabled, nullptr);
  EXPECT_EQ(ShownColour(button), kNormal);
}

// A real click: the mouse moved to the control's centre, pressed and released.
void ClickWithMouse(HWND control) {
  RECT rect = {};
  GetWindowRect(control, &rect);
  INPUT steps[3] = {};
  for (INPUT& step : steps) step.type = INPUT_MOUSE;
  steps[0].mi.dx = MulDiv((rect.left + rect.right) / 2, 65536, GetSystemMetrics(SM_CXSCREEN));
  steps[0].mi.dy = MulDiv((rect.top + rect.bottom) / 2, 65536, GetSystemMetrics(SM_CYSCREEN));
  steps[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  steps[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  steps[2].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(3, steps, sizeof(INPUT));
}

TEST_F(ImageButtonTest, DisabledButtonGivesNoClick) {
  SetForegroundWindow(window.Handle());
  EnableWindow(button, FALSE);
  ClickWithMouse(button);
  // Input is handled in order: once the other button's click has arrived, the disabled
  // button's would have arrived before it.
  ClickWithMouse(window.Control(kOtherButton));
  ASSERT_TRUE(PumpUntil([&] { return !window.commands.empty(); }));
  ASSERT_EQ(window.commands.size(), 1u);
  EXPECT_EQ(window.commands[0].id, kOtherButton);
  EnableWindow(button, TRUE);
  ClickWithMouse(button);
  ASSERT_TRUE(PumpUntil([&] { return window.commands.size() == 2; }));
  EXPECT_EQ(window.commands[1].id, kPictureButton);
  EXPECT_EQ(window.commands[1].code, BN_CLICKED);
}

TEST_F(ImageButtonTest, TooltipHoldsTheGbkText) {
  ASSERT_TRUE(window.button.SetTooltip("登录"));
  ASSERT_TRUE(window.button.SetTooltip("注册账号"));  // replaced, not added twice
  ASSERT_NE(window.button.Tooltip(), nullptr);
  EXPECT_EQ(SendMessageW(window.button.Tooltip(), TTM_GETTOOLCOUNT, 0, 0), 1);
  wchar_t text[80] = {};
  TOOLINFOW tool = {};
  tool.cbSize = TTTOOLINFOW_V2_SIZE;
  tool.hwnd = window.Handle();
  tool.uId = reinterpret_cast<UINT_PTR>(button);
  tool.lpszText = text;
  SendMessageW(window.button.Tooltip(), TTM_GETTEXTW, 80, reinterpret_cast<LPARAM>(&tool));
  EXPECT_EQ(WideToGbk(text), "注册账号");
}

}  // namespace
