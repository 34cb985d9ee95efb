// Stand-in until the main window's files replace it: no main window exists yet.
#include "app/win32/MainWindow.h"

bool OpenMainWindow(MainWindowStart) { return false; }

void OpenAboutWindow(HWND) {}
