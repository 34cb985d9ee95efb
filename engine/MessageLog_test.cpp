/*
 * Tests the message log model and its text helpers with gtest. They cover time packing and
 * formatting, numbering across clears, and the notices listeners get. They also cover concurrent
 * adds, listeners reading back and calling into the model, the entry view and clipboard copy, and
 * export names and contents. At builds a LocalTime whose seconds default to zero.
 */
#include "engine/MessageLog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "engine/EngineTestSupport.h"
#include "zuvo/platform/Clipboard.h"

namespace {

LocalTime At(int year, int month, int day, int hour, int minute, int second = 0) {
  LocalTime time;
  time.year = year, time.month = month, time.day = day;
  time.hour = hour, time.minute = minute, time.second = second;
  return time;
}

TEST(MessageLog, TimeTextHasNoLeadingZeros) {
  struct Case {
    LocalTime time;
    const char* text;
  } const kCases[] = {
      {At(2014, 7, 3, 9, 5, 42), "9:5 2014/7/3"},
      {At(2014, 12, 31, 23, 59), "23:59 2014/12/31"},
      {At(2015, 1, 1, 0, 0), "0:0 2015/1/1"},
  };
  // Each time is packed and unpacked before formatting, so the 42 seconds of the first case are
  // dropped.
  for (const Case& c : kCases) EXPECT_EQ(FormatLogTime(ToLogTime(c.time)), c.text);
}

TEST(MessageLog, RowsAreNumberedNewestFirstAndListenersHearOfAddsAndClearing) {
  MessageLog log;
  std::vector<std::string> notices;
  LogListener listener;
  listener.rowsAdded = [&notices](uint64_t generation, uint64_t last) {
    notices.push_back("added " + std::to_string(generation) + ":" + std::to_string(last));
  };
  listener.cleared = [&notices](uint64_t generation) { notices.push_back("cleared " + std::to_string(generation)); };
  int id = log.AddListener(listener);
  // Seconds 1 and 59 fall in one minute, so the packed times compare equal below.
  EXPECT_EQ(log.AddLogLineAt("系统", "一", At(2014, 7, 3, 9, 5, 1)), 1u);
  EXPECT_EQ(log.AddLogLineAt("消息", "二", At(2014, 7, 3, 9, 5, 59)), 2u);
  LogRow row;
  ASSERT_TRUE(log.RowAt(0, &row));
  EXPECT_EQ(row.source, "消息");
  EXPECT_EQ(row.content, "二");
  ASSERT_TRUE(log.RowAt(1, &row));
  EXPECT_EQ(row.content, "一");
  EXPECT_FALSE(log.RowAt(2, &row));
  ASSERT_TRUE(log.RowByNumber(1, &row));
  EXPECT_EQ(row.content, "一");
  EXPECT_FALSE(log.RowByNumber(3, &row));
  // Same minute, same time text.
  EXPECT_EQ(FormatLogTime(log.Rows()[0].time), FormatLogTime(log.Rows()[1].time));

  log.ClearLog();
  EXPECT_EQ(log.RowCount(), 0u);
  EXPECT_EQ(log.AddLogLine("系统", "三"), 3u);  // numbers go on across a clear
  LogExtent extent = log.Extent();
  EXPECT_EQ(extent.generation, 2u);
  EXPECT_EQ(extent.firstNumber, 3u);
  EXPECT_EQ(extent.RowCount(), 1u);
  // After removal the fourth add is not heard, so the notices end at added 2:3.
  log.RemoveListener(id);
  log.AddLogLine("系统", "四");
  EXPECT_EQ(notices, (std::vector<std::string>{"added 1:1", "added 1:2", "cleared 2", "added 2:3"}));
}

// The console's way of reading: keep the last number shown, read the rows after it.
TEST(MessageLog, AListenerReadingBackSeesEveryRowOnceInTheModelsOrder) {
  MessageLog log;
  std::mutex shownMutex;
  std::vector<std::string> shown;
  uint64_t lastShown = 0;
  std::atomic<int> missing{0};
  LogListener listener;
  // Notices run on four threads at once and out of order; holding shownMutex around CopyRowsAfter
  // and the append copies each row once and in number order.
  listener.rowsAdded = [&](uint64_t, uint64_t last) {
    LogRow row;
    if (!log.RowByNumber(last, &row)) ++missing;  // the row told of is in the model
    std::vector<LogRow> rows;
    std::lock_guard<std::mutex> lock(shownMutex);
    lastShown = log.CopyRowsAfter(lastShown, &rows);
    for (const LogRow& added : rows) shown.push_back(added.content);
  };
  int id = log.AddListener(listener);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&log, t] {
      for (int i = 0; i < 500; ++i) log.AddLogLine("消息", std::to_string(t) + ":" + std::to_string(i));
    });
  }
  for (std::thread& thread : threads) thread.join();
  log.RemoveListener(id);

  std::vector<std::string> stored;
  // Rows() is newest first; inserting at the front restores the oldest-first order of `shown`.
  for (const LogRow& row : log.Rows()) stored.insert(stored.begin(), row.content);
  ASSERT_EQ(stored.size(), 2000u);
  EXPECT_EQ(shown, stored);
  EXPECT_EQ(missing.load(), 0);
}

