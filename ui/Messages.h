// Every private window message of the program, in one place so that no two meanings share a
// number. Our own window classes use WM_APP and up; dialogs of ours may use WM_APP + 100 and up.
#pragma once
#include <windows.h>

enum PrivateMessage : UINT {
  // lParam: a heap job for the window thread (WindowJobs); the receiver runs and frees it.
  kRunJobMessage = WM_APP + 1,
  // A notification-area icon's mouse event (TrayIcon); lParam is the mouse message.
  kTrayEventMessage = WM_APP + 2,
  // WM_DRAWITEM sent back to the owner-drawn control itself; lParam: the DRAWITEMSTRUCT.
  kReflectedDrawItemMessage = WM_APP + 3,
  // Posted to a window to itself after a control lost the focus, to act once the new focus is known.
  kFocusSettledMessage = WM_APP + 4,
};
