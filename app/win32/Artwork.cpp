// Every picture is drawn on a 16-unit grid (or the window's own size for the larger ones) and
// scaled, so that one drawing serves every size. Shapes keep a dark outline and flat colours:
// at 16 x 16 gradients and thin strokes turn to mud.
#include "app/win32/Artwork.h"

#include <objidl.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>

#include "ui/Picture.h"
#include "ui/WideText.h"

namespace {

using Gdiplus::Color;
using Gdiplus::Graphics;
using Gdiplus::GraphicsPath;
using Gdiplus::Pen;
using Gdiplus::PointF;
using Gdiplus::RectF;
using Gdiplus::SolidBrush;

using Drawing = std::function<void(Graphics&)>;

// The family's colours.
const Color kOutline(255, 34, 62, 96);
// kSkyDark equals FaceBackground's RGB(32, 104, 176) for the minimise and close buttons, and the
// login band's top strip is filled with it, so those opaque faces match what they stand on.
const Color kSkyDark(255, 32, 104, 176);
const Color kSkyLight(255, 120, 184, 236);
// kPanel equals FaceBackground's default RGB(236, 244, 252), the colour behind the text and
// status-menu buttons.
const Color kPanel(255, 236, 244, 252);
const Color kWhite(255, 255, 255, 255);
const Color kFolder(255, 246, 196, 72);
const Color kFolderLight(255, 252, 224, 140);

// The first family the system has: the Chinese system font, then common CJK fonts.
// The first family the system has in `style` (or else regular): the Chinese system font,
// then common CJK fonts, then the generic one.
std::unique_ptr<Gdiplus::Font> MakeFont(float pixels, int style) {
  // Each family is tried in the requested style, then all of them again in regular style, because
  // a family lacking that style gives a font with a failed status. Only when none works is the
  // generic sans serif used, in the requested style.
  for (int tryStyle : {style, int(Gdiplus::FontStyleRegular)}) {
    for (const wchar_t* name : {L"SimSun", L"Microsoft YaHei", L"WenQuanYi Micro Hei"}) {
      Gdiplus::FontFamily family(name);
      if (!family.IsAvailable()) continue;
      auto font = std::make_unique<Gdiplus::Font>(&family, pixels, tryStyle, Gdiplus::UnitPixel);
      if (font->GetLastStatus() == Gdiplus::Ok) return font;
    }
  }
  return std::make_unique<Gdiplus::Font>(Gdiplus::FontFamily::GenericSansSerif(), pixels, style, Gdiplus::UnitPixel);
}

// `text` centred in the rectangle; lines taller than a small button still show.
void DrawCentredText(Graphics& g, const char* gbk, const Gdiplus::Font& font, RectF area, const Color& colour) {
  // The rectangle grows 20 units above and below around the same centre, and NoClip is set, so
  // text taller than a small button is still drawn whole.
  const std::wstring text = GbkToWide(gbk);
  Gdiplus::StringFormat format(Gdiplus::StringFormat::GenericTypographic());  // no side padding
  format.SetAlignment(Gdiplus::StringAlignmentCenter);
  format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
  format.SetFormatFlags(Gdiplus::StringFormatFlagsNoClip | Gdiplus::StringFormatFlagsNoWrap);
  SolidBrush brush(colour);
  const float extra = 20;
  g.DrawString(text.c_str(), -1, &font, RectF(area.X, area.Y - extra, area.Width, area.Height + 2 * extra), &format,
               &brush);
}

// Always opaque: COLORREF carries no alpha.
Color FromColorRef(COLORREF colour) { return Color(255, GetRValue(colour), GetGValue(colour), GetBValue(colour)); }

// The rounded rectangle as a path.
void AddRoundRect(GraphicsPath& path, RectF r, float radius) {
  // `d` is the corner diameter. The four arcs run clockwise from the top-left corner and
  // CloseFigure joins them, so `radius` must be at most half the shorter side.
  const float d = radius * 2;
  path.AddArc(r.X, r.Y, d, d, 180, 90);
  path.AddArc(r.X + r.Width - d, r.Y, d, d, 270, 90);
  path.AddArc(r.X + r.Width - d, r.Y + r.Height - d, d, d, 0, 90);
  path.AddArc(r.X, r.Y + r.Height - d, d, d, 90, 90);
  path.CloseFigure();
}

// The outline is drawn after the fill so it lies on top; half its width falls outside the path.
void FillOutlined(Graphics& g, GraphicsPath& path, const Color& fill, float outlineWidth = 1.0f) {
  SolidBrush brush(fill);
  g.FillPath(&brush, &path);
  Pen pen(kOutline, outlineWidth);
  g.DrawPath(&pen, &path);
}

void Disk(Graphics& g, float x, float y, float size, const Color& fill) {
  GraphicsPath path;
  path.AddEllipse(x, y, size, size);
  FillOutlined(g, path, fill);
}

// Runs `draw` on a width x height canvas, the drawing's `units` x `units` grid scaled to it.
// Opaque over `background` unless it is CLR_NONE; then 32-bit premultiplied alpha.
std::unique_ptr<Gdiplus::Bitmap> Render(int width, int height, float units, COLORREF background, const Drawing& draw) {
  // A zero or negative size gives null, and ToDib and the other callers then return null too.
  if (width <= 0 || height <= 0) return nullptr;
  auto bitmap = std::make_unique<Gdiplus::Bitmap>(width, height, PixelFormat32bppPARGB);
  if (bitmap->GetLastStatus() != Gdiplus::Ok) return nullptr;
  Graphics g(bitmap.get());
  g.Clear(background == CLR_NONE ? Color(0, 0, 0, 0) : FromColorRef(background));
  g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
  g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
  // `units` of 0 means no scaling, so the drawing works in pixels. With 16 units a 32-pixel
  // picture scales by 2, and a disk at 1.5 of size 13 covers pixels 3 to 29.
  if (units > 0) g.ScaleTransform(width / units, height / units);
  draw(g);
  return bitmap;
}

// The header of a top-down 32-bit picture of that size.
BITMAPINFO TopDown32BitHeader(int width, int height) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  // A negative height makes the DIB top-down, matching the row order CopyPixels writes.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

// Copies the canvas's pixels, top row first, in `format` into `pixels` (width x height x 4 bytes).
bool CopyPixels(Gdiplus::Bitmap* bitmap, int width, int height, Gdiplus::PixelFormat format, void* pixels) {
  // With ImageLockModeUserInputBuf, LockBits copies the pixels straight into the caller's buffer
  // at stride width * 4. The buffer must hold width * height * 4 bytes.
  Gdiplus::Rect all(0, 0, width, height);
  Gdiplus::BitmapData data = {};
  data.Width = UINT(width);
  data.Height = UINT(height);
  data.Stride = width * 4;
  data.PixelFormat = format;
  data.Scan0 = pixels;
  if (bitmap->LockBits(&all, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf, format, &data) !=
      Gdiplus::Ok) {
    return false;
  }
  bitmap->UnlockBits(&data);
  return true;
}

// The canvas as a top-down 32-bit DIB section (premultiplied alpha, as AlphaBlend wants).
HBITMAP ToDib(Gdiplus::Bitmap* bitmap) {
  if (!bitmap) return nullptr;
  const int width = int(bitmap->GetWidth());
  const int height = int(bitmap->GetHeight());
  BITMAPINFO info = TopDown32BitHeader(width, height);
  void* bits = nullptr;
  // The section's bits live with `dib`, so freeing `dib` on a failed copy also frees them.
  HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!dib) return nullptr;
  if (!CopyPixels(bitmap, width, height, PixelFormat32bppPARGB, bits)) {
    DeleteObject(dib);
    return nullptr;
  }
  return dib;
}

