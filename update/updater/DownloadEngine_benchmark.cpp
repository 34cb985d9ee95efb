// Download speed on loopback against the simulator (run through tools/with-sim): one plain
// GET of the package next to the engine with one and with four connections. Prints figures;
// asserts nothing. Optional arguments: package size in MiB (default 8; the simulator takes
// at most 11), rounds (default 3), and the simulator's rate limit per answer in bytes a
// second (default 0: none), which shows what several connections gain on a server that
// limits each of them.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "SimControl.h"
#include "update/updater/DownloadEngine.h"
#include "zuvo/platform/Clock.h"
#include "zuvo/platform/File.h"
#include "zuvo/platform/Http.h"
#include "zuvo/platform/Process.h"

namespace {

std::string Package(size_t size) {
  std::string bytes(size, '\0');
  uint32_t state = 7;
  for (char& byte : bytes) {
    state = state * 1103515245u + 12345u;
    byte = char(state >> 24);
  }
  return bytes;
}

// Milliseconds for one plain GET of the package; -1 on failure.
int64_t PlainGet(const std::string& url, size_t size) {
  RawHttpRequest request;
  request.url = url;
  RawHttpResponse response;
  const int64_t start = SteadyMilliseconds();
  if (!PerformRawHttpRequest(request, &response) || response.body.size() != size) return -1;
  return SteadyMilliseconds() - start;
}

// Milliseconds for the engine to fetch the package into `target`; -1 on failure.
int64_t EngineGet(const std::string& url, const std::string& target, int connections) {
  std::atomic<bool> finished{false};
  DownloadTask task;
  task.url = url;
  task.targetPath = target;
  task.settings.connections = connections;
  task.onEvent = [&](int event, int64_t) {
    if (event == kDownloadFinished) finished = true;
  };
  DownloadEngine engine;
  const int64_t start = SteadyMilliseconds();
  engine.AddTask(task);
  while (!finished) {
    if (SteadyMilliseconds() - start > 600000) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return SteadyMilliseconds() - start;
}

int64_t Median(std::vector<int64_t> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (SimBaseUrl().empty()) {
    std::fprintf(stderr, "run through tools/with-sim\n");
    return 1;
  }
  const size_t mebibytes = argc > 1 ? size_t(std::atoi(argv[1])) : 8;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  const int rate = argc > 3 ? std::atoi(argv[3]) : 0;
  const size_t size = mebibytes << 20;
  SimPost("/__sim/reset", "{}");
  if (!SimServePackage(Package(size), rate)) {
    std::fprintf(stderr, "the simulator refused the package\n");
    return 1;
  }
  const std::string url = SimBaseUrl() + "/update/zuvo.zip";
  const std::string target = RunDirectory() + "\\download_bench.zip";
  std::vector<int64_t> plain, one, four;
  for (int round = 0; round < rounds; ++round) {
    plain.push_back(PlainGet(url, size));
    one.push_back(EngineGet(url, target, 1));
    four.push_back(EngineGet(url, target, 4));
  }
  RemoveFile(target);
  const int64_t plainMs = Median(plain), oneMs = Median(one), fourMs = Median(four);
  if (plainMs <= 0 || oneMs <= 0 || fourMs <= 0) {
    std::fprintf(stderr, "a download failed\n");
    return 1;
  }
  auto speed = [&](int64_t ms) { return double(size) / 1048576.0 / (double(ms) / 1000.0); };
  std::printf("package %zu MiB, rate limit %d bytes/s per answer (0: none), median of %d rounds\n", mebibytes, rate,
              rounds);
  std::printf("plain GET        %6lld ms  %7.1f MiB/s\n", (long long)plainMs, speed(plainMs));
  std::printf("engine, 1 conn.  %6lld ms  %7.1f MiB/s  (%.2f x plain)\n", (long long)oneMs, speed(oneMs),
              double(plainMs) / double(oneMs));
  std::printf("engine, 4 conn.  %6lld ms  %7.1f MiB/s  (%.2f x plain)\n", (long long)fourMs, speed(fourMs),
              double(plainMs) / double(fourMs));
  return 0;
}
