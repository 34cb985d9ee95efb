#include "ui/Picture.h"

#include <objidl.h>
#include <shlwapi.h>

#include <algorithm>
#include <memory>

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

}  // namespace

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
