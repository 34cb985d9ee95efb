// The hand-over from the login window to the main window, and the main window itself.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ContactTree.h"
#include "app/LoginFlow.h"
#include "app/MainSession.h"
#include "app/win32/CaptchaWindow.h"
#include "app/win32/ForcedOfflineWindow.h"
#include "app/win32/MessageView.h"
#include "app/win32/PluginPage.h"
#include "app/win32/RobotSettingsWindow.h"
#include "pluginhost/PluginManager.h"
#include "ui/ImageButton.h"
#include "ui/TrayIcon.h"
#include "ui/Window.h"
#include "ui/WindowJobs.h"
#include "ui/WindowWorkers.h"
#include "zuvo/platform/ThreadAnnotations.h"

struct ProgramState;

struct MainWindowStart {
  ProgramState* program = nullptr;
  LoadedContacts contacts;
  // Writes a progress text into the login window's label while the main window is made.
  std::function<void(const std::string&)> showProgress;
};

// Window thread. Opens the main window after a successful login. From then on the main
// window owns the program's end: when it is gone, it ends the message loop (PostQuitMessage).
// False when it could not be made; the login window then ends the program.
bool OpenMainWindow(MainWindowStart start);


class MainWindow : public WindowBase, public SessionView, public ExitView {
 public:
  enum Tab { kFriendTab, kGroupTab, kMessageTab, kPluginTab, kTabCount };

  MainWindow(WebQQClient& client, AccountStore& store);
  ~MainWindow() override;

  // Creation steps: the trees, title, profile, avatar, signature, tray icon, status picture,
  // plug-ins, the first row, the handlers, the thesauri, width 220, to the front.
  bool Open(const LoadedContacts& contacts, const std::function<void(const std::string&)>& showProgress);
  // The window's end also ends the message loop.
  void EndProgramWhenGone() { endsProgram_ = true; }

  MainSession& Session() { return session_; }
  MessageView& Messages() { return messages_; }
  const TrayIcon& Tray() const { return tray_; }
  int SelectedTab() const;
  // Test-only from here to NodeValue: what the window tests read.
  // The status code whose picture the status button shows.
  int ShownStatus() const { return shownStatus_; }
  bool SignaturePlaceholderShown() const { return signatureGrey_; }
  int RunningWorkers() const { return workers_.Running(); }
  int BalloonsShown() const { return balloonsShown_; }
  PluginPage& Plugins() { return plugins_; }
  // The value kept for a node of the friend or group tree (its item's lParam).
  std::string NodeValue(int treeId, LPARAM data) const;
  // A status code from the status menu: nothing when it is the one last chosen. The changes go
  // out one after another in the order chosen, and a choice made while one is on its way
  // follows it.
  void ChooseStatus(int status);
  // The menus' commands, as their items' ids.
  void RunMessageCommand(int command);
  void RunTrayCommand(int command);
  // The contact menus' commands: the fetch on a worker, then the tree rebuilt.
  void RefreshFriendTree();
  void RefreshGroupTree();
  // The robot settings window: opened by its button, or brought forward when it is open.
  void OpenRobotSettings();
  RobotSettingsWindow* SettingsWindow() { return settingsWindow_ && settingsWindow_->Handle() ? settingsWindow_.get() : nullptr; }
  // What the settings window's double click on a thesaurus opens (the editor, modal; tests
  // put a recorder in its place).
  void SetThesaurusEditor(ThesaurusEditorOpener open) { openThesaurusEditor_ = std::move(open); }
  // Set once the session's end began (a close request or the tray's exit), until the program
  // ends; from then on no command, tray click or worker result touches the session.
  bool Closing() const { return closing_; }

  // SessionView.
  void RunStatusHandling(const std::function<void()>& work) override;
  void ShowMessageBox(const std::string& title, const std::string& text, MessageBoxStyle style) override;
  void ShowStatusPicture(int status) override;
  void OpenForcedOfflineWindow() override;
  void OpenAccountProtectionWindow() override;
  void ShowLoggedOut() override {}
  // ExitView.
  void HideMainWindow() override;
  void RemoveTrayIcon() override;
  void ProcessPendingEvents() override {}
  void WaitForOtherWork() override;

 protected:
  bool OnCreate() override;
  void OnSize(int clientWidth, int clientHeight) override;
  bool OnCommand(int id, int code, HWND control) override;
  bool OnNotify(const NMHDR& header, LRESULT* result) override;
  void OnClose() override;
  void OnDestroy() override;
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void FillTree(int treeId, const std::vector<ContactTreeNode>& nodes);
  void SelectTab(int tab);
  void ShowStatusMenu();
  void BeginSignatureEdit();
  void FinishSignatureEdit();
  void ShowSignature(const std::string& text, bool grey);
  // After an edit: the placeholder when the box was left empty on a black label, else black.
  void SettleSignature(bool editBoxEmpty);
  void ShowContactMenu(int treeId);
  void ShowMessageMenu();
  void ShowTrayMenu();
  void BringToFront();
  void OnMoved();
  void Relogin();
  // Runs `work` on a worker, unless the session's end began.
  void StartWorker(std::function<void()> work);
  // Runs `work` on the window thread: at once there, else posted without waiting for it.
  void OnWindowThreadLater(std::function<void()> work);
  RobotHooks WindowHooks();
  // The start button: a start at once, a stop (which waits for a send in flight) on a worker.
  void ToggleRobotFromButton();
  // The status worker: sends the latest chosen status until the service has it.
  void SendChosenStatuses();
  // Every exit path's one end: hides the window, then the session ends on a worker and the
  // window is destroyed when it has.
  void EndSession(SessionExit exit);

  WebQQClient& client_;
  AccountStore& store_;
  MainSession session_;
  PluginPage plugins_;
  TrayIcon tray_;
  ImageButton statusPicture_;
  ImageButton statusMenuButton_;
  HIMAGELIST treeImages_ = nullptr;
  HBITMAP avatar_ = nullptr;
  std::vector<std::string> friendValues_, groupValues_;  // node values by the item's lParam
  int shownStatus_ = kStatusOnline;
  bool signatureGrey_ = false;
  bool signatureEditing_ = false;
  int balloonsShown_ = 0;
  bool draggingSplitter_ = false;
  bool endsProgram_ = false;
  std::atomic<bool> closing_{false};
  bool sessionClosed_ = false;
  bool robotStopping_ = false;
  Mutex statusMutex_;
  int chosenStatus_ ZUVO_GUARDED_BY(statusMutex_) = kStatusOnline;  // the user's latest choice
  int sentStatus_ ZUVO_GUARDED_BY(statusMutex_) = kStatusOnline;    // the status worker's last change
  bool statusSending_ ZUVO_GUARDED_BY(statusMutex_) = false;
  Mutex kickMutex_;  // one kick handled at a time
  std::unique_ptr<ForcedOfflineWindow> forcedOffline_;
  std::unique_ptr<WindowCaptchaPrompt> captcha_;  // a relogin's captcha, for the whole session
  std::unique_ptr<RobotSettingsWindow> settingsWindow_;
  ThesaurusEditorOpener openThesaurusEditor_;
  WindowWorkers workers_;
  WindowJobs jobs_;
  MessageView messages_;
};
