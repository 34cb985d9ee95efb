// The jobs travel as heap pointers in the lParam of a private message to a message-only
// window. The target's mutex makes "is the window still open" and "post" one step, so after
// Close has taken the window away under the lock no post can reach the queue, and the
// queued messages that remain can be taken out and freed.
#include "ui/WindowJobs.h"

#include "ui/Messages.h"
#include "zuvo/platform/ThreadAnnotations.h"

struct JobTarget {
  Mutex mutex;
  HWND window ZUVO_GUARDED_BY(mutex) = nullptr;  // null once closed
};

namespace {

const wchar_t kJobWindowClass[] = L"ZuvoJobs";

using Job = std::function<void()>;

LRESULT CALLBACK JobWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kRunJobMessage) {
    std::unique_ptr<Job> job(reinterpret_cast<Job*>(lParam));
    if (*job) (*job)();
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// Frees, without running, every job still queued for `window`.
void DropQueuedJobs(HWND window) {
  MSG message;
  while (PeekMessageW(&message, window, kRunJobMessage, kRunJobMessage, PM_REMOVE)) {
    delete reinterpret_cast<Job*>(message.lParam);
  }
}

HWND CreateJobWindow() {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW existing = {};
  existing.cbSize = sizeof existing;
  if (!GetClassInfoExW(instance, kJobWindowClass, &existing)) {
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = JobWindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kJobWindowClass;
    if (!RegisterClassExW(&windowClass)) return nullptr;
  }
  return CreateWindowExW(0, kJobWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
}

}  // namespace

bool JobPoster::Post(std::function<void()> job) const {
  if (!target_) return false;
  auto heapJob = std::make_unique<Job>(std::move(job));
  MutexLock lock(target_->mutex);
  if (!target_->window) return false;
  if (!PostMessageW(target_->window, kRunJobMessage, 0, reinterpret_cast<LPARAM>(heapJob.get()))) return false;
  heapJob.release();  // the window thread owns it now
  return true;
}

WindowJobs::WindowJobs() : target_(std::make_shared<JobTarget>()) { target_->window = CreateJobWindow(); }

WindowJobs::~WindowJobs() { Close(); }

bool WindowJobs::Ok() const {
  MutexLock lock(target_->mutex);
  return target_->window != nullptr;
}

void WindowJobs::Close() {
  HWND window;
  {
    MutexLock lock(target_->mutex);
    window = target_->window;
    target_->window = nullptr;
  }
  if (!window) return;
  DropQueuedJobs(window);
  DestroyWindow(window);
}

bool OnWindowThread(HWND window) { return GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId(); }
