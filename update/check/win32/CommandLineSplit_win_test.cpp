// The system's own command-line split, for the quoting test.
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "ui/WideText.h"

std::string SplitAsWindowsDoes(const std::string& quoted) {
  int count = 0;
  // The quoted text sits between a program name and a last argument, so exactly three pieces come
  // back only if its quotes close where intended.
  const std::wstring line = L"updater.exe " + GbkToWide(quoted) + L" ZuvoRobot.exe";
  LPWSTR* split = CommandLineToArgvW(line.c_str(), &count);
  const std::string first = split && count == 3 ? WideToGbk(split[1]) : std::string("<not three arguments>");
  LocalFree(split);
  return first;
}
