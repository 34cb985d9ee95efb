/*
 * WindowBase ties a Win32 window to its object. CreatePixels passes the object as the creation
 * parameter. WindowProc stores it in GWLP_USERDATA on WM_NCCREATE and detaches it on WM_NCDESTROY,
 * and Dispatch cracks messages into virtual handlers. The font and control positions follow the
 * window's DPI and are rebuilt on the DPI-change message. RunModal runs its own loop with the
 * owner disabled until EndModal, closing, or the window's end. RunMessageLoop is the ordinary
 * loop, giving dialog keys to each top-level window.
 */
#include "ui/Window.h"

#include "ui/Dpi.h"
#include "ui/Messages.h"
#include "ui/WideText.h"

namespace {

const wchar_t kWindowClass[] = L"ZuvoWindow";

// Registered once per module; later calls find the class and keep the procedure and icon
// registered first.
bool RegisterWindowClass(HINSTANCE instance, WNDPROC procedure) {
  WNDCLASSEXW existing = {};
  existing.cbSize = sizeof existing;
  if (GetClassInfoExW(instance, kWindowClass, &existing)) return true;
  WNDCLASSEXW windowClass = {};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_DBLCLKS;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = instance;
  // The program's own icon is resource 1 when it has one.
  windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  if (!windowClass.hIcon) windowClass.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // A system colour index plus one is accepted as the class background brush.
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kWindowClass;
  return RegisterClassExW(&windowClass) != 0;
}

// Dialog keys go to the message's top-level ancestor; thread messages without a window are never
// treated as dialog keys.
bool IsDialogKeyFor(MSG* message) {
  HWND root = message->hwnd ? GetAncestor(message->hwnd, GA_ROOT) : nullptr;
  return root && IsDialogMessageW(root, message);
}

}  // namespace

// DestroyWindow sends WM_NCDESTROY, which clears hwnd_, before the font is deleted.
WindowBase::~WindowBase() {
  if (hwnd_) DestroyWindow(hwnd_);
  if (font_) DeleteObject(font_);
}

bool WindowBase::Create(HWND owner, std::string_view title, DWORD style, int clientWidth, int clientHeight,
                        DWORD exStyle) {
  const int dpi = WindowDpi(nullptr);
  // The client size is scaled from 96 dpi before AdjustWindowRectEx adds the frame and caption for
  // this style.
  RECT frame = {0, 0, ScaleForDpi(clientWidth, dpi), ScaleForDpi(clientHeight, dpi)};
  AdjustWindowRectEx(&frame, style, FALSE, exStyle);
  return CreatePixels(owner, title, style, exStyle, frame.right - frame.left, frame.bottom - frame.top);
}

bool WindowBase::CreateWholeSize(HWND owner, std::string_view title, DWORD style, int width, int height,
                                 DWORD exStyle) {
  const int dpi = WindowDpi(nullptr);
  return CreatePixels(owner, title, style, exStyle, ScaleForDpi(width, dpi), ScaleForDpi(height, dpi));
}

bool WindowBase::CreatePixels(HWND owner, std::string_view title, DWORD style, DWORD exStyle, int width,
                              int height) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  // A second Create on the same object fails. hwnd_ is set inside CreateWindowExW by WindowProc,
  // and is cleared again if OnCreate refuses, so hwnd_ alone tells success.
  if (hwnd_ || !RegisterWindowClass(instance, WindowProc)) return false;
  CreateWindowExW(exStyle, kWindowClass, GbkToWide(title).c_str(), style, CW_USEDEFAULT, CW_USEDEFAULT, width,
                  height, owner, nullptr, instance, this);
  return hwnd_ != nullptr;
}

