#include "app/win32/UpdateCheck.h"

#include <cstdint>

#include "engine/ReplyTemplates.h"
#include "zuvo/platform/DynLib.h"
#include "zuvo/platform/File.h"

namespace {

// The published form: a 32-bit window handle and the GBK version text.
using GetNewRoutine = int32_t(WINAPI*)(int32_t window, const char* version);

}  // namespace

bool StartUpdateCheck(const std::string& runDirectory, HWND window) {
  // By its full path: a bare name would also search the current folder and the PATH.
  const std::string path = runDirectory + "\\New.dll";
  if (!PathExists(path)) return false;
  DynLib* library = LoadDynLib(path);
  if (!library) return false;
  auto getNew = reinterpret_cast<GetNewRoutine>(FindDynLibSymbol(library, "GetNew"));
  if (!getNew) {
    FreeDynLib(library);
    return false;
  }
  // Window handles fit in 32 bits on 64-bit Windows too.
  getNew(static_cast<int32_t>(reinterpret_cast<intptr_t>(window)), kRobotVersionText);
  return true;
}
