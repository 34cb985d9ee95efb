#include "ui/Picture.h"

#include <objidl.h>
#include <shlwapi.h>

#include <algorithm>
#include <memory>
#include <vector>

// The GDI+ C++ wrappers want min and max, which NOMINMAX keeps out of windows.h.
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>

GdiplusSession::GdiplusSession() {
  Gdiplus::GdiplusStartupInput input;
  if (Gdiplus::GdiplusStartup(&token_, &input, nullptr) != Gdiplus::Ok) token_ = 0;
}

GdiplusSession::~GdiplusSession() {
  if (token_) Gdiplus::GdiplusShutdown(token_);
}

namespace {

// The picture drawn at the size asked for, or null.
std::unique_ptr<Gdiplus::Bitmap> DecodeScaled(const void* bytes, size_t size, int width, int height) {
  if (!bytes || size == 0 || size > 0x7fffffff) return nullptr;
  IStream* stream = SHCreateMemStream(static_cast<const BYTE*>(bytes), UINT(size));
  if (!stream) return nullptr;
  std::unique_ptr<Gdiplus::Bitmap> source(Gdiplus::Bitmap::FromStream(stream));
  stream->Release();
  if (!source || source->GetLastStatus() != Gdiplus::Ok) return nullptr;
  int sourceWidth = int(source->GetWidth());
  int sourceHeight = int(source->GetHeight());
  if (sourceWidth <= 0 || sourceHeight <= 0) return nullptr;
  if (width <= 0 || height <= 0) {
    width = sourceWidth;
    height = sourceHeight;
  }
  auto scaled = std::make_unique<Gdiplus::Bitmap>(width, height, PixelFormat32bppARGB);
  if (scaled->GetLastStatus() != Gdiplus::Ok) return nullptr;
  Gdiplus::Graphics graphics(scaled.get());
  graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
  graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
  // A damaged picture may still open and only fail here, when its pixels are read.
  if (graphics.DrawImage(source.get(), 0, 0, width, height) != Gdiplus::Ok) return nullptr;
  return scaled;
}

bool FindEncoder(const wchar_t* mimeType, CLSID* encoder) {
  UINT count = 0, size = 0;
  if (Gdiplus::GetImageEncodersSize(&count, &size) != Gdiplus::Ok || size == 0) return false;
  std::vector<BYTE> buffer(size);
  auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
  if (Gdiplus::GetImageEncoders(count, size, encoders) != Gdiplus::Ok) return false;
  for (UINT i = 0; i < count; ++i) {
    if (lstrcmpW(encoders[i].MimeType, mimeType) == 0) {
      *encoder = encoders[i].Clsid;
      return true;
    }
  }
  return false;
}

std::string StreamBytes(IStream* stream) {
  HGLOBAL memory = nullptr;
  STATSTG stat = {};
  std::string bytes;
  if (GetHGlobalFromStream(stream, &memory) != S_OK || stream->Stat(&stat, STATFLAG_NONAME) != S_OK) return bytes;
  const char* data = static_cast<const char*>(GlobalLock(memory));
  if (data) bytes.assign(data, size_t(stat.cbSize.QuadPart));
  GlobalUnlock(memory);
  return bytes;
}

std::string Encode(Gdiplus::Image& picture, const wchar_t* mimeType, int quality) {
  CLSID encoder;
  if (!FindEncoder(mimeType, &encoder)) return std::string();
  ULONG level = ULONG(quality);
  Gdiplus::EncoderParameters parameters = {};
  parameters.Count = 1;
  parameters.Parameter[0].Guid = Gdiplus::EncoderQuality;
  parameters.Parameter[0].Type = Gdiplus::EncoderParameterValueTypeLong;
  parameters.Parameter[0].NumberOfValues = 1;
  parameters.Parameter[0].Value = &level;
  IStream* stream = nullptr;
  if (CreateStreamOnHGlobal(nullptr, TRUE, &stream) != S_OK) return std::string();
  std::string bytes;
  if (picture.Save(stream, &encoder, quality >= 0 ? &parameters : nullptr) == Gdiplus::Ok) bytes = StreamBytes(stream);
  stream->Release();
  return bytes;
}

}  // namespace

std::string EncodePicture(HBITMAP bitmap, const wchar_t* mimeType, int quality) {
  Gdiplus::Bitmap picture(bitmap, nullptr);
  if (picture.GetLastStatus() != Gdiplus::Ok) return std::string();
  return Encode(picture, mimeType, quality);
}

std::string RecodePicture(const void* bytes, size_t size, const wchar_t* mimeType, int quality) {
  if (!bytes || size == 0 || size > 0x7fffffff) return std::string();
  IStream* stream = SHCreateMemStream(static_cast<const BYTE*>(bytes), UINT(size));
  if (!stream) return std::string();
  std::unique_ptr<Gdiplus::Bitmap> picture(Gdiplus::Bitmap::FromStream(stream));
  stream->Release();
  if (!picture || picture->GetLastStatus() != Gdiplus::Ok) return std::string();
  return Encode(*picture, mimeType, quality);
}

HBITMAP GrabScreen(const RECT& area) {
  int width = area.right - area.left, height = area.bottom - area.top;
  if (width <= 0 || height <= 0) return nullptr;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  if (bitmap) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
    SelectObject(memory, old);
  }
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return bitmap;
}

HBITMAP DecodePictureBitmap(const void* bytes, size_t size, int width, int height, COLORREF background) {
  std::unique_ptr<Gdiplus::Bitmap> picture = DecodeScaled(bytes, size, width, height);
  HBITMAP bitmap = nullptr;
  if (!picture) return nullptr;
  Gdiplus::Color color(GetRValue(background), GetGValue(background), GetBValue(background));
  if (picture->GetHBITMAP(color, &bitmap) != Gdiplus::Ok) return nullptr;
  return bitmap;
}

HICON DecodePictureIcon(const void* bytes, size_t size, int width, int height) {
  std::unique_ptr<Gdiplus::Bitmap> picture = DecodeScaled(bytes, size, width, height);
  HICON icon = nullptr;
  if (!picture || picture->GetHICON(&icon) != Gdiplus::Ok) return nullptr;
  return icon;
}
