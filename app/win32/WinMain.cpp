// ZuvoRobot.exe takes no arguments and always ends with exit code 0.
#include <windows.h>

#include "app/win32/Program.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return RunRobotProgram(); }