TEST(MessageLog, ALateNoticeAfterAClearBringsNoOldRowBack) {
  MessageLog log;
  std::vector<std::pair<uint64_t, uint64_t>> notices;
  LogListener listener;
  listener.rowsAdded = [&notices](uint64_t generation, uint64_t last) { notices.emplace_back(generation, last); };
  log.AddListener(listener);
  log.AddLogLine("系统", "旧一");
  log.AddLogLine("系统", "旧二");
  // The notice for row 2 of generation 1, replayed after the clear.
  const std::pair<uint64_t, uint64_t> late = notices.back();
  log.ClearLog();
  log.AddLogLine("系统", "新");

  // A view reading for the late notice finds the old generation gone and only the new row.
  EXPECT_NE(late.first, log.Generation());
  LogRow row;
  EXPECT_FALSE(log.RowByNumber(late.second, &row));
  EXPECT_FALSE(log.RowByNumber(1, &row));
  std::vector<LogRow> rows;
  // Row 3 is the only row held, so starting below firstNumber_ copies just it.
  EXPECT_EQ(log.CopyRowsAfter(0, &rows), 3u);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].content, "新");
  rows.clear();
  // The stale number 2 also lies below firstNumber_ 3 and copies only the new row.
  EXPECT_EQ(log.CopyRowsAfter(late.second, &rows), 3u);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].content, "新");
}

// A window that inserts rows synchronously: the listener hands the work to another thread
// (the window thread) and waits for it, and that thread adds a row of its own meanwhile.
// The listener also adds, clears and reads on its own thread. Nothing may wait for a lock
// held around the listener.
TEST(MessageLog, AListenerCallingBackIntoTheModelDoesNotDeadlock) {
  MessageLog log;
  std::atomic<bool> inside{false};
  LogListener listener;
  listener.rowsAdded = [&](uint64_t, uint64_t last) {
    // Only the first notice does the work; the nested adds notify again and return here at once.
    if (inside.exchange(true)) return;
    std::thread windowThread([&log, last] {
      log.AddLogLine("系统", "窗口线程");
      LogRow row;
      EXPECT_TRUE(log.RowByNumber(last, &row));
    });
    // Joining inside the listener would hang if the window thread's add needed a lock held around
    // this call.
    windowThread.join();
    log.AddLogLine("系统", "同一线程");
    // Row 1 from the outer add, 2 from the window thread, 3 from here.
    EXPECT_EQ(log.RowCount(), 3u);
    log.ClearLog();
  };
  log.AddListener(listener);
  log.AddLogLine("消息", "第一");
  // The clear inside the listener ran before the first add returned; three rows cleared from
  // firstNumber_ 1 leave 4.
  EXPECT_EQ(log.RowCount(), 0u);
  EXPECT_EQ(log.Extent().firstNumber, 4u);
}

