/*
 * Runs the main session on a terminal. OpenConsoleSession registers a log listener that sends
 * every new row through LogEcho, then opens the main session with hooks that print to standard
 * error. It enables the requested plug-ins by name and only then starts event handling.
 * RunConsoleCommand splits each typed line into words and dispatches on the first word; it returns
 * false only for quit. LogEcho::PrintNewRows lets one thread print at a time, and a pending flag
 * hands rows announced meanwhile to that thread's next pass. CloseConsoleSession closes the main
 * session before it removes the listener.
 */
#include "app/console/ConsoleSession.h"

#include <cstdlib>

#include "app/console/ConsoleLogin.h"
#include "engine/Thesaurus.h"
#include "pluginhost/PluginManager.h"
#include "zuvo/platform/Clock.h"
#include "zuvo/platform/Text.h"

namespace {

const char kKickedHint[] = "输入 relogin 重新登录，或 quit 退出。";

// Empty pieces from runs of spaces are dropped, so "use  a   b" gives {"use", "a", "b"}.
std::vector<std::string> SplitWords(const std::string& line) {
  std::vector<std::string> words;
  for (std::string_view word : GbkSplit(line, " ")) {
    if (!word.empty()) words.emplace_back(word);
  }
  return words;
}

// The text after the first space is left unsplit, so a plug-in name with spaces such as "enable my
// plugin" reaches SetPluginEnabled as "my plugin". With no space the result is empty.
std::string RestAfterWord(const std::string& line) {
  size_t space = line.find(' ');
  return space == std::string::npos ? std::string() : line.substr(space + 1);
}

// Hooks the robot calls in place of window updates. The lambda holds `client` by reference, so the
// client must outlive the hooks. The friend refresh reloads the client's friends into local lists
// that nothing displays.
RobotHooks ConsoleHooks(WebQQClient& client) {
  RobotHooks hooks;
  hooks.setStartCaption = [](const std::string& caption) { WriteErrorLine("[启动按钮] " + caption); };
  hooks.refreshFriendList = [&client] {
    std::vector<FriendEntry> friends;
    std::vector<FriendCategory> categories;
    client.LoadFriends(&friends, &categories);
  };
  // `givenUp` picks the ending: the last attempt reports giving up, and earlier ones report a
  // retry.
  hooks.reportSendFailure = [](const std::string& displayId, int32_t attempt, bool givenUp) {
    WriteErrorLine("发送至" + displayId + "的消息第" + std::to_string(attempt) +
                   (givenUp ? "次失败，已放弃。" : "次失败，稍后重试。"));
  };
  return hooks;
}

// A notice with empty text shows nothing, whatever its title.
void ShowNotice(const PluginNotice& notice) {
  if (!notice.text.empty()) WriteMessageBox(notice.title, notice.text);
}

// Toggles the plug-in called `name` when its enabled state differs from `enable`.
void SetPluginEnabled(MainSession& session, const std::string& name, bool enable) {
  // Only the first entry whose name matches is considered. TogglePlugin runs only when the state
  // differs, so "enable" on an enabled plug-in does nothing and prints nothing.
  for (const PluginEntry& entry : session.plugins.Entries()) {
    if (entry.texts.name != name) continue;
    if (entry.enabled != enable) ShowNotice(TogglePlugin(session.plugins, entry.id).notice);
    return;
  }
  WriteErrorLine("没有这个插件：" + name);
}

void ListPlugins(MainSession& session) {
  for (const PluginEntry& entry : session.plugins.Entries()) {
    // Output columns are separated by tabs: id, system or extension group, enabled state, then
    // name.
    const char* group = IsSystemPlugin(entry.info) ? "系统" : "扩展";
    WriteOutputLine(std::to_string(entry.id) + "\t" + group + "\t" + (entry.enabled ? "启用" : "停用") + "\t" +
                    entry.texts.name);
  }
}

void ListThesauri(MainSession& session) {
  for (const std::string& name : session.robot->thesauri.Names()) WriteOutputLine(name);
}

// Base-10 parse that rejects an empty argument, trailing characters (for "3x", `end` stops at 'x')
// and values outside kStatusOnline..kStatusOffline. "3" passes and is narrowed to int32_t only
// after the range check.
void ChangeConsoleStatus(MainSession& session, const std::string& argument) {
  char* end = nullptr;
  long status = std::strtol(argument.c_str(), &end, 10);
  if (argument.empty() || *end != '\0' || status < kStatusOnline || status > kStatusOffline) {
    WriteErrorLine("状态须为 0-6");
    return;
  }
  session.client.ChangeStatus(static_cast<int32_t>(status));
}

void ExportConsoleLog(MainSession& session) {
  LogExportResult result =
      ExportLog(session.log, session.store.runDirectory, session.store.account.qqNumber, LocalTimeNow());
  // The path is printed only when the file was written. The message box always shows, success or
  // not.
  if (result.written) WriteOutputLine(DisplayPath(result.path));
  WriteMessageBox("提示", result.message);
}

void Relogin(MainSession& session) {
  std::string message;
  // A true result prints the message on standard error. Otherwise a box shows the message, or the
  // fixed timeout text when it is empty.
  if (session.lifecycle.Relogin(&message)) {
    WriteErrorLine(message);
  } else {
    WriteMessageBox("提示", message.empty() ? std::string("登录超时,请稍候再试!") : message);
  }
}

}  // namespace

