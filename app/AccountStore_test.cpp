/*
 * Exercises the account store against real files, in a fresh folder for each test, with
 * FakeLoginForm standing in for the login window. LogIn saves as a successful login would.
 * StartLoginWindow resets the store and replays the window's start sequence, so most tests save
 * through one path and check what a later start reads back. Helpers read single keys straight from
 * the ini files to check exactly what was written. The last test covers the list and boolean text
 * helpers behind the settings encoding.
 */
#include "app/AccountStore.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "app/DefaultAvatar.h"
#include "webqq/transport/PasswordScramble.h"
#include "zuvo/platform/Clock.h"
#include "zuvo/platform/File.h"
#include "zuvo/platform/Ini.h"
#include "zuvo/platform/Process.h"

namespace {

// The login form as the store sees it, with the placeholder and focus rules of the window.
class FakeLoginForm : public LoginFormView {
 public:
  // Showing or clearing the number moves focus to the account field, which FirstStartReadsDefaults
  // uses to check that nothing was shown when no number is stored.
  void ShowAccountNumber(const std::string& qq) override { accountText = qq; accountFocused = true; }
  void ClearAccountNumber() override { accountText.clear(); accountFocused = true; }
  std::string AccountNumberText() const override { return accountText; }
  void ShowPassword(const std::string& password) override {
    passwordText = password;
    passwordPlaceholder = false;
  }
  // The placeholder flag mirrors the window: it is true whenever the password field has been
  // cleared.
  void ClearPassword() override {
    passwordText.clear();
    passwordPlaceholder = true;
  }
  bool AutoLoginTicked() const override { return autoLogin; }
  void TickAutoLogin(bool ticked) override { autoLogin = ticked; }
  void TickRememberPassword(bool ticked) override { rememberPassword = ticked; }
  void ShowLoginStatus(int status) override { loginStatus = status; }
  void AddAccountLine(const std::string& qq, const std::string& avatar) override {
    lines.emplace_back(qq, avatar);
  }
  void RemoveAccountLine(const std::string& qq) override {
    for (auto it = lines.begin(); it != lines.end(); ++it) {
      if (it->first == qq) {
        lines.erase(it);
        return;
      }
    }
  }
  // Records each question as title, text and icon joined with bars, and answers with answerOk, so
  // tests can check both the wording and the cancel path.
  bool AskOkCancel(const std::string& title, const std::string& text, MessageBoxIcon icon) override {
    questions.push_back(title + "|" + text + "|" + (icon == MessageBoxIcon::kQuestion ? "question" : "other"));
    return answerOk;
  }

  std::string accountText;
  bool accountFocused = false;
  std::string passwordText;
  bool passwordPlaceholder = true;
  bool autoLogin = false;
  bool rememberPassword = false;
  // Starts at -1 so a test can tell whether ShowLoginStatus was called at all.
  int loginStatus = -1;
  std::vector<std::pair<std::string, std::string>> lines;
  std::vector<std::string> questions;
  bool answerOk = true;
};

class AccountStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A random suffix keeps repeated runs from sharing files; TearDown removes the whole tree.
    store.runDirectory = RunDirectory() + "\\账号测试" + std::to_string(RandomBetween(0, 1 << 30));
    ASSERT_TRUE(CreateFolder(store.runDirectory));
  }
  void TearDown() override { RemoveFolderTree(store.runDirectory); }

  // A successful login of `qq` with the given choices.
  void LogIn(const std::string& qq, const std::string& password, bool remember, bool autoLogin) {
    // The record is reset on every call, so fields set on store.account before LogIn do not carry
    // over, while settings and choices such as loginStatus do.
    store.account = AccountRecord();
    store.account.qqNumber = qq;
    // Stored in scrambled form, as a login would keep it. An empty password leaves storedPassword
    // empty, so SaveAccountSettings writes no password key at all.
    store.account.storedPassword = password.empty() ? "" : ScramblePassword(password);
    store.choices.rememberPassword = remember;
    store.choices.autoLogin = autoLogin;
    ASSERT_TRUE(SaveAccountAfterLogin(&store));
  }

  std::string UserValue(const char* key) {
    return ReadIniText(AccountListFilePath(store.runDirectory), "User", key, "<none>");
  }
  std::string AccountValue(const std::string& qq, const char* key) {
    return ReadIniText(AccountSettingsPath(store.runDirectory, qq), "账号信息", key, "<none>");
  }

  // What the login window does at start.
  FakeLoginForm StartLoginWindow() {
    FakeLoginForm form;
    // Only runDirectory survives, so nothing read at start can come from the state the earlier
    // saves left in memory.
    AccountStore fresh;
    fresh.runDirectory = store.runDirectory;
    store = fresh;
    store.account.qqNumber = ReadLastAccountNumber(store.runDirectory);
    LoadAccountSettings(&store, &form);
    // Settings first, then the list, in the same order as the window at start.
    LoadAccountList(&store, &form);
    return form;
  }

  AccountStore store;
};

