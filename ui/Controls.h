// Controls declared as tables: each window keeps a static table of {id, class, style, rect at
// 96 dpi, GBK text} and creates its controls from it once, in OnCreate.
#pragma once
#include <windows.h>

#include <cstddef>

struct DesignRect {
  int x, y, width, height;  // client coordinates at 96 dpi
};

struct ControlEntry {
  int id;
  const wchar_t* className;  // WC_BUTTONW, WC_EDITW, ... or a registered class of ours
  DWORD style;               // WS_CHILD | WS_VISIBLE are always added
  DesignRect rect;
  const char* text;          // GBK; may be null
};

// The font the system uses for message boxes, sized for `dpi`; the caller deletes it.
HFONT CreateMessageFont(int dpi);

// Window thread. Creates every control of the table inside `parent`, at its rect scaled for
// `dpi`, with `font` when given. False when any control could not be created (those that
// could are kept and destroyed with the parent).
bool CreateControls(HWND parent, const ControlEntry* entries, size_t count, int dpi, HFONT font);

// Moves the table's controls to their rects for a new `dpi` and gives them `font`.
void PlaceControls(HWND parent, const ControlEntry* entries, size_t count, int dpi, HFONT font);