HBITMAP DrawBitmap(int width, int height, float units, COLORREF background, const Drawing& draw) {
  return ToDib(Render(width, height, units, background, draw).get());
}

// The 32-bit pixels of an icon drawing with straight (not premultiplied) alpha, top row first.
std::string StraightPixels(int size, const Drawing& draw) {
  // Icons always use the 16-unit grid on a transparent canvas. An empty string marks failure, and
  // IconFromPixels turns that into null.
  auto bitmap = Render(size, size, 16, CLR_NONE, draw);
  if (!bitmap) return std::string();
  std::string pixels(size_t(size) * size * 4, '\0');
  return CopyPixels(bitmap.get(), size, size, PixelFormat32bppARGB, &pixels[0]) ? pixels : std::string();
}

// A top-down 32-bit BI_BITFIELDS colour bitmap with an alpha mask, so the icon takes its
// transparency from the pixels' alpha.
HICON IconFromPixels(int size, const std::string& pixels) {
  if (pixels.empty()) return nullptr;
  BITMAPV5HEADER header = {};
  header.bV5Size = sizeof header;
  header.bV5Width = size;
  header.bV5Height = -size;
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_BITFIELDS;
  header.bV5RedMask = 0x00FF0000;
  header.bV5GreenMask = 0x0000FF00;
  header.bV5BlueMask = 0x000000FF;
  header.bV5AlphaMask = 0xFF000000;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HBITMAP colour = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  if (!colour) return nullptr;
  // Copies exactly `pixels.size()` bytes, which StraightPixels makes size * size * 4 to match the
  // section.
  memcpy(bits, pixels.data(), pixels.size());
  HBITMAP mask = CreateBitmap(size, size, 1, 1, nullptr);
  ICONINFO info = {};
  info.fIcon = TRUE;
  info.hbmColor = colour;
  info.hbmMask = mask;
  HICON icon = CreateIconIndirect(&info);
  // CreateIconIndirect keeps its own copies, so both bitmaps are freed whether or not the icon was
  // made.
  DeleteObject(colour);
  DeleteObject(mask);
  return icon;
}

