// The main window's part on the terminal: the message view echoed to standard output, the
// session's windows and message boxes on standard error, the commands typed on standard input.
#pragma once
#include <string>
#include <vector>

#include "app/MainSession.h"
#include "zuvo/platform/ThreadAnnotations.h"

class ConsoleSessionView : public SessionView, public ExitView {
 public:
  // The console has one thread for what a window thread would do: run it where it is.
  void RunStatusHandling(const std::function<void()>& work) override { work(); }
  void ShowMessageBox(const std::string& title, const std::string& text, MessageBoxStyle style) override;
  void ShowStatusPicture(int) override {}
  void OpenForcedOfflineWindow() override;
  void OpenAccountProtectionWindow() override;
  void ShowLoggedOut() override;

  void HideMainWindow() override {}
  void RemoveTrayIcon() override {}
  void ProcessPendingEvents() override {}
  void WaitForOtherWork() override {}
};

// The message view on standard output: every row of the model once, in the model's order,
// whichever threads tell of new rows. One thread prints at a time; a notice that comes while
// another thread prints leaves the new rows to it, so no adding thread waits for the output.
class LogEcho {
 public:
  explicit LogEcho(const MessageLog& log) : log_(log) {}
  // The listener's rowsAdded.
  void PrintNewRows();

 private:
  const MessageLog& log_;
  Mutex mutex_;
  uint64_t lastPrinted_ ZUVO_GUARDED_BY(mutex_) = 0;
  bool printing_ ZUVO_GUARDED_BY(mutex_) = false;
  bool morePending_ ZUVO_GUARDED_BY(mutex_) = false;
};

struct ConsoleSession {
  ConsoleSession(WebQQClient& client, AccountStore& store) : main(client, store, view), echo(main.log) {}
  ConsoleSessionView view;
  MainSession main;
  LogEcho echo;
  int listenerId = 0;
};

// After a successful login: everything the main window's creation does, with the message
// view echoed from its first row. `enableNames` are plug-in names to enable after the scan.
void OpenConsoleSession(ConsoleSession& session, const LoadedContacts& contacts,
                        const std::vector<std::string>& enableNames, SendPacing pacing);

// One typed line; false when it was "quit".
bool RunConsoleCommand(ConsoleSession& session, const std::string& line);

// The exit path of a close request.
void CloseConsoleSession(ConsoleSession& session);
