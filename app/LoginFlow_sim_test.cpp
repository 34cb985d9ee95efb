// The login flow and the session handling against the simulator, seen through recording
// views: what the login window and the main window are told, step by step.
#include <gtest/gtest.h>

#include "SimControl.h"
#include "app/LoginFlow.h"
#include "app/SessionLifecycle.h"
#include "zuvo/platform/Clock.h"
#include "zuvo/platform/File.h"
#include "zuvo/platform/Process.h"

namespace {

// The icon of a box as the expectations name it; every box here has only an OK button.
std::string BoxIcon(MessageBoxStyle style) {
  // Looked up by the icon's integer value; a box that is not OK-only records "buttons?" so it
  // fails the comparison.
  static const char* const kIconNames[] = {"none", "information", "exclamation", "error", "question"};
  return style.buttons == MessageBoxButtons::kOk ? kIconNames[int(style.icon)] : "buttons?";
}

class RecordingLoginView : public LoginView {
 public:
  void ShowMessageBox(const std::string& title, const std::string& text, MessageBoxStyle style) override {
    calls.push_back("box " + title + " " + text + " " + BoxIcon(style));
  }
  void ShowProgress(const std::string& text) override { calls.push_back("progress " + text); }
  void SetLoginButton(const std::string& caption, bool enabled) override {
    calls.push_back("button " + caption + (enabled ? " on" : " off"));
  }
  void OpenAccountProtection() override { calls.push_back("protection"); }
  void SendKickNotification(int value) override { calls.push_back("kick " + std::to_string(value)); }
  std::vector<std::string> calls;
};

class RecordingSessionView : public SessionView {
 public:
  // Runs the work at once on the calling thread, so every call is recorded by the time a Handle
  // call returns.
  void RunStatusHandling(const std::function<void()>& work) override { work(); }
  void ShowMessageBox(const std::string& title, const std::string& text, MessageBoxStyle style) override {
    calls.push_back("box " + title + " " + text + " " + BoxIcon(style));
  }
  void ShowStatusPicture(int status) override { calls.push_back("status " + std::to_string(status)); }
  void OpenForcedOfflineWindow() override { calls.push_back("forced offline"); }
  void OpenAccountProtectionWindow() override { calls.push_back("protection"); }
  void ShowLoggedOut() override { calls.push_back("logged out"); }
  std::vector<std::string> calls;
};

// The number of requests the simulator recorded for that path.
size_t RequestCount(const std::string& path) { return SimGet("/__sim/requests?path=" + path).size(); }

AccountStore FreshStore() {
  AccountStore store;
  // A random folder under the run directory, so cases and runs don't see each other's saved
  // account files.
  store.runDirectory = RunDirectory() + "\\login" + std::to_string(RandomBetween(0, 1 << 30));
  EXPECT_TRUE(CreateFolderTree(store.runDirectory));
  return store;
}

void ResetSimulator(bool protectedAccount) {
  ASSERT_FALSE(SimBaseUrl().empty()) << "run through tools/with-sim";
  SimPost("/__sim/reset", "{}");
  SimPost("/__sim/poll_hold", R"({"seconds":1})");
  // The protected flag decides whether logging in as 10001 gets the account-protection text.
  SimPost("/__sim/accounts", std::string(R"({"qq":"10001","password":"pw","nick":"Tester","lnick":"","protected":)") +
                                 (protectedAccount ? "true}" : "false}"));
  SimPost("/__sim/friends", R"({"uin":"2001","qq":"20001","nick":"Tom","markname":"","category":0,"vip":false})");
  SimPost("/__sim/groups", R"({"gid":"3001","code":"4001","number":"50001","name":"Fans","markname":""})");
}

const char kConnecting[] = "progress 正在连接服务器,请稍等...";

TEST(LoginFlow, EachOutcomeIsShownInTheLoginWindowsWords) {
  struct Case {
    const char* name;
    bool protectedAccount;
    LoginRequest request;
    std::vector<std::string> calls;
  };
  // The empty-field cases stop before any button change. Wrong password gives a box with the
  // default style, hence "none". The protected case shows the idle texts twice: once before the
  // protection window and again at the end of Run, since it is not online.
  const std::vector<Case> cases = {
      {"no account", false, {"", "pw", {}}, {"box 提示 请输入您的账号后登录! information"}},
      {"no password", false, {"10001", "", {}}, {"box 提示 请输入您的密码后登录! information"}},
      {"wrong password",
       false,
       {"10001", "bad", {}},
       {"button 取 消 on", kConnecting, "box 提示 您输入的帐号或密码不正确，请重新输入。 none", "progress ",
        "button 登 录 on"}},
      {"protected account",
       true,
       {"10001", "pw", {}},
       {"button 取 消 on", kConnecting, "progress ", "button 登 录 on", "protection", "progress ",
        "button 登 录 on"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetSimulator(c.protectedAccount);
    WebQQClient client(SimServiceAddresses());
    AccountStore store = FreshStore();
    RecordingLoginView view;
    LoginFlow flow;
    LoadedContacts contacts;
    // Every case fails and none reaches Login2, so the channel login is never requested.
    EXPECT_EQ(flow.Run(client, &store, view, c.request, &contacts), LoginOutcome::kFailed);
    EXPECT_EQ(view.calls, c.calls);
    // No case leaves the flag set, so a next login can start.
    EXPECT_FALSE(flow.InProgress());
    EXPECT_EQ(RequestCount("/channel/login2"), 0u);
  }
}

TEST(LoginFlow, SuccessSavesTheAccountAndLoadsTheLists) {
  ResetSimulator(false);
  WebQQClient client(SimServiceAddresses());
  AccountStore store = FreshStore();
  RecordingLoginView view;
  LoginFlow flow;
  LoadedContacts contacts;
  // kStatusBusy goes into the saved file as 状态=3 and is still the client's status after Login2.
  const LoginRequest request = {"10001", "pw", {kStatusBusy, true, false}};
  ASSERT_EQ(flow.Run(client, &store, view, request, &contacts), LoginOutcome::kOnline);
  // The cancel button turns disabled only once Login succeeded; no idle texts follow on success.
  const std::vector<std::string> calls = {"button 取 消 on", kConnecting, "button 取 消 off",
                                          "progress 正在登录,请稍等...", "progress 正在获取信息,请稍等..."};
  EXPECT_EQ(view.calls, calls);
  EXPECT_EQ(store.account.nickname, "Tester");
  std::string saved;
  ASSERT_TRUE(ReadWholeFile(AccountSettingsPath(store.runDirectory, "10001"), &saved));
  // The file holds the password as store.account.storedPassword holds it after the login.
  EXPECT_NE(saved.find("QQ密码=" + store.account.storedPassword + "\r\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("状态=3\r\n"), std::string::npos) << saved;
  ASSERT_EQ(contacts.friends.size(), 1u);
  ASSERT_EQ(contacts.groups.size(), 1u);
  EXPECT_EQ(contacts.groups[0].code, "4001");
  EXPECT_EQ(client.GetStatus(), kStatusBusy);
  client.Stop();
}

TEST(LoginFlow, ATypedAccountKeepsItsSavedSettings) {
  ResetSimulator(false);
  WebQQClient client(SimServiceAddresses());
  AccountStore store = FreshStore();
  const std::string path = AccountSettingsPath(store.runDirectory, "10001");
  ASSERT_TRUE(CreateFolderTree(AccountFolderPath(store.runDirectory, "10001")));
  // These saved values of 10001 differ from what the store holds, so the test shows that Run loads
  // them before the save after login.
  ASSERT_TRUE(ReplaceWholeFile(path, "[机器人设置]\r\n昵称=小Z\r\n聊天字体.字体大小=24\r\n好友启用=假\r\n"));
  // The window showed another account's settings; the user then typed this number.
  store.account.qqNumber = "10002";
  store.settings.nickname = "别人";
  store.settings.font.size = 12;
  RecordingLoginView view;
  LoginFlow flow;
  LoadedContacts contacts;
  ASSERT_EQ(flow.Run(client, &store, view, {"10001", "pw", {}}, &contacts), LoginOutcome::kOnline);
  // The typed account's saved values replace the other account's nickname and font size.
  EXPECT_EQ(store.settings.nickname, "小Z");
  EXPECT_EQ(store.settings.font.size, 24);
  EXPECT_FALSE(store.settings.friendEnabled);
  std::string saved;
  ASSERT_TRUE(ReadWholeFile(path, &saved));
  // The save after login wrote the loaded values back, not 别人 or 12.
  for (const char* line : {"昵称=小Z\r\n", "聊天字体.字体大小=24\r\n", "好友启用=假\r\n"}) {
    EXPECT_NE(saved.find(line), std::string::npos) << line << "\n" << saved;
  }
  client.Stop();
}

// Answers the captcha by trying a second login first, then cancels.
class ReenteringPrompt : public CaptchaPrompt {
 public:
  // Ask is called from inside client.Login, while the outer Run still holds the in-progress flag.
  ReenteringPrompt(LoginFlow& flow, WebQQClient& client, AccountStore& store)
      : flow_(flow), client_(client), store_(store) {}
  CaptchaAnswer Ask(const std::string&, const std::string&) override {
    LoadedContacts contacts;
    // Runs while the first Run is still inside Login, so it must return kBusy without touching its
    // view.
    secondOutcome = flow_.Run(client_, &store_, secondView, {"10001", "pw", {}}, &contacts);
    // The outer Run then shows no box at all: of its failure paths, only the result "取消" reports
    // nothing.
    return CaptchaAnswer();  // cancel
  }
  LoginOutcome secondOutcome = LoginOutcome::kOnline;
  RecordingLoginView secondView;

 private:
  LoginFlow& flow_;
  WebQQClient& client_;
  AccountStore& store_;
};

TEST(LoginFlow, ASecondStartWhileOneRunsDoesNothingAndCancelShowsNoMessage) {
  ResetSimulator(false);
  // Registers 10001 again with captcha on, so the login has to ask the prompt.
  SimPost("/__sim/accounts", R"({"qq":"10001","password":"pw","nick":"Tester","lnick":"","captcha":true})");
  WebQQClient client(SimServiceAddresses());
  AccountStore store = FreshStore();
  LoginFlow flow;
  ReenteringPrompt prompt(flow, client, store);
  client.SetCaptchaPrompt(&prompt);
  RecordingLoginView view;
  LoadedContacts contacts;
  EXPECT_EQ(flow.Run(client, &store, view, {"10001", "pw", {}}, &contacts), LoginOutcome::kFailed);
  EXPECT_EQ(prompt.secondOutcome, LoginOutcome::kBusy);
  EXPECT_TRUE(prompt.secondView.calls.empty());
  const std::vector<std::string> calls = {"button 取 消 on", kConnecting, "progress ", "button 登 录 on"};
  EXPECT_EQ(view.calls, calls);
  // The cancelled captcha kept the client from requesting /login at all.
  EXPECT_EQ(RequestCount("/login"), 0u);
}

TEST(SessionLifecycle, AKickLogsOutAndKeepsTheSessionDownUntilRelogin) {
  ResetSimulator(false);
  WebQQClient client(SimServiceAddresses());
  ASSERT_EQ(client.Login("10001", "pw"), "登录成功!");
  ASSERT_TRUE(client.Login2(kStatusAway));  // not the default, so that a relogin must remember it
  RecordingSessionView view;
  SessionLifecycle lifecycle(client, view);

  // The value 2 is neither kick value, so nothing happens. A status text that is not a kick only
  // shows a box, and code 7 with no text does nothing.
  lifecycle.HandleKickNotification(2);
  lifecycle.HandleStatusEvent(0, "服务器维护，请稍后再登录。");
  lifecycle.HandleStatusEvent(7, "");
  EXPECT_EQ(view.calls, std::vector<std::string>{"box 提示 服务器维护，请稍后再登录。 none"});
  EXPECT_FALSE(lifecycle.Kicked());
  EXPECT_EQ(RequestCount("/channel/logout2"), 0u);

  view.calls.clear();
  lifecycle.HandleStatusEvent(0, "您的账号在另一地点登录，您被迫下线。");
  // A kick shows status picture 6, opens the forced-offline window and then shows the logged-out
  // state, with one status change and one logout request.
  const std::vector<std::string> kicked = {"status 6", "forced offline", "logged out"};
  EXPECT_EQ(view.calls, kicked);
  EXPECT_TRUE(lifecycle.Kicked());
  EXPECT_EQ(RequestCount("/channel/change_status2"), 1u);
  EXPECT_EQ(RequestCount("/channel/logout2"), 1u);

  // After a kick, a 121 must not log in again; login2 stays at the one call made during set-up.
  lifecycle.HandleStatusEvent(121, "");
  EXPECT_EQ(RequestCount("/channel/login2"), 1u) << "a 121 after a kick logged in";

  view.calls.clear();
  std::string message;
  // Relogin clears the kicked state, and the view only shows status picture 2.
  EXPECT_TRUE(lifecycle.Relogin(&message));
  EXPECT_NE(message.find("登录成功"), std::string::npos);
  EXPECT_EQ(view.calls, std::vector<std::string>{"status 2"});
  EXPECT_FALSE(lifecycle.Kicked());
  EXPECT_EQ(RequestCount("/channel/login2"), 2u);
  // Back with the status the user had before the kick, not the logout's offline.
  const nlohmann::json statuses = SimGet("/__sim/statuses");
  ASSERT_FALSE(statuses.empty());
  EXPECT_EQ(statuses.back()["status"], "away");
  EXPECT_EQ(statuses.back()["via"], "login2");
  EXPECT_EQ(client.GetStatus(), kStatusAway);
  client.Stop();
}

}  // namespace
