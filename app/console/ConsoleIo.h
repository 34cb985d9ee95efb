// The console's terminal: lines out (converted by the platform's terminal text), one
// writer at a time, and standard input read on its own thread so that the main loop
// and the captcha prompt can wait for a line and still notice Ctrl-C or a closed terminal.
#pragma once
#include <condition_variable>
#include <deque>
#include <string>
#include <string_view>

#include "zuvo/platform/Terminal.h"
#include "zuvo/platform/ThreadAnnotations.h"

// Any thread. A line end is added; "\r\n" inside the text becomes a plain line end.
void WriteOutputLine(std::string_view gbk);
void WriteErrorLine(std::string_view gbk);
// A message box as the windowed program would show it: title, then the text.
void WriteMessageBox(std::string_view title, std::string_view text);

// StopRequested turns true once Ctrl-C, SIGTERM or the terminal's close arrives.
void InstallStopSignals();
bool StopRequested();

enum class LineWait { kLine, kEnd, kStopped };

// Standard input, one GBK line at a time.
class InputLines {
 public:
  // Starts the reader thread; it stays blocked in the read until input ends.
  void Start();
  // Waits for the next line, the end of input or a stop signal.
  LineWait Next(std::string* line);

 private:
  void ReadAll();
  Mutex mutex_;
  std::condition_variable_any changed_;
  std::deque<std::string> lines_ ZUVO_GUARDED_BY(mutex_);
  bool ended_ ZUVO_GUARDED_BY(mutex_) = false;
};
