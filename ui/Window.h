// The base of every window of ours: the static window procedure finds the object and hands
// each message to a cracked handler. A window is used modeless (Create, Show) or modal
// (Create, RunModal). Every member runs on the window's thread.
#pragma once
#include <windows.h>

#include <cstddef>
#include <string_view>

#include "ui/Controls.h"

class WindowBase {
 public:
  WindowBase() = default;
  WindowBase(const WindowBase&) = delete;
  WindowBase& operator=(const WindowBase&) = delete;
  // Destroys the window when it still exists; the derived class's handlers no longer run
  // then, so a window that needs its OnDestroy is destroyed before its object.
  virtual ~WindowBase();

  // A top-level window with a client area of `clientWidth` x `clientHeight` at 96 dpi,
  // scaled for the screen. False when the system refused or OnCreate returned false.
  bool Create(HWND owner, std::string_view title, DWORD style, int clientWidth, int clientHeight,
              DWORD exStyle = 0);
  // The same with `width` x `height` (at 96 dpi) the whole window, frame and caption included:
  // for windows whose outer size is what is given.
  bool CreateWholeSize(HWND owner, std::string_view title, DWORD style, int width, int height, DWORD exStyle = 0);
  void Show(int how = SW_SHOW) { ShowWindow(hwnd_, how); }
  // Disables the owner and runs messages until EndModal or the window's end; returns the
  // EndModal value (IDCANCEL when closed otherwise). Re-posts a WM_QUIT it meets.
  int RunModal();
  void EndModal(int result);

  HWND Handle() const { return hwnd_; }
  HWND Control(int id) const { return GetDlgItem(hwnd_, id); }
  int Dpi() const { return dpi_; }
  int Scale(int value) const;
  HFONT Font() const { return font_; }

 protected:
  // Creates the table's controls scaled for this window; they follow later DPI changes.
  template <size_t N>
  bool CreateControls(const ControlEntry (&entries)[N]) { return CreateControlTable(entries, N); }
  bool CreateControlTable(const ControlEntry* entries, size_t count);

  // Handlers. Those returning bool return true when they handled the message; otherwise the
  // default handling runs.
  virtual bool OnCreate() { return true; }  // false destroys the window
  virtual void OnSize(int /*clientWidth*/, int /*clientHeight*/) {}
  virtual bool OnCommand(int /*id*/, int /*code*/, HWND /*control*/) { return false; }
  virtual bool OnNotify(const NMHDR& /*header*/, LRESULT* /*result*/) { return false; }
  virtual void OnTimer(UINT_PTR /*id*/) {}
  virtual void OnClose();  // destroys the window
  virtual void OnDestroy() {}
  // Every message not cracked above; the default is DefWindowProc.
  virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

 private:
  bool CreatePixels(HWND owner, std::string_view title, DWORD style, DWORD exStyle, int width, int height);
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
  void ApplyDpi(int dpi, const RECT* suggested);

  HWND hwnd_ = nullptr;
  int dpi_ = 96;
  HFONT font_ = nullptr;
  const ControlEntry* controls_ = nullptr;
  size_t controlCount_ = 0;
  bool modalRunning_ = false;
  int modalResult_ = IDCANCEL;
};

// Runs the thread's messages until WM_QUIT, with dialog keys (Tab, Enter, Esc) for every
// top-level window; returns the WM_QUIT code.
int RunMessageLoop();
