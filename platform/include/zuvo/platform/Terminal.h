// The terminal of a console program: texts are GBK inside the program and in the
// terminal's own encoding outside (UTF-8 on Linux, the console's code page on Windows).
#pragma once

#include <string>
#include <string_view>

std::string ToTerminalText(std::string_view gbk);
std::string FromTerminalText(std::string_view text);
// A GBK path with the folder separators this system prints.
std::string DisplayPath(std::string_view path);
