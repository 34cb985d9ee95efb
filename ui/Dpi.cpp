#include "ui/Dpi.h"

namespace {

// The newer calls are looked up at run time so that the program still starts on a Windows
// that lacks them.
template <typename Function>
Function FindFunction(const wchar_t* module, const char* name) {
  HMODULE library = GetModuleHandleW(module);
  if (!library) library = LoadLibraryW(module);
  return library ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name))) : nullptr;
}

using SetContextFunction = BOOL(WINAPI*)(HANDLE);
using SetAwarenessFunction = HRESULT(WINAPI*)(int);
using DpiForWindowFunction = UINT(WINAPI*)(HWND);

const HANDLE kPerMonitorAwareV2Context = reinterpret_cast<HANDLE>(-4);
const int kProcessPerMonitorDpiAware = 2;

}  // namespace

DpiAwareness DeclareProcessDpiAware() {
  auto setContext = FindFunction<SetContextFunction>(L"user32.dll", "SetProcessDpiAwarenessContext");
  if (setContext && setContext(kPerMonitorAwareV2Context)) return DpiAwareness::kPerMonitorV2;
  auto setAwareness = FindFunction<SetAwarenessFunction>(L"shcore.dll", "SetProcessDpiAwareness");
  if (setAwareness && setAwareness(kProcessPerMonitorDpiAware) == S_OK) return DpiAwareness::kPerMonitor;
  if (SetProcessDPIAware()) return DpiAwareness::kSystem;
  return DpiAwareness::kNone;
}

int WindowDpi(HWND window) {
  static auto dpiForWindow = FindFunction<DpiForWindowFunction>(L"user32.dll", "GetDpiForWindow");
  if (dpiForWindow && window) {
    UINT dpi = dpiForWindow(window);
    if (dpi) return int(dpi);
  }
  HDC screen = GetDC(nullptr);
  int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : kDesignDpi;
}

int ScaleForDpi(int value, int dpi) { return MulDiv(value, dpi, kDesignDpi); }

RECT ScaleRectForDpi(const RECT& designRect, int dpi) {
  return RECT{ScaleForDpi(designRect.left, dpi), ScaleForDpi(designRect.top, dpi),
              ScaleForDpi(designRect.right, dpi), ScaleForDpi(designRect.bottom, dpi)};
}
