/*
 * Reads and writes the account files named by the path helpers. The program-wide list file holds
 * the last account and a comma-separated account list. Each account's own settings file has a
 * login section that feeds the form and a robot section that maps onto RobotSettings through the
 * kSettingKeys table. Every write loads the existing file first and refuses to save over one that
 * exists but will not load, so keys it does not touch survive. A QQ number becomes part of a path
 * only after IsUsableQQNumber accepts it. At start the usual order is ReadLastAccountNumber,
 * LoadAccountSettings, then LoadAccountList; SaveAccountAfterLogin follows a login.
 */
#include "app/AccountStore.h"

#include <cstdlib>

#include "app/DefaultAvatar.h"
#include "webqq/transport/PasswordScramble.h"
#include "zuvo/platform/File.h"
#include "zuvo/platform/Text.h"

namespace {

const char kUserSection[] = "User";
const char kAccountSection[] = "账号信息";
const char kRobotSection[] = "机器人设置";
const char kDeleteQuestion[] = "确定要删除该账号的所有数据吗？";

// How a setting is stored as text: kList values pass through ToSemicolonList on write and are read
// back as stored, kBool uses BoolText and ParseBoolText, and kInt uses decimal text.
enum class SettingEncoding { kText, kList, kBool, kInt };

// One key of "机器人设置", in the order the keys are written. Exactly one accessor is set,
// matching the encoding.
struct SettingKey {
  const char* key;
  SettingEncoding encoding;
  // The default is text even for numbers: ReadRobotSettings passes it through std::atoi for kInt
  // keys, so "9" yields 9. For kBool an empty default reads as false, since only the text of
  // BoolText(true) parses as true.
  const char* defaultText;
  std::string* (*text)(RobotSettings&);
  bool* (*flag)(RobotSettings&);
  int* (*number)(RobotSettings&);
};

using S = RobotSettings;
// Rows are set in this order, so a newly created file lists its keys in this order. Adding a
// setting takes one row here, because both ReadRobotSettings and WriteRobotSettings walk the
// table.
const SettingKey kSettingKeys[] = {
    {"昵称", SettingEncoding::kText, "ZuvoRobot", [](S& s) { return &s.nickname; }, nullptr, nullptr},
    {"忽略QQ", SettingEncoding::kList, "", [](S& s) { return &s.ignoredQQ; }, nullptr, nullptr},
    {"忽略群", SettingEncoding::kList, "", [](S& s) { return &s.ignoredGroups; }, nullptr, nullptr},
    {"好友启用", SettingEncoding::kBool, "真", nullptr, [](S& s) { return &s.friendEnabled; }, nullptr},
    {"群内启用", SettingEncoding::kBool, "真", nullptr, [](S& s) { return &s.groupEnabled; }, nullptr},
    {"讨论组启用", SettingEncoding::kBool, "真", nullptr, [](S& s) { return &s.discussionEnabled; }, nullptr},
    {"临时消息启用", SettingEncoding::kBool, "真", nullptr, [](S& s) { return &s.tempEnabled; }, nullptr},
    {"聊天字体.粗体", SettingEncoding::kBool, "", nullptr, [](S& s) { return &s.font.bold; }, nullptr},
    {"聊天字体.斜体", SettingEncoding::kBool, "", nullptr, [](S& s) { return &s.font.italic; }, nullptr},
    {"聊天字体.下划线", SettingEncoding::kBool, "", nullptr, [](S& s) { return &s.font.underline; }, nullptr},
    {"聊天字体.字体名称", SettingEncoding::kText, "宋体", [](S& s) { return &s.font.name; }, nullptr, nullptr},
    {"聊天字体.字体大小", SettingEncoding::kInt, "9", nullptr, nullptr, [](S& s) { return &s.font.size; }},
    {"聊天字体.字体颜色", SettingEncoding::kInt, "0", nullptr, nullptr, [](S& s) { return &s.font.color; }},
    {"聊天字体.随机颜色", SettingEncoding::kBool, "", nullptr, [](S& s) { return &s.randomColor; }, nullptr},
    {"记录_好友启用", SettingEncoding::kBool, "真", nullptr, [](S& s) { return &s.recordFriend; }, nullptr},
    {"记录_群内启用", SettingEncoding::kBool, "真", nullptr, [](S& s) { return &s.recordGroup; }, nullptr},
    {"记录_讨论组启用", SettingEncoding::kBool, "真", nullptr, [](S& s) { return &s.recordDiscussion; }, nullptr},
    {"记录_临时消息启用", SettingEncoding::kBool, "真", nullptr, [](S& s) { return &s.recordTemp; }, nullptr},
    {"好友验证_状态", SettingEncoding::kInt, "0", nullptr, nullptr, [](S& s) { return &s.verifyMode; }},
    {"好友验证_拒绝理由", SettingEncoding::kText, "", [](S& s) { return &s.verifyRefuseReason; }, nullptr, nullptr},
    {"好友验证_白名单", SettingEncoding::kList, "", [](S& s) { return &s.verifyWhiteList; }, nullptr, nullptr},
    {"好友验证_黑名单", SettingEncoding::kList, "", [](S& s) { return &s.verifyBlackList; }, nullptr, nullptr},
    {"好友验证_备注", SettingEncoding::kText, "", [](S& s) { return &s.verifyRemark; }, nullptr, nullptr},
    {"好友验证_分组序号", SettingEncoding::kInt, "0", nullptr, nullptr, [](S& s) { return &s.verifyCategory; }},
};

// Every entry gets a trailing comma: {"10002", "10001"} gives "10002,10001,", and an empty list
// gives an empty string.
std::string ListValue(const AccountList& accounts) {
  std::string value;
  for (const std::string& qq : accounts) value += qq + ",";
  return value;
}

// Keeps the first occurrence of each non-empty entry, in its original order. The trailing comma
// from ListValue yields an empty last piece, which is dropped. For "10001,10002,10001," the result
// is {"10001", "10002"}. Entries are not checked for being numbers here.
AccountList SplitListValue(std::string_view value) {
  AccountList entries;
  for (std::string_view entry : GbkSplit(value, ",")) {
    bool known = false;
    for (const std::string& e : entries) known = known || e == entry;
    if (!entry.empty() && !known) entries.emplace_back(entry);
  }
  return entries;
}

bool WriteUserSection(const AccountStore& store) {
  IniFile file;
  std::string path = AccountListFilePath(store.runDirectory);
  // A failed load of a file that does not exist just means a new file. A failed load of one that
  // exists returns false without saving, so an unreadable list file is not replaced by one holding
  // only these two keys.
  if (!file.Load(path) && PathExists(path)) return false;
  // QQNumber always becomes the current record's number, also when RemoveAccount calls this after
  // removing that same number.
  file.Set(kUserSection, "QQNumber", store.account.qqNumber);
  file.Set(kUserSection, "List", ListValue(store.accounts));
  return file.Save();
}

// The settings file of the store's account; empty when it has none.
IniFile LoadAccountFile(const AccountStore& store) {
  IniFile file;
  // An unusable number leaves the file empty. So does a missing file, since the Load result is
  // ignored. Every Get then returns its default.
  if (IsUsableQQNumber(store.account.qqNumber)) {
    file.Load(AccountSettingsPath(store.runDirectory, store.account.qqNumber));
  }
  return file;
}

int ReadLoginStatus(const IniFile& file) {
  // A missing key reads as kStatusOnline. A stored 99 is out of range and also becomes
  // kStatusOnline, while a stored 5 passes unchanged.
  int status = file.GetInt(kAccountSection, "状态", kStatusOnline);
  // A hand-edited value outside 0-5 would index past the status pictures.
  return (status < kStatusOnline || status > kStatusHidden) ? kStatusOnline : status;
}

}  // namespace

