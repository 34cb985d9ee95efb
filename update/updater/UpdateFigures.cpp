/*
 * Turns byte counts, speeds and times into the progress percentage and the label strings the
 * update window shows. Sizes are shown in mebibytes with two decimals, and speed and remaining
 * time are cut by integer division. SpeedMeter keeps timed samples of a byte count in a deque and
 * reports the average bytes per second over a sliding span.
 */
#include "update/updater/UpdateFigures.h"

#include <cstdio>

namespace {

std::string TwoDecimals(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

std::string Mebibytes(int64_t bytes) { return TwoDecimals(double(bytes) / 1048576.0); }

}  // namespace

int ProgressPercent(int64_t done, int64_t total) {
  if (total <= 0 || done <= 0) return 0;
  // Integer division never rounds up: 999 of 1000 gives 99.
  return done >= total ? 100 : int(done * 100 / total);
}

std::string ProgressLabel(int percent) { return "已下载:" + std::to_string(percent) + "%"; }

std::string SizeLabel(int64_t done, int64_t total) { return Mebibytes(done) + "M/" + Mebibytes(total) + "M"; }

std::string SpeedLabel(int64_t bytesPerSecond) { return "速度：" + std::to_string(bytesPerSecond / 1024) + "KB/秒 "; }

std::string RemainingLabel(int64_t done, int64_t total, int64_t totalBytesPerSecond) {
  if (totalBytesPerSecond <= 0 || done >= total) return "";
  // For example, 500 done of 10000 at 1000 B/s gives 9 seconds.
  const int64_t seconds = (total - done) / totalBytesPerSecond;
  return seconds == 0 ? "" : "剩余时间:" + std::to_string(seconds) + "秒";
}

std::string FinishedSizeLabel(int64_t total) { return "文件大小:" + Mebibytes(total) + "M"; }

std::string ElapsedLabel(int64_t milliseconds) { return "总耗时:" + TwoDecimals(double(milliseconds) / 1000.0) + "秒"; }

int64_t SpeedMeter::Sample(int64_t nowMs, int64_t bytes) {
  // A count that went back (a download started over) makes the old samples meaningless.
  if (!samples_.empty() && bytes < samples_.back().second) samples_.clear();
  samples_.emplace_back(nowMs, bytes);
  while (samples_.size() > 2 && samples_[1].first <= nowMs - span_) samples_.pop_front();
  const auto& [firstTime, firstBytes] = samples_.front();
  if (nowMs <= firstTime) return 0;
  // For example, (9000,100) then (10000,2100) gives 2000*1000/1000 = 2000.
  return (bytes - firstBytes) * 1000 / (nowMs - firstTime);
}
