// New.dll for real, under Wine against the simulator: a host process in a fresh run folder
// loads it as the robot does, the question is found and answered from here, and a stand-in
// updater records how it was started.
#include <windows.h>
#include <gtest/gtest.h>

#include <cwchar>
#include <functional>
#include <string>
#include <vector>

#include "SimControl.h"
#include "ui/WideText.h"
#include "zuvo/platform/Clock.h"
#include "zuvo/platform/File.h"
#include "zuvo/platform/Process.h"

namespace {

// Generous: it only stops a hung test.
const DWORD kHungTestMs = 30000;
// Must equal the title New.dll gives its question, since Question() tells the question from error
// boxes by it.
const char kQuestionTitle[] = "Zuvo更新提示";
// Must equal the class the host registers, so TopWindow finds the host's own window.
const char kHostClass[] = "ZuvoNewTestHost";

// Set before any test. CreateProcessW gets no environment of its own, so each host inherits the
// variable and checks every 200 ms instead of every minute.
class ShortCheckInterval : public ::testing::Environment {
 public:
  void SetUp() override { SetEnvironmentVariableW(L"ZUVO_UPDATE_CHECK_MS", L"200"); }
};
// Only the registration matters; gtest owns the environment object from here on.
[[maybe_unused]] const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ShortCheckInterval);

// Polls every 20 ms. Unsigned tick arithmetic keeps the elapsed time right across a wrap of
// GetTickCount.
bool WaitUntil(const std::function<bool()>& done) {
  const DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > kHungTestMs) return false;
    Sleep(20);
  }
  return true;
}

nlohmann::json UpdateRequests() { return SimGet("/__sim/requests?path=/GetNew.php"); }
size_t UpdateChecks() {
  const nlohmann::json requests = UpdateRequests();
  // Anything but a JSON array counts as no checks at all.
  return requests.is_array() ? requests.size() : 0;
}

void ResetSimulator(const std::string& update) {
  // An empty base URL means the simulator was not started for this run.
  ASSERT_FALSE(SimBaseUrl().empty()) << "run through tools/with-sim";
  SimPost("/__sim/reset", "{}");
  // With no update given, the simulator keeps its default reply; the first
  // RepliesThatOfferNothingAskNothing case relies on it naming the host's own version.
  if (!update.empty()) {
    ASSERT_NE(SimPost("/__sim/update", update), "") << update.substr(0, 100);
  }
}

struct WindowSearch {
  DWORD process;
  std::string className;
  HWND found;
};

// Called for each top-level window. TRUE goes on, and FALSE stops at the first visible window of
// the process whose class name, read into 64 wide characters and converted to GBK, matches.
BOOL CALLBACK MatchWindow(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<WindowSearch*>(parameter);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  wchar_t className[64] = L"";
  GetClassNameW(window, className, 64);
  if (process != search->process || !IsWindowVisible(window) || WideToGbk(className) != search->className) {
    return TRUE;
  }
  search->found = window;
  return FALSE;
}