// The length limit and the digits-only check keep values such as ".." out of the path helpers
// below, which join parts by plain concatenation with backslashes.
bool IsUsableQQNumber(std::string_view qqNumber) { return qqNumber.size() <= 20 && IsDecimalDigits(qqNumber); }

std::string AccountListFilePath(std::string_view runDirectory) {
  return std::string(runDirectory) + "\\ZuvoRobot.ini";
}

std::string AccountFolderPath(std::string_view runDirectory, std::string_view qqNumber) {
  return std::string(runDirectory) + "\\Userdata\\" + std::string(qqNumber);
}

std::string AccountSettingsPath(std::string_view runDirectory, std::string_view qqNumber) {
  return AccountFolderPath(runDirectory, qqNumber) + "\\ZuvoRobot.ini";
}

std::string AvatarPath(std::string_view runDirectory, std::string_view qqNumber) {
  return AccountFolderPath(runDirectory, qqNumber) + "\\头像.png";
}

// Starts from a default-constructed record and overwrites every field named in the table, so
// fields outside the table keep their constructor values. List keys are copied as stored, with
// their semicolons, rather than split.
RobotSettings ReadRobotSettings(const IniFile& file) {
  RobotSettings settings;
  for (const SettingKey& k : kSettingKeys) {
    switch (k.encoding) {
      case SettingEncoding::kText:
      case SettingEncoding::kList:
        *k.text(settings) = file.Get(kRobotSection, k.key, k.defaultText);
        break;
      case SettingEncoding::kBool:
        *k.flag(settings) = ParseBoolText(file.Get(kRobotSection, k.key, k.defaultText));
        break;
      case SettingEncoding::kInt:
        *k.number(settings) = file.GetInt(kRobotSection, k.key, std::atoi(k.defaultText));
        break;
    }
  }
  return settings;
}

