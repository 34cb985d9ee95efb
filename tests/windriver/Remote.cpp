// Reading the list views, tree views and menus of another process. List-view and tree-view
// records hold pointers, so they are built in memory allocated inside the owner process and
// the answer is read back from there. Menus cannot be read from outside at all under Wine, so
// a hook procedure of ours, loaded into the owner's thread, reads them and writes the items
// to memory shared with the driver.
#include "Drive.h"

#include <commctrl.h>

#include <vector>

#include "DriveHook.h"

// Opens the process owning `owner` with only the memory rights used here and commits `size`
// read-write bytes in it; either step may fail, leaving process_ or remote_ null.
RemoteBuffer::RemoteBuffer(HWND owner, size_t size) {
  DWORD processId = 0;
  GetWindowThreadProcessId(owner, &processId);
  process_ = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId);
  if (process_) remote_ = VirtualAllocEx(process_, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
}

// Frees only what the constructor obtained, the memory before the process handle it belongs to.
RemoteBuffer::~RemoteBuffer() {
  if (remote_) VirtualFreeEx(process_, remote_, 0, MEM_RELEASE);
  if (process_) CloseHandle(process_);
}

// A partial write counts as failure; Address(offset) points into the owner's memory, so offset
// plus size must stay inside the allocation.
bool RemoteBuffer::Write(size_t offset, const void* data, size_t size) {
  SIZE_T written = 0;
  return WriteProcessMemory(process_, Address(offset), data, size, &written) && written == size;
}

bool RemoteBuffer::Read(size_t offset, void* data, size_t size) {
  SIZE_T read = 0;
  return ReadProcessMemory(process_, Address(offset), data, size, &read) && read == size;
}

namespace {

// Each buffer holds one record at offset 0 and its text at kRecordBytes, so the record structs
// used here must fit in 256 bytes or the text would overwrite them.
constexpr size_t kRecordBytes = 256;  // room for the record, then its text
constexpr int kTextChars = 2048;
// 256 + 2048 * 2 = 4352 bytes per buffer on a two-byte wchar_t.
constexpr size_t kBufferBytes = kRecordBytes + kTextChars * sizeof(wchar_t);

std::wstring RemoteText(RemoteBuffer& buffer) {
  // One char more than is read stays zero, so the text is terminated even when the control filled
  // all 2048; a failed read leaves it empty.
  std::vector<wchar_t> text(kTextChars + 1, L'\0');
  buffer.Read(kRecordBytes, text.data(), kTextChars * sizeof(wchar_t));
  return std::wstring(text.data());
}

// The deadline keeps a hung owner from blocking the driver; timeout and failure both give 0, the
// same as a message that itself returned 0.
LRESULT SendTo(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL, kDefaultDeadlineMs, &result)) return 0;
  return LRESULT(result);
}

// Builds the LVITEMW in the owner's memory with pszText pointing at the remote text area, sends
// LVM_GETITEMW and reads the record and text back.
std::wstring ListCell(HWND list, RemoteBuffer& buffer, int row, int column, UINT* state) {
  LVITEMW item = {};
  item.mask = LVIF_TEXT | LVIF_STATE;
  item.iItem = row;
  item.iSubItem = column;
  item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  item.pszText = reinterpret_cast<wchar_t*>(buffer.Address(kRecordBytes));
  item.cchTextMax = kTextChars;
  wchar_t empty = L'\0';
  // The text area is cleared first so a cell that writes no text reads as empty rather than as the
  // previous cell's text.
  buffer.Write(kRecordBytes, &empty, sizeof empty);
  if (!buffer.Write(0, &item, sizeof item) || !SendTo(list, LVM_GETITEMW, 0, LPARAM(buffer.Address()))) return L"";
  buffer.Read(0, &item, sizeof item);
  // The state is asked for only with column 0, since selection belongs to the whole row.
  if (state) *state = item.state;
  return RemoteText(buffer);
}

}  // namespace

