// The main window's part on the terminal: the message view echoed to standard output, the
// session's windows and message boxes on standard error, the commands typed on standard input.
#pragma once
#include <string>
#include <vector>

#include "app/MainSession.h"

class ConsoleSessionView : public SessionView, public ExitView {
 public:
  // The console has one thread for what a window thread would do: run it where it is.
  void RunOnWindowThread(const std::function<void()>& work) override { work(); }
  void ShowMessageBox(const std::string& title, const std::string& text, MessageBoxStyle style) override;
  void ShowStatusPicture(int) override {}
  void OpenForcedOfflineWindow() override;
  void OpenAccountProtectionWindow() override;
  void ShowLoggedOut() override;

  void HideMainWindow() override {}
  void RemoveTrayIcon() override {}
  void ProcessPendingEvents() override {}
};

struct ConsoleSession {
  ConsoleSession(WebQQClient& client, AccountStore& store) : main(client, store, view) {}
  ConsoleSessionView view;
  MainSession main;
  int observerId = 0;
};

// After a successful login: everything the main window's creation does, with the message
// view echoed from its first row. `enableNames` are plug-in names to enable after the scan.
void OpenConsoleSession(ConsoleSession& session, const LoadedContacts& contacts,
                        const std::vector<std::string>& enableNames, SendPacing pacing);

// One typed line; false when it was "quit".
bool RunConsoleCommand(ConsoleSession& session, const std::string& line);

// The exit path of a close request.
void CloseConsoleSession(ConsoleSession& session);