void WriteRobotSettings(const RobotSettings& settings, IniFile* file) {
  RobotSettings copy = settings;  // the accessors take a mutable record
  for (const SettingKey& k : kSettingKeys) {
    std::string value;
    switch (k.encoding) {
      case SettingEncoding::kText: value = *k.text(copy); break;
      // Normalises the list to its stored form, with a semicolon at each end: "10001;10002"
      // becomes ";10001;10002;" and an empty list becomes ";;". Text already in that form passes
      // unchanged, so a read followed by a write keeps the value.
      case SettingEncoding::kList: value = ToSemicolonList(*k.text(copy)); break;
      case SettingEncoding::kBool: value = BoolText(*k.flag(copy)); break;
      case SettingEncoding::kInt: value = std::to_string(*k.number(copy)); break;
    }
    file->Set(kRobotSection, k.key, value);
  }
}

std::string ReadLastAccountNumber(std::string_view runDirectory) {
  return ReadIniText(AccountListFilePath(runDirectory), kUserSection, "QQNumber", "");
}

void LoadAccountSettings(AccountStore* store, LoginFormView* view) {
  // The number and password come from the account's own file, not the list file. When the number
  // is unusable or the file is missing, both read empty and the form keeps its account text.
  const IniFile file = LoadAccountFile(*store);
  std::string qqNumber = file.Get(kAccountSection, "QQ号码", "");
  std::string password = UnscramblePassword(file.Get(kAccountSection, "QQ密码", ""));
  if (!qqNumber.empty()) view->ShowAccountNumber(qqNumber);
  // Auto-login is honoured only together with a stored password. In that case the file's value is
  // read, defaulting to the form's current tick, and also sets the choice. Without a password the
  // file's value is ignored and the choice follows the form as it is.
  if (!password.empty()) {
    view->ShowPassword(password);
    bool autoLogin =
        ParseBoolText(file.Get(kAccountSection, "自动登录", BoolText(view->AutoLoginTicked())));
    view->TickAutoLogin(autoLogin);
    view->TickRememberPassword(true);
    store->choices.autoLogin = autoLogin;
  } else {
    view->ClearPassword();
    view->TickRememberPassword(false);
    store->choices.autoLogin = view->AutoLoginTicked();
  }
  // Remember-password is not a stored key of its own; it follows from whether a password was
  // stored.
  store->choices.rememberPassword = !password.empty();
  store->choices.loginStatus = ReadLoginStatus(file);
  view->ShowLoginStatus(store->choices.loginStatus);
  // Read from the same loaded file, so a damaged file gives default settings as well as an empty
  // form.
  store->settings = ReadRobotSettings(file);
}

void LoadRobotSettings(AccountStore* store) { store->settings = ReadRobotSettings(LoadAccountFile(*store)); }

bool AccountSettingsUnrecognised(const AccountStore& store) {
  IniFile file;
  if (!IsUsableQQNumber(store.account.qqNumber)) return false;
  if (!file.Load(AccountSettingsPath(store.runDirectory, store.account.qqNumber))) return false;
  // An empty or missing file counts as recognised; only non-empty content with neither section
  // returns true.
  return !file.Text().empty() && !file.HasSection(kAccountSection) && !file.HasSection(kRobotSection);
}

