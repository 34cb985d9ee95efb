// Pictures of the screen for the tests' failures and for the screenshot tool: the screen as
// the X server shows it, cut to a window's rectangle when one is given.
#include "Drive.h"

#include <objidl.h>

#include <algorithm>
#include <vector>
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>

namespace {

bool PngEncoder(CLSID* encoder) {
  UINT count = 0, size = 0;
  Gdiplus::GetImageEncodersSize(&count, &size);
  if (size == 0) return false;
  std::vector<BYTE> buffer(size);
  auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
  if (Gdiplus::GetImageEncoders(count, size, encoders) != Gdiplus::Ok) return false;
  for (UINT i = 0; i < count; ++i) {
    if (lstrcmpW(encoders[i].MimeType, L"image/png") == 0) {
      *encoder = encoders[i].Clsid;
      return true;
    }
  }
  return false;
}

bool SavePng(HBITMAP bitmap, const std::wstring& path) {
  ULONG_PTR token = 0;
  Gdiplus::GdiplusStartupInput input;
  if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) return false;
  bool saved = false;
  {
    CLSID encoder;
    Gdiplus::Bitmap picture(bitmap, nullptr);
    saved = PngEncoder(&encoder) && picture.Save(path.c_str(), &encoder, nullptr) == Gdiplus::Ok;
  }
  Gdiplus::GdiplusShutdown(token);
  return saved;
}

bool SaveBmp(HDC screen, HBITMAP bitmap, int width, int height, const std::wstring& path) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;  // bottom-up, as BMP files store it
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  DWORD rowBytes = (DWORD(width) * 3 + 3) & ~3u;
  std::vector<char> pixels(size_t(rowBytes) * height);
  if (!GetDIBits(screen, bitmap, 0, height, pixels.data(), &info, DIB_RGB_COLORS)) return false;
  BITMAPFILEHEADER header = {};
  header.bfType = 0x4D42;  // "BM"
  header.bfOffBits = sizeof header + sizeof info.bmiHeader;
  header.bfSize = header.bfOffBits + DWORD(pixels.size());
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool saved = WriteFile(file, &header, sizeof header, &written, nullptr) &&
               WriteFile(file, &info.bmiHeader, sizeof info.bmiHeader, &written, nullptr) &&
               WriteFile(file, pixels.data(), DWORD(pixels.size()), &written, nullptr);
  CloseHandle(file);
  return saved;
}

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
  int width = area.right - area.left, height = area.bottom - area.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
  SelectObject(memory, old);
  bool saved = EndsWith(path, L".png") ? SavePng(bitmap, path) : SaveBmp(screen, bitmap, width, height, path);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  if (!saved) *error = "the picture could not be written";
  return saved;
}
