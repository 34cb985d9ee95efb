/*
 * Shared Win32 support for window tests. It pumps the window thread's messages, polls from helper
 * threads for another thread's windows by class or title, and answers dialogs and boxes by
 * clicking their buttons; it also makes pictures and screenshots. At static initialization
 * gTestSetUp registers a screenshot-on-failure listener and a HangWatchdog listener, plus a global
 * environment that readies DPI, common controls and GDI+ and then starts the watchdog thread.
 * Helpers poll with Sleep while the window thread keeps pumping, so its modal loops run and the
 * messages the helpers send get handled.
 */
#include "uitesting/WindowTestKit.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <memory>
#include <vector>

#include "ui/Dialogs.h"
#include "ui/Dpi.h"
#include "ui/Picture.h"
#include "ui/WideText.h"
#include "zuvo/platform/File.h"

void PumpPending() {
  MSG message;
  // PM_REMOVE with no filter returns at once when the queue is empty, so this never blocks.
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

bool PumpUntil(const std::function<bool()>& done, DWORD deadlineMs) {
  DWORD start = GetTickCount();
  while (!done()) {
    // Unsigned subtraction keeps elapsed right even when GetTickCount wraps around.
    DWORD elapsed = GetTickCount() - start;
    if (elapsed >= deadlineMs) return false;
    // In slices, for conditions that another thread makes true without a message.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, std::min<DWORD>(deadlineMs - elapsed, 50), QS_ALLINPUT);
    PumpPending();
  }
  return true;
}

namespace {

struct WindowSearch {
  const wchar_t* className;
  HWND found;
};

BOOL CALLBACK MatchClass(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<WindowSearch*>(parameter);
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  // Returning TRUE continues the enumeration; FALSE stops it at the first visible window of the
  // exact class.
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

BOOL CALLBACK MatchTitle(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<TitleSearch*>(parameter);
  wchar_t text[512] = {}, className[64] = {};
  GetWindowTextW(window, text, 512);
  GetClassNameW(window, className, 64);
  // The window named `other` is skipped, so a second window of the same title can be found while
  // the first is still open.
  if (window == search->other || search->title != text || !IsWindowVisible(window)) return TRUE;
  if (search->boxesOnly && lstrcmpW(className, L"#32770") != 0) return TRUE;
  search->found = window;
  return FALSE;
}

}  // namespace

HWND FindTitledWindow(DWORD threadId, const std::string& title, HWND other, bool boxesOnly) {
  // EnumThreadWindows visits only the thread's top-level windows, so a child control with this
  // text never matches.
  TitleSearch search = {GbkToWide(title), other, boxesOnly, nullptr};
  EnumThreadWindows(threadId, MatchTitle, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND WaitForTitledWindow(DWORD threadId, const std::string& title, HWND other, bool boxesOnly, DWORD deadlineMs) {
  const DWORD start = GetTickCount();
  HWND found;
  // The search runs before the time check, so even a zero deadline looks once.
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

HMENU WaitForPopupMenu(DWORD threadId, HWND* menuWindow, DWORD deadlineMs) {
  const DWORD start = GetTickCount();
  do {
    // Each round gives the menu window at most 200 ms. A menu with no items is not yet filled, so
    // the loop tries again. The overall deadline is checked only after a round, so the wait can
    // overrun it by about one round.
    HWND window = WaitForThreadWindow(threadId, L"#32768", 200);
    HMENU menu = window ? reinterpret_cast<HMENU>(SendMessageW(window, MN_GETHMENU, 0, 0)) : nullptr;
    if (menu && GetMenuItemCount(menu) > 0) {
      *menuWindow = window;
      return menu;
    }
    Sleep(20);
  } while (GetTickCount() - start < deadlineMs);
  return nullptr;
}

DialogAnswerer::DialogAnswerer(int buttonId, Action act) {
  // The id is taken on the constructing thread, so construct the answerer on the window thread
  // before the modal call starts.
  DWORD threadId = GetCurrentThreadId();
  thread_ = std::thread([this, threadId, buttonId, act] { Answer(threadId, buttonId, act); });
}

DialogAnswerer::~DialogAnswerer() { Join(); }

void DialogAnswerer::Join() {
  if (thread_.joinable()) thread_.join();
}

bool DialogAnswerer::Found() {
  // Joining first means the helper has finished writing found_, title_ and texts_ before they are
  // read.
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
  // A missing id gives "<no control>", which an empty control text cannot be mistaken for.
  return found == texts_.end() ? std::string("<no control>") : found->second;
}

void DialogAnswerer::Answer(DWORD threadId, int buttonId, Action act) {
  HWND dialog = WaitForThreadWindow(threadId, L"#32770");
  if (!dialog) return;
  found_ = true;
  title_ = GetWindowTextGbk(dialog);
  // Only direct children are read; a later child with the same id overwrites an earlier one.
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    texts_[GetDlgCtrlID(child)] = GetWindowTextGbk(child);
  }
  if (act) act(dialog);
  // SendMessageW to another thread's window waits until that thread's modal loop handles the
  // click.
  SendMessageW(GetDlgItem(dialog, buttonId), BM_CLICK, 0, 0);
}

bool WaitGone(HWND window, DWORD deadlineMs) {
  const DWORD start = GetTickCount();
  while (IsWindow(window)) {
    if (GetTickCount() - start >= deadlineMs) return false;
    Sleep(20);
  }
  return true;
}

namespace {

std::string ControlTextOf(HWND window, int id) { return GetWindowTextGbk(GetDlgItem(window, id)); }

// The static that holds a message box's text.
const int kMessageBoxTextId = 65535;

BoxSeen ReadBox(HWND box) {
  BoxSeen seen;
  seen.title = GetWindowTextGbk(box);
  seen.text = ControlTextOf(box, kMessageBoxTextId);
  // A message box keeps its text in static 65535; when that is empty, the box is read as an input
  // box by its prompt.
  if (seen.text.empty()) seen.text = ControlTextOf(box, kInputBoxPromptId);
  return seen;
}

}  // namespace

BoxSeen AnswerBox(DWORD threadId, const std::string& title, int button, const std::string& typed) {
  HWND box = WaitForTitledWindow(threadId, title, nullptr, true);
  if (!box) return BoxSeen();
  const BoxSeen seen = ReadBox(box);
  // The text is typed after ReadBox, so `seen` holds the box as it was first shown.
  if (!typed.empty()) SetWindowTextGbk(GetDlgItem(box, kInputBoxEditId), typed);
  SendMessageW(GetDlgItem(box, button), BM_CLICK, 0, 0);
  // Waiting for the box to go keeps a following AnswerBox from finding the same box again.
  WaitGone(box);
  return seen;
}

UserSide::UserSide(std::function<void(DWORD windowThreadId)> play) {
  const DWORD threadId = GetCurrentThreadId();
  thread_ = std::thread([this, play, threadId] {
    play(threadId);
    // done_ is set only after `play` returns, and Finish pumps until it sees that.
    done_ = true;
  });
}

UserSide::~UserSide() { Finish(); }

// The helper may still talk to this thread's windows: their messages run while it ends.
void UserSide::Finish() {
  if (!thread_.joinable()) return;
  EXPECT_TRUE(PumpUntil([this] { return done_.load(); })) << "the user's side hung";
  thread_.join();
}

BoxWatch::BoxWatch(int button) {
  const DWORD threadId = GetCurrentThreadId();
  thread_ = std::thread([this, threadId, button] {
    while (!stop_) {
      // FindWindowW may return a dialog of any process, and only the first one it finds is
      // checked; the thread test drops those that are not the window thread's.
      HWND box = FindWindowW(L"#32770", nullptr);
      if (box && GetWindowThreadProcessId(box, nullptr) == threadId && IsWindowVisible(box)) {
        const BoxSeen seen = ReadBox(box);
        // seen_ is written only by the helper thread; Stop reads it after the join.
        seen_.push_back(seen.title + "|" + seen.text);
        SendMessageW(GetDlgItem(box, button), BM_CLICK, 0, 0);
        WaitGone(box);
      }
      Sleep(20);
    }
  });
}

BoxWatch::~BoxWatch() {
  // After an explicit Stop the thread is no longer joinable, so the destructor does nothing.
  if (thread_.joinable()) Stop();
}

std::vector<std::string> BoxWatch::Stop() {
  stop_ = true;
  thread_.join();
  return seen_;
}

std::string EncodeTestPicture(const wchar_t* mimeType, int width, int height, COLORREF colour) {
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  // The bitmap is made compatible with the screen DC, because a bitmap compatible with a fresh
  // memory DC would be monochrome.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  std::string bytes;
  if (bitmap) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    RECT all = {0, 0, width, height};
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(memory, &all, brush);
    DeleteObject(brush);
    // The bitmap is deselected from the DC before it is encoded and deleted, since a bitmap still
    // selected into a DC cannot be deleted.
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
  // The program's own name is cut off after the last separator: "C:\t\app.exe" leaves "C:\t\",
  // then "screenshots" is added.
  folder.resize(folder.find_last_of(L"\\/") + 1);
  folder += L"screenshots";
  CreateDirectoryW(folder.c_str(), nullptr);
  std::string path = WideToGbk(folder) + "\\" + name + ".png";
  // Only the primary screen's size is grabbed.
  HBITMAP screen = GrabScreen({0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)});
  std::string bytes = screen ? EncodePicture(screen, L"image/png") : std::string();
  if (screen) DeleteObject(screen);
  return !bytes.empty() && ReplaceWholeFile(path, bytes) ? path : std::string();
}

namespace {

// On the first failing check of a test, the screen as it was goes to a file.
class ScreenshotOnFailure : public testing::EmptyTestEventListener {
  // The flag is reset per test, so each test saves at most one screenshot.
  void OnTestStart(const testing::TestInfo&) override { saved_ = false; }
  void OnTestPartResult(const testing::TestPartResult& result) override {
    if (!result.failed() || saved_) return;
    saved_ = true;
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    // The file is named "Suite.Test"; when no test is running, as in environment setup, it is
    // named "failure".
    std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "failure";
    std::string path = SaveScreenshot(name);
    std::printf("screenshot: %s\n", path.empty() ? "(could not be saved)" : path.c_str());
  }
  bool saved_ = false;
};

// A visible top-level window of this process that waits for an answer: a message or input
// box (a "#32770" dialog) or a window whose owner it disabled.
bool IsOpenBox(HWND window) {
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  if (processId != GetCurrentProcessId() || !IsWindowVisible(window)) return false;
  wchar_t className[64] = {};
  GetClassNameW(window, className, 64);
  HWND owner = GetWindow(window, GW_OWNER);
  // A window whose owner is disabled counts as modal even when it is not a dialog.
  return lstrcmpW(className, L"#32770") == 0 || (owner && !IsWindowEnabled(owner));
}

BOOL CALLBACK CollectOpenBox(HWND window, LPARAM boxes) {
  if (IsOpenBox(window)) reinterpret_cast<std::vector<HWND>*>(boxes)->push_back(window);
  return TRUE;
}

// "[title] text" of a box: its message (control 65535) or the texts of its controls.
std::string DescribeBox(HWND box) {
  std::string text = GetWindowTextGbk(GetDlgItem(box, 0xFFFF));
  if (text.empty()) {
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      std::string part = GetWindowTextGbk(child);
      // The texts of the controls that have text are joined with " | ".
      if (!part.empty()) text += (text.empty() ? "" : " | ") + part;
    }
  }
  return "[" + GetWindowTextGbk(box) + "] " + text;
}

// Posted, never sent: the box's thread may be the one that is waiting for this watchdog.
void DismissBox(HWND box) {
  // The first button present, in the order Cancel, No, OK, is clicked; a box with none of them
  // gets WM_CLOSE.
  for (int id : {IDCANCEL, IDNO, IDOK}) {
    if (GetDlgItem(box, id)) {
      PostMessageW(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, id)));
      return;
    }
  }
  PostMessageW(box, WM_CLOSE, 0, 0);
}

// Watches from a thread of its own, four times a second.
class HangWatchdog : public testing::EmptyTestEventListener {
 public:
  // The event is manual-reset and starts unset, so once Stop signals it, every later wait in Run
  // sees it.
  HangWatchdog() : stop_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  void Start() { thread_ = std::thread([this] { Run(); }); }
  void Stop() {
    SetEvent(stop_);
    if (thread_.joinable()) thread_.join();
  }

 private:
  void OnTestStart(const testing::TestInfo& test) override {
    // Test events arrive on the test thread while HungTest runs on the watchdog thread, so both
    // sides lock.
    std::lock_guard<std::mutex> lock(mutex_);
    testStart_ = GetTickCount();
    testName_ = std::string(test.test_suite_name()) + "." + test.name();
  }
  void OnTestEnd(const testing::TestInfo&) override {
    std::lock_guard<std::mutex> lock(mutex_);
    testName_.clear();
  }

  // The running test's name when it has run past the limit, else empty.
  std::string HungTest() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Clearing the name at test end means time between tests never counts toward the limit.
    return !testName_.empty() && GetTickCount() - testStart_ > kHungTestRunMs ? testName_ : std::string();
  }

  void Run() {
    std::map<HWND, DWORD> firstSeen;
    // The wait serves as both the 250 ms pause and the stop signal.
    while (WaitForSingleObject(stop_, 250) == WAIT_TIMEOUT) {
      std::vector<HWND> boxes;
      EnumWindows(CollectOpenBox, reinterpret_cast<LPARAM>(&boxes));
      std::map<HWND, DWORD> stillOpen;
      for (HWND box : boxes) {
        auto known = firstSeen.find(box);
        const DWORD since = known == firstSeen.end() ? GetTickCount() : known->second;
        // Only boxes still under the limit are carried over. A box first seen at 0 and still open
        // at 20000 ms is reported and dismissed, then dropped; a box no longer open also drops
        // out.
        if (GetTickCount() - since < kUnansweredBoxMs) {
          stillOpen[box] = since;
          continue;
        }
        ADD_FAILURE() << "a box nobody answered for " << kUnansweredBoxMs / 1000 << " s, closed: " << DescribeBox(box);
        DismissBox(box);
      }
      firstSeen.swap(stillOpen);
      const std::string hung = HungTest();
      if (!hung.empty()) EndHungTest(hung, boxes);
    }
  }

  [[noreturn]] void EndHungTest(const std::string& test, const std::vector<HWND>& boxes) {
    std::string path = SaveScreenshot(test + ".hung");
    std::printf("%s hung: still running after %lu s; screenshot: %s\n", test.c_str(),
                static_cast<unsigned long>(kHungTestRunMs / 1000), path.empty() ? "(could not be saved)" : path.c_str());
    for (HWND box : boxes) std::printf("  open: %s\n", DescribeBox(box).c_str());
    std::fflush(stdout);
    // The exit code is 1; the endless sleep keeps the function from returning while termination
    // completes.
    TerminateProcess(GetCurrentProcess(), 1);
    for (;;) Sleep(INFINITE);
  }

  HANDLE stop_;
  std::thread thread_;
  std::mutex mutex_;
  DWORD testStart_ = 0;
  std::string testName_;  // empty between tests
};