int WindowBase::RunModal() {
  if (!hwnd_) return IDCANCEL;
  HWND owner = GetWindow(hwnd_, GW_OWNER);
  // Only an owner that was enabled is disabled and later re-enabled, so a nested modal leaves an
  // owner disabled by an outer one as it was.
  bool ownerWasEnabled = owner && IsWindowEnabled(owner);
  if (ownerWasEnabled) EnableWindow(owner, FALSE);
  ShowWindow(hwnd_, SW_SHOW);
  modalRunning_ = true;
  modalResult_ = IDCANCEL;
  MSG message;
  while (modalRunning_ && hwnd_) {
    BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got <= 0) {
      // WM_QUIT is posted again so the enclosing loop also ends; a -1 error just leaves the loop.
      if (got == 0) PostQuitMessage(int(message.wParam));
      break;
    }
    // IsDialogMessageW dispatches the messages it handles itself.
    if (IsDialogMessageW(hwnd_, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  modalRunning_ = false;
  // The owner is enabled before this window goes, so that the system activates it again.
  if (ownerWasEnabled) EnableWindow(owner, TRUE);
  // hwnd_ is already null when the window was destroyed during the loop.
  if (hwnd_) DestroyWindow(hwnd_);
  return modalResult_;
}

// Clearing modalRunning_ alone does not end a loop blocked in GetMessageW, hence the posted
// message.
void WindowBase::EndModal(int result) {
  modalResult_ = result;
  modalRunning_ = false;
  // Wakes the loop when it is waiting for a message.
  PostMessageW(hwnd_, WM_NULL, 0, 0);
}

int WindowBase::Scale(int value) const { return ScaleForDpi(value, dpi_); }

// The table is kept by pointer, not copied, and read again by ApplyDpi on every DPI change.
bool WindowBase::CreateControlTable(const ControlEntry* entries, size_t count) {
  controls_ = entries;
  controlCount_ = count;
  return ::CreateControls(hwnd_, entries, count, dpi_, font_);
}

// During RunModal, closing only ends the loop with IDCANCEL, and RunModal destroys the window;
// otherwise the window is destroyed at once.
void WindowBase::OnClose() {
  if (modalRunning_) {
    EndModal(IDCANCEL);
  } else {
    DestroyWindow(hwnd_);
  }
}

LRESULT WindowBase::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(hwnd_, message, wParam, lParam);
}

// The new font is created and the controls placed before the old font is deleted, so no control is
// left holding a deleted font.
void WindowBase::ApplyDpi(int dpi, const RECT* suggested) {
  dpi_ = dpi;
  HFONT old = font_;
  font_ = CreateMessageFont(dpi);
  PlaceControls(hwnd_, controls_, controlCount_, dpi_, font_);
  if (old) DeleteObject(old);
  if (suggested) {
    SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                 suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

LRESULT WindowBase::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      dpi_ = WindowDpi(hwnd_);
      font_ = CreateMessageFont(dpi_);
      // Returning -1 from WM_CREATE makes CreateWindowExW fail and destroy the window.
      return OnCreate() ? 0 : -1;
    case WM_SIZE:
      OnSize(LOWORD(lParam), HIWORD(lParam));
      return 0;
    case WM_COMMAND:
      // Commands the handler does not take fall through to HandleMessage.
      if (OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam))) return 0;
      break;
    case WM_NOTIFY: {
      LRESULT result = 0;
      if (OnNotify(*reinterpret_cast<const NMHDR*>(lParam), &result)) return result;
      break;
    }
    case WM_TIMER:
      OnTimer(wParam);
      return 0;
    case WM_CLOSE:
      OnClose();
      return 0;
    case WM_DESTROY:
      OnDestroy();
      return 0;
    case WM_DRAWITEM: {
      // Owner-drawn controls of ours draw themselves.
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      // Menus have no control window. For controls, the draw request is reflected to the control,
      // and a nonzero reply means it drew itself.
      if (item->CtlType != ODT_MENU && item->hwndItem &&
          SendMessageW(item->hwndItem, kReflectedDrawItemMessage, 0, lParam)) {
        return TRUE;
      }
      break;
    }
    case kDpiChangedMessage: {  // the window moved to a monitor of another DPI
      // The new DPI comes from the high word of wParam and the suggested window rectangle from
      // lParam.
      ApplyDpi(HIWORD(wParam), reinterpret_cast<const RECT*>(lParam));
      return 0;
    }
    default:
      break;
  }
  return HandleMessage(message, wParam, lParam);
}

LRESULT CALLBACK WindowBase::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowBase* self;
  // Messages arriving before WM_NCCREATE find no object and go straight to DefWindowProcW.
  if (message == WM_NCCREATE) {
    self = static_cast<WindowBase*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->hwnd_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  } else {
    self = reinterpret_cast<WindowBase*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  }
  if (!self) return DefWindowProcW(window, message, wParam, lParam);
  // The object is detached before the window is gone, so later messages and the destructor see no
  // window. Clearing modalRunning_ ends a modal loop.
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    self->hwnd_ = nullptr;
    self->modalRunning_ = false;
    return DefWindowProcW(window, message, wParam, lParam);
  }
  return self->Dispatch(message, wParam, lParam);
}

int RunMessageLoop() {
  MSG message;
  // Ends on WM_QUIT (0) and also on a GetMessageW error (-1).
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (IsDialogKeyFor(&message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return int(message.wParam);
}