Json ReadListView(HWND list) {
  RemoteBuffer buffer(list, kBufferBytes);
  if (!buffer.Valid()) return Json{{"ok", false}, {"error", "cannot reach the list's process"}};
  Json columns = Json::array();
  // Columns are read until LVM_GETCOLUMNW fails past the last one; their count is never asked for.
  for (int column = 0;; ++column) {
    LVCOLUMNW record = {};
    record.mask = LVCF_TEXT | LVCF_WIDTH;
    record.pszText = reinterpret_cast<wchar_t*>(buffer.Address(kRecordBytes));
    record.cchTextMax = kTextChars;
    if (!buffer.Write(0, &record, sizeof record) || !SendTo(list, LVM_GETCOLUMNW, column, LPARAM(buffer.Address()))) break;
    buffer.Read(0, &record, sizeof record);
    columns.push_back({{"text", WideToUtf8(RemoteText(buffer))}, {"width", record.cx}});
  }
  int count = int(SendTo(list, LVM_GETITEMCOUNT, 0, 0));
  Json rows = Json::array();
  Json selected = Json::array();
  // A list whose columns cannot be read still gives one cell per row, column 0.
  size_t cells = columns.empty() ? 1 : columns.size();
  for (int row = 0; row < count; ++row) {
    Json texts = Json::array();
    UINT state = 0;
    for (size_t column = 0; column < cells; ++column) {
      texts.push_back(WideToUtf8(ListCell(list, buffer, row, int(column), column == 0 ? &state : nullptr)));
    }
    // Rows are zero-based, e.g. selecting the second row gives "selected": [1].
    if (state & LVIS_SELECTED) selected.push_back(row);
    rows.push_back(texts);
  }
  // The first visible row, so a test can tell how far the list is scrolled.
  int top = int(SendTo(list, LVM_GETTOPINDEX, 0, 0));
  return Json{{"ok", true}, {"columns", columns}, {"count", count}, {"rows", rows}, {"selected", selected}, {"top", top}};
}

namespace {

struct TreeItem {
  HTREEITEM handle;
  std::wstring text;
  LPARAM value;
  UINT state;
};

// Same remote-record scheme as ListCell, with TVIF_HANDLE naming the item; false when the write or
// the message fails, and `out` is then left untouched.
bool ReadTreeItem(HWND tree, RemoteBuffer& buffer, HTREEITEM handle, TreeItem* out) {
  TVITEMW item = {};
  item.mask = TVIF_HANDLE | TVIF_TEXT | TVIF_STATE | TVIF_PARAM;
  item.hItem = handle;
  item.stateMask = TVIS_EXPANDED | TVIS_SELECTED;
  item.pszText = reinterpret_cast<wchar_t*>(buffer.Address(kRecordBytes));
  item.cchTextMax = kTextChars;
  if (!buffer.Write(0, &item, sizeof item) || !SendTo(tree, TVM_GETITEMW, 0, LPARAM(buffer.Address()))) return false;
  buffer.Read(0, &item, sizeof item);
  *out = TreeItem{handle, RemoteText(buffer), item.lParam, item.state};
  return true;
}

HTREEITEM NextItem(HWND tree, HTREEITEM item, UINT relation) {
  return reinterpret_cast<HTREEITEM>(SendTo(tree, TVM_GETNEXTITEM, relation, LPARAM(item)));
}

// Walks one sibling chain from `first` and recurses into each item's first child, so the JSON
// mirrors the tree depth-first, collapsed branches included; a null `first` gives an empty array,
// and a failed read ends that level with what was read so far.
Json TreeLevel(HWND tree, RemoteBuffer& buffer, HTREEITEM first) {
  Json items = Json::array();
  for (HTREEITEM handle = first; handle; handle = NextItem(tree, handle, TVGN_NEXT)) {
    TreeItem item;
    if (!ReadTreeItem(tree, buffer, handle, &item)) break;
    items.push_back({{"text", WideToUtf8(item.text)},
                     {"value", static_cast<long long>(item.value)},
                     {"expanded", (item.state & TVIS_EXPANDED) != 0},
                     {"selected", (item.state & TVIS_SELECTED) != 0},
                     {"children", TreeLevel(tree, buffer, NextItem(tree, handle, TVGN_CHILD))}});
  }
  return items;
}

}  // namespace

Json ReadTreeView(HWND tree) {
  RemoteBuffer buffer(tree, kBufferBytes);
  if (!buffer.Valid()) return Json{{"ok", false}, {"error", "cannot reach the tree's process"}};
  // One buffer serves the whole walk, reused for every item.
  return Json{{"ok", true}, {"items", TreeLevel(tree, buffer, NextItem(tree, nullptr, TVGN_ROOT))}};
}

// Each step of `path` is an item text at the next level, matched exactly from the roots down, e.g.
// ["我的好友 [2]", "Tom"] finds that root and then Tom among its children; the first sibling with the
// text wins.
bool SelectTreeItem(HWND tree, const Json& path, std::string* error) {
  RemoteBuffer buffer(tree, kBufferBytes);
  if (!buffer.Valid()) {
    *error = "cannot reach the tree's process";
    return false;
  }
  HTREEITEM found = nullptr;
  HTREEITEM first = NextItem(tree, nullptr, TVGN_ROOT);
  for (const Json& step : path) {
    std::wstring wanted = Utf8ToWide(step.get<std::string>());
    found = nullptr;
    for (HTREEITEM handle = first; handle && !found; handle = NextItem(tree, handle, TVGN_NEXT)) {
      TreeItem item;
      if (ReadTreeItem(tree, buffer, handle, &item) && item.text == wanted) found = handle;
    }
    if (!found) {
      *error = "no tree item " + step.get<std::string>();
      return false;
    }
    // The next step searches the found item's children; a leaf gives a null first, so any further
    // step fails.
    first = NextItem(tree, found, TVGN_CHILD);
  }
  // An empty path takes the selection away.
  return Deliver(tree, TVM_SELECTITEM, TVGN_CARET, LPARAM(found), kDefaultDeadlineMs);
}

