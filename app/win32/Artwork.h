// Every picture of the program, drawn in code with GDI+ in one visual family: soft blue
// panels, rounded shapes with a dark outline, legible down to 16 x 16. Needs a running
// GdiplusSession. The caller owns every handle returned (DeleteObject, DestroyIcon,
// ImageList_Destroy); null when drawing failed.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <string>

#include "ui/ImageButton.h"

// The login window's background shows this colour where the window has no surface.
constexpr COLORREF kLoginTransparentColour = 0xA56E3A;

// The presence status pictures, 0 online ... 5 hidden, 6 offline; with alpha, or opaque over
// `background` (for picture buttons, which copy without alpha).
HBITMAP StatusPicture(int status, int size = 16, COLORREF background = CLR_NONE);
HICON StatusIcon(int status, int size = 16);

// The contact trees' pictures; also the index of each in TreeImageList.
enum class TreePictureKind { kFolderClosed, kFolderOpen, kFriend, kGroup, kDiscussion, kCount };
HBITMAP TreePicture(TreePictureKind kind, int size = 16);
// All of TreePictureKind in order, 32-bit with alpha.
HIMAGELIST TreeImageList(int size = 16);

// The picture buttons of the windows, each in the four states of ImageButton.
enum class ButtonFaceKind { kDropDownArrow, kMinimise, kClose, kRegister, kFindPassword, kStatusMenu };
HBITMAP ButtonFace(ButtonFaceKind kind, ButtonPicture state, int width, int height);

// The login window's background at its size: a rounded panel on kLoginTransparentColour.
HBITMAP LoginBackground(int width, int height);
// The region of `bitmap` without the pixels of `transparent`, in the bitmap's coordinates.
HRGN RegionWithoutColour(HBITMAP bitmap, COLORREF transparent);

// The program's icon (a robot's head in a speech bubble).
HICON ProgramIcon(int size);
// The same picture as a 32-bit ARGB bitmap, top row first: what ZuvoRobot.ico holds.
std::string ProgramIconPixels(int size);

// The account-protection window's picture: a shield with a lock.
HBITMAP ProtectionPicture(int width, int height);

// `bytes` (any picture GDI+ reads) as a JPEG of `quality` 0-100; empty when unreadable.
std::string RecompressAsJpeg(const std::string& bytes, int quality);
