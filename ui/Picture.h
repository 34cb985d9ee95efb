// PNG and JPEG pictures from bytes in memory, through GDI+.
#pragma once
#include <windows.h>

#include <cstddef>
#include <string>

// Holds GDI+ started for its lifetime: one per program, created on the main thread before the
// first picture and destroyed after the last picture is made.
class GdiplusSession {
 public:
  GdiplusSession();
  ~GdiplusSession();
  GdiplusSession(const GdiplusSession&) = delete;
  GdiplusSession& operator=(const GdiplusSession&) = delete;
  bool Ok() const { return token_ != 0; }

 private:
  ULONG_PTR token_ = 0;
};

// The picture at `width` x `height` pixels (0, 0: its own size), transparent parts over
// `background`. Null for damaged or unknown bytes, or without a GdiplusSession. The caller
// deletes the result (DeleteObject, DestroyIcon).
HBITMAP DecodePictureBitmap(const void* bytes, size_t size, int width = 0, int height = 0,
                            COLORREF background = GetSysColor(COLOR_BTNFACE));
HICON DecodePictureIcon(const void* bytes, size_t size, int width, int height);

// The picture's bytes in the format of `mimeType` ("image/png", "image/jpeg", "image/bmp"),
// JPEG at `quality` 0..100 when it is not negative. Empty on failure or without a GdiplusSession.
std::string EncodePicture(HBITMAP bitmap, const wchar_t* mimeType, int quality = -1);

// PNG or JPEG bytes decoded and written again in the format of `mimeType`; empty for damaged bytes.
std::string RecodePicture(const void* bytes, size_t size, const wchar_t* mimeType, int quality = -1);

// What the screen shows inside `area` (screen coordinates); the caller deletes the bitmap.
HBITMAP GrabScreen(const RECT& area);
