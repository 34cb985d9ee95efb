#include "update/updater/win32/UpdaterWindow.h"

#include <commctrl.h>

#include "ui/Dialogs.h"
#include "ui/WideText.h"
#include "update/archiver/Archiver.h"
#include "update/updater/DownloadPlan.h"
#include "update/updater/PackageDigest.h"
#include "update/updater/UpdateFigures.h"
#include "update/updater/win32/resource.h"
#include "zuvo/platform/Clock.h"
#include "zuvo/platform/File.h"
#include "zuvo/platform/ThreadGuard.h"
#include "zuvo/platform/Process.h"

namespace {

const ControlEntry kUpdaterControls[] = {
    {IDC_UPDATER_FRAME, WC_BUTTONW, BS_GROUPBOX, {2, -2, 290, 80}, nullptr},
    {IDC_UPDATER_PROGRESS_LABEL, WC_STATICW, SS_NOPREFIX, {8, 8, 86, 20}, "等待更新..."},
    {IDC_UPDATER_SIZE_LABEL, WC_STATICW, SS_NOPREFIX, {110, 8, 171, 20}, "更新进度"},
    {IDC_UPDATER_BAR, PROGRESS_CLASSW, 0, {8, 32, 273, 16}, nullptr},
    {IDC_UPDATER_TIME_LABEL, WC_STATICW, SS_NOPREFIX, {8, 48, 134, 20}, nullptr},
    {IDC_UPDATER_SPEED_LABEL, WC_STATICW, SS_NOPREFIX, {161, 48, 120, 20}, nullptr},
    {IDC_UPDATER_MANUAL, WC_BUTTONW, WS_TABSTOP, {96, 80, 64, 24}, "手动更新"},
    {IDC_UPDATER_UPDATE, WC_BUTTONW, WS_TABSTOP | BS_DEFPUSHBUTTON, {161, 80, 64, 24}, "更新"},
    {IDC_UPDATER_CANCEL, WC_BUTTONW, WS_TABSTOP, {227, 80, 64, 24}, "取消"},
};

enum UpdaterTimer : UINT_PTR { kDisplayTimer = 1, kProgressTimer = 2 };
constexpr UINT kDisplayIntervalMs = 1000;
constexpr UINT kProgressIntervalMs = 50;

const char kCancelQuestion[] = "Zuvo更新中是否取消更新？";

// Not an exit code of the archiver: the package was not the one the offer named.
constexpr int kPackageDigestMismatch = -2;

// Why the package was not installed, by the archiver's exit code.
std::string UnpackFailureText(int exitCode) {
  struct Reason {
    int exitCode;
    const char* text;
  };
  static const Reason kReasons[] = {
      {kNotStarted, "无法启动解压程序 7z.exe"},
      {kPackageDigestMismatch, "更新包的校验值与更新服务器给出的不符"},
      {kArchiverFatalError, "更新包已损坏或无法写入"},
      {kArchiverCommandLineError, "解压程序的命令行有误"},
      {kArchiverOutOfMemory, "解压时内存不足"},
  };
  std::string reason = "解压程序出错（代码 " + std::to_string(exitCode) + "）";
  for (const Reason& known : kReasons) {
    if (known.exitCode == exitCode) reason = known.text;
  }
  const char* package = exitCode == kPackageDigestMismatch ? "更新包已删除" : "更新包保留为 zuvo.zip";
  return reason + "，更新没有完成，原来的文件都没有改动。\r\n" + package + "，程序将照旧启动。";
}

// Why the download failed, by the engine's failure, in a line that fits the size label.
std::string DownloadFailureText(int failure) {
  struct Reason {
    int failure;
    const char* text;
  };
  static const Reason kReasons[] = {
      {kDownloadRefused, "服务器拒绝下载更新包"},
      {kDownloadTooLarge, "更新包大小超出限制"},
      {kDownloadEmpty, "更新包是空的"},
      {kDownloadNotWritten, "无法写入更新包文件"},
      {kDownloadGaveUp, "无法连接更新服务器"},
  };
  for (const Reason& known : kReasons) {
    if (known.failure == failure) return known.text;
  }
  return "下载出错";
}

}  // namespace

// The update task's numbers, in the order they are listed for it, and what this engine makes
// of each:
//   4096   smallestRangeBytes  a range is never cut smaller for a connection of its own
//   5      connections
//   0      retries             0: a failed range is asked for again for as long as the task runs
//   5000   retryDelayMs        the pause before asking again
//   5001   -                   (no counterpart in this engine)
//   10000  requestTimeoutMs    no answer or no byte for this long fails a request
//   0      -                   (no counterpart)
//   40960  writeBufferBytes    what a connection collects before it writes to the file
//   1024   -                   (no counterpart)
DownloadSettings UpdateTaskSettings() {
  DownloadSettings settings;
  settings.smallestRangeBytes = 4096;
  settings.connections = 5;
  settings.retries = 0;
  settings.retryDelayMs = 5000;
  settings.requestTimeoutMs = 10000;
  settings.writeBufferBytes = 40960;
  return settings;
}

