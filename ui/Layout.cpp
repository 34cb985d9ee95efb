#include "ui/Layout.h"

#include <algorithm>

namespace {

RECT MonitorWorkArea(HWND window) {
  MONITORINFO info = {sizeof info, {}, {}, 0};
  GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info);
  return info.rcWork;
}

// The start of a `size` span centred on [areaLow, areaHigh), moved into [low, high); the low
// edge wins when the span is longer.
int CentredInside(int areaLow, int areaHigh, int size, int low, int high) {
  return std::max(low, std::min(areaLow + (areaHigh - areaLow - size) / 2, high - size));
}

}  // namespace

RECT ControlRect(HWND control) {
  RECT rect = {};
  GetWindowRect(control, &rect);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

void MoveControl(HWND control, const RECT& rect) {
  SetWindowPos(control, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

void StretchToRightEdge(HWND control, int clientWidth, int margin) {
  RECT rect = ControlRect(control);
  rect.right = std::max(int(rect.left), clientWidth - margin);
  MoveControl(control, rect);
}

void MoveToRightEdge(HWND control, int clientWidth, int margin) {
  RECT rect = ControlRect(control);
  int width = rect.right - rect.left;
  rect.right = clientWidth - margin;
  rect.left = rect.right - width;
  MoveControl(control, rect);
}

void ShareWidth(const HWND* controls, size_t count, int left, int right, int gap) {
  if (count == 0) return;
  int n = int(count);
  int width = std::max(0, (right - left - gap * (n - 1)) / n);
  for (int i = 0; i < n; ++i) {
    RECT rect = ControlRect(controls[i]);
    rect.left = left + i * (width + gap);
    rect.right = i == n - 1 ? std::max(int(rect.left), right) : rect.left + width;
    MoveControl(controls[i], rect);
  }
}

void CentreWindow(HWND window, HWND over) {
  HWND anchor = over ? over : GetWindow(window, GW_OWNER);
  const RECT work = MonitorWorkArea(anchor ? anchor : window);
  RECT area = work, frame = {};
  if (over && IsWindowVisible(over) && !IsIconic(over)) GetWindowRect(over, &area);
  GetWindowRect(window, &frame);
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  SetWindowPos(window, nullptr, CentredInside(area.left, area.right, width, work.left, work.right),
               CentredInside(area.top, area.bottom, height, work.top, work.bottom), 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
