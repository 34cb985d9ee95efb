// The account drop-down under the login window's account box: one line per known account,
// a 40 x 40 avatar and the QQ number, with a context menu to remove an account.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>

#include "app/win32/resource.h"
#include "ui/Window.h"

class AccountDropDown : public WindowBase {
 public:
  struct Actions {
    std::function<void(const std::string& qqNumber)> select;
    std::function<void(const std::string& qqNumber, bool withData)> remove;
  };
  explicit AccountDropDown(Actions actions) : actions_(std::move(actions)) {}
  ~AccountDropDown() override;

  // Window thread: the hidden window, owned by `owner`. `toggle` is the control that shows
  // and hides it: the focus going there leaves the hiding to its click.
  bool Open(HWND owner, HWND toggle);
  // Shows it at screen point (x, y) with no line selected, or hides it.
  void ShowAt(int x, int y);
  void Hide() { ShowWindow(Handle(), SW_HIDE); }
  bool Visible() const { return IsWindowVisible(Handle()) != FALSE; }

  // A damaged or unknown picture shows the default avatar.
  void AddLine(const std::string& qqNumber, const std::string& avatar);
  void RemoveLine(const std::string& qqNumber);
  HWND List() const { return Control(kListId); }
  // The context menu's two items: "删除账号", or with `withData` "删除账号及数据".
  void RemoveSelected(bool withData);
  std::string LineNumber(int index) const;

  static constexpr int kAvatarSize = 40;
  static constexpr int kListId = IDC_DROPDOWN_LIST;

 protected:
  bool OnCreate() override;
  void OnSize(int clientWidth, int clientHeight) override;
  bool OnNotify(const NMHDR& header, LRESULT* result) override;
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  int SelectedLine() const;

  Actions actions_;
  HWND toggle_ = nullptr;
  HIMAGELIST avatars_ = nullptr;  // ours: the list only shares it
};
