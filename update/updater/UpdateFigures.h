// What the update window shows while it downloads and when it is done, worked out from the
// engine's figures: the progress bar's position, the label texts (GBK), and the speed.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <utility>

// done x 100 / total by integer division, at most 100; 0 while the total is unknown (0).
int ProgressPercent(int64_t done, int64_t total);

std::string ProgressLabel(int percent);                // "已下载:42%"
std::string SizeLabel(int64_t done, int64_t total);    // "1.50M/3.00M"
std::string SpeedLabel(int64_t bytesPerSecond);        // "速度：12KB/秒 "
// "剩余时间:7秒"; empty when nothing can be said: no speed yet, or less than a second left.
std::string RemainingLabel(int64_t done, int64_t total, int64_t totalBytesPerSecond);
std::string FinishedSizeLabel(int64_t total);          // "文件大小:3.00M"
std::string ElapsedLabel(int64_t milliseconds);        // "总耗时:2.35秒"

// Bytes per second over the last few seconds, from samples of a growing byte count.
class SpeedMeter {
 public:
  explicit SpeedMeter(int64_t spanMilliseconds = 3000) : span_(spanMilliseconds) {}
  // Records `bytes` at `nowMs` (a steady clock) and returns the speed over the span before it;
  // 0 until two samples lie apart in time.
  int64_t Sample(int64_t nowMs, int64_t bytes);
  void Reset() { samples_.clear(); }

 private:
  int64_t span_;
  std::deque<std::pair<int64_t, int64_t>> samples_;  // (time, bytes), oldest first
};