// --- status pictures ----------------------------------------------------------------------

void DrawStatus(Graphics& g, int status) {
  // Indexed by status 0 to 6; online and call-me share a colour and differ only in their mark.
  static const Color kDisk[] = {
      Color(255, 72, 184, 72),    // online
      Color(255, 72, 184, 72),    // call me
      Color(255, 244, 190, 40),   // away
      Color(255, 226, 72, 56),    // busy
      Color(255, 200, 40, 48),    // do not disturb
      Color(255, 250, 250, 250),  // hidden
      Color(255, 160, 164, 170),  // offline
  };
  // Any status outside 0..6 is drawn as offline: status 9 becomes 6, a grey disk with a cross.
  if (status < 0 || status > 6) status = 6;
  // A 13-unit disk 1.5 units from the edge, leaving room for its outline on the 16-unit grid.
  Disk(g, 1.5f, 1.5f, 13, kDisk[status]);
  SolidBrush white(kWhite);
  Pen mark(kWhite, 1.8f);
  mark.SetStartCap(Gdiplus::LineCapRound);
  mark.SetEndCap(Gdiplus::LineCapRound);
  switch (status) {
    case 0: {  // a highlight only: plain presence
      SolidBrush shine(Color(150, 255, 255, 255));
      g.FillEllipse(&shine, 4.5f, 3.5f, 4.5f, 3.5f);
      break;
    }
    case 1: {  // a speech bubble: talk to me
      GraphicsPath bubble;
      AddRoundRect(bubble, RectF(4.5f, 4.5f, 7, 5), 1.5f);
      g.FillPath(&white, &bubble);
      PointF tail[] = {PointF(6, 9), PointF(6, 11.5f), PointF(8.5f, 9)};
      g.FillPolygon(&white, tail, 3);
      break;
    }
    case 2: {  // clock hands
      Pen hands(kOutline, 1.5f);
      hands.SetEndCap(Gdiplus::LineCapRound);
      g.DrawLine(&hands, 8.0f, 8.0f, 8.0f, 4.5f);
      g.DrawLine(&hands, 8.0f, 8.0f, 10.5f, 9.5f);
      break;
    }
    case 3:  // three dots: occupied
      for (float x : {4.8f, 7.5f, 10.2f}) g.FillEllipse(&white, x - 1.1f, 6.9f, 2.2f, 2.2f);
      break;
    case 4:  // a bar: do not disturb
      g.DrawLine(&mark, 4.8f, 8.0f, 11.2f, 8.0f);
      break;
    case 5: {  // hollow: present but unseen
      Pen ring(Color(255, 150, 156, 164), 1.6f);
      g.DrawEllipse(&ring, 5.0f, 5.0f, 6.0f, 6.0f);
      break;
    }
    default: {  // offline: a cross-out
      Pen cross(kWhite, 1.6f);
      cross.SetStartCap(Gdiplus::LineCapRound);
      cross.SetEndCap(Gdiplus::LineCapRound);
      g.DrawLine(&cross, 5.5f, 5.5f, 10.5f, 10.5f);
      g.DrawLine(&cross, 10.5f, 5.5f, 5.5f, 10.5f);
      break;
    }
  }
}

