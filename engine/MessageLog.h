// The message view's model, the one truth every view reads. Rows may be added from any
// thread; each gets the next number, so the model's order is the order of the numbers.
// Listeners are only told that rows up to a number were added, or that the model was
// cleared, and read what they show from the model, so a view never shows a row the model
// does not hold, and never in another order.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "zuvo/platform/ThreadAnnotations.h"
#include "zuvo/platform/Clock.h"

// Minute resolution, packed so a row costs four bytes of time.
struct LogTime {
  uint32_t packed = 0;  // year:12 month:4 day:5 hour:5 minute:6
};
LogTime ToLogTime(const LocalTime& time);
LocalTime FromLogTime(LogTime time);
// "9:5 2014/7/3": hour:minute year/month/day without leading zeros.
std::string FormatLogTime(LogTime time);

struct LogRow {
  std::string source;
  std::string content;
  LogTime time;
};

// What the model holds: the rows numbered firstNumber to lastNumber, none when lastNumber is
// below firstNumber. Numbers start at 1 and keep rising across clears; a clear starts a new
// generation whose first number is one above the last number ever given.
struct LogExtent {
  uint64_t generation = 1;
  uint64_t firstNumber = 1;
  uint64_t lastNumber = 0;
  size_t RowCount() const { return size_t(lastNumber + 1 - firstNumber); }
};

// Called with no lock held, on the thread that added or cleared, possibly on several threads
// at once and in another order than the rows: a notice only says that the model changed, so
// a listener reads the rows it shows from the model (it may call any reading function). A
// listener must not block: no waiting for another thread and no synchronous call into a
// window thread, since the start button and the plug-in rebinding wait for threads that are
// adding rows. Unset functions are skipped.
struct LogListener {
  // Rows up to `lastNumber` of `generation` are in the model.
  std::function<void(uint64_t generation, uint64_t lastNumber)> rowsAdded;
  // The model was emptied; `generation` is the new one.
  std::function<void(uint64_t generation)> cleared;
};

class MessageLog {
 public:
  // Inserts a row at the top with the current local time; returns its number.
  uint64_t AddLogLine(std::string_view source, std::string_view content);
  uint64_t AddLogLineAt(std::string_view source, std::string_view content, const LocalTime& time);
  void ClearLog();

  // Reading. A view that must stay steady while rows arrive keeps the extent it showed and
  // reads by number (its row i, newest first, is lastNumber - i).
  LogExtent Extent() const;
  uint64_t Generation() const;
  size_t RowCount() const;
  // Row 0 is the newest. False when `index` is past the end.
  bool RowAt(size_t index, LogRow* row) const;
  // False when the row is not held (cleared, or not added yet).
  bool RowByNumber(uint64_t number, LogRow* row) const;
  // Appends the rows numbered above `number`, oldest first; returns the number of the last
  // row held (`number` when none is above it).
  uint64_t CopyRowsAfter(uint64_t number, std::vector<LogRow>* rows) const;
  // Newest first.
  std::vector<LogRow> Rows() const;

  // The id is for RemoveListener.
  int AddListener(LogListener listener);
  // Waits for the listener's calls in progress; afterwards it is not called again. Never
  // from inside the listener itself, which would wait for its own call.
  void RemoveListener(int id);

 private:
  struct Subscription {
    int id;
    std::shared_ptr<const LogListener> listener;
    int callsInProgress;
    bool removed;  // no call starts any more; erased once callsInProgress is 0
  };
  // Calls `notify` for every listener, without any lock held.
  void NotifyListeners(const std::function<void(const LogListener& listener)>& notify);
  // A call of the listener is in progress on some thread.
  bool ListenerCalled(int id) const ZUVO_REQUIRES(listenersMutex_);

  mutable Mutex rowsMutex_;
  std::deque<LogRow> rows_ ZUVO_GUARDED_BY(rowsMutex_);  // oldest first, numbered from firstNumber_
  uint64_t firstNumber_ ZUVO_GUARDED_BY(rowsMutex_) = 1;
  uint64_t generation_ ZUVO_GUARDED_BY(rowsMutex_) = 1;
  Mutex listenersMutex_;
  std::condition_variable_any listenerCallEnded_;
  std::vector<Subscription> listeners_ ZUVO_GUARDED_BY(listenersMutex_);
  int nextListenerId_ ZUVO_GUARDED_BY(listenersMutex_) = 1;
};

// What "查看" shows for a row and what it copies on Yes.
struct LogEntryView {
  std::string title;          // source + " " + time
  std::string text;           // content + "\r\n\r\n--- 是否复制以上内容？"
  std::string clipboardText;  // source + " " + time + CR LF + TAB + content
};
LogEntryView DescribeLogEntry(const LogRow& row);
// Asks through `askYesNo(title, text)` and puts the clipboard text on the clipboard on Yes.
// True when the text was copied.
bool ShowLogEntry(const LogRow& row,
                  const std::function<bool(const std::string& title, const std::string& text)>& askYesNo);

// "2014年7月3日9时5分7秒", dropping the trailing zero fields as the export names do.
std::string LogExportFileStem(const LocalTime& time);

struct LogExportResult {
  bool written = false;
  std::string path;     // run directory + "\Userdata\" + QQ + "\Messagelog\" + stem + ".log"
  std::string message;  // for the "提示" box: success, or why it failed
};
// Writes every row, newest first, as source TAB time TAB content CR LF; replaces a file of
// the same name.
LogExportResult ExportLog(const MessageLog& log, std::string_view runDirectory,
                          std::string_view qqNumber, const LocalTime& now);