// A run folder, with Chinese in its name, holding the host, New.dll, a stand-in updater and a
// "Servers" section that points the update check at the simulator; the host runs in it.
class Host {
 public:
  explicit Host(const wchar_t* argument = L"") {
    // The random number keeps successive hosts out of each other's folders, and the Chinese part
    // puts a non-ASCII path under New.dll.
    folder_ = RunDirectory() + "\\新版检查" + std::to_string(RandomBetween(0, 1 << 30));
    EXPECT_TRUE(CreateFolderTree(folder_));
    EXPECT_TRUE(CopyFileTo(RunDirectory() + "\\new_test_host.exe", folder_ + "\\new_test_host.exe", true));
    EXPECT_TRUE(CopyFileTo(RunDirectory() + "\\..\\run\\New.dll", folder_ + "\\New.dll", true));
    EXPECT_TRUE(CopyFileTo(RunDirectory() + "\\stand_in.exe", folder_ + "\\ZuvoUpdater.exe", true));
    // New.dll reads the update address from this file and appends /GetNew.php to it.
    EXPECT_TRUE(ReplaceWholeFile(folder_ + "\\ZuvoRobot.ini", "[Servers]\r\nUpdate=" + SimBaseUrl() + "\r\n"));
    const std::wstring program = GbkToWide(folder_ + "\\new_test_host.exe");
    // The host sees only the text after the quoted program name, so "unload" reaches it as its
    // whole command line.
    std::wstring commandLine = L"\"" + program + L"\" " + argument;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    // CreateProcessW gets a writable buffer for the command line, and the inherited environment
    // carries the short interval.
    EXPECT_TRUE(CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, &process_));
  }
  ~Host() {
    if (process_.hProcess) {
      // A host still running at the end is killed with code 1. The wait that follows lets it
      // release its files before the folder is removed.
      if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(process_.hProcess, 1);
      WaitForSingleObject(process_.hProcess, kHungTestMs);
      CloseHandle(process_.hProcess);
      CloseHandle(process_.hThread);
    }
    RemoveFolderTree(folder_);
  }

  const std::string& Folder() const { return folder_; }

  HWND TopWindow(const char* className) const {
    WindowSearch search = {process_.dwProcessId, className, nullptr};
    EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
  }
  HWND Question() const {
    // Message boxes are dialogs of class "#32770"; the title then singles out the update question.
    HWND box = TopWindow("#32770");
    return box && GetWindowTextGbk(box) == kQuestionTitle ? box : nullptr;
  }
  HWND WaitForQuestion() const {
    HWND box = nullptr;
    // The handle is kept from inside the predicate, so a timeout returns nullptr.
    WaitUntil([&] { return (box = Question()) != nullptr; });
    return box;
  }

  bool Running() const { return WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT; }
  // The exit code once the process has ended; STILL_ACTIVE at the deadline.
  DWORD WaitForExit() const {
    WaitForSingleObject(process_.hProcess, kHungTestMs);
    // If the process has not ended at the deadline, the value stays STILL_ACTIVE.
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(process_.hProcess, &code);
    return code;
  }
  // Closes the host's window: it returns from its main function while the check runs on.
  DWORD Close() const {
    PostMessageW(TopWindow(kHostClass), WM_CLOSE, 0, 0);
    return WaitForExit();
  }

 private:
  std::string folder_;
  PROCESS_INFORMATION process_ = {};
};

// Posts the button's click as if it were pressed, so the test never blocks on the box's own
// message loop.
void Answer(HWND box, int button) {
  PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, button)));
}

TEST(NewLibrary, RepliesThatOfferNothingAskNothing) {
  const std::string fourLines = "V2.0.84\r\nhttp://127.0.0.1:9/update/zuvo.zip\r\n发现新版本\r\n再来一行";
  // Far beyond FetchUpdateReply's 64 KiB cap, so the fetch yields "" and nothing is offered.
  const std::string tenMegabytes = "V2.0.84\r\nhttp://127.0.0.1:9/update/zuvo.zip\r\n" + std::string(10 << 20, 'x');
  struct Case {
    const char* what;
    std::string update;
  };
  const Case cases[] = {
      {"our own version", ""},
      {"a fourth line", "{\"raw\":" + SimJsonText(fourLines) + "}"},
      {"a reply of 10 MB", "{\"raw\":" + SimJsonText(tenMegabytes) + "}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetSimulator(c.update);
    Host host;
    // The question would hold the checking thread: a second check means the first one asked nothing.
    ASSERT_TRUE(WaitUntil([] { return UpdateChecks() >= 2; })) << UpdateChecks();
    EXPECT_EQ(host.Question(), nullptr);
    EXPECT_TRUE(host.Running());
    // 0 is the host's own return after its window closes, not a termination.
    EXPECT_EQ(host.Close(), 0u);
  }
}

TEST(NewLibrary, AnotherVersionAsksAndNoAsksAgainAfterTheInterval) {
  ResetSimulator(R"({"version":"V2.0.84","message":)" + SimJsonText("有新版本，是否更新？") + "}");
  Host host;
  HWND box = host.WaitForQuestion();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(GetWindowTextGbk(GetDlgItem(box, 0xFFFF)), "有新版本，是否更新？");
  EXPECT_NE(GetDlgItem(box, IDYES), nullptr);
  EXPECT_NE(GetDlgItem(box, IDNO), nullptr);
  EXPECT_EQ(GetDlgItem(box, IDOK), nullptr);
  // The host made its window the foreground window, so QuestionOwner picks it as the owner.
  EXPECT_EQ(GetWindow(box, GW_OWNER), host.TopWindow(kHostClass)) << "owned by the window in the foreground";
  const nlohmann::json requests = UpdateRequests();
  ASSERT_EQ(requests.size(), 1u);
  // Both headers are the ones FetchUpdateReply sends.
  EXPECT_EQ(requests[0]["headers"].value("User-Agent", ""), "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)");
  EXPECT_EQ(requests[0]["headers"].value("Accept", ""), "*/*");

  Answer(box, IDNO);
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(box); }));
  // The open question held the checking thread. After No, it sleeps 200 ms and asks again, which
  // is why exactly two checks have been made.
  HWND again = host.WaitForQuestion();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(UpdateChecks(), 2u);
  EXPECT_TRUE(host.Running());
}