// --- tree pictures ------------------------------------------------------------------------

void DrawPerson(Graphics& g, float x, float y, float scale, const Color& colour) {
  GraphicsPath body;
  // The top half of a 9 x 9 ellipse, closed along its diameter, makes the shoulders. The head disk
  // is drawn afterwards so it overlaps them.
  body.AddArc(x + 0.5f * scale, y + 7.5f * scale, 9 * scale, 9 * scale, 180, 180);
  body.CloseFigure();
  FillOutlined(g, body, colour);
  Disk(g, x + 2.5f * scale, y + 1.5f * scale, 5 * scale, Color(255, 252, 220, 180));
}

void DrawBubble(Graphics& g, float x, float y, float w, float h, const Color& colour, bool tailLeft) {
  GraphicsPath bubble;
  AddRoundRect(bubble, RectF(x, y, w, h), 2);
  FillOutlined(g, bubble, colour);
  SolidBrush fill(colour);
  Pen pen(kOutline, 1);
  // The tail hangs from near the bottom-left or bottom-right corner. For tailLeft at x = 1 the
  // points run 3.5, 2 (the tip, 2.5 below), then 6. Only the two slanted edges are stroked, so the
  // tail's top merges with the bubble.
  const float tx = tailLeft ? x + 2.5f : x + w - 2.5f;
  const float dx = tailLeft ? -1.5f : 1.5f;
  PointF tail[] = {PointF(tx, y + h - 0.5f), PointF(tx + dx, y + h + 2.5f), PointF(tx + 2.5f * (tailLeft ? 1 : -1), y + h - 0.5f)};
  g.FillPolygon(&fill, tail, 3);
  g.DrawLine(&pen, tail[0], tail[1]);
  g.DrawLine(&pen, tail[1], tail[2]);
}

// kCount only counts the kinds and draws nothing.
void DrawTree(Graphics& g, TreePictureKind kind) {
  switch (kind) {
    case TreePictureKind::kFolderClosed:
    case TreePictureKind::kFolderOpen: {
      GraphicsPath back;
      // AddLine joins consecutive segments, so the step from (6, 3.5) to (7.5, 5) forms the tab on
      // the back of the folder.
      back.AddLine(1.5f, 3.5f, 6.0f, 3.5f);
      back.AddLine(7.5f, 5.0f, 14.5f, 5.0f);
      back.AddLine(14.5f, 13.5f, 1.5f, 13.5f);
      back.CloseFigure();
      FillOutlined(g, back, kFolder);
      GraphicsPath front;
      if (kind == TreePictureKind::kFolderOpen) {
        // The open flap is a slanted quadrilateral reaching past the back at 15.5, which reads as
        // a lifted front.
        PointF flap[] = {PointF(3.5f, 7.5f), PointF(15.5f, 7.5f), PointF(13.5f, 13.5f), PointF(1.5f, 13.5f)};
        front.AddPolygon(flap, 4);
      } else {
        front.AddRectangle(RectF(1.5f, 6.5f, 13, 7));
      }
      FillOutlined(g, front, kFolderLight);
      break;
    }
    case TreePictureKind::kFriend:
      DrawPerson(g, 3, 0, 1.0f, Color(255, 64, 140, 220));
      break;
    case TreePictureKind::kGroup:
      DrawPerson(g, 6.5f, 0.5f, 0.9f, Color(255, 120, 190, 170));
      DrawPerson(g, 0.5f, 1.5f, 0.9f, Color(255, 40, 150, 130));
      break;
    case TreePictureKind::kDiscussion:
      DrawBubble(g, 5.5f, 1.5f, 9.5f, 6.5f, Color(255, 180, 214, 244), false);
      DrawBubble(g, 1.0f, 6.0f, 9.5f, 6.5f, Color(255, 64, 140, 220), true);
      break;
    case TreePictureKind::kCount:
      break;
  }
}

