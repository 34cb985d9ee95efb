/*
 * Keeps the message log: rows sit oldest first in a deque guarded by rowsMutex_ and numbered from
 * firstNumber_, while listeners sit in a list guarded by listenersMutex_. Each add or clear
 * changes the rows and reads its generation and number under the row lock. It then calls listeners
 * with no lock held, so a listener may read back, add or clear. Per-subscription call counts let
 * RemoveListener wait for calls in progress. The free functions pack times to minutes and build
 * the view, clipboard and export text.
 */
#include "engine/MessageLog.h"

#include <cstdio>

#include "zuvo/platform/Clipboard.h"
#include "zuvo/platform/File.h"

LogTime ToLogTime(const LocalTime& time) {
  // Seconds are dropped, so 9:05:01 and 9:05:59 pack to the same value; each field is masked to
  // its width before shifting, so it cannot spill into its neighbour.
  LogTime packed;
  packed.packed = (uint32_t(time.year) & 0xFFF) << 20 | (uint32_t(time.month) & 0xF) << 16 |
                  (uint32_t(time.day) & 0x1F) << 11 | (uint32_t(time.hour) & 0x1F) << 6 |
                  (uint32_t(time.minute) & 0x3F);
  return packed;
}

LocalTime FromLogTime(LogTime time) {
  LocalTime local;
  local.year = int(time.packed >> 20 & 0xFFF);
  local.month = int(time.packed >> 16 & 0xF);
  local.day = int(time.packed >> 11 & 0x1F);
  local.hour = int(time.packed >> 6 & 0x1F);
  local.minute = int(time.packed & 0x3F);
  return local;
}

std::string FormatLogTime(LogTime time) {
  LocalTime t = FromLogTime(time);
  char text[48];
  std::snprintf(text, sizeof text, "%d:%d %d/%d/%d", t.hour, t.minute, t.year, t.month, t.day);
  return text;
}

uint64_t MessageLog::AddLogLine(std::string_view source, std::string_view content) {
  return AddLogLineAt(source, content, LocalTimeNow());
}

uint64_t MessageLog::AddLogLineAt(std::string_view source, std::string_view content,
                                  const LocalTime& time) {
  LogRow row{std::string(source), std::string(content), ToLogTime(time)};
  uint64_t generation, number;
  {
    MutexLock lock(rowsMutex_);
    rows_.push_back(std::move(row));
    generation = generation_;
    // The new row is last in rows_, so its number is firstNumber_ plus its index: with
    // firstNumber_ 3 and one earlier row it gets 4.
    number = firstNumber_ + rows_.size() - 1;
  }
  // Runs after the lock is released, with values read under it, so another thread's notice for a
  // later row may arrive first; listeners read the rows themselves.
  NotifyListeners([generation, number](const LogListener& listener) {
    if (listener.rowsAdded) listener.rowsAdded(generation, number);
  });
  return number;
}

void MessageLog::ClearLog() {
  std::deque<LogRow> old;
  uint64_t generation;
  {
    MutexLock lock(rowsMutex_);
    // The next add gets one above the last number given: with firstNumber_ 1 and two rows held, it
    // becomes 3.
    firstNumber_ += rows_.size();
    old.swap(rows_);
    generation = ++generation_;
  }
  NotifyListeners([generation](const LogListener& listener) {
    if (listener.cleared) listener.cleared(generation);
  });
}

LogExtent MessageLog::Extent() const {
  MutexLock lock(rowsMutex_);
  // With no rows lastNumber is firstNumber_ - 1, which cannot wrap since firstNumber_ starts at 1;
  // LogExtent::RowCount then gives 0.
  return {generation_, firstNumber_, firstNumber_ + rows_.size() - 1};
}

uint64_t MessageLog::Generation() const {
  MutexLock lock(rowsMutex_);
  return generation_;
}

size_t MessageLog::RowCount() const {
  MutexLock lock(rowsMutex_);
  return rows_.size();
}

bool MessageLog::RowAt(size_t index, LogRow* row) const {
  MutexLock lock(rowsMutex_);
  if (index >= rows_.size()) return false;
  *row = rows_[rows_.size() - 1 - index];
  return true;
}

bool MessageLog::RowByNumber(uint64_t number, LogRow* row) const {
  MutexLock lock(rowsMutex_);
  // The first test keeps the subtraction from wrapping; with firstNumber_ 3 and one row, numbers 1
  // and 4 fail and 3 reads rows_[0].
  if (number < firstNumber_ || number - firstNumber_ >= rows_.size()) return false;
  *row = rows_[size_t(number - firstNumber_)];
  return true;
}