TEST_F(AccountStoreTest, FirstStartReadsDefaults) {
  FakeLoginForm form = StartLoginWindow();
  EXPECT_TRUE(store.accounts.empty());
  EXPECT_TRUE(form.lines.empty());
  EXPECT_EQ(form.accountText, "");
  // No stored number means ShowAccountNumber is never called, so focus stays unset.
  EXPECT_FALSE(form.accountFocused);
  EXPECT_TRUE(form.passwordPlaceholder);
  EXPECT_FALSE(form.rememberPassword);
  EXPECT_FALSE(form.autoLogin);
  EXPECT_EQ(form.loginStatus, 0);

  const RobotSettings& s = store.settings;
  EXPECT_EQ(s.nickname, "ZuvoRobot");
  EXPECT_EQ(s.font.name, "宋体");
  EXPECT_EQ(s.font.size, 9);
  EXPECT_EQ(s.font.color, 0);
  EXPECT_FALSE(s.font.bold || s.font.italic || s.font.underline || s.randomColor);
  for (bool on : {s.friendEnabled, s.groupEnabled, s.discussionEnabled, s.tempEnabled,
                  s.recordFriend, s.recordGroup, s.recordDiscussion, s.recordTemp}) {
    EXPECT_TRUE(on);
  }
  EXPECT_EQ(s.verifyMode, 0);
  EXPECT_EQ(s.verifyCategory, 0);
  for (const std::string* text : {&s.ignoredQQ, &s.ignoredGroups, &s.verifyWhiteList,
                                  &s.verifyBlackList, &s.verifyRefuseReason, &s.verifyRemark}) {
    EXPECT_EQ(*text, "");
  }
}

// No password is given, so no password key appears. The unset lists are written as ";;", colour
// 0x0000FF is written as 255, and key order follows kSettingKeys.
TEST_F(AccountStoreTest, SettingsAreWrittenInTableOrderWithTheirEncodings) {
  store.settings.ignoredQQ = "10001;10002";
  store.settings.verifyBlackList = ";20001;";
  store.settings.font.bold = true;
  store.settings.font.color = 0x0000FF;
  store.settings.tempEnabled = false;
  LogIn("10001", "", false, false);
  std::string text;
  ASSERT_TRUE(ReadWholeFile(AccountSettingsPath(store.runDirectory, "10001"), &text));
  EXPECT_EQ(text,
            "[账号信息]\r\nQQ号码=10001\r\n自动登录=假\r\n状态=0\r\n"
            "[机器人设置]\r\n昵称=ZuvoRobot\r\n忽略QQ=;10001;10002;\r\n忽略群=;;\r\n"
            "好友启用=真\r\n群内启用=真\r\n讨论组启用=真\r\n临时消息启用=假\r\n"
            "聊天字体.粗体=真\r\n聊天字体.斜体=假\r\n聊天字体.下划线=假\r\n"
            "聊天字体.字体名称=宋体\r\n聊天字体.字体大小=9\r\n聊天字体.字体颜色=255\r\n"
            "聊天字体.随机颜色=假\r\n记录_好友启用=真\r\n记录_群内启用=真\r\n"
            "记录_讨论组启用=真\r\n记录_临时消息启用=真\r\n好友验证_状态=0\r\n"
            "好友验证_拒绝理由=\r\n好友验证_白名单=;;\r\n好友验证_黑名单=;20001;\r\n"
            "好友验证_备注=\r\n好友验证_分组序号=0\r\n");
}

