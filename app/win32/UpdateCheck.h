// The update check of "New.dll", started once by the login window.
#pragma once
#include <windows.h>

#include <string>

// When run directory + "\New.dll" exists, loads the library by its name and calls GetNew with
// `window` and the robot's version text; the library stays loaded (its thread runs until the process
// ends). False when the file is missing or has no GetNew.
bool StartUpdateCheck(const std::string& runDirectory, HWND window);
