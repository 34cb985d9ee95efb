// The main window's side of the session: the handling's boxes and windows, the relogin, and
// the one end of every exit path. A poll thread posts the window's steps and never waits for
// them; the end runs on a worker, so the window thread never waits for a poll thread.
#include "app/win32/MainWindow.h"

#include "app/win32/ProtectionWindow.h"
#include "editor/win32/ThesaurusEditorWindow.h"
#include "ui/Dialogs.h"

void MainWindow::OnWindowThreadLater(std::function<void()> work) {
  if (OnWindowThread(Handle())) {
    work();
  } else {
    jobs_.Poster().Post(std::move(work));
  }
}

void MainWindow::RunStatusHandling(const std::function<void()>& work) {
  // Runs here, on the poll thread: the handling's network calls must not hold the window, and
  // its window steps are posted to the window thread without waiting.
  if (closing_) return;
  MutexLock lock(kickMutex_);
  if (!closing_) work();
}

void MainWindow::ShowMessageBox(const std::string& title, const std::string& text, MessageBoxStyle style) {
  OnWindowThreadLater([this, title, text, style] {
    if (!closing_) ::ShowMessageBox(Handle(), title, text, style);
  });
}

void MainWindow::OpenForcedOfflineWindow() {
  if (!OnWindowThread(Handle())) {
    jobs_.Poster().Post([this] { OpenForcedOfflineWindow(); });
    return;
  }
  if (closing_) return;
  if (forcedOffline_ && forcedOffline_->Handle()) {
    SetForegroundWindow(forcedOffline_->Handle());
    return;
  }
  forcedOffline_ = std::make_unique<ForcedOfflineWindow>(client_.Addresses(), [this] { Relogin(); });
  forcedOffline_->Open(Handle());
}

void MainWindow::Relogin() {
  StartWorker([this] {
    std::string message;
    session_.lifecycle.Relogin(&message);
    jobs_.Poster().Post([this] {
      if (forcedOffline_) forcedOffline_->Close();
    });
  });
}

void MainWindow::OpenAccountProtectionWindow() {
  // Modal on the window thread; the end of the session destroys it with this window.
  OnWindowThreadLater([this] {
    if (closing_) return;
    ProtectionWindow window(client_.Addresses(), store_.account.qqNumber);
    window.Run(Handle());
  });
}

void MainWindow::HideMainWindow() {
  jobs_.Poster().Post([this] { ShowWindow(Handle(), SW_HIDE); });
}

void MainWindow::RemoveTrayIcon() {
  jobs_.Poster().Post([this] { tray_.Remove(); });
}

// Close request and the end.

void MainWindow::WaitForOtherWork() {
  // The end runs on a worker of its own, or here on the window thread when the window was
  // destroyed without it.
  workers_.WaitUntilAtMost(OnWindowThread(Handle()) ? 0 : 1);
}

void MainWindow::OnClose() {
  if (closing_) return;
  // The editor's unsaved changes are its user's to keep or drop; keeping them keeps the program.
  if (!CloseThesaurusEditor()) return;
  EndSession(SessionExit::kCloseRequest);
}

void MainWindow::EndSession(SessionExit exit) {
  if (closing_) return;
  ShowWindow(Handle(), SW_HIDE);
  // The settings window works on the robot, which the end frees.
  settingsWindow_.reset();
  closing_ = true;
  workers_.Start([this, exit] {
    CloseMainSession(session_, *this, exit);
    jobs_.Poster().Post([this] {
      sessionClosed_ = true;
      DestroyWindow(Handle());
    });
  });
}

void MainWindow::OnDestroy() {
  closing_ = true;
  settingsWindow_.reset();
  // Destroyed without the end (the window's owner let it go): the same end, here.
  if (!sessionClosed_ && session_.robot) CloseMainSession(session_, *this, SessionExit::kQuit);
  if (captcha_) {
    captcha_->Cancel();
    client_.SetCaptchaPrompt(nullptr);
  }
  forcedOffline_.reset();
  messages_.Detach();
  jobs_.Close();
  tray_.Remove();
  if (endsProgram_) PostQuitMessage(0);
}