// --- buttons ------------------------------------------------------------------------------

// What each button stands on in the background, so that the opaque face blends in.
COLORREF FaceBackground(ButtonFaceKind kind) {
  // Text buttons and the status menu stand on the panel colour, and the drop-down arrow on the
  // white account field.
  switch (kind) {
    case ButtonFaceKind::kMinimise:
    case ButtonFaceKind::kClose:
      return RGB(32, 104, 176);
    case ButtonFaceKind::kDropDownArrow:
      return RGB(255, 255, 255);
    default:
      return RGB(236, 244, 252);
  }
}

// Hover mixes 30% toward white and pressed 25% toward black, with BYTE truncating. For kSkyDark
// (32, 104, 176), hover gives (98, 149, 199). Disabled is a fixed grey whatever the normal colour.
Color StateTint(ButtonPicture state, const Color& normal) {
  auto mix = [&](int r, int g, int b, float t) {
    return Color(255, BYTE(normal.GetR() + (r - normal.GetR()) * t), BYTE(normal.GetG() + (g - normal.GetG()) * t),
                 BYTE(normal.GetB() + (b - normal.GetB()) * t));
  };
  switch (state) {
    case ButtonPicture::kHover:
      return mix(255, 255, 255, 0.3f);
    case ButtonPicture::kPressed:
      return mix(0, 0, 0, 0.25f);
    case ButtonPicture::kDisabled:
      return Color(255, 176, 180, 186);
    default:
      return normal;
  }
}

void DrawFaceText(Graphics& g, const char* gbk, float width, float height, const Color& colour, bool underline) {
  // The link-style text is underlined only while hot.
  auto font = MakeFont(11.5f, underline ? Gdiplus::FontStyleUnderline : Gdiplus::FontStyleRegular);
  DrawCentredText(g, gbk, *font, RectF(0, 0, width, height), colour);
}

void DrawFace(Graphics& g, ButtonFaceKind kind, ButtonPicture state, float w, float h) {
  // ButtonFace renders with 0 units, so `w`, `h` and the centre are in pixels.
  const float cx = w / 2, cy = h / 2;
  switch (kind) {
    case ButtonFaceKind::kDropDownArrow: {
      if (state == ButtonPicture::kHover || state == ButtonPicture::kPressed) {
        SolidBrush hot(StateTint(state, Color(255, 214, 232, 250)));
        g.FillRectangle(&hot, 0.0f, 0.0f, w, h);
      }
      SolidBrush arrow(StateTint(state, kSkyDark));
      PointF points[] = {PointF(cx - 4, cy - 2), PointF(cx + 4, cy - 2), PointF(cx, cy + 3)};
      g.FillPolygon(&arrow, points, 3);
      break;
    }
    case ButtonFaceKind::kMinimise:
    case ButtonFaceKind::kClose: {
      const bool close = kind == ButtonFaceKind::kClose;
      if (state == ButtonPicture::kHover || state == ButtonPicture::kPressed) {
        SolidBrush hot(StateTint(state, close ? Color(255, 224, 72, 64) : Color(255, 72, 144, 216)));
        g.FillRectangle(&hot, 0.0f, 0.0f, w, h);
      }
      // The mark is white in every state but disabled; hover and pressed differ only in the tinted
      // background.
      Pen mark(state == ButtonPicture::kDisabled ? Color(255, 176, 180, 186) : kWhite, 1.6f);
      if (close) {
        g.DrawLine(&mark, cx - 4, cy - 4, cx + 4, cy + 4);
        g.DrawLine(&mark, cx + 4, cy - 4, cx - 4, cy + 4);
      } else {
        g.DrawLine(&mark, cx - 5, cy + 3, cx + 5, cy + 3);
      }
      break;
    }
    case ButtonFaceKind::kRegister:
    case ButtonFaceKind::kFindPassword: {
      const bool hot = state == ButtonPicture::kHover || state == ButtonPicture::kPressed;
      DrawFaceText(g, kind == ButtonFaceKind::kRegister ? "注册账号" : "找回密码", w, h,
                   StateTint(state, kSkyDark), hot);
      break;
    }
    case ButtonFaceKind::kStatusMenu: {
      GraphicsPath frame;
      AddRoundRect(frame, RectF(0.5f, 0.5f, w - 1, h - 1), 3);
      // The normal state fills with the panel colour and draws no edge, so the button looks flat
      // until hovered.
      SolidBrush fill(StateTint(state, state == ButtonPicture::kNormal ? kPanel : Color(255, 214, 232, 250)));
      g.FillPath(&fill, &frame);
      if (state != ButtonPicture::kNormal) {
        Pen edge(kSkyLight, 1);
        g.DrawPath(&edge, &frame);
      }
      SolidBrush arrow(StateTint(state, kOutline));
      // The arrow is fixed to the right, 6 to 12 pixels in from the edge, whatever the button's
      // width.
      PointF points[] = {PointF(w - 12, cy - 1), PointF(w - 6, cy - 1), PointF(w - 9, cy + 2)};
      g.FillPolygon(&arrow, points, 3);
      break;
    }
  }
}

