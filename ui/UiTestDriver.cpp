/*
 * Helpers for the UI tests: message pumping with a deadline, searches for a thread's windows by
 * class or title, and a DialogAnswerer that answers the next dialog box from a second thread. Also
 * test pictures, screenshots and the suite-wide setup. A listener saves a screenshot at each
 * test's first failed check. An environment declares DPI awareness and keeps one GdiplusSession
 * for the whole run, which picture encoding and decoding rely on. DialogAnswerer's thread writes
 * found_, title_ and texts_, and every reader joins it first.
 */
#include "UiTestDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "ui/Dpi.h"
#include "ui/Picture.h"
#include "ui/WideText.h"
#include "zuvo/platform/File.h"

// Dispatches only what is already queued and returns as soon as the queue is empty.
void PumpPending() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// Tests done before each wait, so a condition already true returns true without pumping. With a
// 120 ms deadline the waits last at most 50, 50 and 20 ms; unsigned tick subtraction survives the
// counter wrapping.
bool PumpUntil(const std::function<bool()>& done, DWORD deadlineMs) {
  DWORD start = GetTickCount();
  while (!done()) {
    DWORD elapsed = GetTickCount() - start;
    if (elapsed >= deadlineMs) return false;
    // In slices, for conditions that another thread makes true without a message.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, std::min<DWORD>(deadlineMs - elapsed, 50), QS_ALLINPUT);
    PumpPending();
  }
  return true;
}

namespace {

// Search record for MatchClass: className goes in, found receives the first visible window of that
// class.
struct WindowSearch {
  const wchar_t* className;
  HWND found;
};

// Returning FALSE stops EnumThreadWindows at the first visible window whose class matches.
BOOL CALLBACK MatchClass(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<WindowSearch*>(parameter);
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  if (lstrcmpW(name, search->className) != 0 || !IsWindowVisible(window)) return TRUE;
  search->found = window;
  return FALSE;
}

struct TitleSearch {
  std::wstring title;
  HWND other;
  bool boxesOnly;
  HWND found;
};

// Skips `other`, hidden windows and those whose whole title differs. With boxesOnly it also skips
// anything not of the dialog class #32770. Titles are read up to 511 characters.
BOOL CALLBACK MatchTitle(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<TitleSearch*>(parameter);
  wchar_t text[512] = {}, className[64] = {};
  GetWindowTextW(window, text, 512);
  GetClassNameW(window, className, 64);
  if (window == search->other || search->title != text || !IsWindowVisible(window)) return TRUE;
  if (search->boxesOnly && lstrcmpW(className, L"#32770") != 0) return TRUE;
  search->found = window;
  return FALSE;
}

}  // namespace

