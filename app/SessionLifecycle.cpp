#include "app/SessionLifecycle.h"

#include "app/LoginFlow.h"
#include "zuvo/platform/Text.h"

void SessionLifecycle::HandleStatusEvent(int code, const std::string& text) {
  if (code == 121) {
    // After a kick the dead session's polls answer 121; logging in then would take the
    // account back from the login that pushed this one out.
    if (!kicked_) client_.Reconnect(nullptr, client_.GetStatus());
    return;
  }
  if (code != 0) return;
  const AccountState state = ClassifyAccountState(text);
  const int kickValue = KickNotificationValue(state);
  if (kickValue >= 0) {
    kicked_ = true;  // before the window thread gets to it: a 121 may come first
    view_.RunStatusHandling([this, kickValue] { HandleKickNotification(kickValue); });
  } else if (state == AccountState::kProtected) {
    view_.RunStatusHandling([this] { view_.OpenAccountProtectionWindow(); });
  } else {
    view_.RunStatusHandling([this, &text] { view_.ShowMessageBox("提示", text, {}); });
  }
}

void SessionLifecycle::HandleKickNotification(int value) {
  if (value != 0 && value != 1) return;
  kicked_ = true;
  if (client_.GetStatus() != kStatusOffline) {
    statusBeforeKick_ = client_.GetStatus();  // the logout below sets offline
    // A session the service already dropped is off line: a status change while not online
    // would log in again.
    if (client_.IsOnline()) client_.ChangeStatus(kStatusOffline);
    view_.ShowStatusPicture(kStatusOffline);
  }
  client_.Logout();
  if (value == 0) {
    view_.OpenForcedOfflineWindow();
  } else {
    view_.OpenAccountProtectionWindow();
  }
  view_.ShowLoggedOut();
}

bool SessionLifecycle::Relogin(std::string* message) {
  const int32_t status = client_.Reconnect(message, statusBeforeKick_);
  if (GbkFind(*message, "登录成功") == std::string_view::npos) return false;
  kicked_ = false;
  view_.ShowStatusPicture(status);
  return true;
}
