/*
 * Runs the non-modal "被迫下线" panel. OnCreate builds the controls, dresses the panel with its
 * owner-drawn close button, and marks the heading and the three links. OnCommand looks a clicked
 * id up in kOfflineLinks and opens that page of the security site through the shell. "重新登录"
 * disables itself and calls the owner's relogin callback; OK, Cancel and the close button close
 * the panel. addresses_ is a reference, so the addresses passed in must outlive the window.
 */
#include "app/win32/ForcedOfflineWindow.h"

#include "app/win32/ServiceLinks.h"
#include "app/win32/resource.h"
#include "zuvo/platform/Process.h"

namespace {

// Positions in layout units for a 338 x 216 panel; the close button sits in the top right corner
// at 299 + 39 = 338.
const ControlEntry kOfflineControls[] = {
    {IDC_OFFLINE_CLOSE, WC_BUTTONW, BS_OWNERDRAW, {299, 0, 39, 20}, nullptr},
    {IDC_OFFLINE_HEADING, WC_STATICW, SS_NOPREFIX, {16, 12, 200, 22}, "下线通知"},
    {IDC_OFFLINE_TEXT, WC_STATICW, SS_NOPREFIX, {24, 42, 300, 112},
     "您的账号在另一地点登录，您被迫下线。\r\n\r\n如果这不是您本人的操作，那么您的密码很可\r\n"
     "能已泄露。建议您修改密码或紧急冻结QQ。\r\n\r\n如有疑问，请点击这里。"},
    {IDC_OFFLINE_FREEZE, WC_STATICW, SS_NOTIFY | SS_NOPREFIX, {24, 158, 70, 16}, "紧急冻结QQ"},
    {IDC_OFFLINE_CHANGE_PASSWORD, WC_STATICW, SS_NOTIFY | SS_NOPREFIX, {104, 158, 60, 16}, "修改密码"},
    {IDC_OFFLINE_HELP, WC_STATICW, SS_NOTIFY | SS_NOPREFIX, {174, 158, 60, 16}, "点击这里"},
    {IDC_OFFLINE_RELOGIN, WC_BUTTONW, WS_TABSTOP, {172, 184, 76, 24}, "重新登录"},
    {IDOK, WC_BUTTONW, WS_TABSTOP | BS_DEFPUSHBUTTON, {254, 184, 76, 24}, "确定"},
};

// The security site's pages behind the three links.
struct OfflineLink {
  int id;
  const char* pathAndQuery;
};
// Each link control's id with the path and query appended to the security site's address.
const OfflineLink kOfflineLinks[] = {
    {IDC_OFFLINE_FREEZE, "/cn2/freeze/freeze_account"},
    {IDC_OFFLINE_CHANGE_PASSWORD, "/cn2/changepsw/pc/pc_change_pwd"},
    {IDC_OFFLINE_HELP, "/cn2/help/offline"},
};

}  // namespace

// Panel title and its size in layout units.
bool ForcedOfflineWindow::Open(HWND owner) { return OpenPanel(owner, "被迫下线", 338, 216); }

bool ForcedOfflineWindow::OnCreate() {
  // A failure in either step fails the window's creation.
  if (!CreateControls(kOfflineControls) || !DressPanel(IDC_OFFLINE_CLOSE)) return false;
  MarkHeading(IDC_OFFLINE_HEADING);
  for (const OfflineLink& link : kOfflineLinks) MarkLink(link.id);
  return true;
}

bool ForcedOfflineWindow::OnCommand(int id, int, HWND) {
  // Link ids come first: any id in the table opens its page.
  for (const OfflineLink& link : kOfflineLinks) {
    if (id == link.id) {
      OpenThroughShell(ServicePageAddress(addresses_, ServiceSite::kSecurity, link.pathAndQuery));
      return true;
    }
  }
  if (id == IDC_OFFLINE_RELOGIN) {
    // Disabled so a second click can't start a second relogin while the first is under way; the
    // owner closes the window.
    EnableWindow(Control(IDC_OFFLINE_RELOGIN), FALSE);
    relogin_();
  } else if (id == IDOK || id == IDCANCEL || id == IDC_OFFLINE_CLOSE) {
    // OK, Cancel and the close button all close the panel the same way.
    OnClose();
  } else {
    return false;
  }
  return true;
}
