// The hand-over from the login window to the main window, and the about window that both
// windows' tray menus open. Implemented by the main window's files.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

#include "app/LoginFlow.h"

struct ProgramState;

struct MainWindowStart {
  ProgramState* program = nullptr;
  LoadedContacts contacts;
  // Writes a progress text into the login window's label while the main window is made.
  std::function<void(const std::string&)> showProgress;
};

// Window thread. Opens the main window after a successful login. From then on the main
// window owns the program's end: when it is gone, it ends the message loop (PostQuitMessage).
// False when it could not be made; the login window then ends the program.
bool OpenMainWindow(MainWindowStart start);

// Window thread. The about window, modal over `owner`.
void OpenAboutWindow(HWND owner);
