#include "ui/ImageButton.h"

#include <commctrl.h>

#include <string>

#include "ui/Messages.h"
#include "ui/WideText.h"

namespace {

const UINT_PTR kSubclassId = 1;

// The smaller tool record that every common-controls version accepts.
const UINT kToolInfoSize = TTTOOLINFOW_V2_SIZE;

}  // namespace

ImageButton::~ImageButton() {
  if (button_) RemoveWindowSubclass(button_, SubclassProc, kSubclassId);
  if (tooltip_) DestroyWindow(tooltip_);
  for (HBITMAP picture : pictures_) {
    if (picture) DeleteObject(picture);
  }
}

bool ImageButton::Attach(HWND button) {
  if (button_ || !button) return false;
  LONG_PTR style = GetWindowLongPtrW(button, GWL_STYLE);
  SetWindowLongPtrW(button, GWL_STYLE, (style & ~LONG_PTR(BS_TYPEMASK)) | BS_OWNERDRAW);
  if (!SetWindowSubclass(button, SubclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this))) return false;
  button_ = button;
  InvalidateRect(button_, nullptr, TRUE);
  return true;
}

void ImageButton::SetPicture(ButtonPicture which, HBITMAP bitmap) {
  HBITMAP& slot = pictures_[int(which)];
  if (slot && slot != bitmap) DeleteObject(slot);
  slot = bitmap;
  if (button_) InvalidateRect(button_, nullptr, FALSE);
}

bool ImageButton::SetTooltip(std::string_view text) {
  if (!button_) return false;
  HWND parent = GetParent(button_);
  std::wstring wide = GbkToWide(text);
  TOOLINFOW tool = {};
  tool.cbSize = kToolInfoSize;
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = parent;
  tool.uId = reinterpret_cast<UINT_PTR>(button_);
  tool.lpszText = &wide[0];
  if (text.empty()) {
    if (tooltip_) SendMessageW(tooltip_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    return true;
  }
  if (!tooltip_) {
    tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, parent, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    if (!tooltip_) return false;
  }
  // The tooltip copies the text, so it may be replaced at any time.
  TOOLINFOW existing = tool;
  existing.lpszText = nullptr;
  if (SendMessageW(tooltip_, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&existing))) {
    SendMessageW(tooltip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    return true;
  }
  return SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool)) != 0;
}

void ImageButton::SetHover(bool hover) {
  if (hover_ == hover) return;
  hover_ = hover;
  InvalidateRect(button_, nullptr, FALSE);
}

void ImageButton::Draw(const DRAWITEMSTRUCT& item) const {
  ButtonPicture which = ButtonPicture::kNormal;
  if (item.itemState & ODS_DISABLED) {
    which = ButtonPicture::kDisabled;
  } else if (item.itemState & ODS_SELECTED) {
    which = ButtonPicture::kPressed;
  } else if (hover_) {
    which = ButtonPicture::kHover;
  }
  HBITMAP picture = pictures_[int(which)] ? pictures_[int(which)] : pictures_[int(ButtonPicture::kNormal)];
  const RECT& area = item.rcItem;
  if (!picture) {
    FillRect(item.hDC, &area, GetSysColorBrush(COLOR_BTNFACE));
    return;
  }
  BITMAP size = {};
  GetObjectW(picture, sizeof size, &size);
  HDC source = CreateCompatibleDC(item.hDC);
  HGDIOBJ old = SelectObject(source, picture);
  SetStretchBltMode(item.hDC, HALFTONE);
  StretchBlt(item.hDC, area.left, area.top, area.right - area.left, area.bottom - area.top, source, 0, 0,
             size.bmWidth, size.bmHeight, SRCCOPY);
  SelectObject(source, old);
  DeleteDC(source);
}

LRESULT CALLBACK ImageButton::SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                           DWORD_PTR self) {
  auto* button = reinterpret_cast<ImageButton*>(self);
  switch (message) {
    case kReflectedDrawItemMessage:
      button->Draw(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_MOUSEMOVE:
      if (!button->hover_) {
        TRACKMOUSEEVENT track = {sizeof track, TME_LEAVE, window, 0};
        TrackMouseEvent(&track);
        button->SetHover(true);
      }
      break;
    case WM_MOUSELEAVE:
      button->SetHover(false);
      break;
    case WM_ERASEBKGND:
      return TRUE;  // the picture covers the whole button
    case WM_NCDESTROY:
      RemoveWindowSubclass(window, SubclassProc, kSubclassId);
      if (button->tooltip_) DestroyWindow(button->tooltip_);
      button->tooltip_ = nullptr;
      button->button_ = nullptr;
      break;
    default:
      break;
  }
  return DefSubclassProc(window, message, wParam, lParam);
}