uint64_t MessageLog::CopyRowsAfter(uint64_t number, std::vector<LogRow>* rows) const {
  MutexLock lock(rowsMutex_);
  const uint64_t lastNumber = firstNumber_ + rows_.size() - 1;
  if (rows_.empty() || number >= lastNumber) return number;
  // A number from before the last clear is below firstNumber_, so copying starts at the oldest
  // held row: with firstNumber_ 3 and one row, asking after 2 copies row 3 and returns 3.
  size_t from = number < firstNumber_ ? 0 : size_t(number + 1 - firstNumber_);
  rows->insert(rows->end(), rows_.begin() + from, rows_.end());
  return lastNumber;
}

std::vector<LogRow> MessageLog::Rows() const {
  MutexLock lock(rowsMutex_);
  return std::vector<LogRow>(rows_.rbegin(), rows_.rend());
}

int MessageLog::AddListener(LogListener listener) {
  MutexLock lock(listenersMutex_);
  int id = nextListenerId_++;
  // The shared_ptr lets NotifyListeners hold its own reference, which stays valid while listeners_
  // grows and moves its elements.
  listeners_.push_back({id, std::make_shared<const LogListener>(std::move(listener)), 0, false});
  return id;
}

void MessageLog::RemoveListener(int id) {
  MutexLock lock(listenersMutex_);
  for (Subscription& subscription : listeners_) {
    // Marking first stops new calls from starting; the wait below releases listenersMutex_, so
    // finishing calls can count down and notify. An unknown id changes nothing.
    if (subscription.id == id) subscription.removed = true;
  }
  while (ListenerCalled(id)) listenerCallEnded_.wait(listenersMutex_);
  for (auto it = listeners_.begin(); it != listeners_.end(); ++it) {
    if (it->id == id) {
      listeners_.erase(it);
      return;
    }
  }
}

bool MessageLog::ListenerCalled(int id) const {
  for (const Subscription& subscription : listeners_) {
    if (subscription.id == id && subscription.callsInProgress > 0) return true;
  }
  return false;
}

void MessageLog::NotifyListeners(const std::function<void(const LogListener& listener)>& notify) {
  std::vector<std::pair<int, std::shared_ptr<const LogListener>>> calls;
  {
    MutexLock lock(listenersMutex_);
    for (Subscription& subscription : listeners_) {
      if (subscription.removed) continue;
      ++subscription.callsInProgress;
      calls.emplace_back(subscription.id, subscription.listener);
    }
  }
  if (calls.empty()) return;
  // No lock is held here, so a listener may call any MessageLog method; an add from inside nests
  // another NotifyListeners and raises the count again.
  for (const auto& call : calls) notify(*call.second);
  MutexLock lock(listenersMutex_);
  for (Subscription& subscription : listeners_) {
    for (const auto& call : calls) {
      if (call.first == subscription.id) --subscription.callsInProgress;
    }
  }
  listenerCallEnded_.notify_all();
}

LogEntryView DescribeLogEntry(const LogRow& row) {
  std::string heading = row.source + " " + FormatLogTime(row.time);
  return {heading, row.content + "\r\n\r\n--- 是否复制以上内容？", heading + "\r\n\t" + row.content};
}

bool ShowLogEntry(const LogRow& row,
                  const std::function<bool(const std::string& title, const std::string& text)>& askYesNo) {
  LogEntryView view = DescribeLogEntry(row);
  if (!askYesNo || !askYesNo(view.title, view.text)) return false;
  return SetClipboardText(view.clipboardText);
}

std::string LogExportFileStem(const LocalTime& t) {
  char text[128];
  int used = std::snprintf(text, sizeof text, "%d年%d月%d日", t.year, t.month, t.day);
  // The first nonzero field from seconds upward decides how much time is kept, and fields above it
  // print even when zero: 0:00:09 gives 0时0分9秒, 10:00:00 only 10时.
  if (t.second != 0) {
    std::snprintf(text + used, sizeof text - used, "%d时%d分%d秒", t.hour, t.minute, t.second);
  } else if (t.minute != 0) {
    std::snprintf(text + used, sizeof text - used, "%d时%d分", t.hour, t.minute);
  } else if (t.hour != 0) {
    std::snprintf(text + used, sizeof text - used, "%d时", t.hour);
  }
  return text;
}

LogExportResult ExportLog(const MessageLog& log, std::string_view runDirectory,
                          std::string_view qqNumber, const LocalTime& now) {
  LogExportResult result;
  std::string folder = std::string(runDirectory) + "\\Userdata\\" + std::string(qqNumber) + "\\Messagelog";
  result.path = folder + "\\" + LogExportFileStem(now) + ".log";
  std::string content;
  for (const LogRow& row : log.Rows()) {
    content.append(row.source).append("\t").append(FormatLogTime(row.time)).append("\t");
    content.append(row.content).append("\r\n");
  }
  // The file is tried only once the folder tree exists; either failure gives written false, and
  // the message names the path either way.
  result.written = CreateFolderTree(folder) && ReplaceWholeFile(result.path, content);
  result.message = result.written ? "导出“" + result.path + "”成功。"
                                  : "导出“" + result.path + "”失败。";
  return result;
}
