// The pictures drawn in code: each one there at the size asked for, the status pictures told
// apart, and the program icon file the same drawing as ProgramIcon.
#include <windows.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "app/win32/Artwork.h"
#include "zuvo/platform/File.h"

namespace {

// The bitmap's pixel in 0xAARRGGBB.
DWORD PixelAt(HBITMAP bitmap, int x, int y) {
  // Reads bmBits as 32-bit pixels at index y * bmWidth + x, so the picture must be a 32-bit DIB
  // section; a bitmap without bits reads as 0.
  BITMAP info = {};
  GetObjectW(bitmap, sizeof info, &info);
  const int* row = static_cast<const int*>(info.bmBits);
  return row ? DWORD(row[y * info.bmWidth + x]) : 0;
}

SIZE BitmapSize(HBITMAP bitmap) {
  BITMAP info = {};
  GetObjectW(bitmap, sizeof info, &info);
  // bmHeight is taken through abs, so a bottom-up or top-down DIB gives the same height.
  return SIZE{info.bmWidth, std::abs(info.bmHeight)};
}

TEST(Pictures, StatusPicturesAreDrawnAtEverySizeAndToldApart) {
  for (int size : {16, 24, 32}) {
    std::set<std::string> looks;
    for (int status = 0; status <= 6; ++status) {
      HBITMAP picture = StatusPicture(status, size);
      ASSERT_NE(picture, nullptr) << status;
      EXPECT_EQ(BitmapSize(picture).cx, size);
      // Alpha is the top byte: a corner alpha of 0 means see-through.
      EXPECT_EQ(PixelAt(picture, 0, 0) >> 24, 0u) << "the corner is transparent";
      // A point on the left half of the middle row, e.g. (4, 8) at 16, must lie on the disk.
      EXPECT_EQ(PixelAt(picture, size / 4, size / 2) >> 24, 255u) << "the disk is opaque";
      BITMAP info = {};
      GetObjectW(picture, sizeof info, &info);
      // The whole pixel block, stride times height, is the picture's identity; a set of these
      // counts the distinct looks.
      looks.insert(std::string(static_cast<const char*>(info.bmBits), size_t(info.bmWidthBytes) * info.bmHeight));
      DeleteObject(picture);
    }
    // Seven statuses, 0 to 6, giving seven distinct blocks means no two statuses are drawn alike.
    EXPECT_EQ(looks.size(), 7u) << "size " << size;
  }
}

TEST(Pictures, TreePicturesFillTheImageListAndButtonsHaveFourStates) {
  HIMAGELIST list = TreeImageList(16);
  ASSERT_NE(list, nullptr);
  // The list holds one image per kind, kCount of them.
  EXPECT_EQ(ImageList_GetImageCount(list), int(TreePictureKind::kCount));
  ImageList_Destroy(list);
  for (ButtonFaceKind kind : {ButtonFaceKind::kDropDownArrow, ButtonFaceKind::kMinimise, ButtonFaceKind::kClose,
                              ButtonFaceKind::kRegister, ButtonFaceKind::kFindPassword, ButtonFaceKind::kStatusMenu}) {
    std::set<std::string> looks;
    for (int state = 0; state < int(ButtonPicture::kCount); ++state) {
      HBITMAP face = ButtonFace(kind, ButtonPicture(state), 40, 20);
      ASSERT_NE(face, nullptr);
      BITMAP info = {};
      GetObjectW(face, sizeof info, &info);
      looks.insert(std::string(static_cast<const char*>(info.bmBits), size_t(info.bmWidthBytes) * info.bmHeight));
      DeleteObject(face);
    }
    // At least three of the states must differ; the rest may repeat one of them.
    EXPECT_GE(looks.size(), 3u) << "kind " << int(kind) << ": normal, hover and pressed look different";
  }
}

// The .ico of ZuvoRobot.rc: one 32 x 32 image, 32-bit with alpha, bottom row first, plus an
// all-clear AND mask.
std::string IconFile(int size) {
  const std::string pixels = ProgramIconPixels(size);
  std::string image;
  auto put32 = [&](uint32_t v) { image.append(reinterpret_cast<const char*>(&v), 4); };
  auto put16 = [&](uint16_t v) { image.append(reinterpret_cast<const char*>(&v), 2); };
  // BITMAPINFOHEADER: its size 40, width, then height doubled because an icon's height counts the
  // colour image and the AND mask together.
  put32(40);
  put32(uint32_t(size));
  put32(uint32_t(size * 2));
  put16(1);
  put16(32);
  // Compression, image size, resolutions and colour counts all left at 0.
  for (int i = 0; i < 6; ++i) put32(0);
  // The drawing comes top row first and the icon stores the bottom row first, so rows are copied
  // from y = size - 1 down.
  for (int y = size - 1; y >= 0; --y) image += pixels.substr(size_t(y) * size * 4, size_t(size) * 4);
  // One mask bit per pixel, all zero: alpha alone decides transparency; at 32 that is 128 bytes.
  image.append(size_t(size) * size / 8, '\0');
  std::string file;
  std::string header;
  auto head16 = [&](uint16_t v) { header.append(reinterpret_cast<const char*>(&v), 2); };
  auto head32 = [&](uint32_t v) { header.append(reinterpret_cast<const char*>(&v), 4); };
  // Icon directory: reserved 0, type 1 (icon), one image.
  head16(0);
  head16(1);
  head16(1);
  header.push_back(char(size));
  header.push_back(char(size));
  // Colour count 0 and a reserved byte.
  header.push_back(0);
  header.push_back(0);
  head16(1);
  head16(32);
  head32(uint32_t(image.size()));
  // The image starts after the 6-byte directory header and its one 16-byte entry; at 32 the file
  // is 22 + 40 + 4096 + 128 = 4286 bytes.
  head32(6 + 16);
  return header + image;
}

// With ZUVO_WRITE_ICON set the test writes the file instead of comparing it.
TEST(Pictures, TheProgramIconFileIsTheIconDrawnInCode) {
  const std::string path = ZUVO_ICON_FILE;
  const std::string drawn = IconFile(32);
  // A 32 x 32 image alone takes 4096 bytes of pixels, so anything smaller means the drawing came
  // out empty.
  ASSERT_GT(drawn.size(), 4000u);
  // After writing, the comparison below reads the file back and passes against what was just
  // written.
  if (std::getenv("ZUVO_WRITE_ICON")) {
    ASSERT_TRUE(ReplaceWholeFile(path, drawn));
  }
  std::string stored;
  ASSERT_TRUE(ReadWholeFile(path, &stored)) << path;
  // A byte-for-byte match: any change to the icon's drawing needs the file rewritten.
  EXPECT_TRUE(stored == drawn) << "run this test with ZUVO_WRITE_ICON=1 after changing the icon's drawing";
  HICON icon = ProgramIcon(32);
  EXPECT_NE(icon, nullptr);
  DestroyIcon(icon);
}

}  // namespace