HWND FindTitledWindow(DWORD threadId, const std::string& title, HWND other, bool boxesOnly) {
  // The title is converted from GBK once, so the callback compares wide strings.
  TitleSearch search = {GbkToWide(title), other, boxesOnly, nullptr};
  EnumThreadWindows(threadId, MatchTitle, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND WaitForTitledWindow(DWORD threadId, const std::string& title, HWND other, bool boxesOnly, DWORD deadlineMs) {
  const DWORD start = GetTickCount();
  HWND found;
  // Polls every 20 ms without pumping messages, for use from a thread other than the windows' own;
  // returns null once the deadline has passed.
  while (!(found = FindTitledWindow(threadId, title, other, boxesOnly)) && GetTickCount() - start < deadlineMs) {
    Sleep(20);
  }
  return found;
}

HWND WaitForThreadWindow(DWORD threadId, const wchar_t* className, DWORD deadlineMs) {
  DWORD start = GetTickCount();
  for (;;) {
    WindowSearch search = {className, nullptr};
    EnumThreadWindows(threadId, MatchClass, reinterpret_cast<LPARAM>(&search));
    if (search.found) return search.found;
    if (GetTickCount() - start >= deadlineMs) return nullptr;
    // Nothing signals a window's appearance to another thread: look again shortly.
    Sleep(20);
  }
}

// The thread id is taken on the constructing thread, so the helper thread watches for dialogs
// shown by that thread; it starts searching at once.
DialogAnswerer::DialogAnswerer(int buttonId, Action act) {
  DWORD threadId = GetCurrentThreadId();
  thread_ = std::thread([this, threadId, buttonId, act] { Answer(threadId, buttonId, act); });
}

DialogAnswerer::~DialogAnswerer() { Join(); }

void DialogAnswerer::Join() {
  if (thread_.joinable()) thread_.join();
}

// Joining makes every reader wait until the answer is complete, so the helper's results are read
// only after its thread ended.
bool DialogAnswerer::Found() {
  Join();
  return found_;
}

std::string DialogAnswerer::Title() {
  Join();
  return title_;
}

std::string DialogAnswerer::ControlText(int id) {
  Join();
  auto found = texts_.find(id);
  // "<no control>" marks an id that no child had, unlike a control whose text is empty.
  return found == texts_.end() ? std::string("<no control>") : found->second;
}

// Records the title and each direct child's text before `act` runs and before the click, so they
// show the dialog as it first appeared. If no dialog appears in time, found_ stays false and
// nothing is clicked.
void DialogAnswerer::Answer(DWORD threadId, int buttonId, Action act) {
  HWND dialog = WaitForThreadWindow(threadId, L"#32770");
  if (!dialog) return;
  found_ = true;
  title_ = GetWindowTextGbk(dialog);
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    texts_[GetDlgCtrlID(child)] = GetWindowTextGbk(child);
  }
  if (act) act(dialog);
  SendMessageW(GetDlgItem(dialog, buttonId), BM_CLICK, 0, 0);
}

// Fills a screen-compatible bitmap with one colour and encodes it with the given MIME type. The
// bitmap is selected out of the memory DC before encoding. Empty when the bitmap cannot be
// created.
std::string EncodeTestPicture(const wchar_t* mimeType, int width, int height, COLORREF colour) {
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  std::string bytes;
  if (bitmap) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    RECT all = {0, 0, width, height};
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(memory, &all, brush);
    DeleteObject(brush);
    SelectObject(memory, old);
    bytes = EncodePicture(bitmap, mimeType);
    DeleteObject(bitmap);
  }
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return bytes;
}

std::string SaveScreenshot(const std::string& name) {
  wchar_t program[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, program, MAX_PATH);
  std::wstring folder(program);
  // Keeps the program's folder with its trailing separator; screenshots go into its "screenshots"
  // subfolder, created if absent.
  folder.resize(folder.find_last_of(L"\\/") + 1);
  folder += L"screenshots";
  CreateDirectoryW(folder.c_str(), nullptr);
  std::string path = WideToGbk(folder) + "\\" + name + ".png";
  HBITMAP screen = GrabScreen({0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)});
  std::string bytes = screen ? EncodePicture(screen, L"image/png") : std::string();
  if (screen) DeleteObject(screen);
  // Empty when grabbing, encoding or writing the file fails.
  return !bytes.empty() && ReplaceWholeFile(path, bytes) ? path : std::string();
}

namespace {

// On the first failing check of a test, the screen as it was goes to a file.
class ScreenshotOnFailure : public testing::EmptyTestEventListener {
  // Reset for every test, so each failing test saves one screenshot.
  void OnTestStart(const testing::TestInfo&) override { saved_ = false; }
  void OnTestPartResult(const testing::TestPartResult& result) override {
    if (!result.failed() || saved_) return;
    saved_ = true;
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    // "failure" names the file when no test is current, as for a failure outside a test body.
    std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "failure";
    std::string path = SaveScreenshot(name);
    std::printf("screenshot: %s\n", path.empty() ? "(could not be saved)" : path.c_str());
  }
  bool saved_ = false;
};

// What a program does at start: DPI awareness declared, GDI+ started.
class UiEnvironment : public testing::Environment {
  void SetUp() override {
    DeclareProcessDpiAware();
    gdiplus_ = std::make_unique<GdiplusSession>();
    ASSERT_TRUE(gdiplus_->Ok());
  }
  void TearDown() override { gdiplus_.reset(); }
  std::unique_ptr<GdiplusSession> gdiplus_;
};

// Runs during static initialisation, before the tests start; gtest takes ownership of both the
// listener and the environment.
const bool gTestSetUp = [] {
  testing::UnitTest::GetInstance()->listeners().Append(new ScreenshotOnFailure);
  testing::AddGlobalTestEnvironment(new UiEnvironment);
  return true;
}();

}  // namespace
