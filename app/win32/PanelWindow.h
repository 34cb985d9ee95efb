// The small frameless windows of the main window (about, forced off line): rounded corners, a
// drawn close button in the top right corner, dragged by any free spot of their surface.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <string_view>

#include "ui/ImageButton.h"
#include "ui/Window.h"

class PanelWindow : public WindowBase {
 public:
  PanelWindow() = default;
  ~PanelWindow() override;
  // Not modal; shown centred on `owner`'s screen. The window is `width` x `height` (at 96 dpi),
  // all of it client area.
  bool OpenPanel(HWND owner, std::string_view title, int width, int height);

 protected:
  // The table's controls, then the close button (id `closeId`) and the rounded shape.
  bool DressPanel(int closeId);
  // Link labels (SS_NOTIFY statics) are blue and underlined, headings bold and larger.
  void MarkLink(int id);
  void MarkHeading(int id);
  bool IsLink(HWND control) const;
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  ImageButton close_;
  HFONT headingFont_ = nullptr;
  HFONT linkFont_ = nullptr;
  int linkIds_[4] = {};
  int linkCount_ = 0;
};
