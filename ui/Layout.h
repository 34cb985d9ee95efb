// Layout for OnSize, in pixels of the parent's client area (scale margins with the window's
// DPI first): controls moved to rectangles, anchored to the right edge or sharing a row's
// width; and the one routine that places a top-level window.
#pragma once
#include <windows.h>

#include <cstddef>

// The control's rectangle in its parent's client coordinates.
RECT ControlRect(HWND control);
void MoveControl(HWND control, const RECT& rect);

// Moves a top-level window so that its middle is the middle of `over` while that window is
// shown and not minimised, else of the work area of the monitor of `over`, of the window's
// owner or of the window itself (the first there is). Then it lies inside that work area;
// when it is larger, its top left corner does. Every window of ours is placed this way.
void CentreWindow(HWND window, HWND over);

// Keeps left, top and height; the right edge goes to `margin` pixels from the client's right.
void StretchToRightEdge(HWND control, int clientWidth, int margin);
// Keeps top, width and height; the right edge goes to `margin` pixels from the client's right.
void MoveToRightEdge(HWND control, int clientWidth, int margin);
// Keeps each control's top and height; the controls share [left, right) in equal widths, in
// order, `gap` pixels apart (the last one takes the rounding).
void ShareWidth(const HWND* controls, size_t count, int left, int right, int gap);
