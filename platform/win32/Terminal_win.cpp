#include <windows.h>

#include <csignal>

#include "zuvo/platform/Terminal.h"
#include "zuvo/platform/Text.h"

namespace {

const UINT kGbkCodePage = 936;

void (*gOnStop)() = nullptr;

extern "C" void OnStopSignal(int) { gOnStop(); }

BOOL WINAPI OnConsoleControl(DWORD event) {
  gOnStop();
  // Windows ends the process as soon as this returns from a close, log-off or shut-down,
  // so wait here while the main thread runs the exit path; its exit ends this thread too.
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    Sleep(INFINITE);
  }
  return TRUE;
}

// Without a console (0) or with a code-page-936 console, GBK passes unchanged.
bool IsGbkCodePage(UINT codePage) { return codePage == 0 || codePage == kGbkCodePage; }

std::string ToCodePage(std::u16string_view text, UINT codePage) {
  if (text.empty()) return std::string();
  const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
  int size = WideCharToMultiByte(codePage, 0, wide, int(text.size()), nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::string();
  std::string out(size_t(size), '\0');
  WideCharToMultiByte(codePage, 0, wide, int(text.size()), &out[0], size, nullptr, nullptr);
  return out;
}

std::u16string FromCodePage(std::string_view text, UINT codePage) {
  if (text.empty()) return std::u16string();
  int size = MultiByteToWideChar(codePage, 0, text.data(), int(text.size()), nullptr, 0);
  if (size <= 0) return std::u16string();
  std::wstring wide(size_t(size), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), int(text.size()), &wide[0], size);
  return std::u16string(wide.begin(), wide.end());
}

}  // namespace

std::string ToTerminalText(std::string_view gbk) {
  const UINT codePage = GetConsoleOutputCP();
  return IsGbkCodePage(codePage) ? std::string(gbk) : ToCodePage(GbkToUtf16(gbk), codePage);
}

std::string FromTerminalText(std::string_view text) {
  const UINT codePage = GetConsoleCP();
  return IsGbkCodePage(codePage) ? std::string(text) : Utf16ToGbk(FromCodePage(text, codePage));
}

std::string DisplayPath(std::string_view path) { return std::string(path); }

void InstallTerminalStopHandler(void (*onStop)()) {
  gOnStop = onStop;
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
  std::signal(SIGTERM, OnStopSignal);
}
