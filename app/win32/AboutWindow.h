// "关于", which both the login and the main window's tray menus open.
#pragma once
#include <windows.h>

// Window thread. The about window, not modal; a second call brings the open one forward.
void OpenAboutWindow(HWND owner);
// The about window while it is open, else null.
HWND AboutWindowHandle();
