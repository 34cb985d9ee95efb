#include "app/LoginFlow.h"

#include "zuvo/platform/Text.h"

namespace {

const char kFourReasons[] =
    "登录失败，可能由于以下原因导致：\r\n\r\n1、本机日期不准确\r\n\r\n2、无法连接腾讯服务器\r\n\r\n"
    "3、无法获取服务器信息\r\n\r\n4、Zuvo机器人版本过低";
const char kLoginCaption[] = "登 录";
const char kCancelCaption[] = "取 消";
const MessageBoxStyle kInformationBox = {MessageBoxIcon::kInformation, MessageBoxButtons::kOk};

bool Contains(const std::string& text, const char* part) { return GbkFind(text, part) != std::string_view::npos; }

void ShowIdle(LoginView& view) {
  view.ShowProgress("");
  view.SetLoginButton(kLoginCaption, true);
}

// A failed Login's text, after the retry for a wrong captcha has been ruled out.
void ReportLoginFailure(LoginView& view, const std::string& result, std::atomic<bool>& inProgress) {
  if (result == "取消") return;
  if (result.empty()) {
    view.ShowMessageBox("登录失败", kFourReasons, {});
    return;
  }
  const AccountState state = ClassifyAccountState(result);
  if (state == AccountState::kProtected) {
    inProgress = false;
    ShowIdle(view);
    view.OpenAccountProtection();
  } else if (state == AccountState::kOther) {
    view.ShowMessageBox("提示", result, {});
  } else {
    view.SendKickNotification(KickNotificationValue(state));
  }
}

// Steps after a successful Login; false when the channel login fails.
bool FinishLogin(WebQQClient& client, AccountStore* store, LoginView& view, int status, LoadedContacts* contacts) {
  view.SetLoginButton(kCancelCaption, false);
  view.ShowProgress("正在登录,请稍等...");
  if (!client.Login2(status)) {
    view.ShowMessageBox("提示", "登录超时,请稍候再试!", kInformationBox);
    return false;
  }
  view.ShowProgress("正在获取信息,请稍等...");
  const AccountProfile profile = client.GetAccountProfile();
  store->account = {profile.qq, profile.password, profile.avatar, profile.nick, profile.longNick};
  SaveAccountAfterLogin(store);
  client.LoadFriends(&contacts->friends, &contacts->categories);
  client.LoadGroups(&contacts->groups);
  client.LoadDiscussions(&contacts->discussions);
  return true;
}

}  // namespace

AccountState ClassifyAccountState(const std::string& text) {
  if (Contains(text, "您的帐号暂时无法登录")) return AccountState::kProtected;
  if (Contains(text, "被迫下线")) return AccountState::kForcedOffline;
  if (Contains(text, "您的QQ帐号疑似被盗")) return AccountState::kSuspectedStolen;
  return AccountState::kOther;
}

int KickNotificationValue(AccountState state) {
  if (state == AccountState::kForcedOffline) return 0;
  if (state == AccountState::kSuspectedStolen) return 1;
  return -1;
}

LoginOutcome LoginFlow::Run(WebQQClient& client, AccountStore* store, LoginView& view, const LoginRequest& request,
                            LoadedContacts* contacts) {
  if (request.qqNumber.empty()) {
    view.ShowMessageBox("提示", "请输入您的账号后登录!", kInformationBox);
    return LoginOutcome::kFailed;
  }
  if (request.password.empty()) {
    view.ShowMessageBox("提示", "请输入您的密码后登录!", kInformationBox);
    return LoginOutcome::kFailed;
  }
  if (inProgress_.exchange(true)) return LoginOutcome::kBusy;
  store->choices = request.choices;
  store->account.qqNumber = request.qqNumber;
  // A typed number was never chosen in the drop-down, so its saved settings are not loaded
  // yet; the save after login would write the previous ones over them.
  LoadRobotSettings(store);
  std::string result;
  do {  // a wrong captcha starts the whole handshake again at once, with a new picture
    view.SetLoginButton(kCancelCaption, true);
    view.ShowProgress("正在连接服务器,请稍等...");
    result = client.Login(request.qqNumber, request.password);
  } while (Contains(result, "您输入的验证码不正确"));

  bool online = false;
  if (Contains(result, "登录成功")) {
    online = FinishLogin(client, store, view, request.choices.loginStatus, contacts);
  } else {
    ReportLoginFailure(view, result, inProgress_);
  }
  // On success the main window takes over; the login window closes with these texts.
  if (!online) ShowIdle(view);
  inProgress_ = false;
  return online ? LoginOutcome::kOnline : LoginOutcome::kFailed;
}
