// Pictures from PNG and JPEG bytes made by GDI+ itself, and from damaged bytes.
#include <gtest/gtest.h>

#include <string>

#include "uitesting/WindowTestKit.h"
#include "ui/Picture.h"

namespace {

const COLORREF kOrange = RGB(250, 120, 20);

// Reads width and height from the bitmap's GDI object; if GetObjectW fails, the zeroed record
// gives 0 x 0.
SIZE BitmapSize(HBITMAP bitmap) {
  BITMAP info = {};
  GetObjectW(bitmap, sizeof info, &info);
  return SIZE{info.bmWidth, info.bmHeight};
}

// Reads the pixel through a temporary memory DC. The previous object is selected back before the
// DC is deleted, so the bitmap is not left selected into a dead DC.
COLORREF CentrePixel(HBITMAP bitmap) {
  SIZE size = BitmapSize(bitmap);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  COLORREF pixel = GetPixel(dc, size.cx / 2, size.cy / 2);
  SelectObject(dc, old);
  DeleteDC(dc);
  return pixel;
}

// Each channel must differ by less than 12 either way: 240 against 250 passes (10), 238 against
// 250 fails (12).
bool Near(COLORREF a, COLORREF b) {
  auto close = [](int x, int y) { return x - y < 12 && y - x < 12; };  // JPEG is lossy
  return close(GetRValue(a), GetRValue(b)) && close(GetGValue(a), GetGValue(b)) && close(GetBValue(a), GetBValue(b));
}

// The parameter is the encoder's MIME type, so each test runs once for PNG and once for JPEG.
class PictureDecode : public testing::TestWithParam<const wchar_t*> {};

TEST_P(PictureDecode, GivesABitmapAtItsOwnOrTheRequestedSize) {
  std::string bytes = EncodeTestPicture(GetParam(), 24, 18, kOrange);
  ASSERT_FALSE(bytes.empty());
  struct Case {
    int width, height;
    LONG expectedWidth, expectedHeight;
  };
  // A 0 x 0 request keeps the picture's own 24 x 18. Other requests give exactly the size asked,
  // both smaller with another aspect (16 x 16) and larger (48 x 36).
  for (Case c : {Case{0, 0, 24, 18}, Case{16, 16, 16, 16}, Case{48, 36, 48, 36}}) {
    HBITMAP bitmap = DecodePictureBitmap(bytes.data(), bytes.size(), c.width, c.height);
    ASSERT_NE(bitmap, nullptr) << c.width;
    SIZE size = BitmapSize(bitmap);
    EXPECT_EQ(size.cx, c.expectedWidth);
    EXPECT_EQ(size.cy, c.expectedHeight);
    COLORREF pixel = CentrePixel(bitmap);
    EXPECT_TRUE(Near(pixel, kOrange)) << std::hex << pixel;
    DeleteObject(bitmap);
  }
  // Only the icon's colour bitmap width is checked. GetIconInfo gives out colour and mask bitmaps
  // that the caller deletes, as done below.
  HICON icon = DecodePictureIcon(bytes.data(), bytes.size(), 16, 16);
  ASSERT_NE(icon, nullptr);
  ICONINFO info = {};
  ASSERT_TRUE(GetIconInfo(icon, &info));
  EXPECT_EQ(BitmapSize(info.hbmColor).cx, 16);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  DestroyIcon(icon);
}

TEST_P(PictureDecode, DamagedBytesGiveNull) {
  std::string bytes = EncodeTestPicture(GetParam(), 24, 18, kOrange);
  ASSERT_GT(bytes.size(), 40u);
  std::string scrambled = bytes;
  // Every byte from 16 on becomes byte * 7 + 3 modulo 256, keeping the start of the header and
  // ruining the rest.
  for (size_t i = 16; i < scrambled.size(); ++i) scrambled[i] = char(scrambled[i] * 7 + 3);
  const std::string damaged[] = {
      std::string(),
      bytes.substr(0, 8),                   // only the signature
      bytes.substr(0, bytes.size() / 3),    // cut off
      scrambled,                            // header start intact, the rest garbage
      std::string(500, '\xff'),
  };
  for (const std::string& picture : damaged) {
    HBITMAP bitmap = DecodePictureBitmap(picture.data(), picture.size(), 16, 16);
    EXPECT_EQ(bitmap, nullptr) << picture.size() << " bytes";
    // Freed only when a damaged picture wrongly decoded, so a failing case does not leak the
    // handle.
    if (bitmap) DeleteObject(bitmap);
    HICON icon = DecodePictureIcon(picture.data(), picture.size(), 16, 16);
    EXPECT_EQ(icon, nullptr) << picture.size() << " bytes";
    if (icon) DestroyIcon(icon);
  }
  // Null data with a nonzero size must give null, with width and height left at
  // DecodePictureBitmap's defaults.
  EXPECT_EQ(DecodePictureBitmap(nullptr, 10), nullptr);
}

INSTANTIATE_TEST_SUITE_P(PngAndJpeg, PictureDecode, testing::Values(L"image/png", L"image/jpeg"));

}  // namespace