// The first block marks rows pending and makes the caller the printer unless another thread is
// printing. That other thread is left to pick the rows up, so the caller returns at once. The loop
// ends only when it finds nothing pending under the lock, so a notice arriving mid-print always
// gets another pass.
void LogEcho::PrintNewRows() {
  {
    MutexLock lock(mutex_);
    morePending_ = true;
    if (printing_) return;
    printing_ = true;
  }
  for (;;) {
    std::vector<LogRow> rows;
    {
      MutexLock lock(mutex_);
      if (!morePending_) {
        printing_ = false;
        return;
      }
      morePending_ = false;
      // CopyRowsAfter fills `rows` with the rows past the last printed one and returns the new
      // position. This happens under the lock so two passes never print the same row.
      lastPrinted_ = log_.CopyRowsAfter(lastPrinted_, &rows);
    }
    // Printing happens outside the lock, so threads adding rows never wait on standard output.
    for (const LogRow& row : rows) {
      WriteOutputLine(row.source + "\t" + FormatLogTime(row.time) + "\t" + row.content);
    }
  }
}

// The style is ignored; every box is written the same way.
void ConsoleSessionView::ShowMessageBox(const std::string& title, const std::string& text, MessageBoxStyle) {
  WriteMessageBox(title, text);
}

void ConsoleSessionView::OpenForcedOfflineWindow() { WriteForcedOfflineWindow(); }

void ConsoleSessionView::OpenAccountProtectionWindow() { WriteAccountProtectionWindow(); }

void ConsoleSessionView::ShowLoggedOut() { WriteErrorLine(kKickedHint); }

void OpenConsoleSession(ConsoleSession& session, const LoadedContacts& contacts,
                        const std::vector<std::string>& enableNames, SendPacing pacing) {
  MainSession& main = session.main;
  LogListener listener;
  // The row range arguments are ignored because LogEcho keeps its own position. The listener is
  // added before OpenMainSession so rows logged while opening are echoed too.
  listener.rowsAdded = [&session](uint64_t, uint64_t) { session.echo.PrintNewRows(); };
  session.listenerId = main.log.AddListener(std::move(listener));
  // OpenMainSession returns the scanned paths that were not plug-ins, and each is reported.
  for (const std::string& path : OpenMainSession(main, contacts, ConsoleHooks(main.client), pacing)) {
    WriteErrorLine("不是插件，未载入：" + DisplayPath(path));
  }
  // Enabling comes after the scan, because SetPluginEnabled finds plug-ins by name among the
  // loaded entries.
  for (const std::string& name : enableNames) SetPluginEnabled(main, name, true);
  StartHandlingEvents(main);
}

bool RunConsoleCommand(ConsoleSession& session, const std::string& line) {
  MainSession& main = session.main;
  const std::vector<std::string> words = SplitWords(line);
  // A blank or all-space line keeps the loop running.
  if (words.empty()) return true;
  const std::string& command = words[0];
  const std::string rest = RestAfterWord(line);
  if (command == "quit") return false;
  if (command == "start" || command == "stop") {
    // ToggleRobot runs only when the wanted state differs from robotRunning, so "start" on a
    // running robot does nothing.
    if ((command == "start") != main.robot->robotRunning.load()) ToggleRobot(*main.robot);
  } else if (command == "status") {
    ChangeConsoleStatus(main, rest);
  } else if (command == "plugins") {
    ListPlugins(main);
  } else if (command == "enable" || command == "disable") {
    SetPluginEnabled(main, rest, command == "enable");
  } else if (command == "thesauri") {
    ListThesauri(main);
  } else if (command == "use") {
    // Every word after "use" is a thesaurus name. With none, an empty list is passed.
    SetActiveThesauri(&main.robot->thesauri, std::vector<std::string>(words.begin() + 1, words.end()));
  } else if (command == "export") {
    ExportConsoleLog(main);
  } else if (command == "relogin") {
    Relogin(main);
  } else {
    WriteErrorLine("命令：start stop status N plugins enable NAME disable NAME thesauri use NAME... export "
                   "relogin quit");
  }
  return true;
}

void CloseConsoleSession(ConsoleSession& session) {
  // The session closes while the listener is still registered, so rows logged during the close are
  // still echoed.
  CloseMainSession(session.main, session.view, SessionExit::kCloseRequest);
  session.main.log.RemoveListener(session.listenerId);
}