TEST(MessageLog, RowsFromManyThreadsAreAllKeptWhole) {
  MessageLog log;
  std::vector<std::thread> threads;
  for (int t = 0; t < 5; ++t) {
    threads.emplace_back([&log, t] {
      for (int i = 0; i < 200; ++i) log.AddLogLine("消息", std::to_string(t) + ":" + std::to_string(i));
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::vector<LogRow> rows = log.Rows();
  ASSERT_EQ(rows.size(), 1000u);
  std::vector<int> lastSeen(5, 200);  // newest first: each thread's numbers fall
  for (const LogRow& row : rows) {
    // Content is "t:i", so the first byte names the thread and the text after the colon its count.
    int thread = row.content[0] - '0';
    int number = std::stoi(row.content.substr(2));
    // Each thread adds in i order, so read newest first its i must fall; a lost, doubled or
    // reordered row breaks this.
    EXPECT_LT(number, lastSeen[thread]);
    lastSeen[thread] = number;
  }
}

TEST(MessageLog, EntryViewAndClipboardText) {
  LogRow row{"消息", "第一行[br]第二行", ToLogTime(At(2014, 7, 3, 9, 5))};
  LogEntryView view = DescribeLogEntry(row);
  EXPECT_EQ(view.title, "消息 9:5 2014/7/3");
  EXPECT_EQ(view.text, "第一行[br]第二行\r\n\r\n--- 是否复制以上内容？");
  EXPECT_EQ(view.clipboardText, "消息 9:5 2014/7/3\r\n\t第一行[br]第二行");

  // No copies nothing and returns false; Yes copies the clipboard text, read back below.
  EXPECT_FALSE(ShowLogEntry(row, [](const std::string&, const std::string&) { return false; }));
  ASSERT_TRUE(ShowLogEntry(row, [](const std::string&, const std::string&) { return true; }));
  std::string clipboard;
  ASSERT_TRUE(GetClipboardText(&clipboard));
  EXPECT_EQ(clipboard, view.clipboardText);
}

TEST(MessageLog, ExportFileNamesDropTrailingZeroFields) {
  struct Case {
    LocalTime time;
    const char* stem;
  } const kCases[] = {
      {At(2014, 7, 3, 9, 5, 7), "2014年7月3日9时5分7秒"},
      {At(2014, 7, 3, 9, 5, 0), "2014年7月3日9时5分"},
      {At(2014, 7, 3, 10, 0, 0), "2014年7月3日10时"},
      {At(2014, 7, 3, 0, 0, 0), "2014年7月3日"},
      {At(2014, 7, 3, 0, 0, 9), "2014年7月3日0时0分9秒"},
  };
  for (const Case& c : kCases) EXPECT_EQ(LogExportFileStem(c.time), c.stem);
}

TEST(MessageLog, ExportWritesNewestFirstAndReplacesTheSameName) {
  TestRunDirectory run;
  MessageLog log;
  log.AddLogLineAt("系统", "旧", At(2014, 7, 3, 9, 5));
  log.AddLogLineAt("验证", "新", At(2014, 7, 3, 10, 0));
  LocalTime now = At(2014, 7, 3, 10, 0, 0);
  LogExportResult first = ExportLog(log, run.path(), "10001", now);
  ASSERT_TRUE(first.written);
  // now is 10:00:00, so the stem keeps only the hour.
  EXPECT_EQ(first.path, run.path() + "\\Userdata\\10001\\Messagelog\\2014年7月3日10时.log");
  EXPECT_EQ(first.message, "导出“" + first.path + "”成功。");
  // The later-added row comes first, and each time has lost its seconds.
  EXPECT_EQ(run.Read(first.path), "验证\t10:0 2014/7/3\t新\r\n系统\t9:5 2014/7/3\t旧\r\n");

  log.ClearLog();
  log.AddLogLineAt("系统", "只此一行", At(2014, 7, 3, 10, 0));
  // The same now gives the same name, and the file is replaced, not appended to.
  ASSERT_TRUE(ExportLog(log, run.path(), "10001", now).written);
  EXPECT_EQ(run.Read(first.path), "系统\t10:0 2014/7/3\t只此一行\r\n");
}

TEST(MessageLog, ExportThatCannotWriteSaysSo) {
  TestRunDirectory run;
  // A file in place of the Userdata folder makes creating the folder tree fail.
  ASSERT_TRUE(ReplaceWholeFile(run.path() + "\\Userdata", "a file where the folder should be"));
  MessageLog log;
  log.AddLogLine("系统", "行");
  LogExportResult result = ExportLog(log, run.path(), "10001", At(2014, 7, 3, 9, 5, 7));
  EXPECT_FALSE(result.written);
  EXPECT_EQ(result.message, "导出“" + result.path + "”失败。");
}

}  // namespace