TEST(NewLibrary, YesStartsTheUpdaterWithTheAddressAndEndsTheProcess) {
  ResetSimulator(R"({"version":"V2.0.84","message":"update?"})");
  Host host;
  HWND box = host.WaitForQuestion();
  ASSERT_NE(box, nullptr);
  Answer(box, IDYES);
  // HandOverToUpdater ends the process with TerminateProcess and code 0.
  EXPECT_EQ(host.WaitForExit(), 0u);
  std::string record;
  ASSERT_TRUE(WaitUntil([&] { return ReadWholeFile(host.Folder() + "\\ZuvoUpdater.exe.log", &record); }));
  const std::string& folder = host.Folder();
  // The record is the updater's command line, with its full path quoted, the quoted package
  // address and ZuvoRobot.exe, and then its working directory, the run folder.
  EXPECT_EQ(record,
            "\"" + folder + "\\ZuvoUpdater.exe\" \"" + SimBaseUrl() + "/update/zuvo.zip\" ZuvoRobot.exe\n" + folder + "\n");
}

// An offer whose Yes cannot hand over: the robot stays, says why, and starts nothing.
TEST(NewLibrary, YesThatCannotStartTheUpdaterKeepsTheRobotRunning) {
  struct Case {
    const char* what;
    std::string address;
    bool updaterThere;
    const char* said;
  };
  const Case cases[] = {
      {"not a web address", "C:\\zuvo.zip\" & calc.exe \"", true, "更新包地址不是 http:// 或 https:// 地址"},
      {"a control character", "http://127.0.0.1:9/zuvo.zip\x01", true, "更新包地址含有控制字符"},
      {"no ZuvoUpdater.exe", "http://127.0.0.1:9/zuvo.zip", false, "无法启动更新程序 ZuvoUpdater.exe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetSimulator("{\"raw\":" + SimJsonText("V2.0.84\r\n" + c.address + "\r\nupdate?") + "}");
    Host host;
    if (!c.updaterThere) {
      // The updater is removed after the host starts but before Yes, so StartProgram fails.
      ASSERT_TRUE(RemoveFile(host.Folder() + "\\ZuvoUpdater.exe"));
    }
    HWND question = host.WaitForQuestion();
    ASSERT_NE(question, nullptr);
    Answer(question, IDYES);
    HWND box = nullptr;
    // The error box is a second dialog of the host, told apart from the question it follows.
    ASSERT_TRUE(WaitUntil([&] { return (box = host.TopWindow("#32770")) && box != question && IsWindowVisible(box); }));
    // The box's text must begin with the expected reason.
    EXPECT_EQ(GetWindowTextGbk(GetDlgItem(box, 0xFFFF)).find(c.said), 0u) << GetWindowTextGbk(GetDlgItem(box, 0xFFFF));
    Answer(box, IDOK);
    EXPECT_TRUE(host.Running());
    EXPECT_FALSE(PathExists(host.Folder() + "\\ZuvoUpdater.exe.log")) << "the updater was started";
    EXPECT_EQ(host.Close(), 0u);
  }
}

TEST(NewLibrary, AnUnloadedLibraryKeepsCheckingWithoutCrashing) {
  ResetSimulator(R"({"version":"V2.0.84","message":"update?"})");
  // The host frees New.dll right after GetNew. The thread's own reference, taken in GetNew, keeps
  // the code loaded.
  Host host(L"unload");
  HWND box = host.WaitForQuestion();
  ASSERT_NE(box, nullptr);
  Answer(box, IDNO);
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(box); }));
  ASSERT_NE(host.WaitForQuestion(), nullptr) << "the thread ran on after FreeLibrary";
  EXPECT_TRUE(host.Running());
}

TEST(NewLibrary, TheProcessEndsWhileACheckWaitsForTheServer) {
  ResetSimulator(R"({"version":"V2.0.84","message":"update?"})");
  // Holds five requests for 120 s, well past the 200 ms interval, so the checking thread is still
  // blocked in the fetch when the host closes.
  SimPost("/__sim/faults", R"({"path":"/GetNew.php","mode":"delay","seconds":120,"count":5})");
  Host host;
  ASSERT_TRUE(WaitUntil([] { return UpdateChecks() >= 1; }));
  // The host's return ends the process with 0 although the checking thread is still waiting for
  // the server.
  EXPECT_EQ(host.Close(), 0u);
}

}  // namespace
