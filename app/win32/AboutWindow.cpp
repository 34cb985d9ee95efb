// "关于": who makes the robot, a link to the makers' site and the sponsorship note.
#include <memory>

#include "app/win32/AboutWindow.h"
#include "app/win32/PanelWindow.h"
#include "app/win32/ServiceLinks.h"
#include "app/win32/resource.h"
#include "engine/ReplyTemplates.h"
#include "ui/Dialogs.h"
#include "ui/WideText.h"
#include "zuvo/platform/Process.h"
#include "webqq/transport/ServiceAddresses.h"

namespace {

const char kSponsorText[] =
    "感谢您使用Zuvo机器人！\r\n\r\nZuvo机器人由Zuvo 开发组在业余时间编写和维护，免费提供给大家使用。"
    "如果它对您有帮助，欢迎赞助我们，让它走得更远。";

// Each entry gives id, class, styles, rectangle (x, y, width, height) and text. The version
// label's null text is filled in by OnCreate. The owner-drawn close button sits at x 341 in the
// 380-wide panel.
const ControlEntry kAboutControls[] = {
    {IDC_ABOUT_CLOSE, WC_BUTTONW, BS_OWNERDRAW, {341, 0, 39, 20}, nullptr},
    {IDC_ABOUT_HEADING, WC_STATICW, SS_NOPREFIX, {20, 16, 220, 26}, "关于ZuvoRobot"},
    {IDC_ABOUT_VERSION, WC_STATICW, SS_NOPREFIX, {250, 22, 100, 18}, nullptr},
    {IDC_ABOUT_TEXT, WC_STATICW, SS_NOPREFIX, {20, 56, 340, 130},
     "Zuvo机器人是一个QQ聊天机器人：它替您登录QQ账号，按词库和插件自动回复好友、群、讨论组和临时会话的消息。"
     "\r\n\r\n制作：Zuvo 开发组\r\n\r\n本程序免费使用，欢迎提出意见和建议。"},
    {IDC_ABOUT_LINK, WC_STATICW, SS_NOTIFY | SS_NOPREFIX, {20, 196, 200, 18}, "访问Zuvo 开发组的网站"},
    {IDC_ABOUT_SPONSOR, WC_BUTTONW, WS_TABSTOP, {200, 246, 76, 26}, "赞助"},
    {IDOK, WC_BUTTONW, WS_TABSTOP | BS_DEFPUSHBUTTON, {286, 246, 76, 26}, "确定(&O)"},
};

class AboutWindow : public PanelWindow {
 protected:
  // Creation fails when any control or the panel dressing fails. The version label gets
  // kRobotVersionText as GBK text.
  bool OnCreate() override {
    if (!CreateControls(kAboutControls) || !DressPanel(IDC_ABOUT_CLOSE)) return false;
    SetWindowTextGbk(Control(IDC_ABOUT_VERSION), kRobotVersionText);
    MarkHeading(IDC_ABOUT_HEADING);
    MarkLink(IDC_ABOUT_LINK);
    return true;
  }
  // Ids not listed return false, leaving them to default handling. OK, Escape (IDCANCEL) and the
  // close button all close the panel.
  bool OnCommand(int id, int, HWND) override {
    if (id == IDC_ABOUT_LINK) {
      // The makers' site is served beside the update service, which is ours.
      OpenThroughShell(LoadServiceAddresses(RunDirectory()).update + "/");
    } else if (id == IDC_ABOUT_SPONSOR) {
      // The box is owned by this window's handle, so it stays on top of the about panel.
      ShowMessageBox(Handle(), "赞助说明", kSponsorText, 0);
    } else if (id == IDOK || id == IDCANCEL || id == IDC_ABOUT_CLOSE) {
      OnClose();
    } else {
      return false;
    }
    return true;
  }
};

// One about window at a time. Its handle turns null once it is closed, and the next open replaces
// the object.
std::unique_ptr<AboutWindow> gAboutWindow;

}  // namespace

void OpenAboutWindow(HWND owner) {
  // A live handle means the window is open; it is only brought forward, and `owner` is not used
  // again.
  if (gAboutWindow && gAboutWindow->Handle()) {
    SetForegroundWindow(gAboutWindow->Handle());
    return;
  }
  gAboutWindow = std::make_unique<AboutWindow>();
  // The object is created before OpenPanel, so AboutWindowHandle can report the handle as soon as
  // it exists.
  gAboutWindow->OpenPanel(owner, "关于", 380, 285);
}

HWND AboutWindowHandle() { return gAboutWindow ? gAboutWindow->Handle() : nullptr; }