bool SaveAccountSettings(const AccountStore& store) {
  const AccountRecord& account = store.account;
  if (!IsUsableQQNumber(account.qqNumber)) return false;
  std::string path = AccountSettingsPath(store.runDirectory, account.qqNumber);
  IniFile file;
  // As in WriteUserSection, an existing file that fails to load is left alone and the save reports
  // false.
  if (!file.Load(path) && PathExists(path)) return false;
  file.Set(kAccountSection, "QQ号码", account.qqNumber);
  // Without a stored password the key stays as the file has it, so a save from a state that never
  // held the password keeps a remembered one. With one, turning remember off writes an empty
  // value, which LoadAccountSettings then treats as no password.
  if (!account.storedPassword.empty()) {
    file.Set(kAccountSection, "QQ密码",
             store.choices.rememberPassword ? account.storedPassword : std::string());
  }
  file.Set(kAccountSection, "自动登录", BoolText(store.choices.autoLogin));
  file.Set(kAccountSection, "状态", std::to_string(store.choices.loginStatus));
  WriteRobotSettings(store.settings, &file);
  return file.Save();
}

bool SaveAccountAfterLogin(AccountStore* store) {
  AccountRecord& account = store->account;
  if (!IsUsableQQNumber(account.qqNumber)) return false;
  std::string userdata = store->runDirectory + "\\Userdata";
  // Folder creation results are not checked here; a failure shows up as a failed write of the
  // avatar or the settings below.
  if (!IsFolder(userdata)) CreateFolder(userdata);
  std::string folder = AccountFolderPath(store->runDirectory, account.qqNumber);
  if (!IsFolder(folder)) CreateFolder(folder);
  // The default picture is also kept in the record, so later code sees the same bytes that were
  // written.
  if (account.avatar.empty()) account.avatar = DefaultAvatar();
  bool saved = ReplaceWholeFile(AvatarPath(store->runDirectory, account.qqNumber), account.avatar);

  AccountList& accounts = store->accounts;
  bool known = false;
  for (const std::string& qq : accounts) known = known || qq == account.qqNumber;
  // Only a new number goes to the front; a known one keeps its place. Logging in to 10001 again
  // leaves "10002,10001," as it is.
  if (!known) accounts.insert(accounts.begin(), account.qqNumber);
  // Each write runs before the previous result is combined with it, so a failed avatar write does
  // not skip the list or settings writes. The result is true only when all three succeed.
  saved = WriteUserSection(*store) && saved;
  return SaveAccountSettings(*store) && saved;
}

void LoadAccountList(AccountStore* store, LoginFormView* view) {
  // The store's list ends up holding only the entries that pass the checks below. The next
  // WriteUserSection therefore drops the others from the file, while this read leaves the file
  // untouched.
  store->accounts.clear();
  std::string value =
      ReadIniText(AccountListFilePath(store->runDirectory), kUserSection, "List", "");
  for (const std::string& qq : SplitListValue(value)) {
    if (!IsUsableQQNumber(qq) || !IsFolder(AccountFolderPath(store->runDirectory, qq))) continue;
    std::string avatar;
    // A missing, unreadable or empty avatar file falls back to the default picture for the
    // drop-down line only; nothing is written back.
    if (!ReadWholeFile(AvatarPath(store->runDirectory, qq), &avatar) || avatar.empty()) {
      avatar = DefaultAvatar();
    }
    view->AddAccountLine(qq, avatar);
    store->accounts.push_back(qq);
  }
}

bool RemoveAccount(AccountStore* store, LoginFormView* view, const std::string& qqNumber,
                   bool withData) {
  if (withData) {
    // A cancel returns before anything changes: the folder, the form and the list all stay as they
    // were.
    if (!view->AskOkCancel("询问", kDeleteQuestion, MessageBoxIcon::kQuestion)) return false;
    // The folder is removed only for a usable number, since the path built for something like ".."
    // would not name a folder under Userdata.
    if (IsUsableQQNumber(qqNumber)) {
      RemoveFolderTree(AccountFolderPath(store->runDirectory, qqNumber));
    }
  }
  // The form is cleared only when it currently shows the removed number; removing another entry
  // leaves the typed account and password as they are.
  if (view->AccountNumberText() == qqNumber) {
    view->ClearPassword();
    view->TickAutoLogin(false);
    view->TickRememberPassword(false);
    view->ClearAccountNumber();
  }
  AccountList& accounts = store->accounts;
  // erase returns the next position, so matches that sit next to each other are all removed, not
  // just the first.
  for (auto it = accounts.begin(); it != accounts.end();) {
    it = (*it == qqNumber) ? accounts.erase(it) : it + 1;
  }
  view->RemoveAccountLine(qqNumber);
  // The write's result is not passed on: once past the question, the return value is true.
  WriteUserSection(*store);
  return true;
}
