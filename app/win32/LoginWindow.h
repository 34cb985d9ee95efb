// The login window: account and password boxes with placeholders, the two check boxes, the
// status menu, the account drop-down, the tray icon with its menu, and the login itself on a
// worker thread that drives LoginFlow; on success it hands over to the main window.
#pragma once
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "app/LoginFlow.h"
#include "app/LoginFormView.h"
#include "app/win32/AccountDropDown.h"
#include "app/win32/CaptchaWindow.h"
#include "app/win32/ForcedOfflineWindow.h"
#include "app/win32/MainWindow.h"
#include "ui/ImageButton.h"
#include "ui/TrayIcon.h"
#include "ui/Window.h"
#include "ui/WindowJobs.h"

struct ProgramState;

extern const char kLoginWindowTitle[];
extern const char kAccountPlaceholder[];
extern const char kPasswordPlaceholder[];
constexpr COLORREF kPlaceholderColour = 0x808080;

class LoginWindow : public WindowBase, private LoginFormView {
 public:
  using HandOver = bool (*)(MainWindowStart start);
  explicit LoginWindow(ProgramState& program, HandOver handOver = OpenMainWindow);
  ~LoginWindow() override;

  // Window thread: the creation steps (update check, tray icon, shape, the last account and
  // the account list, shown, auto-login). False when the window could not be made.
  bool Open();

  // For tests and the driver: whether a login worker is running.
  bool LoginRunning() const { return loginThread_.joinable() && !loginFinished_; }
  int LoginStatus() const { return loginStatus_; }
  AccountDropDown& DropDown() { return dropDown_; }
  const TrayIcon& Tray() const { return tray_; }

 protected:
  bool OnCreate() override;
  void OnSize(int clientWidth, int clientHeight) override;
  bool OnCommand(int id, int code, HWND control) override;
  void OnDestroy() override;
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  class WorkerView;
  friend class WorkerView;
  static LRESULT CALLBACK EditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                   DWORD_PTR self);

  // LoginFormView, for the account files.
  void ShowAccountNumber(const std::string& qqNumber) override;
  void ClearAccountNumber() override;
  std::string AccountNumberText() const override;
  void ShowPassword(const std::string& password) override;
  void ClearPassword() override;
  bool AutoLoginTicked() const override;
  void TickAutoLogin(bool ticked) override;
  void TickRememberPassword(bool ticked) override;
  void ShowLoginStatus(int loginStatus) override;
  void AddAccountLine(const std::string& qqNumber, const std::string& avatar) override;
  void RemoveAccountLine(const std::string& qqNumber) override;
  bool AskOkCancel(const std::string& title, const std::string& text, MessageBoxIcon icon) override;

  void SetUpPictures();
  void SetUpFonts();
  void ApplyShape(int width, int height);
  void LeaveAccountPlaceholder();
  void EndAccountPlaceholder();
  void ShowAccountPlaceholder();
  void LeavePasswordPlaceholder();
  void EndPasswordPlaceholder();
  void ShowPasswordPlaceholder();
  void OnEditCommand(int id, int code);
  void OnEnter(int id);
  void OnCheckBox(int id);
  void OpenStatusMenu();
  void OpenTrayMenu();
  void ToggleDropDown();
  void SelectAccount(const std::string& qqNumber);
  void RemoveAccountLineChosen(const std::string& qqNumber, bool withData);
  void BringToFront();
  void Exit();

  // The login, from the window thread's side.
  void StartLogin();
  void RunLogin(LoginRequest request);
  void ShowProgressNow(const std::string& text);
  void SetLoginButtonNow(const std::string& caption, bool enabled);
  void OpenAccountProtectionNow();
  void OpenForcedOfflineNow();
  void HandOverToMainWindow(LoadedContacts contacts);

  ProgramState& program_;
  HandOver handOver_;
  LoginFlow flow_;
  int loginStatus_ = 0;
  bool accountPlaceholder_ = true;
  bool passwordPlaceholder_ = true;
  bool handedOver_ = false;
  HBITMAP background_ = nullptr;
  HBRUSH panelBrush_ = nullptr;
  HFONT smallFont_ = nullptr;     // the boxes' 9 pt
  HFONT passwordFont_ = nullptr;  // the password's 14 pt
  HBITMAP statusMenuPictures_[6] = {};
  HICON smallIcon_ = nullptr;
  HICON bigIcon_ = nullptr;
  ImageButton arrowButton_, registerButton_, findPasswordButton_, statusMenuButton_, statusButton_,
      minimiseButton_, closeButton_;
  AccountDropDown dropDown_;
  TrayIcon tray_;
  std::thread loginThread_;
  std::atomic<bool> loginFinished_{true};
  std::unique_ptr<WindowCaptchaPrompt> captcha_;
  std::unique_ptr<ForcedOfflineWindow> forcedOffline_;
  WindowJobs jobs_;  // last: closed first, before the members its jobs use
};
