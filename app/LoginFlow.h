// The login window's flow without the window: from the typed account to an online session
// with the account saved and the contact lists loaded. The login window and the console
// each implement LoginView; both run these steps and show these texts.
#pragma once
#include <atomic>
#include <string>
#include <vector>

#include "app/AccountStore.h"
#include "webqq/WebQQClient.h"
#include "zuvo/platform/MessageBox.h"

// The account-state check: which window a service text calls for.
enum class AccountState { kOther, kProtected, kForcedOffline, kSuspectedStolen };
AccountState ClassifyAccountState(const std::string& text);
// The kick notification's value for a state: 0 forced off line, 1 suspected stolen, -1 none.
int KickNotificationValue(AccountState state);

// Called on the thread that runs the flow (the login window's worker, or the console's main
// thread). Calls that ask the user (a message box, the protection window) return once the
// user has answered; the others may only queue their change, in order.
class LoginView {
 public:
  virtual ~LoginView() = default;
  // A message box owned by the login window.
  virtual void ShowMessageBox(const std::string& title, const std::string& text, MessageBoxStyle style) = 0;
  // The progress label, shown and repainted at once; "" hides it.
  virtual void ShowProgress(const std::string& text) = 0;
  // The login button: "取 消" while a login runs, "登 录" when idle.
  virtual void SetLoginButton(const std::string& caption, bool enabled) = 0;
  // Hides the login window, opens the account-protection window modally and shows the login
  // window again once it closes.
  virtual void OpenAccountProtection() = 0;
  // A login answered with a kick text: the kick notification (0 forced off line, 1 suspected
  // stolen) for the main window, if there is one.
  virtual void SendKickNotification(int value) = 0;
};

struct LoginRequest {
  std::string qqNumber;  // as typed; "" when the box is empty or shows its placeholder
  std::string password;  // as typed, likewise
  LoginChoices choices;  // the status and the two ticks, kept with the account from here on
};

// What the main window's creation takes over.
struct LoadedContacts {
  std::vector<FriendEntry> friends;
  std::vector<FriendCategory> categories;
  std::vector<GroupEntry> groups;
  std::vector<DiscussionEntry> discussions;
};

enum class LoginOutcome { kOnline, kFailed, kBusy };

// Holds the login-in-progress flag, so that a second start while one runs does nothing.
class LoginFlow {
 public:
  // The choices into store->choices, the account's saved robot settings into
  // store->settings, Login, Login2, the profile into store->account, the save after login
  // and the three lists.
  // Every failure is shown through `view` in the login window's words; a wrong captcha is
  // tried again at once. kBusy: a login was already running and nothing happened.
  LoginOutcome Run(WebQQClient& client, AccountStore* store, LoginView& view, const LoginRequest& request,
                   LoadedContacts* contacts);
  bool InProgress() const { return inProgress_; }

 private:
  std::atomic<bool> inProgress_{false};
};
