// New.dll, the update check. GetNew starts the one checking thread of the process: it fetches
// the update endpoint, asks the user when another version is offered, and on Yes starts the
// updater and ends the process; otherwise it checks again after the interval.
//
// The thread runs until the process ends; nothing stops it, since the robot never unloads the
// library. It holds a reference to the library of its own, so a host that does call
// FreeLibrary leaves the code loaded under the running thread. At the process's end the
// system stops the thread wherever it is, and the library has nothing to undo: no global
// here has a destructor that waits for it.
#include <windows.h>

#include <cstdint>
#include <cwchar>
#include <string>

#include "ui/Dialogs.h"
#include "update/check/UpdateOffer.h"
#include "update/check/win32/UpdateFetch_win.h"
#include "ui/WideText.h"
#include "webqq/transport/ServiceAddresses.h"
#include "zuvo/platform/Process.h"
#include "zuvo/platform/ThreadGuard.h"

namespace {

const DWORD kDefaultCheckIntervalMs = 60000;
// The tests' setting: milliseconds between checks.
const wchar_t kCheckIntervalVariable[] = L"ZUVO_UPDATE_CHECK_MS";
const char kQuestionTitle[] = "Zuvo更新提示";
const UINT kQuestionFlags = MB_YESNO | MB_ICONQUESTION | MB_TOPMOST;  // 0x40024

struct CheckSettings {
  std::string currentVersion;
  DWORD intervalMs = kDefaultCheckIntervalMs;
};

LONG gCheckStarted = 0;

DWORD CheckIntervalMs() {
  wchar_t text[16];
  const DWORD length = GetEnvironmentVariableW(kCheckIntervalVariable, text, 16);
  if (length == 0 || length >= 16) return kDefaultCheckIntervalMs;
  wchar_t* end = nullptr;
  const unsigned long milliseconds = std::wcstoul(text, &end, 10);
  return *end == L'\0' && milliseconds > 0 ? DWORD(milliseconds) : kDefaultCheckIntervalMs;
}

// The foreground window, when it is one of this process's: a box owned by another program's
// window would disable that window while it is open.
HWND QuestionOwner() {
  HWND foreground = GetForegroundWindow();
  DWORD process = 0;
  GetWindowThreadProcessId(foreground, &process);
  return process == GetCurrentProcessId() ? foreground : nullptr;
}

// Starts the updater beside the main program, then ends this process at once: nothing is
// saved and nobody logs out. When the updater cannot be started, the robot stays and says why.
void HandOverToUpdater(const UpdateOffer& offer) {
  const std::string problem = PackageAddressProblem(offer.packageAddress);
  if (!problem.empty()) {
    ShowMessageBox(QuestionOwner(), kErrorTitle, problem + "，无法更新：" + offer.packageAddress, MB_OK | MB_ICONERROR);
    return;
  }
  const std::string runDirectory = RunDirectory();
  if (!StartProgram(runDirectory + "\\ZuvoUpdater.exe", UpdaterArguments(offer), runDirectory)) {
    ShowMessageBox(QuestionOwner(), kErrorTitle, "无法启动更新程序 ZuvoUpdater.exe，程序继续运行。请稍后再试或手动更新。",
                   MB_OK | MB_ICONERROR);
    return;
  }
  TerminateProcess(GetCurrentProcess(), 0);
}

void CheckOnce(const CheckSettings& settings) {
  const std::string address = LoadServiceAddresses(RunDirectory()).update + "/GetNew.php";
  UpdateOffer offer;
  if (!ParseUpdateOffer(FetchUpdateReply(address), settings.currentVersion, &offer)) return;
  if (ShowMessageBox(QuestionOwner(), kQuestionTitle, offer.message, kQuestionFlags) == IDYES) {
    HandOverToUpdater(offer);
  }
}

DWORD WINAPI CheckUntilTheProcessEnds(void* parameter) {
  const auto* settings = static_cast<const CheckSettings*>(parameter);
  RunGuarded("update check", [&] {
    for (;;) {
      CheckOnce(*settings);
      Sleep(settings->intervalMs);
    }
  });
  return 0;
}

}  // namespace

// The window handle is not kept: the question is owned by the window in the foreground when
// it is asked. Later calls find the check running and change nothing. 1 when this call
// started it.
extern "C" int32_t WINAPI GetNew(int32_t /*window*/, const char* version) {
  if (InterlockedExchange(&gCheckStarted, 1) != 0) return 0;
  HMODULE ownReference = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                          reinterpret_cast<LPCWSTR>(&CheckUntilTheProcessEnds), &ownReference)) {
    gCheckStarted = 0;
    return 0;
  }
  // Lives as long as the thread, that is, as long as the process.
  auto* settings = new CheckSettings{version ? version : "", CheckIntervalMs()};
  HANDLE thread = CreateThread(nullptr, 0, CheckUntilTheProcessEnds, settings, 0, nullptr);
  if (!thread) {
    delete settings;
    FreeLibrary(ownReference);
    gCheckStarted = 0;
    return 0;
  }
  CloseHandle(thread);
  return 1;
}
