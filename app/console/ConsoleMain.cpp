// ZuvoConsole: the robot without windows. Logs in, runs the robot, echoes the message view
// to standard output and takes commands from standard input.
//   ZuvoConsole [--dir DIR] [--qq N] [--password P] [--status 0-5] [--start] [--enable NAME]...
//               [--remember] [--send-pause MS]
// --remember saves the password with the account, as the login window's "记住密码" does.
// --send-pause shortens the send worker's wait before every text (500 ms) for soak runs.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/AccountStore.h"
#include "app/Startup.h"
#include "app/console/ConsoleIo.h"
#include "app/console/ConsoleLogin.h"
#include "app/console/ConsoleSession.h"
#include "webqq/transport/ServiceAddresses.h"
#include "zuvo/platform/Process.h"
#include "zuvo/platform/Text.h"
#include "zuvo/platform/ThreadGuard.h"

namespace {

struct ConsoleOptions {
  std::string runDirectory;
  std::string qqNumber;
  std::string password;
  int status = -1;  // -1: the account's saved status
  bool start = false;
  bool remember = false;
  std::vector<std::string> enableNames;
  SendPacing pacing;
};

const char kUsage[] =
    "用法：ZuvoConsole [--dir DIR] [--qq N] [--password P] [--status 0-5] [--start] [--enable NAME]... "
    "[--remember] [--send-pause MS]";

// A whole decimal number from `low` to `high`; false for anything else.
bool ParseNumber(const std::string& text, long low, long high, int* value) {
  if (text.size() > 9 || !IsDecimalDigits(text)) return false;
  const long number = std::stol(text);
  if (number < low || number > high) return false;
  *value = static_cast<int>(number);
  return true;
}

bool ParseOptions(int argc, char** argv, ConsoleOptions* options) {
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (name == "--start" || name == "--remember") {
      bool& flag = name == "--start" ? options->start : options->remember;
      flag = true;
      continue;
    }
    if (i + 1 >= argc) return false;
    const std::string value = FromTerminalText(argv[++i]);
    if (name == "--dir") {
      options->runDirectory = value;
    } else if (name == "--qq") {
      options->qqNumber = value;
    } else if (name == "--password") {
      options->password = value;
    } else if (name == "--enable") {
      options->enableNames.push_back(value);
    } else if (name == "--status" && ParseNumber(value, kStatusOnline, kStatusHidden, &options->status)) {
    } else if (name == "--send-pause" && ParseNumber(value, 0, 60000, &options->pacing.textDelayMs)) {
    } else {
      return false;
    }
  }
  return true;
}

// The login form of the console: it only keeps what the account settings put into it.
class ConsoleFormView : public LoginFormView {
 public:
  void ShowAccountNumber(const std::string& qqNumber) override { accountNumber = qqNumber; }
  void ClearAccountNumber() override { accountNumber.clear(); }
  std::string AccountNumberText() const override { return accountNumber; }
  void ShowPassword(const std::string& text) override { password = text; }
  void ClearPassword() override { password.clear(); }
  bool AutoLoginTicked() const override { return false; }
  void TickAutoLogin(bool) override {}
  void TickRememberPassword(bool) override {}
  void ShowLoginStatus(int) override {}
  void AddAccountLine(const std::string&, const std::string&) override {}
  void RemoveAccountLine(const std::string&) override {}
  bool AskOkCancel(const std::string&, const std::string&, MessageBoxIcon) override { return false; }

  std::string accountNumber;
  std::string password;
};

// Fills the store from the account's files; the options win over what was saved.
LoginRequest PrepareAccount(const ConsoleOptions& options, AccountStore* store) {
  ConsoleFormView view;
  store->account.qqNumber =
      options.qqNumber.empty() ? ReadLastAccountNumber(store->runDirectory) : options.qqNumber;
  LoadAccountList(store, &view);
  LoadAccountSettings(store, &view);
  if (AccountSettingsUnrecognised(*store)) {
    WriteErrorLine("账号设置文件无法识别，按默认设置运行：" +
                   DisplayPath(AccountSettingsPath(store->runDirectory, store->account.qqNumber)));
  }
  if (options.status >= 0) store->choices.loginStatus = options.status;
  if (options.remember) store->choices.rememberPassword = true;
  LoginRequest request;
  request.qqNumber = store->account.qqNumber;
  request.password = options.password.empty() ? view.password : options.password;
  request.choices = store->choices;
  return request;
}

void RunCommands(ConsoleSession& session, InputLines& input) {
  std::string line;
  while (input.Next(&line) == LineWait::kLine) {
    if (!RunConsoleCommand(session, line)) return;
  }
}

int RunConsole(const ConsoleOptions& options, InputLines& input) {
  const PrerequisiteResult prerequisites = CheckPrerequisites();
  if (prerequisites.failed) {
    WriteMessageBox(prerequisites.title, prerequisites.text);
    return 1;
  }
  AccountStore store;
  store.runDirectory = options.runDirectory.empty() ? RunDirectory() : options.runDirectory;
  CreateWorkingFolders(store.runDirectory);
  const LoginRequest request = PrepareAccount(options, &store);

  WebQQClient client(LoadServiceAddresses(store.runDirectory));
  ConsoleCaptchaPrompt captcha(store.runDirectory, input);
  client.SetCaptchaPrompt(&captcha);
  ConsoleLoginView loginView;
  LoginFlow loginFlow;
  LoadedContacts contacts;
  if (loginFlow.Run(client, &store, loginView, request, &contacts) != LoginOutcome::kOnline) return 1;

  ConsoleSession session(client, store);
  OpenConsoleSession(session, contacts, options.enableNames, options.pacing);
  if (options.start) ToggleRobot(*session.main.robot);
  RunCommands(session, input);
  CloseConsoleSession(session);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  ConsoleOptions options;
  if (!ParseOptions(argc, argv, &options)) {
    WriteErrorLine(kUsage);
    return 2;
  }
  InstallStopSignals();
  // A thread ended by what it threw says so among the other errors, in the terminal's encoding.
  SetThreadFailureSink([](const std::string& line) { WriteErrorLine(line); });
  // The reader thread may still be blocked in a read at the end, so it outlives main.
  static InputLines input;
  input.Start();
  const int code = RunConsole(options, input);
  std::fflush(stdout);  // not stdin: the reader thread holds its lock
  std::fflush(stderr);
  std::_Exit(code);
}
