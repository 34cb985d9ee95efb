#include "app/win32/MessageView.h"

#include <commctrl.h>

#include <iterator>

#include "ui/Dpi.h"
#include "ui/WideText.h"

namespace {

struct ColumnEntry {
  const char* title;
  int width;  // at 96 dpi; the last column is fitted
};
const ColumnEntry kColumns[] = {{"消息标题", 70}, {"消息时间", 110}, {"消息内容", 300}};

}  // namespace

bool MessageView::Create(HWND parent, int id) {
  const DWORD style = WS_CHILD | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_OWNERDATA | LVS_SINGLESEL |
                      LVS_SHOWSELALWAYS;
  list_ = CreateWindowExW(0, WC_LISTVIEWW, L"", style, 0, 0, 0, 0, parent,
                          reinterpret_cast<HMENU>(INT_PTR(id)), GetModuleHandleW(nullptr), nullptr);
  if (!list_) return false;
  ListView_SetExtendedListViewStyle(list_, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
  const int dpi = WindowDpi(parent);
  for (int i = 0; i < int(std::size(kColumns)); ++i) {
    std::wstring title = GbkToWide(kColumns[i].title);
    LVCOLUMNW column = {};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = title.data();
    column.cx = ScaleForDpi(kColumns[i].width, dpi);
    ListView_InsertColumn(list_, i, &column);
  }
  LogListener listener;
  listener.rowsAdded = [this](uint64_t, uint64_t) { ScheduleRefresh(); };
  listener.cleared = [this](uint64_t) { ScheduleRefresh(); };
  listenerId_ = log_.AddListener(std::move(listener));
  Refresh();
  return true;
}

void MessageView::Detach() {
  if (listenerId_ == 0) return;
  log_.RemoveListener(listenerId_);
  listenerId_ = 0;
}

void MessageView::ScheduleRefresh() {
  // One refresh in the queue at a time: it reads whatever the model holds when it runs.
  if (refreshPending_.exchange(true)) return;
  if (!poster_.Post([this] { Refresh(); })) refreshPending_ = false;
}

void MessageView::Refresh() {
  refreshPending_ = false;
  const LogExtent extent = log_.Extent();
  // The selection follows its row, which moves down as newer rows arrive on top.
  const int selected = ListView_GetNextItem(list_, -1, LVNI_SELECTED);
  uint64_t selectedNumber = 0;
  if (selected >= 0 && extent.generation == shown_.generation) selectedNumber = shown_.lastNumber - uint64_t(selected);
  if (extent.generation == shown_.generation && extent.lastNumber == shown_.lastNumber &&
      extent.firstNumber == shown_.firstNumber) {
    return;
  }
  shown_ = extent;
  ListView_SetItemCountEx(list_, int(extent.RowCount()), 0);
  if (selectedNumber >= extent.firstNumber && selectedNumber <= extent.lastNumber) {
    const int index = int(extent.lastNumber - selectedNumber);
    ListView_SetItemState(list_, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_SetItemState(list_, index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  }
  InvalidateRect(list_, nullptr, FALSE);
}

void MessageView::FitColumns() {
  RECT client;
  GetClientRect(list_, &client);
  const int rest = client.right - ListView_GetColumnWidth(list_, 0) - ListView_GetColumnWidth(list_, 1) - 5;
  ListView_SetColumnWidth(list_, 2, rest > 0 ? rest : 0);
}

void MessageView::FillCell(NMLVDISPINFOW& info) {
  if (!(info.item.mask & LVIF_TEXT)) return;
  LogRow row;
  const uint64_t number = shown_.lastNumber - uint64_t(info.item.iItem);
  if (info.item.iItem < 0 || uint64_t(info.item.iItem) >= shown_.RowCount() || !log_.RowByNumber(number, &row)) {
    cellText_.clear();
  } else if (info.item.iSubItem == 0) {
    cellText_ = GbkToWide(row.source);
  } else if (info.item.iSubItem == 1) {
    cellText_ = GbkToWide(FormatLogTime(row.time));
  } else {
    cellText_ = GbkToWide(row.content);
  }
  info.item.pszText = cellText_.data();
}

bool MessageView::OnNotify(const NMHDR& header, LRESULT* result) {
  if (header.hwndFrom != list_) return false;
  if (header.code == LVN_GETDISPINFOW) {
    FillCell(*reinterpret_cast<NMLVDISPINFOW*>(const_cast<NMHDR*>(&header)));
    *result = 0;
    return true;
  }
  return false;
}

bool MessageView::SelectedRow(LogRow* row) const {
  const int selected = ListView_GetNextItem(list_, -1, LVNI_SELECTED);
  if (selected < 0 || uint64_t(selected) >= shown_.RowCount()) return false;
  return log_.RowByNumber(shown_.lastNumber - uint64_t(selected), row);
}
