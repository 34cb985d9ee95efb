// "Zuvo更新程序": downloads the update package with the download engine, showing progress,
// size, speed and remaining time; pauses and resumes; asks before a cancel throws away a
// download under way; unpacks the package with the run directory's "7z.exe" and starts the
// program named on the command line; a download that fails says why and leaves the manual
// update and cancel; a package that does not have the digest the offer named
// is deleted and not unpacked; when that check or the archiver fails (it then changes nothing),
// says why in a box and starts the program all the same. The program's only
// window.
#pragma once
#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "ui/Window.h"
#include "ui/WindowJobs.h"
#include "update/updater/DownloadEngine.h"

struct UpdaterOptions {
  std::string packageUrl;      // argument 1
  std::string programToStart;  // argument 2, relative to the run directory
  std::string packageSha256;   // argument 3 without its "SHA256=": 64 lower-case hex digits, or empty
  std::string runDirectory;
  DownloadSettings settings;   // the update task's settings (UpdateTaskSettings)
  // Opens the package's address for an update by hand.
  std::function<bool(const std::string& address)> openAddress;
};

// The settings every update task is given.
DownloadSettings UpdateTaskSettings();

class UpdaterWindow : public WindowBase {
 public:
  explicit UpdaterWindow(UpdaterOptions options);
  ~UpdaterWindow() override;

  // Window thread. Creates and shows the window; the download starts at once.
  bool Open();
  // True once the window has ended the program's work (closed, cancelled, manual, done);
  // the window is hidden then but keeps its texts until the object goes.
  bool Ended() const { return ended_; }
  std::string PackagePath() const { return options_.runDirectory + "\\zuvo.zip"; }
  int64_t BytesDone() const { return engine_.BytesDone(); }

 protected:
  bool OnCreate() override;
  bool OnCommand(int id, int code, HWND control) override;
  void OnTimer(UINT_PTR id) override;
  void OnClose() override { CancelCommand(); }

 private:
  DownloadTask Task();
  void UpdateCommand();
  void CancelCommand();
  void ManualCommand();
  void StartTimers();
  void StopTimers();
  void ShowProgress();
  void ShowFigures();
  void ShowFailure(int failure);
  void Unpack();
  void AfterUnpack(int archiverExitCode);
  void End();
  void SetText(int id, const std::string& text);

  UpdaterOptions options_;
  std::atomic<int64_t> totalSize_{0};  // 0 until the engine names it
  std::atomic<bool> finished_{false};
  std::atomic<int> failure_{0};  // the engine's DownloadFailure; 0 while none
  bool failed_ = false;          // the failure is shown: only the manual update and cancel are left
  bool paused_ = false;
  bool started_ = false;
  bool asking_ = false;     // the cancel question is open
  bool unpacking_ = false;
  bool ended_ = false;
  int64_t startMs_ = 0;
  // Declared after what its event callback writes, so that it stops first.
  DownloadEngine engine_;
  std::thread unpacker_;
  WindowJobs jobs_;
};