// --- larger pictures ----------------------------------------------------------------------

// The robot's head: a rounded blue face with an antenna, two eyes and a smile.
void DrawRobotHead(Graphics& g, float x, float y, float s) {
  // Designed on the 16-unit grid and scaled by `s`: at s = 4 the head covers 64 x 64 from (x, y).
  Pen antenna(kOutline, 0.9f * s);
  g.DrawLine(&antenna, x + 8 * s, y + 1.5f * s, x + 8 * s, y + 4 * s);
  Disk(g, x + 6.8f * s, y + 0.3f * s, 2.4f * s, Color(255, 250, 160, 60));
  GraphicsPath head;
  AddRoundRect(head, RectF(x + 2 * s, y + 4 * s, 12 * s, 10 * s), 3 * s);
  FillOutlined(g, head, kSkyLight, 1.0f * s);
  SolidBrush eye(kOutline);
  g.FillEllipse(&eye, x + 4.6f * s, y + 7 * s, 2.4f * s, 2.4f * s);
  g.FillEllipse(&eye, x + 9 * s, y + 7 * s, 2.4f * s, 2.4f * s);
  Pen smile(kOutline, 0.9f * s);
  g.DrawArc(&smile, x + 5.5f * s, y + 8 * s, 5 * s, 3.5f * s, 30, 120);
}

// Nudged down half a unit so the antenna's ball clears the top edge.
void DrawProgramIcon(Graphics& g) { DrawRobotHead(g, 0, 0.5f, 1.0f); }

void DrawLoginBackground(Graphics& g, float w, float h) {
  GraphicsPath panel;
  AddRoundRect(panel, RectF(0, 0, w, h), 6);
  SolidBrush light(kPanel);
  g.FillPath(&light, &panel);
  // The band with the program's name; the minimise and close buttons stand on its colour.
  const float band = h * 0.54f;
  // The top 22 pixels are solid kSkyDark, where the minimise and close buttons stand, and the
  // gradient starts there.
  Gdiplus::LinearGradientBrush sky(PointF(0, 22), PointF(0, band), kSkyDark, kSkyLight);
  SolidBrush top(kSkyDark);
  g.SetClip(&panel);
  g.FillRectangle(&top, 0.0f, 0.0f, w, 22.0f);
  // The gradient starts half a pixel higher than the strip ends, so no seam shows between them.
  g.FillRectangle(&sky, 0.0f, 21.5f, w, band - 21.5f);
  g.ResetClip();
  // The scale-4 head sits left of centre, with the large title to its right.
  DrawRobotHead(g, w / 2 - 76, band / 2 - 34, 4.0f);
  auto title = MakeFont(28, Gdiplus::FontStyleBold);
  // The title is drawn twice: large in the band and small in the top strip as a caption.
  DrawCentredText(g, "Zuvo机器人", *title, RectF(w / 2 - 10, band / 2 - 30, w / 2 - 10, 60), kWhite);
  auto small = MakeFont(12, Gdiplus::FontStyleRegular);
  DrawCentredText(g, "Zuvo机器人", *small, RectF(8, 2, 90, 18), kWhite);
  // A white field behind the account and password boxes.
  GraphicsPath fields;
  // The white field is placed by fractions of the window size, so it must stay aligned with the
  // account and password boxes placed over it.
  AddRoundRect(fields, RectF(w * 0.318f, h * 0.582f, w * 0.440f, h * 0.185f), 3);
  SolidBrush field(kWhite);
  g.FillPath(&field, &fields);
  Pen edge(kSkyLight, 1);
  g.DrawPath(&edge, &fields);
  Pen outline(kOutline, 1);
  g.DrawPath(&outline, &panel);
}