UpdaterWindow::UpdaterWindow(UpdaterOptions options) : options_(std::move(options)) {
  if (!options_.openAddress) options_.openAddress = [](const std::string& address) { return OpenThroughShell(address); };
}

UpdaterWindow::~UpdaterWindow() {
  if (unpacker_.joinable()) unpacker_.join();
}

bool UpdaterWindow::Open() {
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  if (!Create(nullptr, "Zuvo更新程序", style, 296, 106)) return false;
  Show();
  return true;
}

bool UpdaterWindow::OnCreate() {
  if (!CreateControls(kUpdaterControls)) return false;
  SendMessageW(Control(IDC_UPDATER_BAR), PBM_SETRANGE32, 0, 100);
  UpdateCommand();  // the download starts without a click
  return true;
}

bool UpdaterWindow::OnCommand(int id, int, HWND) {
  switch (id) {
    case IDC_UPDATER_UPDATE:
      UpdateCommand();
      return true;
    case IDC_UPDATER_CANCEL:
    case IDCANCEL:
      CancelCommand();
      return true;
    case IDC_UPDATER_MANUAL:
      ManualCommand();
      return true;
  }
  return false;
}

DownloadTask UpdaterWindow::Task() {
  DownloadTask task;
  task.url = options_.packageUrl;
  task.targetPath = PackagePath();
  task.settings = options_.settings;
  // Engine thread: only stores what the timers read.
  task.onEvent = [this](int event, int64_t value) {
    if (event == kDownloadSizeKnown) totalSize_ = value;
    if (event == kDownloadFinished) finished_ = true;
    if (event == kDownloadFailed) failure_ = int(value);
  };
  return task;
}

// Once the download has finished, the unpacking follows at the next display tick and ends the
// window itself: a click then (the caption may still say "暂停") changes nothing.
void UpdaterWindow::UpdateCommand() {
  if (unpacking_ || failed_ || (finished_ && !paused_)) return;
  if (!started_) {
    SetText(IDC_UPDATER_UPDATE, "暂停");
    // A download paused by an earlier run of the updater goes on from its state; without
    // one the engine starts afresh.
    engine_.ResumeTask(Task());
    SetText(IDC_UPDATER_SIZE_LABEL, "正在连接更新...");
    StartTimers();
    started_ = true;
    startMs_ = SteadyMilliseconds();
  } else if (paused_) {
    paused_ = false;
    finished_ = false;
    engine_.ResumeTask(Task());
    StartTimers();
    SetText(IDC_UPDATER_UPDATE, "暂停");
  } else {
    paused_ = true;
    engine_.StopTask();
    StopTimers();
    SetText(IDC_UPDATER_UPDATE, "继续");
    SetText(IDC_UPDATER_SPEED_LABEL, "已暂停");
  }
}

// While the archiver runs, cancel and the close box wait for it: the folder is being replaced,
// and its end starts the robot again.
void UpdaterWindow::CancelCommand() {
  if (ended_ || unpacking_) return;
  const int position = int(SendMessageW(Control(IDC_UPDATER_BAR), PBM_GETPOS, 0, 0));
  if (failed_) {
    engine_.CancelTask();  // what a failed download left is of no use
  } else if (position != 0 && position != 100) {
    asking_ = true;
    const int answer = ShowMessageBox(Handle(), kQuestionTitle, kCancelQuestion, MB_YESNO | MB_ICONQUESTION);
    asking_ = false;
    if (answer != IDYES || ended_) return;
    engine_.CancelTask();  // ends the connections, then removes the package and its state
  }
  End();
}

void UpdaterWindow::ManualCommand() {
  if (unpacking_) return;
  options_.openAddress(options_.packageUrl);
  End();
}

void UpdaterWindow::StartTimers() {
  SetTimer(Handle(), kDisplayTimer, kDisplayIntervalMs, nullptr);
  SetTimer(Handle(), kProgressTimer, kProgressIntervalMs, nullptr);
}

void UpdaterWindow::StopTimers() {
  KillTimer(Handle(), kDisplayTimer);
  KillTimer(Handle(), kProgressTimer);
}

void UpdaterWindow::OnTimer(UINT_PTR id) {
  // While the cancel question is open nothing moves on, so that the answer still applies.
  if (paused_ || asking_ || ended_) return;
  if (failure_ != 0) return ShowFailure(failure_);
  if (id == kProgressTimer) ShowProgress();
  if (id == kDisplayTimer) ShowFigures();
}

void UpdaterWindow::ShowProgress() {
  const int64_t total = totalSize_;
  if (total <= 0) return;
  SendMessageW(Control(IDC_UPDATER_BAR), PBM_SETPOS, ProgressPercent(engine_.BytesDone(), total), 0);
}