// MN_GETHMENU asks a popup menu window for its menu; 0 when the window does not answer in time.
HMENU PopupMenuOf(HWND menuWindow) { return reinterpret_cast<HMENU>(SendTo(menuWindow, MN_GETHMENU, 0, 0)); }

namespace {

// Sets the hook on the window's thread, sends it the request and takes the answer from the
// shared memory; the hook is removed again at once.
bool CallDriveHook(HWND windowOfThread, HMENU menu, std::wstring* answer) {
  // The library is loaded here too because SetWindowsHookExW takes the procedure's address and
  // module in this process; the system then maps the same library into the owner's thread.
  HMODULE hookLibrary = LoadLibraryW(kDriveHookLibrary);
  auto procedure = hookLibrary ? reinterpret_cast<HOOKPROC>(reinterpret_cast<void*>(GetProcAddress(hookLibrary, kDriveHookProcedure))) : nullptr;
  if (!procedure) return false;
  // The name is built from our process id, the same id sent to the hook as lParam, so both sides
  // can name the mapping.
  std::wstring mappingName = DriveHookMappingName(GetCurrentProcessId());
  HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kDriveHookMappingBytes,
                                      mappingName.c_str());
  auto* shared = mapping ? static_cast<wchar_t*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0)) : nullptr;
  bool answered = false;
  if (shared) {
    // The marker shows afterwards whether the hook wrote anything, so it must be set before the
    // message is sent.
    shared[0] = kDriveHookUnanswered;
    // Hooks only the owner's thread; WH_CALLWNDPROC sees the messages sent to that thread's
    // windows, including the request below.
    HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, procedure, hookLibrary, GetWindowThreadProcessId(windowOfThread, nullptr));
    if (hook) {
      // SendTo returns once the owner's thread has processed the message or the deadline has
      // passed, so unhooking right after leaves the hook in place only for this request.
      SendTo(windowOfThread, RegisterWindowMessageW(kDriveHookMessage), WPARAM(menu), LPARAM(GetCurrentProcessId()));
      UnhookWindowsHookEx(hook);
      answered = shared[0] != kDriveHookUnanswered;
    }
    // The last char is forced to 0 so assign stops inside the mapping even if the hook filled it
    // completely.
    shared[kDriveHookMappingBytes / sizeof(wchar_t) - 1] = L'\0';
    answer->assign(shared);
    UnmapViewOfFile(shared);
  }
  if (mapping) CloseHandle(mapping);
  return answered;
}

}  // namespace

Json ReadMenu(HWND windowOfThread, HMENU menu, std::string* error) {
  std::wstring text;
  if (!CallDriveHook(windowOfThread, menu, &text)) {
    *error = "the hook in the window's thread did not answer";
    return Json();
  }
  // One line per item: id TAB flags TAB submenu TAB text; flags are s(eparator), p(opup),
  // d(isabled), c(hecked).
  Json result = Json::array();
  size_t start = 0;
  // Lines are split on "\n" and the last may lack one, e.g. "302\td\t0\t禁用" gives id 302, not
  // enabled, submenu 0, text "禁用".
  while (start < text.size()) {
    size_t end = text.find(L'\n', start);
    if (end == std::wstring::npos) end = text.size();
    std::wstring line = text.substr(start, end - start);
    start = end + 1;
    size_t tab1 = line.find(L'\t'), tab2 = line.find(L'\t', tab1 + 1), tab3 = line.find(L'\t', tab2 + 1);
    // Lines with fewer than three tabs, an empty one for example, are skipped; the text after the
    // third tab keeps any further tabs.
    if (tab3 == std::wstring::npos) continue;
    std::wstring flags = line.substr(tab1 + 1, tab2 - tab1 - 1);
    // stoul and stoull throw on a field that is not a number; submenu is the menu handle written
    // as a number.
    result.push_back({{"id", std::stoul(line.substr(0, tab1))},
                      {"separator", flags.find(L's') != std::wstring::npos},
                      {"popup", flags.find(L'p') != std::wstring::npos},
                      {"enabled", flags.find(L'd') == std::wstring::npos},
                      {"checked", flags.find(L'c') != std::wstring::npos},
                      {"submenu", std::stoull(line.substr(tab2 + 1, tab3 - tab2 - 1))},
                      {"text", WideToUtf8(line.substr(tab3 + 1))}});
  }
  return result;
}
