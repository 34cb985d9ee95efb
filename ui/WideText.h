// GBK texts at the edge of the W functions: converted through code page 936 whatever the
// system's own code page is.
#pragma once
#include <windows.h>

#include <string>
#include <string_view>

std::wstring GbkToWide(std::string_view gbk);
std::string WideToGbk(std::wstring_view wide);

// The window's text as GBK; empty when it has none.
std::string GetWindowTextGbk(HWND window);
bool SetWindowTextGbk(HWND window, std::string_view gbk);

// At most `maxBytes` bytes of `gbk`, never ending inside a double-byte character.
std::string CutGbk(std::string_view gbk, size_t maxBytes);