// Lists are given already in semicolon form, so they read back identical after the write
// normalises them.
TEST_F(AccountStoreTest, EverySettingSurvivesSaveAndLoad) {
  RobotSettings s;
  s.nickname = "小助手";
  s.ignoredQQ = ";1;2;";
  s.ignoredGroups = ";3;";
  s.friendEnabled = s.groupEnabled = s.discussionEnabled = s.tempEnabled = false;
  s.font = {"黑体", 14, 0x123456, true, true, true};
  s.randomColor = true;
  s.recordFriend = s.recordGroup = s.recordDiscussion = s.recordTemp = false;
  s.verifyMode = 3;
  s.verifyRefuseReason = "不加";
  s.verifyWhiteList = ";4;";
  s.verifyBlackList = ";5;6;";
  s.verifyRemark = "机器人好友";
  s.verifyCategory = 2;
  store.settings = s;
  LogIn("10001", "pw", true, true);
  FakeLoginForm form = StartLoginWindow();
  const RobotSettings& r = store.settings;
  EXPECT_EQ(r.nickname, s.nickname);
  EXPECT_EQ(r.ignoredQQ, s.ignoredQQ);
  EXPECT_EQ(r.ignoredGroups, s.ignoredGroups);
  EXPECT_FALSE(r.friendEnabled || r.groupEnabled || r.discussionEnabled || r.tempEnabled);
  EXPECT_EQ(r.font.name, "黑体");
  EXPECT_EQ(r.font.size, 14);
  EXPECT_EQ(r.font.color, 0x123456);
  EXPECT_TRUE(r.font.bold && r.font.italic && r.font.underline && r.randomColor);
  EXPECT_FALSE(r.recordFriend || r.recordGroup || r.recordDiscussion || r.recordTemp);
  EXPECT_EQ(r.verifyMode, 3);
  EXPECT_EQ(r.verifyRefuseReason, s.verifyRefuseReason);
  EXPECT_EQ(r.verifyWhiteList, s.verifyWhiteList);
  EXPECT_EQ(r.verifyBlackList, s.verifyBlackList);
  EXPECT_EQ(r.verifyRemark, s.verifyRemark);
  EXPECT_EQ(r.verifyCategory, 2);
}

TEST_F(AccountStoreTest, RememberedPasswordFillsTheForm) {
  // Set before LogIn because LogIn resets only the account record, not the choices.
  store.choices.loginStatus = 5;
  LogIn("10001", "secret", true, true);
  EXPECT_EQ(AccountValue("10001", "QQ密码"), ScramblePassword("secret"));
  FakeLoginForm form = StartLoginWindow();
  EXPECT_EQ(form.accountText, "10001");
  EXPECT_TRUE(form.accountFocused);
  EXPECT_EQ(form.passwordText, "secret");
  EXPECT_FALSE(form.passwordPlaceholder);
  EXPECT_TRUE(form.rememberPassword);
  EXPECT_TRUE(form.autoLogin);
  EXPECT_EQ(form.loginStatus, 5);
  EXPECT_EQ(store.choices.loginStatus, 5);
}

// The second login, with remember off, blanks the stored password. The start then ignores the
// file's auto-login value because no password is present.
TEST_F(AccountStoreTest, PasswordNotRememberedLeavesPlaceholderAndNoAutoLogin) {
  LogIn("10001", "secret", true, true);
  LogIn("10001", "secret", false, true);
  EXPECT_EQ(AccountValue("10001", "QQ密码"), "");
  FakeLoginForm form = StartLoginWindow();
  EXPECT_EQ(form.accountText, "10001");
  EXPECT_EQ(form.passwordText, "");
  EXPECT_TRUE(form.passwordPlaceholder);
  EXPECT_FALSE(form.rememberPassword);
  EXPECT_FALSE(form.autoLogin);

  // A save without a stored password keeps the one in the file.
  LogIn("10001", "secret", true, false);
  store.account.storedPassword.clear();
  store.choices.rememberPassword = false;
  ASSERT_TRUE(SaveAccountSettings(store));
  EXPECT_EQ(AccountValue("10001", "QQ密码"), ScramblePassword("secret"));
}

