// One notification-area icon of a window. Mouse events on it reach the owning window as
// kTrayEventMessage with the mouse message in lParam. Destroying the object removes an icon
// still shown. Window thread only.
#pragma once
#include <windows.h>

#include <cstddef>
#include <string_view>

struct TrayIconRecord {
  HWND window = nullptr;
  HICON icon = nullptr;
  UINT id = 1;
  UINT callbackMessage = 0;
  char tip[128] = {};          // GBK, cut to 127 bytes
  char balloonText[256] = {};  // GBK, cut to 255 bytes
  char balloonTitle[64] = {};  // GBK, cut to 63 bytes
  DWORD balloonFlags = 0;      // NIIF_INFO, NIIF_WARNING, ...
};

class TrayIcon {
 public:
  TrayIcon() = default;
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;
  ~TrayIcon() { Remove(); }

  // The icon with the window's small icon. An icon already shown is removed first.
  bool Add(HWND window, std::string_view tip);
  // The same with a PNG or JPEG picture (needs a GdiplusSession); false when it cannot be read.
  bool AddWithPicture(HWND window, const void* pictureBytes, size_t size, std::string_view tip);
  bool ShowBalloon(std::string_view title, std::string_view text, DWORD iconFlags);
  // False when no icon was shown.
  bool Remove();

  bool Shown() const { return shown_; }
  const TrayIconRecord& Record() const { return record_; }

 private:
  bool AddIcon(HWND window, HICON icon, bool ownsIcon, std::string_view tip);
  void ReleaseIcon();

  TrayIconRecord record_;
  bool shown_ = false;
  bool ownsIcon_ = false;
};
