// The captcha entry: a modal window with the picture, an entry box, "看不清，换一张",
// "确认" and "取消"; and the prompt through which the login worker asks for it.
#pragma once
#include <atomic>
#include <string>

#include "ui/Window.h"
#include "ui/WindowJobs.h"
#include "webqq/WebQQClient.h"

extern const char kCaptchaTitle[];

class CaptchaWindow : public WindowBase {
 public:
  explicit CaptchaWindow(std::string picture) : picture_(std::move(picture)) {}
  ~CaptchaWindow() override;
  // Window thread: shows the window modally over `owner`; the user's answer.
  CaptchaAnswer Ask(HWND owner);

 protected:
  bool OnCreate() override;
  bool OnCommand(int id, int code, HWND control) override;
  bool OnNotify(const NMHDR& header, LRESULT* result) override;

 private:
  void Confirm();
  void Finish(CaptchaAnswer::Kind kind);

  std::string picture_;
  HBITMAP pictureBitmap_ = nullptr;
  CaptchaAnswer answer_;
};

// Ask runs on the login worker: it shows a CaptchaWindow on the window thread and waits for
// the answer. Cancel (window thread, when the login window closes) makes every later Ask
// answer "cancelled" at once.
class WindowCaptchaPrompt : public CaptchaPrompt {
 public:
  WindowCaptchaPrompt(JobPoster poster, HWND owner) : poster_(std::move(poster)), owner_(owner) {}
  CaptchaAnswer Ask(const std::string& qq, const std::string& picture) override;
  void Cancel() { cancelled_ = true; }

 private:
  JobPoster poster_;
  HWND owner_;
  std::atomic<bool> cancelled_{false};
};