TEST_F(AccountStoreTest, OutOfRangeStatusReadsAsOnline) {
  LogIn("10001", "", false, false);
  // 99 lies past the last status value, so the start falls back to online, shown as 0.
  ASSERT_TRUE(WriteIniText(AccountSettingsPath(store.runDirectory, "10001"), "账号信息", "状态", "99"));
  FakeLoginForm form = StartLoginWindow();
  EXPECT_EQ(form.loginStatus, 0);
}

TEST_F(AccountStoreTest, SettingsFileWithoutItsSectionsIsReportedAndReadsAsDefaults) {
  LogIn("10001", "pw", true, false);
  store.account.qqNumber = "10001";
  EXPECT_FALSE(AccountSettingsUnrecognised(store));
  const std::string path = AccountSettingsPath(store.runDirectory, "10001");
  // Replaces the settings file with binary content in which the parser finds neither section.
  ASSERT_TRUE(ReplaceWholeFile(path, std::string("\x89PNG\r\n\x1a\n\0\xff[\xfe=\x80", 13)));
  EXPECT_TRUE(AccountSettingsUnrecognised(store));
  FakeLoginForm form = StartLoginWindow();
  EXPECT_TRUE(form.passwordPlaceholder);
  EXPECT_EQ(store.settings.nickname, "ZuvoRobot");
  // An empty file counts as recognised again.
  ASSERT_TRUE(ReplaceWholeFile(path, ""));
  EXPECT_FALSE(AccountSettingsUnrecognised(store));
}

TEST_F(AccountStoreTest, LoginsKeepOneListEntryEachMostRecentFirst) {
  LogIn("10001", "", false, false);
  LogIn("10002", "", false, false);
  // Each new number goes in front, followed by the trailing comma that ListValue writes.
  EXPECT_EQ(UserValue("List"), "10002,10001,");
  LogIn("10001", "", false, false);
  // A known number keeps its place; only QQNumber follows the latest login.
  EXPECT_EQ(UserValue("List"), "10002,10001,");
  EXPECT_EQ(UserValue("QQNumber"), "10001");

  std::string avatar;
  ASSERT_TRUE(ReadWholeFile(AvatarPath(store.runDirectory, "10001"), &avatar));
  EXPECT_EQ(avatar, DefaultAvatar());
  EXPECT_EQ(avatar.substr(0, 2), "\xFF\xD8");  // a JPEG
}

TEST_F(AccountStoreTest, ListEntriesWithoutAFolderAreDroppedAtTheNextWrite) {
  LogIn("10003", "", false, false);
  store.account.avatar = "own picture";
  LogIn("10001", "", false, false);
  ASSERT_TRUE(WriteIniText(AccountListFilePath(store.runDirectory), "User", "List",
                           "10001,10002,..,10003,10001,abc,"));
  FakeLoginForm form = StartLoginWindow();
  EXPECT_EQ(store.accounts, (AccountList{"10001", "10003"}));
  ASSERT_EQ(form.lines.size(), 2u);
  EXPECT_EQ(form.lines[0].first, "10001");
  // 10003's line shows the default picture because its first login saved the empty avatar as the
  // default.
  EXPECT_EQ(form.lines[1].second, DefaultAvatar());
  EXPECT_EQ(UserValue("List"), "10001,10002,..,10003,10001,abc,");  // reading changes nothing

  LogIn("10003", "", false, false);
  // The rewrite drops every entry that failed at start and keeps the order of the rest.
  EXPECT_EQ(UserValue("List"), "10001,10003,");
}

