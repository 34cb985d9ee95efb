/*
 * A popup list of known accounts for the login window. Open creates the hidden tool window,
 * OnCreate builds a one-column report list sharing an owned image list, and AddLine appends an
 * avatar and number. ShowAt clears the selection and shows the list. Click, Enter and the context
 * menu report the selected line's number through the Actions callbacks; the number is read back
 * from the item text, which is the only key per line. Losing focus posts a message, and on it the
 * list hides unless the focus went to the list or the toggle.
 */
#include "app/win32/AccountDropDown.h"

#include "app/DefaultAvatar.h"
#include "app/win32/resource.h"
#include "ui/Menus.h"
#include "ui/Messages.h"
#include "ui/Picture.h"
#include "ui/WideText.h"

namespace {

// The list's rectangle is only a start: OnSize stretches it over the whole 192 x 202 client area.
const ControlEntry kDropDownControls[] = {
    {AccountDropDown::kListId, WC_LISTVIEWW,
     LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_SHAREIMAGELISTS | WS_BORDER,
     {0, 0, 192, 168}, nullptr},
};

}  // namespace

AccountDropDown::~AccountDropDown() {
  // The list shares the pictures (LVS_SHAREIMAGELISTS), so they are freed here, once.
  if (avatars_) ImageList_Destroy(avatars_);
}

bool AccountDropDown::Open(HWND owner, HWND toggle) {
  toggle_ = toggle;
  // Created without WS_VISIBLE, so it stays hidden until ShowAt. WS_EX_TOOLWINDOW keeps it off the
  // taskbar.
  return Create(owner, "", WS_POPUP | WS_CLIPCHILDREN, 192, 202, WS_EX_TOOLWINDOW);
}

bool AccountDropDown::OnCreate() {
  if (!CreateControls(kDropDownControls)) return false;
  const int size = Scale(kAvatarSize);
  // Starts with room for 4 pictures and grows by 4 at a time.
  avatars_ = ImageList_Create(size, size, ILC_COLOR32, 4, 4);
  HWND list = List();
  ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
  ListView_SetImageList(list, avatars_, LVSIL_SMALL);
  LVCOLUMNW column = {};
  column.mask = LVCF_WIDTH;
  column.cx = Scale(170);
  ListView_InsertColumn(list, 0, &column);
  return true;
}

void AccountDropDown::OnSize(int clientWidth, int clientHeight) {
  MoveWindow(List(), 0, 0, clientWidth, clientHeight, TRUE);
  // The column leaves room for a vertical scroll bar plus 4 pixels, so long lists need no
  // horizontal scroll.
  ListView_SetColumnWidth(List(), 0, clientWidth - GetSystemMetrics(SM_CXVSCROLL) - 4);
}

void AccountDropDown::ShowAt(int x, int y) {
  // Index -1 clears the selected and focused states of every line.
  ListView_SetItemState(List(), -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
  SetWindowPos(Handle(), HWND_TOP, x, y, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
  SetFocus(List());
}

void AccountDropDown::AddLine(const std::string& qqNumber, const std::string& avatar) {
  const int size = Scale(kAvatarSize);
  // The stored picture is decoded to a square of the scaled avatar size over white. If it fails,
  // the default avatar is decoded instead, and if that fails too the line gets image -1.
  HBITMAP picture = DecodePictureBitmap(avatar.data(), avatar.size(), size, size, RGB(255, 255, 255));
  if (!picture) {
    const std::string& fallback = DefaultAvatar();
    picture = DecodePictureBitmap(fallback.data(), fallback.size(), size, size, RGB(255, 255, 255));
  }
  const int image = picture ? ImageList_Add(avatars_, picture, nullptr) : -1;
  // ImageList_Add keeps its own copy, so the decoded bitmap is freed at once.
  if (picture) DeleteObject(picture);
  const std::wstring text = GbkToWide(qqNumber);
  LVITEMW item = {};
  item.mask = LVIF_TEXT | LVIF_IMAGE;
  item.iItem = ListView_GetItemCount(List());
  item.iImage = image;
  item.pszText = const_cast<wchar_t*>(text.c_str());
  ListView_InsertItem(List(), &item);
}

void AccountDropDown::RemoveLine(const std::string& qqNumber) {
  // The loop runs backwards so a deletion never shifts an index still to be visited. Every line
  // with that number is removed, duplicates included.
  for (int i = ListView_GetItemCount(List()) - 1; i >= 0; --i) {
    if (LineNumber(i) == qqNumber) ListView_DeleteItem(List(), i);
  }
}

std::string AccountDropDown::LineNumber(int index) const {
  // Reads at most 63 characters plus the terminator, enough for a QQ number.
  wchar_t text[64] = {};
  ListView_GetItemText(List(), index, 0, text, 64);
  return WideToGbk(text);
}

int AccountDropDown::SelectedLine() const { return ListView_GetNextItem(List(), -1, LVNI_SELECTED); }

bool AccountDropDown::OnNotify(const NMHDR& header, LRESULT*) {
  if (header.idFrom != kListId) return false;
  switch (header.code) {
    case NM_CLICK:
    case NM_RETURN: {
      const int line = SelectedLine();
      if (line >= 0 && actions_.select) actions_.select(LineNumber(line));
      return true;
    }
    case NM_RCLICK: {
      // A right click with no line selected shows no menu.
      if (SelectedLine() < 0) return true;
      static const MenuItem kItems[] = {{IDM_DROPDOWN_REMOVE, "删除账号"},
                                        {IDM_DROPDOWN_REMOVE_WITH_DATA, "删除账号及数据"}};
      const int chosen = RunPopupMenu(Handle(), kItems, CursorPoint());
      // RunPopupMenu returns 0 when the menu is dismissed, and then nothing is removed.
      if (chosen) RemoveSelected(chosen == IDM_DROPDOWN_REMOVE_WITH_DATA);
      return true;
    }
    case NM_KILLFOCUS:
      // Decided once the focus has settled: a press on the toggle takes the focus first, and
      // hiding now would let its click show the drop-down again.
      PostMessageW(Handle(), kFocusSettledMessage, 0, 0);
      return true;
  }
  return false;
}

LRESULT AccountDropDown::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != kFocusSettledMessage) return WindowBase::HandleMessage(message, wParam, lParam);
  const HWND focus = GetFocus();
  // With the focus on the toggle, the list stays up and the toggle's own click decides; any other
  // target hides it.
  if (focus != List() && focus != toggle_) Hide();  // the toggle's click hides it
  return 0;
}

void AccountDropDown::RemoveSelected(bool withData) {
  const int line = SelectedLine();
  if (line >= 0 && actions_.remove) actions_.remove(LineNumber(line), withData);
}
