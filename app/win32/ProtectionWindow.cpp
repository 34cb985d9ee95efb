/*
 * Shows a fixed-size modal box with a picture and one default button. The button opens the
 * service's limit page for the account's number through the shell and leaves the box open. Escape
 * or the close box (IDCANCEL) ends the modal loop.
 */
#include "app/win32/ProtectionWindow.h"

#include <commctrl.h>

#include "app/win32/Artwork.h"
#include "app/win32/ServiceLinks.h"
#include "app/win32/resource.h"
#include "ui/Layout.h"
#include "zuvo/platform/Process.h"

const char kProtectionTitle[] = "QQ账号保护模式";

namespace {

constexpr int kPictureSize = 128;

const ControlEntry kProtectionControls[] = {
    // High enough to fit under a caption of up to 30 pixels in the window's 181.
    {IDC_PROTECTION_PICTURE, WC_STATICW, SS_BITMAP, {36, 16, kPictureSize, kPictureSize}, nullptr},
    {IDC_PROTECTION_RESTORE, WC_BUTTONW, BS_DEFPUSHBUTTON | WS_TABSTOP, {208, 64, 150, 32}, "立即恢复使用"},
};

}  // namespace

ProtectionWindow::~ProtectionWindow() {
  if (picture_) DeleteObject(picture_);
}

void ProtectionWindow::Run(HWND owner) {
  // When creation fails, Run returns without centring or entering the modal loop.
  if (!CreateWholeSize(owner, kProtectionTitle, WS_POPUP | WS_CAPTION | WS_SYSMENU, 398, 181, WS_EX_DLGMODALFRAME)) {
    return;
  }
  CentreWindow(Handle(), nullptr);
  RunModal();
}

bool ProtectionWindow::OnCreate() {
  if (!CreateControls(kProtectionControls)) return false;
  // Drawn at the DPI-scaled size. The handle is kept so the destructor can delete it after the
  // static control has been given it.
  picture_ = ProtectionPicture(Scale(kPictureSize), Scale(kPictureSize));
  SendMessageW(Control(IDC_PROTECTION_PICTURE), STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(picture_));
  return true;
}

bool ProtectionWindow::OnCommand(int id, int, HWND) {
  if (id == IDC_PROTECTION_RESTORE) {
    OpenThroughShell(LoginLimitPage(addresses_, qqNumber_));
    return true;
  }
  if (id == IDCANCEL) {
    EndModal(IDCANCEL);
    return true;
  }
  return false;
}
