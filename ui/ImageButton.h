// An owner-drawn button that shows one of four pictures: normal, hover (mouse over it),
// pressed and disabled, with a tooltip. Its click reaches the parent as WM_COMMAND with its id
// and BN_CLICKED, like any button's. The parent must be a WindowBase (which hands WM_DRAWITEM
// back to the button). Window thread only.
#pragma once
#include <windows.h>

#include <string_view>

enum class ButtonPicture { kNormal, kHover, kPressed, kDisabled, kCount };

class ImageButton {
 public:
  ImageButton() = default;
  ImageButton(const ImageButton&) = delete;
  ImageButton& operator=(const ImageButton&) = delete;
  // Deletes the pictures; the control itself goes with its parent.
  ~ImageButton();

  // Takes over a button control (made by a control table with BS_OWNERDRAW, say).
  bool Attach(HWND button);
  // Takes ownership of `bitmap` (may be null: the normal picture is shown instead).
  void SetPicture(ButtonPicture which, HBITMAP bitmap);
  // GBK; an empty text removes the tooltip.
  bool SetTooltip(std::string_view text);

  HWND Handle() const { return button_; }
  HWND Tooltip() const { return tooltip_; }

 private:
  static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                       DWORD_PTR self);
  void Draw(const DRAWITEMSTRUCT& item) const;
  void SetHover(bool hover);

  HWND button_ = nullptr;
  HWND tooltip_ = nullptr;
  bool hover_ = false;
  HBITMAP pictures_[int(ButtonPicture::kCount)] = {};
};
