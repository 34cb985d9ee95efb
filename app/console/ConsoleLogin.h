// The login window's parts on the terminal: the captcha prompt, and the login view whose
// message boxes and progress texts go to standard error.
#pragma once
#include <atomic>
#include <string>

#include "app/LoginFlow.h"
#include "app/console/ConsoleIo.h"
#include "webqq/WebQQClient.h"

// Writes the picture to a file of the run directory and reads the code from the terminal:
// an empty line cancels, "r" asks for a new picture. Cancel (the client's Stop) ends a wait
// for the line within a fraction of a second.
class ConsoleCaptchaPrompt : public CaptchaPrompt {
 public:
  ConsoleCaptchaPrompt(std::string runDirectory, InputLines& input)
      : runDirectory_(std::move(runDirectory)), input_(input) {}
  CaptchaAnswer Ask(const std::string& qq, const std::string& picture) override;
  void Cancel() override { cancelled_ = true; }

 private:
  std::string runDirectory_;
  InputLines& input_;
  std::atomic<bool> cancelled_{false};
};

// The texts of the account-state windows, as the windows would show them.
void WriteForcedOfflineWindow();
void WriteAccountProtectionWindow();

class ConsoleLoginView : public LoginView {
 public:
  void ShowMessageBox(const std::string& title, const std::string& text, MessageBoxStyle style) override;
  void ShowProgress(const std::string& text) override;
  void SetLoginButton(const std::string&, bool) override {}
  void OpenAccountProtection() override { WriteAccountProtectionWindow(); }
  // There is no main window yet: the console shows the window the kick would open.
  void SendKickNotification(int value) override;
};