void UpdaterWindow::ShowFigures() {
  const int64_t total = totalSize_;
  if (!finished_) {
    if (total <= 0) return;
    const int64_t done = engine_.BytesDone();
    const int position = int(SendMessageW(Control(IDC_UPDATER_BAR), PBM_GETPOS, 0, 0));
    SetText(IDC_UPDATER_PROGRESS_LABEL, ProgressLabel(position));
    SetText(IDC_UPDATER_SIZE_LABEL, SizeLabel(done, total));
    SetText(IDC_UPDATER_SPEED_LABEL, SpeedLabel(engine_.TaskSpeed()));
    // With no speed measured yet the last estimate stays.
    const std::string remaining = RemainingLabel(done, total, engine_.TotalSpeed());
    if (!remaining.empty()) SetText(IDC_UPDATER_TIME_LABEL, remaining);
    return;
  }
  if (!unpacking_ && FileSize(PackagePath()) == total) Unpack();
}

// The download will not go on: the window says so and why, and offers the update by hand.
void UpdaterWindow::ShowFailure(int failure) {
  failed_ = true;
  StopTimers();
  SetText(IDC_UPDATER_PROGRESS_LABEL, "下载失败");
  SetText(IDC_UPDATER_SIZE_LABEL, DownloadFailureText(failure));
  SetText(IDC_UPDATER_SPEED_LABEL, "");
  SetText(IDC_UPDATER_TIME_LABEL, "可点击“手动更新”");
  EnableWindow(Control(IDC_UPDATER_UPDATE), FALSE);
}

// The archiver runs on a worker, so that the window keeps painting while it works.
void UpdaterWindow::Unpack() {
  unpacking_ = true;
  StopTimers();
  const int64_t total = totalSize_;
  SetText(IDC_UPDATER_SIZE_LABEL, FinishedSizeLabel(total));
  SetText(IDC_UPDATER_TIME_LABEL, ElapsedLabel(SteadyMilliseconds() - startMs_));
  SetText(IDC_UPDATER_PROGRESS_LABEL, "已完成:100%");
  SendMessageW(Control(IDC_UPDATER_BAR), PBM_SETPOS, 100, 0);
  RECT bar;
  GetWindowRect(Control(IDC_UPDATER_BAR), &bar);
  RECT time;
  GetWindowRect(Control(IDC_UPDATER_TIME_LABEL), &time);
  SetWindowPos(Control(IDC_UPDATER_TIME_LABEL), nullptr, 0, 0, bar.right - bar.left, time.bottom - time.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  EnableWindow(Control(IDC_UPDATER_UPDATE), FALSE);
  SetText(IDC_UPDATER_SPEED_LABEL, "正在解压");
  SetText(IDC_UPDATER_TIME_LABEL, "正在解压");
  UpdateWindow(Handle());

  const std::string& folder = options_.runDirectory;
  const std::string command = "\"" + folder + "\\7z.exe\" x -y \"" + PackagePath() + "\"";
  JobPoster poster = jobs_.Poster();
  unpacker_ = std::thread([this, poster, command, folder, package = PackagePath(), digest = options_.packageSha256] {
    int exitCode = kNotStarted;  // also when the check or the start throws
    RunGuarded("unpack", [&] {
      exitCode = !digest.empty() && FileSha256Hex(package) != digest ? kPackageDigestMismatch
                                                                     : RunHiddenAndWait(command, folder);
    });
    poster.Post([this, exitCode] { AfterUnpack(exitCode); });
  });
}

// The archiver changes all of the folder or none of it: after a failure the robot that is
// there starts again, and the package stays for another try.
void UpdaterWindow::AfterUnpack(int archiverExitCode) {
  if (unpacker_.joinable()) unpacker_.join();
  SetText(IDC_UPDATER_UPDATE, "完成");
  SetText(IDC_UPDATER_CANCEL, "关闭");
  SetText(IDC_UPDATER_TIME_LABEL, archiverExitCode == 0 ? "解压完毕" : "解压失败");
  EnableWindow(Control(IDC_UPDATER_UPDATE), TRUE);
  // A package that is not the one offered is of no use for another try.
  if (archiverExitCode == 0 || archiverExitCode == kPackageDigestMismatch) RemoveFile(PackagePath());
  if (archiverExitCode != 0) {
    ShowMessageBox(Handle(), kErrorTitle, UnpackFailureText(archiverExitCode), MB_OK | MB_ICONERROR);
  }
  const std::string& folder = options_.runDirectory;
  OpenThroughShell(folder + "\\" + options_.programToStart, folder);
  End();
}

void UpdaterWindow::End() {
  ended_ = true;
  StopTimers();
  ShowWindow(Handle(), SW_HIDE);
  EndModal(IDOK);
}

void UpdaterWindow::SetText(int id, const std::string& text) { SetWindowTextGbk(Control(id), text); }
