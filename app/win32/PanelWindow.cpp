#include "app/win32/PanelWindow.h"

#include "app/win32/Artwork.h"
#include "ui/Layout.h"
#include "ui/WideText.h"

namespace {

HFONT DerivedFont(HFONT base, bool bold, bool underline, int heightPercent) {
  LOGFONTW font = {};
  GetObjectW(base, sizeof font, &font);
  if (bold) font.lfWeight = FW_BOLD;
  font.lfUnderline = underline;
  font.lfHeight = MulDiv(font.lfHeight, heightPercent, 100);
  return CreateFontIndirectW(&font);
}

}  // namespace

PanelWindow::~PanelWindow() {
  if (Handle()) DestroyWindow(Handle());
  if (headingFont_) DeleteObject(headingFont_);
  if (linkFont_) DeleteObject(linkFont_);
}

bool PanelWindow::OpenPanel(HWND owner, std::string_view title, int width, int height) {
  // No border: the panel's layout fills the whole window, to the close button at its edge.
  if (!Create(owner, title, WS_POPUP | WS_CLIPCHILDREN, width, height)) return false;
  CentreWindow(Handle(), nullptr);  // on the owner's screen
  Show(SW_SHOW);
  SetForegroundWindow(Handle());
  return true;
}

bool PanelWindow::DressPanel(int closeId) {
  close_.Attach(Control(closeId));
  RECT rect;
  GetClientRect(close_.Handle(), &rect);
  for (int state = 0; state < int(ButtonPicture::kCount); ++state) {
    close_.SetPicture(ButtonPicture(state), ButtonFace(ButtonFaceKind::kClose, ButtonPicture(state), rect.right,
                                                       rect.bottom));
  }
  close_.SetTooltip("关闭");
  GetWindowRect(Handle(), &rect);
  SetWindowRgn(Handle(), CreateRoundRectRgn(0, 0, rect.right - rect.left + 1, rect.bottom - rect.top + 1, 5, 5),
               TRUE);
  headingFont_ = DerivedFont(Font(), true, false, 130);
  linkFont_ = DerivedFont(Font(), false, true, 100);
  return true;
}

void PanelWindow::MarkHeading(int id) { SendMessageW(Control(id), WM_SETFONT, WPARAM(headingFont_), TRUE); }

void PanelWindow::MarkLink(int id) {
  if (linkCount_ < int(std::size(linkIds_))) linkIds_[linkCount_++] = id;
  SendMessageW(Control(id), WM_SETFONT, WPARAM(linkFont_), TRUE);
}

bool PanelWindow::IsLink(HWND control) const {
  for (int i = 0; i < linkCount_; ++i) {
    if (Control(linkIds_[i]) == control) return true;
  }
  return false;
}

LRESULT PanelWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND: {
      // The outline a border would draw, inside the window's own size.
      HDC dc = reinterpret_cast<HDC>(wParam);
      RECT client = {};
      GetClientRect(Handle(), &client);
      FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
      FrameRect(dc, &client, GetSysColorBrush(COLOR_WINDOWFRAME));
      return 1;
    }
    case WM_NCHITTEST: {
      // No frame: the panel is moved by its surface.
      const LRESULT hit = DefWindowProcW(Handle(), message, wParam, lParam);
      return hit == HTCLIENT ? HTCAPTION : hit;
    }
    case WM_CTLCOLORSTATIC:
      if (IsLink(reinterpret_cast<HWND>(lParam))) {
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, RGB(0, 0x66, 0xCC));
        SetBkMode(dc, TRANSPARENT);
        return LRESULT(GetSysColorBrush(COLOR_BTNFACE));
      }
      break;
    case WM_SETCURSOR:
      if (IsLink(reinterpret_cast<HWND>(wParam))) {
        SetCursor(LoadCursorW(nullptr, IDC_HAND));
        return TRUE;
      }
      break;
    default:
      break;
  }
  return WindowBase::HandleMessage(message, wParam, lParam);
}
