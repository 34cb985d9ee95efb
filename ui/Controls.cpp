/*
 * Creates and repositions child controls from a table of entries whose rects are design units at
 * 96 dpi, scaling each to the window's dpi with ScaleForDpi, and builds the message-box font sized
 * for a dpi. CreateControls makes the controls once under the parent, giving each the entry's id
 * as its control id. PlaceControls later finds them again by that id with GetDlgItem, moves them
 * for a new dpi and reapplies a font, so the ids in one table must be distinct.
 */
#include "ui/Controls.h"

#include "ui/Dpi.h"
#include "ui/WideText.h"

namespace {

void MoveToDesignRect(HWND control, const DesignRect& rect, int dpi) {
  SetWindowPos(control, nullptr, ScaleForDpi(rect.x, dpi), ScaleForDpi(rect.y, dpi), ScaleForDpi(rect.width, dpi),
               ScaleForDpi(rect.height, dpi), SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

HFONT CreateMessageFont(int dpi) {
  NONCLIENTMETRICSW metrics = {};
  metrics.cbSize = sizeof metrics;
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
    return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  }
  // The metrics are given for the system DPI; a window on another monitor needs its own size.
  int systemDpi = WindowDpi(nullptr);
  // MulDiv scales with rounding, e.g. a height of -12 at a 96 dpi system becomes -18 for a 144 dpi
  // window.
  metrics.lfMessageFont.lfHeight = MulDiv(metrics.lfMessageFont.lfHeight, dpi, systemDpi);
  return CreateFontIndirectW(&metrics.lfMessageFont);
}

bool CreateControls(HWND parent, const ControlEntry* entries, size_t count, int dpi, HFONT font) {
  HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(parent, GWLP_HINSTANCE));
  bool all = true;
  for (size_t i = 0; i < count; ++i) {
    const ControlEntry& entry = entries[i];
    // A null text gives an empty wide string, so the control is created with no caption rather
    // than a null pointer.
    std::wstring text = entry.text ? GbkToWide(entry.text) : std::wstring();
    HWND control = CreateWindowExW(0, entry.className, text.c_str(), entry.style | WS_CHILD | WS_VISIBLE,
                                   ScaleForDpi(entry.rect.x, dpi), ScaleForDpi(entry.rect.y, dpi),
                                   ScaleForDpi(entry.rect.width, dpi), ScaleForDpi(entry.rect.height, dpi), parent,
                                   reinterpret_cast<HMENU>(INT_PTR(entry.id)), instance, nullptr);
    if (!control) {
      all = false;
      continue;
    }
    // No redraw is asked for at creation; PlaceControls passes TRUE because its controls are
    // already on screen.
    if (font) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
  return all;
}

void PlaceControls(HWND parent, const ControlEntry* entries, size_t count, int dpi, HFONT font) {
  for (size_t i = 0; i < count; ++i) {
    HWND control = GetDlgItem(parent, entries[i].id);
    // Entries whose control was never created, or was destroyed, are skipped.
    if (!control) continue;
    MoveToDesignRect(control, entries[i].rect, dpi);
    if (font) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  }
}
