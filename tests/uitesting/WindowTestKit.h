// What the window tests share: pumping the window thread's messages until something has
// happened, a helper thread that answers a modal dialog, a screenshot of the screen for every
// failing check, and a watchdog that keeps a window test from hanging: a message box or modal
// window left open for kUnansweredBoxMs is named, pictured and closed, and the test fails; a
// test still running after kHungTestRunMs is named with the windows it left open, pictured, and
// ends the program with a failure.
#pragma once
#include <windows.h>

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

// Generous: it only stops a hung test.
constexpr DWORD kHungTestMs = 30000;
// Tests answer their boxes as soon as they appear: one open this long was never going to be.
constexpr DWORD kUnansweredBoxMs = 20000;
constexpr DWORD kHungTestRunMs = 120000;

// Runs the calling thread's messages until `done` is true; false when the deadline passed.
bool PumpUntil(const std::function<bool()>& done, DWORD deadlineMs = kHungTestMs);

// Runs the messages already queued for the calling thread, without waiting for more.
void PumpPending();

// A top-level window of `className` that belongs to `threadId`, waited for; null at the deadline.
HWND WaitForThreadWindow(DWORD threadId, const wchar_t* className, DWORD deadlineMs = kHungTestMs);

// The menu that a visible pop-up menu window of `threadId` shows, waited for, with that window
// in `*menuWindow`; null at the deadline. A menu window that is still going, or not yet
// filled, does not count.
HMENU WaitForPopupMenu(DWORD threadId, HWND* menuWindow, DWORD deadlineMs = kHungTestMs);

// The visible top-level window of `threadId` titled `title` (GBK) other than `other`, and of
// the dialog class "#32770" when `boxesOnly`; null when there is none. Searched by thread:
// other test programs may show windows of the same title on the same screen.
HWND FindTitledWindow(DWORD threadId, const std::string& title, HWND other = nullptr, bool boxesOnly = false);

// The same, waited for (another thread's window appears without telling); null at the deadline.
HWND WaitForTitledWindow(DWORD threadId, const std::string& title, HWND other = nullptr, bool boxesOnly = false,
                         DWORD deadlineMs = kHungTestMs);

// Waits until the window is gone; false at the deadline.
bool WaitGone(HWND window, DWORD deadlineMs = kHungTestMs);

// Message and input boxes answered from a helper thread as a user would. Every kind reads the
// box the same way: its title, and its text (a message box's static, else an input box's
// prompt) before anything is typed or pressed.
struct BoxSeen {
  std::string title, text;
};

// Helper thread. Waits for the box titled `title` of the window thread `threadId`, types
// `typed` into an input box's field when given, presses `button` and waits until the box is
// gone; an empty BoxSeen when no such box came.
BoxSeen AnswerBox(DWORD threadId, const std::string& title, int button, const std::string& typed = "");

// The user's side of a command that shows boxes one after another: `play` runs on a helper
// thread (answering them with AnswerBox) while the calling window thread runs the command
// and its modal loops. Finish, or the destructor, pumps until `play` has ended.
class UserSide {
 public:
  explicit UserSide(std::function<void(DWORD windowThreadId)> play);
  ~UserSide();
  void Finish();

 private:
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// Answers every message box that the calling window thread shows, pressing `button`, until
// Stop: for commands that must ask nothing. Stop returns "title|text" of each box seen.
class BoxWatch {
 public:
  explicit BoxWatch(int button);
  ~BoxWatch();
  std::vector<std::string> Stop();

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::string> seen_;
  std::thread thread_;
};

// Answers the first "#32770" dialog that the window thread opens: reads its title and texts,
// lets `act` work on it (type into it, say), then clicks the button `buttonId`. Joined by the
// destructor.
class DialogAnswerer {
 public:
  using Action = std::function<void(HWND dialog)>;
  DialogAnswerer(int buttonId, Action act = nullptr);
  ~DialogAnswerer();

  // Each waits for the helper thread to finish: call them after the modal call returned.
  bool Found();
  std::string Title();
  // The GBK text of the control `id` as the dialog showed it before `act` ran.
  std::string ControlText(int id);

 private:
  void Answer(DWORD threadId, int buttonId, Action act);
  void Join();

  std::thread thread_;
  bool found_ = false;
  std::string title_;
  std::map<int, std::string> texts_;  // by control id
};

// A picture of one colour in the format of `mimeType` ("image/png", "image/jpeg"), made by
// GDI+ (which must be started); empty on failure.
std::string EncodeTestPicture(const wchar_t* mimeType, int width, int height, COLORREF colour);

// Saves the screen as a PNG file in the test program's folder, under screenshots\; returns
// the file's path (empty on failure).
std::string SaveScreenshot(const std::string& name);
