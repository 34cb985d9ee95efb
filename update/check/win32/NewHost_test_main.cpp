// The robot's part in the update check's tests: a window of its own in the foreground,
// "New.dll" loaded from its folder and GetNew called with the window and the robot's version.
// With the argument "unload" it frees the library again at once. It runs its messages until
// the window is closed, then returns 0; 3 when the library or GetNew is missing.
#include <windows.h>

#include <cstdint>
#include <cwchar>

namespace {

using GetNewFunction = int32_t(WINAPI*)(int32_t window, const char* version);

LRESULT CALLBACK HostWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = HostWindowProcedure;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = L"ZuvoNewTestHost";
  RegisterClassW(&windowClass);
  HWND window = CreateWindowW(L"ZuvoNewTestHost", L"New.dll host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200,
                              nullptr, nullptr, instance, nullptr);
  SetForegroundWindow(window);

  HMODULE library = LoadLibraryW(L"New.dll");
  auto getNew = reinterpret_cast<GetNewFunction>(
      reinterpret_cast<void*>(library ? GetProcAddress(library, "GetNew") : nullptr));
  if (!getNew) return 3;
  getNew(int32_t(reinterpret_cast<intptr_t>(window)), "V2.0.83");
  if (std::wcscmp(commandLine, L"unload") == 0) FreeLibrary(library);

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