TEST_F(AccountStoreTest, RemovingWithDataAsksAndDeletesOnlyOnOk) {
  LogIn("10001", "pw", true, false);
  LogIn("10002", "pw", true, false);
  FakeLoginForm form = StartLoginWindow();  // shows 10002, the last login
  std::string folder = AccountFolderPath(store.runDirectory, "10002");

  // A cancel must leave the folder, the list and the shown number untouched.
  form.answerOk = false;
  EXPECT_FALSE(RemoveAccount(&store, &form, "10002", true));
  EXPECT_EQ(form.questions,
            (std::vector<std::string>{"询问|确定要删除该账号的所有数据吗？|question"}));
  EXPECT_TRUE(IsFolder(folder));
  EXPECT_EQ(store.accounts, (AccountList{"10002", "10001"}));
  EXPECT_EQ(form.accountText, "10002");

  form.answerOk = true;
  EXPECT_TRUE(RemoveAccount(&store, &form, "10002", true));
  EXPECT_FALSE(PathExists(folder));
  EXPECT_TRUE(IsFolder(AccountFolderPath(store.runDirectory, "10001")));
  EXPECT_EQ(store.accounts, (AccountList{"10001"}));
  ASSERT_EQ(form.lines.size(), 1u);
  EXPECT_EQ(form.accountText, "");
  EXPECT_TRUE(form.passwordPlaceholder);
  EXPECT_FALSE(form.rememberPassword || form.autoLogin);
  EXPECT_EQ(UserValue("List"), "10001,");
  EXPECT_EQ(UserValue("QQNumber"), "10002");  // the current record's number
}

TEST_F(AccountStoreTest, RemovingWithoutDataKeepsTheFolderAndTheForm) {
  LogIn("10001", "pw", true, false);
  LogIn("10002", "pw", true, false);
  FakeLoginForm form = StartLoginWindow();
  // 10001 is not the shown account, so the form keeps 10002 and its password. Without data, no
  // question is asked.
  EXPECT_TRUE(RemoveAccount(&store, &form, "10001", false));
  EXPECT_TRUE(form.questions.empty());
  EXPECT_TRUE(IsFolder(AccountFolderPath(store.runDirectory, "10001")));
  EXPECT_EQ(form.accountText, "10002");
  EXPECT_EQ(form.passwordText, "pw");
  EXPECT_EQ(UserValue("List"), "10002,");
  EXPECT_EQ(StartLoginWindow().lines.size(), 1u);
}

TEST_F(AccountStoreTest, NumbersThatAreNoNumbersNeverBecomePaths) {
  // With ".." the account folder path would point back at the run directory, so both saving and
  // removal must reject it, and saving must do so before Userdata is created.
  store.account.qqNumber = "..";
  EXPECT_FALSE(SaveAccountAfterLogin(&store));
  EXPECT_FALSE(PathExists(store.runDirectory + "\\Userdata"));
  FakeLoginForm form;
  form.answerOk = true;
  // A folder under Userdata that the removal of ".." must not reach.
  ASSERT_TRUE(CreateFolderTree(store.runDirectory + "\\Userdata\\x"));
  RemoveAccount(&store, &form, "..", true);
  EXPECT_TRUE(IsFolder(store.runDirectory + "\\Userdata\\x"));
}

TEST(SettingsText, SemicolonListsAndBooleans) {
  // Each pair is an input and its stored form: a semicolon is added at each end unless one is
  // already there, and empty input collapses to ";;".
  const std::pair<const char*, const char*> lists[] = {
      {"10001;10002", ";10001;10002;"}, {";10001;10002;", ";10001;10002;"},
      {"10001", ";10001;"},             {"", ";;"},
      {";", ";;"},                      {";;", ";;"},
  };
  for (const auto& [items, stored] : lists) EXPECT_EQ(ToSemicolonList(items), stored) << items;

  // Matches whole items only: "1000" and "0001" are parts of an item but not items, and the empty
  // item of ";;" never matches.
  EXPECT_TRUE(IsInSemicolonList(";10001;10002;", "10002"));
  EXPECT_FALSE(IsInSemicolonList(";10001;10002;", "1000"));
  EXPECT_FALSE(IsInSemicolonList(";10001;10002;", "0001"));
  EXPECT_FALSE(IsInSemicolonList(";;", ""));
  EXPECT_FALSE(IsInSemicolonList("", "10001"));

  EXPECT_STREQ(BoolText(true), "真");
  EXPECT_STREQ(BoolText(false), "假");
  EXPECT_TRUE(ParseBoolText("真"));
  // Only the exact text "真" parses as true; a leading space or other spellings of true do not.
  for (const char* text : {"假", "", "1", "true", " 真"}) EXPECT_FALSE(ParseBoolText(text)) << text;
}

}  // namespace