void DrawProtection(Graphics& g, float w, float h) {
  // The 16-unit drawing is scaled to the shorter side and centred. For 48 x 32, s = 2, x = 8 and y
  // = 0.
  const float s = std::min(w, h) / 16;
  const float x = (w - 16 * s) / 2, y = (h - 16 * s) / 2;
  GraphicsPath shield;
  PointF outline[] = {PointF(x + 8 * s, y + 0.8f * s), PointF(x + 14.5f * s, y + 3 * s), PointF(x + 13.5f * s, y + 10 * s),
                      PointF(x + 8 * s, y + 15.2f * s), PointF(x + 2.5f * s, y + 10 * s), PointF(x + 1.5f * s, y + 3 * s)};
  shield.AddPolygon(outline, 6);
  FillOutlined(g, shield, kSkyDark, 0.6f * s);
  GraphicsPath body;
  AddRoundRect(body, RectF(x + 5 * s, y + 7 * s, 6 * s, 5 * s), 0.8f * s);
  FillOutlined(g, body, Color(255, 250, 196, 72), 0.5f * s);
  Pen shackle(kWhite, 1.1f * s);
  g.DrawArc(&shackle, x + 6 * s, y + 3.8f * s, 4 * s, 5 * s, 180, 180);
  SolidBrush hole(kOutline);
  g.FillEllipse(&hole, x + 7.4f * s, y + 8.6f * s, 1.2f * s, 1.6f * s);
}

}  // namespace

HBITMAP StatusPicture(int status, int size, COLORREF background) {
  return DrawBitmap(size, size, 16, background, [status](Graphics& g) { DrawStatus(g, status); });
}

HICON StatusIcon(int status, int size) {
  return IconFromPixels(size, StraightPixels(size, [status](Graphics& g) { DrawStatus(g, status); }));
}

HBITMAP TreePicture(TreePictureKind kind, int size) {
  return DrawBitmap(size, size, 16, CLR_NONE, [kind](Graphics& g) { DrawTree(g, kind); });
}

HIMAGELIST TreeImageList(int size) {
  // Room for exactly kCount pictures with no growth, one per kind, so image index equals the
  // kind's value.
  HIMAGELIST list = ImageList_Create(size, size, ILC_COLOR32, int(TreePictureKind::kCount), 0);
  if (!list) return nullptr;
  for (int kind = 0; kind < int(TreePictureKind::kCount); ++kind) {
    HBITMAP picture = TreePicture(TreePictureKind(kind), size);
    // Any failed picture destroys the list and returns null, so callers never get a partial list.
    const bool added = picture && ImageList_Add(list, picture, nullptr) >= 0;
    if (picture) DeleteObject(picture);
    if (!added) {
      ImageList_Destroy(list);
      return nullptr;
    }
  }
  return list;
}

HBITMAP ButtonFace(ButtonFaceKind kind, ButtonPicture state, int width, int height) {
  const float w = float(width), h = float(height);
  // With 0 units the face draws in pixels, and the face is opaque over the colour its button
  // stands on.
  return DrawBitmap(width, height, 0, FaceBackground(kind), [=](Graphics& g) { DrawFace(g, kind, state, w, h); });
}

