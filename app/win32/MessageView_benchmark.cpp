// Not a test: the message view under 100,000 rows added by five threads at full speed. Prints
// the window's worst answer time to a message sent to it meanwhile and the memory the view
// takes per row beyond the message log's own rows. Run under Wine with a display.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <memory>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "app/win32/MessageView.h"
#include "ui/Window.h"

namespace {

constexpr int kThreads = 5;
constexpr int kRowsPerThread = 20000;

class BenchWindow : public WindowBase {
 public:
  explicit BenchWindow(MessageLog& log) : view_(log, jobs_.Poster()) {}
  ~BenchWindow() override {
    view_.Detach();
    jobs_.Close();
  }
  MessageView& View() { return view_; }

 protected:
  bool OnCreate() override { return view_.Create(Handle(), 1); }
  void OnSize(int width, int height) override {
    MoveWindow(view_.Handle(), 0, 0, width, height, TRUE);
    view_.FitColumns();
  }
  bool OnNotify(const NMHDR& header, LRESULT* result) override { return view_.OnNotify(header, result); }

 private:
  WindowJobs jobs_;
  MessageView view_;
};

size_t PrivateBytes() {
  PROCESS_MEMORY_COUNTERS_EX counters = {};
  GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof counters);
  // Wine keeps PrivateUsage at 0; the committed pages are in PagefileUsage.
  return counters.PrivateUsage ? counters.PrivateUsage : counters.PagefileUsage;
}

void AddRows(MessageLog& log) {
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&log, t] {
      for (int i = 0; i < kRowsPerThread; ++i) {
        log.AddLogLine("消息", "接收至：2000" + std::to_string(t) + "：内容：第" + std::to_string(i) + "条");
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
}

void PumpFor(DWORD milliseconds) {
  const DWORD end = GetTickCount() + milliseconds;
  MSG message;
  while (GetTickCount() < end) {
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    Sleep(1);
  }
}

}  // namespace

int main() {
  // The log alone, for the rows' own cost.
  size_t before = PrivateBytes();
  auto bare = std::make_unique<MessageLog>();
  AddRows(*bare);
  const double logBytesPerRow = double(PrivateBytes() - before) / (kThreads * kRowsPerThread);
  bare.reset();

  MessageLog log;
  BenchWindow window(log);
  if (!window.Create(nullptr, "bench", WS_OVERLAPPEDWINDOW, 600, 400)) return 1;
  window.Show();
  PumpFor(200);
  before = PrivateBytes();

  std::atomic<bool> adding{true};
  std::atomic<long long> worstMicroseconds{0};
  std::atomic<int> probes{0};
  std::atomic<bool> probesDone{false};
  HWND target = window.Handle();
  std::thread prober([&] {
    while (adding) {
      const auto start = std::chrono::steady_clock::now();
      DWORD_PTR ignored;
      SendMessageTimeoutW(target, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &ignored);
      const long long took =
          std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
      if (took > worstMicroseconds) worstMicroseconds = took;
      ++probes;
      Sleep(1);
    }
    probesDone = true;
  });
  const auto start = std::chrono::steady_clock::now();
  std::thread adder([&] { AddRows(log); });
  MSG message;
  while (ListView_GetItemCount(window.View().Handle()) < kThreads * kRowsPerThread) {
    if (GetMessageW(&message, nullptr, 0, 0) <= 0) break;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  adder.join();
  adding = false;
  // The prober may be waiting for this thread's answer.
  while (probesDone == false) PumpFor(5);
  prober.join();
  PumpFor(200);
  const double viewBytesPerRow = double(PrivateBytes() - before) / (kThreads * kRowsPerThread) - logBytesPerRow;
  std::printf("rows %d from %d threads in %.2f s; list shows %d\n", kThreads * kRowsPerThread, kThreads, seconds,
              ListView_GetItemCount(window.View().Handle()));
  std::printf("worst answer to a sent message: %.1f ms over %d probes\n", worstMicroseconds / 1000.0, int(probes));
  std::printf("log's own rows: %.0f bytes/row; beyond them with the view: %.1f bytes/row\n", logBytesPerRow,
              viewBytesPerRow);
  return 0;
}
