// The message view: a virtual report list over the message log's model. It keeps no row of
// its own: the list asks for each visible cell and the view reads it from the model by
// number. Rows from any number of threads reach it as one pending "refresh" at a time, so a
// burst never floods the window's queue. Window thread, except where said.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <string>

#include "engine/MessageLog.h"
#include "ui/WindowJobs.h"

class MessageView {
 public:
  MessageView(MessageLog& log, JobPoster poster) : log_(log), poster_(std::move(poster)) {}
  ~MessageView() { Detach(); }
  MessageView(const MessageView&) = delete;
  MessageView& operator=(const MessageView&) = delete;

  // Makes the list control inside `parent` and starts listening to the model.
  bool Create(HWND parent, int id);
  // Stops listening; waits for a listener call in progress on another thread.
  void Detach();
  HWND Handle() const { return list_; }

  // The third column takes the width left by the first two, minus 5.
  void FitColumns();
  // WM_NOTIFY from the list; true when handled.
  bool OnNotify(const NMHDR& header, LRESULT* result);
  // The selected row, read from the model; false when none is selected.
  bool SelectedRow(LogRow* row) const;
  // Shows what the model holds now (the listener's posted job, also for tests).
  void Refresh();

 private:
  void ScheduleRefresh();  // any thread
  void FillCell(NMLVDISPINFOW& info);

  MessageLog& log_;
  JobPoster poster_;
  HWND list_ = nullptr;
  int listenerId_ = 0;
  std::atomic<bool> refreshPending_{false};
  LogExtent shown_{1, 1, 0};   // the rows the list shows: index i is number shown_.lastNumber - i
  std::wstring cellText_;      // the text of the cell last asked for, valid until the next ask
};