// What a window program does at start: DPI awareness declared, the common controls it uses
// registered, GDI+ started; and the watchdog.
class UiEnvironment : public testing::Environment {
 public:
  explicit UiEnvironment(HangWatchdog* watchdog) : watchdog_(watchdog) {}

 private:
  void SetUp() override {
    // The watchdog starts last; if GDI+ fails, ASSERT_TRUE returns before it starts, and Stop then
    // finds no thread to join.
    DeclareProcessDpiAware();
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES | ICC_LINK_CLASS |
                                                          ICC_BAR_CLASSES | ICC_TREEVIEW_CLASSES | ICC_TAB_CLASSES |
                                                          ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    gdiplus_ = std::make_unique<GdiplusSession>();
    ASSERT_TRUE(gdiplus_->Ok());
    watchdog_->Start();
  }
  void TearDown() override {
    // The watchdog stops before GDI+ shuts down.
    watchdog_->Stop();
    gdiplus_.reset();
  }
  std::unique_ptr<GdiplusSession> gdiplus_;
  HangWatchdog* watchdog_;
};

// This runs during static initialization, before the tests run. gtest owns the listeners and the
// environment handed to it, which is also why the watchdog is never deleted here.
const bool gTestSetUp = [] {
  auto* watchdog = new HangWatchdog;  // owned by the listener list
  testing::UnitTest::GetInstance()->listeners().Append(new ScreenshotOnFailure);
  testing::UnitTest::GetInstance()->listeners().Append(watchdog);
  testing::AddGlobalTestEnvironment(new UiEnvironment(watchdog));
  return true;
}();

}  // namespace
