// Layout values are written for 96 dpi and scaled by the DPI of the window they appear in.
#pragma once
#include <windows.h>

constexpr int kDesignDpi = 96;
// WM_DPICHANGED, which the headers of older systems lack.
constexpr UINT kDpiChangedMessage = 0x02E0;

enum class DpiAwareness { kNone, kSystem, kPerMonitor, kPerMonitorV2 };

// Call once at start, before the first window. Tries per-monitor v2, then per-monitor, then
// system awareness, and returns the first that the system accepted; kNone when every call
// was refused (the manifest may already have set it, which is as good).
DpiAwareness DeclareProcessDpiAware();

// The DPI the window is shown at; the screen's when the system cannot say per window.
int WindowDpi(HWND window);

int ScaleForDpi(int value, int dpi);
RECT ScaleRectForDpi(const RECT& designRect, int dpi);
