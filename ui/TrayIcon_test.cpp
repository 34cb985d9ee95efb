// The notification-area icon: add, balloon and remove succeed, the object's end removes the
// icon, and its texts are cut to their fields without splitting a GBK character.
#include <windows.h>
#include <shellapi.h>
#include <gtest/gtest.h>

#include <string>

#include "uitesting/WindowTestKit.h"
#include "ui/Messages.h"
#include "ui/TrayIcon.h"
#include "ui/Window.h"

namespace {

class TrayIconTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(owner.Create(nullptr, "托盘", WS_OVERLAPPEDWINDOW, 200, 100)); }
  // True when the system still has the owner's icon 1 (a modify of a missing icon fails).
  bool SystemHasIcon() {
    NOTIFYICONDATAW data = {};
    data.cbSize = sizeof data;
    data.hWnd = owner.Handle();
    data.uID = 1;
    data.uFlags = NIF_TIP;
    return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
  }
  WindowBase owner;
};

TEST_F(TrayIconTest, AddBalloonAndRemoveSucceed) {
  TrayIcon tray;
  ASSERT_TRUE(tray.Add(owner.Handle(), "Zuvo机器人"));
  EXPECT_TRUE(tray.Shown());
  EXPECT_TRUE(SystemHasIcon());
  const TrayIconRecord& record = tray.Record();
  EXPECT_EQ(record.window, owner.Handle());
  EXPECT_EQ(record.id, 1u);
  EXPECT_EQ(record.callbackMessage, UINT(kTrayEventMessage));
  EXPECT_NE(record.icon, nullptr);
  EXPECT_STREQ(record.tip, "Zuvo机器人");
  EXPECT_TRUE(tray.ShowBalloon("提示", "机器人已启动。", NIIF_INFO));
  EXPECT_STREQ(record.balloonTitle, "提示");
  EXPECT_STREQ(record.balloonText, "机器人已启动。");
  EXPECT_EQ(record.balloonFlags, DWORD(NIIF_INFO));
  EXPECT_TRUE(tray.Remove());
  EXPECT_FALSE(SystemHasIcon());
  EXPECT_FALSE(tray.Remove());
  EXPECT_FALSE(tray.ShowBalloon("提示", "已移除", NIIF_INFO));
}

TEST_F(TrayIconTest, TheObjectsEndRemovesItsIcon) {
  {
    TrayIcon tray;
    ASSERT_TRUE(tray.Add(owner.Handle(), "QQ：小明(10001)"));
    ASSERT_TRUE(SystemHasIcon());
  }
  EXPECT_FALSE(SystemHasIcon());
}

TEST_F(TrayIconTest, AddWithPictureUsesItsOwnIconAndRefusesADamagedOne) {
  TrayIcon tray;
  std::string png = EncodeTestPicture(L"image/png", 32, 32, RGB(0, 128, 255));
  ASSERT_TRUE(tray.AddWithPicture(owner.Handle(), png.data(), png.size(), "图片"));
  EXPECT_NE(tray.Record().icon, nullptr);
  EXPECT_TRUE(SystemHasIcon());
  std::string damaged = png.substr(0, 20);
  TrayIcon other;
  EXPECT_FALSE(other.AddWithPicture(owner.Handle(), damaged.data(), damaged.size(), "坏图片"));
  EXPECT_FALSE(other.Shown());
}

TEST_F(TrayIconTest, TextsAreCutToTheirFieldsWithoutSplittingACharacter) {
  struct Case {
    std::string text;
    std::string tip;      // up to 127 bytes
    std::string title;    // up to 63 bytes
  };
  const std::string a126(126, 'a'), a62(62, 'a');
  const Case cases[] = {
      {std::string(127, 'x'), std::string(127, 'x'), std::string(63, 'x')},
      {std::string(300, 'x'), std::string(127, 'x'), std::string(63, 'x')},
      // A double-byte character across the last byte of the field is left out whole.
      {a126 + "中", a126, std::string(63, 'a')},
      {a62 + "中文", a62 + "中文", a62},
      {std::string(64, '\xd6') , std::string(64, '\xd6'), std::string(62, '\xd6')},
      {"中文" + std::string(1, '\0') + "后面", "中文", "中文"},
  };
  for (const Case& c : cases) {
    TrayIcon tray;
    ASSERT_TRUE(tray.Add(owner.Handle(), c.text));
    EXPECT_EQ(std::string(tray.Record().tip), c.tip) << c.text;
    ASSERT_TRUE(tray.ShowBalloon(c.text, c.text, NIIF_NONE));
    EXPECT_EQ(std::string(tray.Record().balloonTitle), c.title) << c.text;
  }
  // The balloon text keeps up to 255 bytes.
  TrayIcon tray;
  ASSERT_TRUE(tray.Add(owner.Handle(), "托盘"));
  const std::string a254(254, 'a');
  for (const auto& [text, kept] : {std::pair<std::string, std::string>{a254 + "字", a254},
                                   {std::string(255, 'b'), std::string(255, 'b')},
                                   {std::string(256, 'b'), std::string(255, 'b')}}) {
    ASSERT_TRUE(tray.ShowBalloon("提示", text, NIIF_WARNING));
    EXPECT_EQ(std::string(tray.Record().balloonText), kept);
  }
}

}  // namespace
