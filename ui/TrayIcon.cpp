/*
 * Keeps one notification-area icon per object, with id 1. Texts are stored as cut GBK in a
 * TrayIconRecord, and each shell call rebuilds a wide NOTIFYICONDATAW from that record. AddIcon
 * removes any icon already shown before adding, ShowBalloon only modifies a shown icon, and Remove
 * deletes it. shown_ records whether the shell has the icon; ownsIcon_ records whether the HICON
 * was decoded here and must be destroyed on release, while a window's own icon is left alone.
 */
#include "ui/TrayIcon.h"

#include <shellapi.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "ui/Messages.h"
#include "ui/Picture.h"
#include "ui/WideText.h"

namespace {

// Copies text up to its first NUL, cut at a GBK character boundary to N - 1 bytes, plus the
// terminator; a 128-byte tip field keeps at most 127 bytes.
template <size_t N>
void CopyCut(char (&field)[N], std::string_view text) {
  std::string cut = CutGbk(text.substr(0, text.find('\0')), N - 1);
  std::memcpy(field, cut.c_str(), cut.size() + 1);
}

// The GBK field in the wide field of the system's record; a cut GBK field always fits.
template <size_t N>
void CopyWide(WCHAR (&field)[N], const char* gbk) {
  std::wstring wide = GbkToWide(gbk);
  // Clamped to N - 1 characters so the terminator that memcpy copies stays inside the field.
  wide.resize(std::min(wide.size(), N - 1));
  std::memcpy(field, wide.c_str(), (wide.size() + 1) * sizeof(WCHAR));
}

// Every call converts all the texts from the record; `flags` chooses which of them the shell call
// applies.
NOTIFYICONDATAW SystemRecord(const TrayIconRecord& record, UINT flags) {
  NOTIFYICONDATAW data = {};
  data.cbSize = sizeof data;
  data.hWnd = record.window;
  data.uID = record.id;
  data.uFlags = flags;
  data.uCallbackMessage = record.callbackMessage;
  data.hIcon = record.icon;
  CopyWide(data.szTip, record.tip);
  CopyWide(data.szInfo, record.balloonText);
  CopyWide(data.szInfoTitle, record.balloonTitle);
  data.dwInfoFlags = record.balloonFlags;
  return data;
}

// Takes the first non-null of: the window's WM_GETICON small icon, the class small icon, the class
// icon, then the system application icon. None of these is destroyed by this class.
HICON SmallIconOf(HWND window) {
  auto icon = reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, ICON_SMALL, 0));
  if (!icon) icon = reinterpret_cast<HICON>(GetClassLongPtrW(window, GCLP_HICONSM));
  if (!icon) icon = reinterpret_cast<HICON>(GetClassLongPtrW(window, GCLP_HICON));
  if (!icon) icon = LoadIconW(nullptr, IDI_APPLICATION);
  return icon;
}

}  // namespace

bool TrayIcon::Add(HWND window, std::string_view tip) { return AddIcon(window, SmallIconOf(window), false, tip); }

bool TrayIcon::AddWithPicture(HWND window, const void* pictureBytes, size_t size, std::string_view tip) {
  // Decoded at the system's small-icon size. The icon is created here, so AddIcon is told it owns
  // it.
  HICON icon = DecodePictureIcon(pictureBytes, size, GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON));
  if (!icon) return false;
  return AddIcon(window, icon, true, tip);
}

bool TrayIcon::AddIcon(HWND window, HICON icon, bool ownsIcon, std::string_view tip) {
  // Releases a previous icon first, so a second Add does not leak an owned HICON or clash with the
  // shown icon 1.
  Remove();
  record_ = TrayIconRecord();
  record_.window = window;
  record_.icon = icon;
  record_.callbackMessage = kTrayEventMessage;
  CopyCut(record_.tip, tip);
  ownsIcon_ = ownsIcon;
  NOTIFYICONDATAW data = SystemRecord(record_, NIF_MESSAGE | NIF_ICON | NIF_TIP);
  shown_ = Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
  // An owned icon is destroyed at once on failure, because Remove does nothing for an icon never
  // shown.
  if (!shown_) ReleaseIcon();
  return shown_;
}

bool TrayIcon::ShowBalloon(std::string_view title, std::string_view text, DWORD iconFlags) {
  if (!shown_) return false;
  CopyCut(record_.balloonTitle, title);
  CopyCut(record_.balloonText, text);
  record_.balloonFlags = iconFlags;
  NOTIFYICONDATAW data = SystemRecord(record_, NIF_INFO);
  return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

bool TrayIcon::Remove() {
  if (!shown_) return false;
  NOTIFYICONDATAW data = SystemRecord(record_, 0);
  bool removed = Shell_NotifyIconW(NIM_DELETE, &data) != FALSE;
  // shown_ is cleared even if NIM_DELETE fails, so neither a later Remove nor the destructor tries
  // again.
  shown_ = false;
  ReleaseIcon();
  return removed;
}

void TrayIcon::ReleaseIcon() {
  // Only icons decoded by AddWithPicture are destroyed; borrowed window or class icons are just
  // forgotten.
  if (ownsIcon_ && record_.icon) DestroyIcon(record_.icon);
  ownsIcon_ = false;
  record_.icon = nullptr;
}
