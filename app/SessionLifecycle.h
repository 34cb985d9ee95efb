// The session after login: the client's status events (a lost channel session, a kick), the
// kick notification and the forced-offline window's "重新登录". The main window and the
// console each implement SessionView.
#pragma once
#include <atomic>
#include <functional>
#include <string>

#include "webqq/WebQQClient.h"
#include "zuvo/platform/MessageBox.h"

// Every call may come from a poll thread or the window thread. The window's steps
// (boxes, pictures, windows) are handed to the window thread; none of them waits for the
// user, so a poll thread never waits for the window.
class SessionView {
 public:
  virtual ~SessionView() = default;
  // Runs `work` (the kick handling, with its network calls) on the calling thread, one at a
  // time, and not at all once the session's end began.
  virtual void RunStatusHandling(const std::function<void()>& work) = 0;
  virtual void ShowMessageBox(const std::string& title, const std::string& text, MessageBoxStyle style) = 0;
  // The status button's picture for code 0-6.
  virtual void ShowStatusPicture(int status) = 0;
  // Not modal.
  virtual void OpenForcedOfflineWindow() = 0;
  // Modal to the window; the call itself does not wait for the user.
  virtual void OpenAccountProtectionWindow() = 0;
  // The session was logged out after a kick; only a new login brings it back.
  virtual void ShowLoggedOut() = 0;
};

class SessionLifecycle {
 public:
  SessionLifecycle(WebQQClient& client, SessionView& view) : client_(client), view_(view) {}

  // Poll thread, after the plug-ins have seen the event: 121 logs in again quietly, 0 runs
  // the account-state check on the reason, other codes do nothing.
  void HandleStatusEvent(int code, const std::string& text);
  // The poll thread that heard the kick (through the view's RunStatusHandling): 0 forced off
  // line, 1 suspected stolen; other values do nothing.
  void HandleKickNotification(int value);
  // The forced-offline window's "重新登录": Reconnect with its text and the status the user
  // had before the kick, whose picture then shows; true when online again.
  bool Relogin(std::string* message);
  // True from a kick until a relogin succeeds; no 121 logs in meanwhile.
  bool Kicked() const { return kicked_; }

 private:
  WebQQClient& client_;
  SessionView& view_;
  std::atomic<bool> kicked_{false};
  std::atomic<int32_t> statusBeforeKick_{kStatusOnline};
};
