// zuvo-drive: drives the windows of another process for the end-to-end tests. Each command is
// one JSON object (UTF-8) and gets one JSON line back: {"ok":true,...} or {"ok":false,"error":...}.
#pragma once
#include <windows.h>

#include <nlohmann/json.hpp>

#include <string>

using Json = nlohmann::json;

// Generous: it only stops a hung test.
constexpr DWORD kDefaultDeadlineMs = 30000;

std::string WideToUtf8(const std::wstring& wide);
std::wstring Utf8ToWide(const std::string& utf8);

// The text of a window of any process, through a sent WM_GETTEXT (edits answer with their content).
std::wstring ReadText(HWND window);
std::wstring ClassOf(HWND window);
Json WindowRecord(HWND window);

// Sends `message` and waits until the receiver has handled it, or until its thread opened a new
// window (a modal dialog or a menu keeps the handler running), or the deadline passed. True
// when the handler finished.
bool Deliver(HWND target, UINT message, WPARAM wParam, LPARAM lParam, DWORD deadlineMs);

// Memory in another process for list-view and tree-view records; freed by the destructor.
class RemoteBuffer {
 public:
  RemoteBuffer(HWND owner, size_t size);
  ~RemoteBuffer();
  RemoteBuffer(const RemoteBuffer&) = delete;
  RemoteBuffer& operator=(const RemoteBuffer&) = delete;

  bool Valid() const { return remote_ != nullptr; }
  char* Address(size_t offset = 0) const { return static_cast<char*>(remote_) + offset; }
  bool Write(size_t offset, const void* data, size_t size);
  bool Read(size_t offset, void* data, size_t size);

 private:
  HANDLE process_ = nullptr;
  void* remote_ = nullptr;
};

// Rows and columns of a list view; the items of a tree view, nested.
Json ReadListView(HWND list);
Json ReadTreeView(HWND tree);
// Selects the tree item at `path` (texts from the top, each matched whole); false when absent.
bool SelectTreeItem(HWND tree, const Json& path, std::string* error);

// The items of a menu of another process ({id, text, separator, popup, enabled, checked,
// submenu}), read by a hook the driver sets on the thread of `windowOfThread`; a null `menu`
// is that window's menu bar.
Json ReadMenu(HWND windowOfThread, HMENU menu, std::string* error);
// The menu that a "#32768" popup-menu window shows.
HMENU PopupMenuOf(HWND menuWindow);

// The screen, or the window's rectangle of it, as a PNG (name ends in .png) or BMP file.
bool SaveScreenPicture(HWND window, const std::wstring& path, std::string* error);
