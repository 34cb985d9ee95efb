#include "zuvo/platform/Terminal.h"

#include <csignal>

#include "zuvo/platform/Text.h"

namespace {

void (*gOnStop)() = nullptr;

extern "C" void OnStopSignal(int) { gOnStop(); }

}  // namespace

std::string ToTerminalText(std::string_view gbk) { return GbkToUtf8(gbk); }

std::string FromTerminalText(std::string_view text) { return Utf8ToGbk(text); }

std::string DisplayPath(std::string_view path) {
  std::string shown(path);
  for (size_t i = 0; i < shown.size(); i += GbkCharLength(shown, i)) {
    if (shown[i] == '\\') shown[i] = '/';  // a trail byte may be 0x5C, so walk by characters
  }
  return shown;
}

void InstallTerminalStopHandler(void (*onStop)()) {
  gOnStop = onStop;
  std::signal(SIGINT, OnStopSignal);
  std::signal(SIGTERM, OnStopSignal);
  std::signal(SIGHUP, OnStopSignal);  // the terminal window was closed
  std::signal(SIGPIPE, SIG_IGN);
}
