// The update window for real under Wine, against the simulator's package, with a stand-in
// program for the archiver and for the robot that records how it was started; the program's
// process rules (its arguments, ending the robot) with real processes.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <set>
#include <thread>

#include "SimControl.h"
#include "uitesting/WindowTestKit.h"
#include "ui/Dialogs.h"
#include "ui/WideText.h"
#include "update/updater/DownloadPlan.h"
#include "update/updater/PackageDigest.h"
#include "update/updater/win32/UpdaterWindow.h"
#include "update/updater/win32/resource.h"
#include "zuvo/platform/Clock.h"
#include "zuvo/platform/File.h"
#include "zuvo/platform/Process.h"

namespace {

// Builds the same bytes every time for a given size. A linear congruential state is seeded with
// the size, and each byte is the state's top eight bits. So the digest test can hash the package
// it serves, and two runs of one test ask for identical content.
std::string Package(size_t size) {
  std::string bytes(size, '\0');
  uint32_t state = uint32_t(size);
  for (char& byte : bytes) {
    state = state * 1103515245u + 12345u;
    byte = char(state >> 24);
  }
  return bytes;
}

// An empty head always matches. A head longer than the text compares only the text's whole length
// and so fails without throwing.
bool StartsWith(const std::string& text, const std::string& head) { return text.compare(0, head.size(), head) == 0; }
// The size check comes first because text.size() - tail.size() would wrap around for a shorter
// text and give a huge position.
bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// What a stand-in recorded: command line and working folder of each start, as GBK lines.
std::vector<std::string> StandInRecord(const std::string& programPath) {
  std::string bytes;
  // No log yet, meaning the program has not started, gives an empty list, so a PumpUntil keeps
  // polling.
  if (!ReadWholeFile(programPath + ".log", &bytes)) return {};
  std::vector<std::string> lines;
  // Only lines closed by '\n' are kept, so a half-written last line is not counted. Each start
  // writes two lines, which is why the waits look for 2, or for 4 after two starts.
  for (size_t start = 0, end; (end = bytes.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(bytes.substr(start, end - start));
  return lines;
}

int64_t LastRequestSeq() {
  const auto requests = SimGet("/__sim/requests");
  // Returns 0 when the simulator has logged nothing. Taking this before a resume lets RangesAsked
  // count only the requests that follow.
  return requests.empty() ? 0 : requests.back()["seq"].get<int64_t>();
}

// The Range headers of the package's GET requests after `since`.
std::multiset<std::string> RangesAsked(int64_t since) {
  std::multiset<std::string> ranges;
  for (const auto& request : SimGet("/__sim/requests?path=/update/zuvo.zip&since=" + std::to_string(since)))
    if (request["method"] == "GET") ranges.insert(request["headers"].value("Range", ""));
  return ranges;
}

std::multiset<std::string> MissingRanges(const std::string& packagePath) {
  std::string text;
  SavedDownload saved;
  // Reads the engine's saved task beside the package while paused. EXPECT_GT makes sure some bytes
  // had landed, so the resume has something to skip.
  EXPECT_TRUE(ReadWholeFile(SavedDownloadPath(packagePath), &text));
  EXPECT_TRUE(ParseSavedDownload(text, &saved));
  EXPECT_GT(BytesDone(saved.ranges), 0);
  std::multiset<std::string> missing;
  for (const ByteRange& range : saved.ranges)
    if (!RangeComplete(range))
      missing.insert("bytes=" + std::to_string(range.start + range.done) + "-" + std::to_string(range.end - 1));
  return missing;
}

// Answers "No" to any dialog the calling thread opens while it lives, and remembers it did.
class QuestionWatch {
 public:
  // Members are built in declaration order, with thread_ declared last. So threadId_, stop_ and
  // asked_ are set before the watcher thread reads them.
  QuestionWatch() : threadId_(GetCurrentThreadId()), thread_([this] { Watch(); }) {}
  ~QuestionWatch() {
    // The loop checks stop_ between waits, so the join returns after at most one wait.
    stop_ = true;
    thread_.join();
  }
  bool Asked() const { return asked_; }

 private:
  void Watch() {
    while (!stop_) {
      if (HWND box = WaitForThreadWindow(threadId_, L"#32770", 20)) {
        asked_ = true;
        // Posting IDNO closes the dialog as if "No" were pressed, without blocking the watcher on
        // the dialog's thread.
        PostMessageW(box, WM_COMMAND, IDNO, 0);
      }
    }
  }
  DWORD threadId_;
  std::atomic<bool> stop_{false}, asked_{false};
  std::thread thread_;
};

class UpdaterWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The simulator must be running. It is reset so that requests and served packages from an
    // earlier test do not leak in.
    ASSERT_FALSE(SimBaseUrl().empty()) << "run through tools/with-sim";
    SimPost("/__sim/reset", "{}");
    // A random folder per test, holding copies of one recording program under the archiver's and
    // the robot's names, so each test reads only its own logs.
    folder_ = RunDirectory() + "\\updater" + std::to_string(RandomBetween(0, 1 << 30));
    ASSERT_TRUE(CreateFolderTree(folder_));
    const std::string standIn = RunDirectory() + "\\" STAND_IN_PATH;
    ASSERT_TRUE(CopyFileTo(standIn, folder_ + "\\7z.exe", true));
    ASSERT_TRUE(CopyFileTo(standIn, folder_ + "\\ZuvoRobot.exe", true));
  }
  void TearDown() override {
    // The window is destroyed first, so its engine and unpacker thread stop before the folder they
    // write in is removed.
    window_.reset();
    if (HasFailure()) SaveScreenshot(::testing::UnitTest::GetInstance()->current_test_info()->name());
    RemoveFolderTree(folder_);
  }

  UpdaterOptions Options() {
    UpdaterOptions options;
    options.packageUrl = SimBaseUrl() + "/update/zuvo.zip";
    options.programToStart = "ZuvoRobot.exe";
    options.runDirectory = folder_;
    options.settings = UpdateTaskSettings();
    // A short retry delay keeps tests whose requests fail from waiting long.
    options.settings.retryDelayMs = 100;
    // Records the address instead of opening it and reports success, so the manual-update tests
    // can compare opened_.
    options.openAddress = [this](const std::string& address) {
      opened_ = address;
      return true;
    };
    return options;
  }

  UpdaterWindow& Open(UpdaterOptions options) {
    window_ = std::make_unique<UpdaterWindow>(std::move(options));
    // EXPECT rather than ASSERT so the function still returns the window reference.
    EXPECT_TRUE(window_->Open());
    return *window_;
  }
  std::string Text(int id) { return GetWindowTextGbk(window_->Control(id)); }
  void Click(int id) { SendMessageW(window_->Control(id), BM_CLICK, 0, 0); }
  // Reads the progress bar's position; the finished window is expected at 100.
  int Position() { return int(SendMessageW(window_->Control(IDC_UPDATER_BAR), PBM_GETPOS, 0, 0)); }

  std::string folder_;
  std::string opened_;
  std::unique_ptr<UpdaterWindow> window_;
};

TEST_F(UpdaterWindowTest, ShowsFiguresPausesResumesWithTheSameBytesAndUnpacks) {
  const std::string package = Package(400000);
  ASSERT_TRUE(SimServePackage(package, 16000));
  UpdaterWindow& window = Open(Options());
  EXPECT_EQ(Text(IDC_UPDATER_UPDATE), "暂停");
  EXPECT_EQ(Text(IDC_UPDATER_SIZE_LABEL), "正在连接更新...");
  EXPECT_EQ(Text(IDC_UPDATER_PROGRESS_LABEL), "等待更新...");

  ASSERT_TRUE(PumpUntil([&] {
    return StartsWith(Text(IDC_UPDATER_PROGRESS_LABEL), "已下载:") && StartsWith(Text(IDC_UPDATER_TIME_LABEL), "剩余时间:");
  }));
  EXPECT_TRUE(EndsWith(Text(IDC_UPDATER_PROGRESS_LABEL), "%"));
  // 400000 bytes are about 0.381 of 1048576, which shows as "0.38M", the total after the slash.
  EXPECT_TRUE(EndsWith(Text(IDC_UPDATER_SIZE_LABEL), "M/0.38M")) << Text(IDC_UPDATER_SIZE_LABEL);
  EXPECT_TRUE(StartsWith(Text(IDC_UPDATER_SPEED_LABEL), "速度：")) << Text(IDC_UPDATER_SPEED_LABEL);
  EXPECT_TRUE(EndsWith(Text(IDC_UPDATER_SPEED_LABEL), "KB/秒 "));
  EXPECT_TRUE(EndsWith(Text(IDC_UPDATER_TIME_LABEL), "秒"));

  Click(IDC_UPDATER_UPDATE);
  EXPECT_EQ(Text(IDC_UPDATER_UPDATE), "继续");
  EXPECT_EQ(Text(IDC_UPDATER_SPEED_LABEL), "已暂停");
  // Captured right after the pause and before the package is served again, so it names exactly
  // what the resume still needs.
  const std::multiset<std::string> missing = MissingRanges(window.PackagePath());

  const int64_t since = LastRequestSeq();
  ASSERT_TRUE(SimServePackage(package, 0));
  Click(IDC_UPDATER_UPDATE);
  EXPECT_EQ(Text(IDC_UPDATER_UPDATE), "暂停");
  ASSERT_TRUE(PumpUntil([&] { return window.Ended(); }));
  EXPECT_EQ(RangesAsked(since), missing) << "only the missing bytes, once";

  EXPECT_EQ(Text(IDC_UPDATER_UPDATE), "完成");
  EXPECT_EQ(Text(IDC_UPDATER_CANCEL), "关闭");
  EXPECT_EQ(Text(IDC_UPDATER_TIME_LABEL), "解压完毕");
  EXPECT_EQ(Text(IDC_UPDATER_PROGRESS_LABEL), "已完成:100%");
  EXPECT_EQ(Text(IDC_UPDATER_SIZE_LABEL), "文件大小:0.38M");
  EXPECT_EQ(Text(IDC_UPDATER_SPEED_LABEL), "正在解压");
  EXPECT_EQ(Position(), 100);
  // After unpacking, both the package and the engine's saved task are gone.
  EXPECT_FALSE(PathExists(window.PackagePath()));
  EXPECT_FALSE(PathExists(SavedDownloadPath(window.PackagePath())));

  const std::vector<std::string> archiver = StandInRecord(folder_ + "\\7z.exe");
  ASSERT_EQ(archiver.size(), 2u);
  // The archiver must have been given "x -y" and the quoted package path. The second log line
  // shows it ran in the run directory.
  EXPECT_EQ(archiver[0], "\"" + folder_ + "\\7z.exe\" x -y \"" + folder_ + "\\zuvo.zip\"");
  EXPECT_EQ(archiver[1], folder_);
  // Started through the shell, which returns before the program runs.
  ASSERT_TRUE(PumpUntil([&] { return StandInRecord(folder_ + "\\ZuvoRobot.exe").size() == 2; }));
  EXPECT_EQ(StandInRecord(folder_ + "\\ZuvoRobot.exe")[1], folder_);
}

// The real archiver refuses a damaged package whole: the box says why, the package stays for
// another try, and the robot that is there starts again.
TEST_F(UpdaterWindowTest, ADamagedPackageChangesNothingIsKeptAndTheRobotStartsAgain) {
  // The real archiver replaces the copy. It refuses the pseudo-random bytes, and New.dll checks
  // that the refusal overwrote nothing.
  ASSERT_TRUE(CopyFileTo(RunDirectory() + ARCHIVER_RELATIVE_PATH, folder_ + "\\7z.exe", true));
  ASSERT_TRUE(ReplaceWholeFile(folder_ + "\\New.dll", "the installed library"));
  ASSERT_TRUE(SimServePackage(Package(20000), 0));
  DialogAnswerer answerer(IDOK);
  UpdaterWindow& window = Open(Options());
  ASSERT_TRUE(PumpUntil([&] { return window.Ended(); }));
  ASSERT_TRUE(answerer.Found());
  EXPECT_EQ(answerer.Title(), kErrorTitle);
  // find(...) == 0 means the box's text starts with the reason; the full text is printed on
  // failure.
  EXPECT_EQ(answerer.ControlText(0xFFFF).find("更新包已损坏或无法写入"), 0u) << answerer.ControlText(0xFFFF);
  EXPECT_EQ(Text(IDC_UPDATER_TIME_LABEL), "解压失败");
  // The package is still there at its full 20000 bytes, kept for another try.
  EXPECT_EQ(FileSize(window.PackagePath()), 20000);
  std::string installed;
  EXPECT_TRUE(ReadWholeFile(folder_ + "\\New.dll", &installed));
  EXPECT_EQ(installed, "the installed library");
  ASSERT_TRUE(PumpUntil([&] { return StandInRecord(folder_ + "\\ZuvoRobot.exe").size() == 2; }));
}

// With the digest the offer named, only that package is unpacked; another one is deleted
// unopened, the box says why, and the robot starts again.
TEST_F(UpdaterWindowTest, OnlyThePackageWithTheOfferedDigestIsUnpacked) {
  const std::string package = Package(30000);
  // The mismatched digest runs first. The matching run then gets a fresh folder and a reset
  // simulator through SetUp, after the old window is destroyed so it lets go of the old folder.
  for (bool matching : {false, true}) {
    SCOPED_TRACE(matching ? "the offered package" : "another package");
    if (matching) {  // a fresh folder for the second run
      window_.reset();
      RemoveFolderTree(folder_);
      SetUp();
    }
    ASSERT_TRUE(SimServePackage(package, 0));
    UpdaterOptions options = Options();
    // The wrong digest is a real SHA-256 of other text, so it is well formed and only its value
    // differs.
    options.packageSha256 = matching ? Sha256Hex(package) : Sha256Hex("another package");
    std::optional<DialogAnswerer> answerer;
    // Only the mismatch expects a box; the optional leaves the matching run without an answerer.
    if (!matching) answerer.emplace(IDOK);
    UpdaterWindow& window = Open(options);
    ASSERT_TRUE(PumpUntil([&] { return window.Ended(); }));
    // No log lines means the archiver was never started for the mismatched package.
    EXPECT_EQ(StandInRecord(folder_ + "\\7z.exe").size(), matching ? 2u : 0u) << "the archiver ran";
    // The package is gone either way: deleted unopened on a mismatch, removed after unpacking on a
    // match.
    EXPECT_FALSE(PathExists(window.PackagePath()));
    if (answerer) {
      ASSERT_TRUE(answerer->Found());
      EXPECT_EQ(answerer->ControlText(0xFFFF).find("更新包的校验值与更新服务器给出的不符"), 0u)
          << answerer->ControlText(0xFFFF);
    }
    ASSERT_TRUE(PumpUntil([&] { return StandInRecord(folder_ + "\\ZuvoRobot.exe").size() == 2; }));
  }
}

// A finished download always goes on to the unpacking, and while the archiver runs neither the
// buttons nor the close box end the window: the end of the unpacking does, and starts the robot.
TEST_F(UpdaterWindowTest, ClicksWhileUnpackingWaitForTheArchiver) {
  ASSERT_TRUE(ReplaceWholeFile(folder_ + "\\7z.exe.wait", ""));
  ASSERT_TRUE(SimServePackage(Package(20000), 0));
  UpdaterWindow& window = Open(Options());
  ASSERT_TRUE(PumpUntil([&] { return Text(IDC_UPDATER_TIME_LABEL) == "正在解压"; }));
  ASSERT_TRUE(PumpUntil([&] { return StandInRecord(folder_ + "\\7z.exe").size() == 2; })) << "the archiver runs";
  // Re-enabled so the click really reaches the window's command handling instead of being ignored
  // by a disabled button.
  EnableWindow(window.Control(IDC_UPDATER_UPDATE), TRUE);  // as it is at the moment the download ends
  for (int id : {IDC_UPDATER_UPDATE, IDC_UPDATER_CANCEL, IDC_UPDATER_MANUAL}) Click(id);
  SendMessageW(window.Handle(), WM_CLOSE, 0, 0);
  // Handles every queued message, so any ending the clicks or the close caused would already show.
  PumpPending();
  EXPECT_FALSE(window.Ended());
  // An empty opened_ proves the manual button opened nothing during unpacking.
  EXPECT_EQ(opened_, "");

  ASSERT_TRUE(RemoveFile(folder_ + "\\7z.exe.wait"));
  ASSERT_TRUE(PumpUntil([&] { return window.Ended(); }));
  EXPECT_EQ(Text(IDC_UPDATER_TIME_LABEL), "解压完毕");
  EXPECT_FALSE(PathExists(window.PackagePath()));
  ASSERT_TRUE(PumpUntil([&] { return StandInRecord(folder_ + "\\ZuvoRobot.exe").size() == 2; }));
}

TEST_F(UpdaterWindowTest, ResumesADownloadPausedByAnEarlierRun) {
  const std::string package = Package(300000);
  ASSERT_TRUE(SimServePackage(package, 16000));
  UpdaterWindow& first = Open(Options());
  // Pauses only after more than 30000 bytes, so the saved task has both finished and missing
  // parts.
  ASSERT_TRUE(PumpUntil([&] { return first.BytesDone() > 30000; }));
  Click(IDC_UPDATER_UPDATE);
  const std::multiset<std::string> missing = MissingRanges(first.PackagePath());
  // Destroying the window while paused leaves the partial package and its saved task for the next
  // window to resume.
  window_.reset();  // the program ended while paused

  const int64_t since = LastRequestSeq();
  ASSERT_TRUE(SimServePackage(package, 0));
  UpdaterWindow& second = Open(Options());
  ASSERT_TRUE(PumpUntil([&] { return second.Ended(); }));
  EXPECT_EQ(RangesAsked(since), missing);
  EXPECT_EQ(Text(IDC_UPDATER_TIME_LABEL), "解压完毕");
}

TEST_F(UpdaterWindowTest, CancelAsksOnlyWhileADownloadIsUnderWay) {
  ASSERT_TRUE(SimServePackage(Package(400000), 16000));
  UpdaterWindow& window = Open(Options());
  // A moved progress bar shows the download is under way, the only state in which cancel asks.
  ASSERT_TRUE(PumpUntil([&] { return Position() > 0; }));
  {
    DialogAnswerer no(IDNO);
    Click(IDC_UPDATER_CANCEL);
    ASSERT_TRUE(no.Found());
    EXPECT_EQ(no.Title(), "询问");
    EXPECT_EQ(no.ControlText(65535), "Zuvo更新中是否取消更新？");
  }
  EXPECT_FALSE(window.Ended());
  const int64_t done = window.BytesDone();
  // After "No" the byte count must keep growing, proving the cancel question did not stop the
  // engine.
  ASSERT_TRUE(PumpUntil([&] { return window.BytesDone() > done; })) << "the download goes on";
  {
    DialogAnswerer yes(IDYES);
    Click(IDC_UPDATER_CANCEL);
    ASSERT_TRUE(yes.Found());
  }
  // "Yes" ends the window at once and deletes both the partial package and its saved task.
  EXPECT_TRUE(window.Ended());
  EXPECT_FALSE(PathExists(window.PackagePath()));
  EXPECT_FALSE(PathExists(SavedDownloadPath(window.PackagePath())));
}

TEST_F(UpdaterWindowTest, AddressThatDoesNotAnswerShowsNoProgressAndCancelClosesWithoutAsking) {
  UpdaterOptions options = Options();
  options.packageUrl = "http://127.0.0.1:9/update/zuvo.zip";
  // A short request timeout; the test checks the window straight after Open, before any answer
  // could come.
  options.settings.requestTimeoutMs = 300;
  UpdaterWindow& window = Open(options);
  EXPECT_EQ(Text(IDC_UPDATER_SIZE_LABEL), "正在连接更新...");
  EXPECT_EQ(Position(), 0);
  // Created on this thread after Open, so any question the cancel opens would be answered "No" and
  // recorded instead of hanging the test.
  QuestionWatch watch;
  Click(IDC_UPDATER_CANCEL);
  EXPECT_TRUE(window.Ended());
  EXPECT_FALSE(watch.Asked());
}

TEST_F(UpdaterWindowTest, ManualButtonOpensThePackageAddressAndEnds) {
  ASSERT_TRUE(SimServePackage(Package(400000), 16000));
  UpdaterWindow& window = Open(Options());
  Click(IDC_UPDATER_MANUAL);
  EXPECT_EQ(opened_, SimBaseUrl() + "/update/zuvo.zip");
  EXPECT_TRUE(window.Ended());
}

// A server that names a size no package can have: the window says that the download failed
// and why, and still offers the update by hand.
TEST_F(UpdaterWindowTest, AFailedDownloadIsShownAndTheManualUpdateStaysOffered) {
  ASSERT_TRUE(SimServePackage(Package(20000), 0));
  // The simulator is told to announce a length of 10^15 bytes, which the engine refuses as too
  // large.
  ASSERT_NE(SimPost("/__sim/update", R"({"length":1000000000000000})").find("\"ok\""), std::string::npos);
  UpdaterWindow& window = Open(Options());
  ASSERT_TRUE(PumpUntil([&] { return Text(IDC_UPDATER_PROGRESS_LABEL) == "下载失败"; }));
  EXPECT_EQ(Text(IDC_UPDATER_SIZE_LABEL), "更新包大小超出限制");
  EXPECT_EQ(Text(IDC_UPDATER_TIME_LABEL), "可点击“手动更新”");
  // After the failure the update button is disabled, leaving only the manual update and cancel.
  EXPECT_FALSE(IsWindowEnabled(window.Control(IDC_UPDATER_UPDATE)));
  EXPECT_FALSE(window.Ended());
  Click(IDC_UPDATER_MANUAL);
  EXPECT_EQ(opened_, SimBaseUrl() + "/update/zuvo.zip");
  EXPECT_TRUE(window.Ended());
}

// Waits for a process handle with a deadline that only stops a hung test.
bool Ended(HANDLE process) { return WaitForSingleObject(process, kHungTestMs) == WAIT_OBJECT_0; }

HANDLE Start(const std::string& program, const std::string& arguments) {
  // The program path is quoted, and arguments must begin with their own space. The GBK text is
  // widened for CreateProcessW, which needs a writable buffer.
  std::wstring command = GbkToWide("\"" + program + "\"" + arguments);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return nullptr;
  // The thread handle is not needed. The caller owns the returned process handle and must close
  // it; nullptr means the start failed.
  CloseHandle(process.hThread);
  return process.hProcess;
}

TEST(UpdaterProgram, WrongArgumentCountsEndWithoutAWindow) {
  const std::string updater = RunDirectory() + UPDATER_RELATIVE_PATH;
  // These give argument counts of 1, 2 and 4. With 4, "c" is not a digest, so WinMain returns
  // before making a window.
  for (const char* arguments : {"", " http://127.0.0.1:9/update/zuvo.zip", " a b c"}) {
    HANDLE process = Start(updater, arguments);
    ASSERT_NE(process, nullptr) << updater;
    EXPECT_TRUE(Ended(process)) << "arguments:" << arguments;
    // Preset to 1 so that a failing GetExitCodeProcess cannot pass as exit code 0.
    DWORD code = 1;
    GetExitCodeProcess(process, &code);
    EXPECT_EQ(code, 0u);
    CloseHandle(process);
  }
}

// The program itself, beside a stand-in under the robot's real name (the test's resource lock
// keeps the windowed robot runs apart): the fixed name counts, not the second argument.
TEST(UpdaterProgram, EndsTheRunningRobotWhateverTheSecondArgumentSays) {
  const std::string folder = RunDirectory() + "\\robotrunning" + std::to_string(RandomBetween(0, 1 << 30));
  ASSERT_TRUE(CreateFolderTree(folder));
  const std::string robot = folder + "\\ZuvoRobot.exe", updater = folder + "\\ZuvoUpdater.exe";
  ASSERT_TRUE(CopyFileTo(RunDirectory() + "\\" STAND_IN_PATH, robot, true));
  ASSERT_TRUE(CopyFileTo(RunDirectory() + UPDATER_RELATIVE_PATH, updater, true));
  HANDLE running = Start(robot, " --wait");
  ASSERT_NE(running, nullptr);
  // Waits for the copied robot's first start record, so it is surely running before the updater
  // starts.
  ASSERT_TRUE(PumpUntil([&] { return StandInRecord(robot).size() == 2; })) << "the stand-in runs";
  // An address that does not answer: the updater stays with its window and unpacks nothing.
  HANDLE update = Start(updater, " http://127.0.0.1:9/update/zuvo.zip Other.exe");
  ASSERT_NE(update, nullptr);
  EXPECT_TRUE(Ended(running));
  // The updater is still running with its window, so it is terminated here and waited for before
  // the folder is removed.
  EXPECT_EQ(WaitForSingleObject(update, 0), WAIT_TIMEOUT);
  TerminateProcess(update, 0);
  WaitForSingleObject(update, kHungTestMs);
  CloseHandle(update);
  CloseHandle(running);
  RemoveFolderTree(folder);
}

// Under a name of its own, so that both processes are surely the test's.
TEST(UpdaterProgram, EndsEveryProcessOfTheRobotsName) {
  const std::string folder = RunDirectory() + "\\endrobots" + std::to_string(RandomBetween(0, 1 << 30));
  ASSERT_TRUE(CreateFolderTree(folder));
  const std::string robot = folder + "\\RobotStandIn.exe";
  ASSERT_TRUE(CopyFileTo(RunDirectory() + "\\" STAND_IN_PATH, robot, true));
  HANDLE first = Start(robot, " --wait"), second = Start(robot, " --wait");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return StandInRecord(robot).size() == 4; })) << "both are running";
  // Returns how many processes were ended; both copies started from this folder must count.
  EXPECT_EQ(EndProcessesNamed("RobotStandIn.exe"), 2);
  EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);
  // Both have already ended, so a second call finds none left to end.
  EXPECT_EQ(EndProcessesNamed("robotstandin.exe"), 0);
  CloseHandle(first);
  CloseHandle(second);
  RemoveFolderTree(folder);
}

}  // namespace