HBITMAP LoginBackground(int width, int height) {
  auto canvas = Render(width, height, 0, CLR_NONE,
                       [=](Graphics& g) { DrawLoginBackground(g, float(width), float(height)); });
  if (!canvas) return nullptr;
  // Mostly transparent pixels become the transparent colour; the rest is made opaque and kept
  // off that colour, so that the region follows the panel's edge only.
  const Color clear = FromColorRef(kLoginTransparentColour);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      Color pixel;
      canvas->GetPixel(x, y, &pixel);
      // Alpha 128 is the cut: fainter antialiased edge pixels become the transparent colour, and
      // stronger ones become opaque.
      if (pixel.GetA() < 128) {
        canvas->SetPixel(x, y, clear);
      } else {
        Color opaque(255, pixel.GetR(), pixel.GetG(), pixel.GetB());
        // An opaque pixel that happens to equal the transparent colour has its blue's lowest bit
        // flipped, so RegionWithoutColour keeps it instead of cutting a hole.
        if ((opaque.GetValue() & 0xFFFFFF) == (clear.GetValue() & 0xFFFFFF)) {
          opaque = Color(255, pixel.GetR(), pixel.GetG(), BYTE(pixel.GetB() ^ 1));
        }
        canvas->SetPixel(x, y, opaque);
      }
    }
  }
  return ToDib(canvas.get());
}

HRGN RegionWithoutColour(HBITMAP bitmap, COLORREF transparent) {
  BITMAP info = {};
  if (!GetObjectW(bitmap, sizeof info, &info)) return nullptr;
  // bmHeight is negative for top-down bitmaps such as ToDib's, hence the absolute value.
  const int width = info.bmWidth, height = std::abs(info.bmHeight);
  std::vector<DWORD> pixels(size_t(width) * height);
  BITMAPINFO header = TopDown32BitHeader(width, height);
  HDC screen = GetDC(nullptr);
  // Read back through the top-down 32-bit header, so each DWORD holds 0x00RRGGBB, the layout
  // `clear` is built in.
  const int rows = GetDIBits(screen, bitmap, 0, UINT(height), pixels.data(), &header, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  if (rows != height) return nullptr;
  const DWORD clear = DWORD(GetRValue(transparent)) << 16 | DWORD(GetGValue(transparent)) << 8 | GetBValue(transparent);
  // One rectangle per run of kept pixels in a row.
  std::vector<RECT> runs;
  for (int y = 0; y < height; ++y) {
    int x = 0;
    // Each row alternates skipping transparent pixels and collecting kept ones. The row clear,
    // clear, kept, kept, clear gives RECT{2, y, 4, y + 1}.
    while (x < width) {
      while (x < width && (pixels[size_t(y) * width + x] & 0xFFFFFF) == clear) ++x;
      const int start = x;
      while (x < width && (pixels[size_t(y) * width + x] & 0xFFFFFF) != clear) ++x;
      if (x > start) runs.push_back(RECT{start, y, x, y + 1});
    }
  }
  // RGNDATA is the header followed directly by the rectangles, all in one buffer.
  std::vector<char> data(sizeof(RGNDATAHEADER) + runs.size() * sizeof(RECT));
  auto* region = reinterpret_cast<RGNDATA*>(data.data());
  region->rdh.dwSize = sizeof(RGNDATAHEADER);
  region->rdh.iType = RDH_RECTANGLES;
  region->rdh.nCount = DWORD(runs.size());
  region->rdh.nRgnSize = DWORD(runs.size() * sizeof(RECT));
  region->rdh.rcBound = RECT{0, 0, width, height};
  // With no kept pixels there are no rectangles, and the region is empty.
  if (!runs.empty()) memcpy(region->Buffer, runs.data(), runs.size() * sizeof(RECT));
  return ExtCreateRegion(nullptr, DWORD(data.size()), region);
}

HICON ProgramIcon(int size) { return IconFromPixels(size, ProgramIconPixels(size)); }

// Straight-alpha pixels on the 16-unit grid; ProgramIcon wraps the same pixels as an icon.
std::string ProgramIconPixels(int size) { return StraightPixels(size, DrawProgramIcon); }

HBITMAP ProtectionPicture(int width, int height) {
  // Opaque over the system button face, so the picture blends into a dialog's background.
  return DrawBitmap(width, height, 0, GetSysColor(COLOR_BTNFACE),
                    [=](Graphics& g) { DrawProtection(g, float(width), float(height)); });
}

std::string RecompressAsJpeg(const std::string& bytes, int quality) {
  // Delegates to RecodePicture with the JPEG MIME type and the given quality.
  return RecodePicture(bytes.data(), bytes.size(), L"image/jpeg", quality);
}
