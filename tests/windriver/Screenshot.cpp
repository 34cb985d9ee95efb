// Pictures of the screen for the tests' failures and for the screenshot tool: the screen as
// the X server shows it, cut to a window's rectangle when one is given.
#include "Drive.h"

#include "ui/Picture.h"
#include "ui/WideText.h"
#include "zuvo/platform/File.h"

namespace {

bool EndsWith(const std::wstring& text, const std::wstring& end) {
  if (text.size() < end.size()) return false;
  return CompareStringOrdinal(text.c_str() + text.size() - end.size(), int(end.size()), end.c_str(), int(end.size()),
                              TRUE) == CSTR_EQUAL;
}

}  // namespace

bool SaveScreenPicture(HWND window, const std::wstring& path, std::string* error) {
  RECT area = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (window) {
    RECT rect;
    if (!GetWindowRect(window, &rect) || !IntersectRect(&area, &area, &rect)) {
      *error = "the window is not on the screen";
      return false;
    }
  }
  GdiplusSession gdiplus;
  HBITMAP bitmap = GrabScreen(area);
  std::string bytes = bitmap ? EncodePicture(bitmap, EndsWith(path, L".png") ? L"image/png" : L"image/bmp") : "";
  if (bitmap) DeleteObject(bitmap);
  if (bytes.empty() || !ReplaceWholeFile(WideToGbk(path), bytes)) {
    *error = "the picture could not be written";
    return false;
  }
  return true;
}
