// The terminal of a console program: texts are GBK inside the program and in the
// terminal's own encoding outside (UTF-8 on Linux, the console's code page on Windows).
#pragma once

#include <string>
#include <string_view>

std::string ToTerminalText(std::string_view gbk);
std::string FromTerminalText(std::string_view text);
// A GBK path with the folder separators this system prints.
std::string DisplayPath(std::string_view path);

// Calls onStop when the user interrupts the program (Ctrl-C), asks it to end (SIGTERM) or
// closes its terminal. onStop runs in a signal handler or on a system thread, so it may
// only set an atomic flag. A closed Windows console holds its call until the program
// exits by itself, which Windows allows for a few seconds. A closed pipe on standard
// output does not end the program.
void InstallTerminalStopHandler(void (*onStop)());
