// "被迫下线": the account logged in elsewhere. Links to the service's security pages;
// "重新登录" hands the relogin to its owner, which closes the window when it is done.
#pragma once
#include <functional>

#include "app/win32/PanelWindow.h"
#include "webqq/transport/ServiceAddresses.h"

class ForcedOfflineWindow : public PanelWindow {
 public:
  ForcedOfflineWindow(const ServiceAddresses& addresses, std::function<void()> relogin)
      : addresses_(addresses), relogin_(std::move(relogin)) {}
  // Window thread; not modal.
  bool Open(HWND owner);
  void Close() { OnClose(); }

 protected:
  bool OnCreate() override;
  bool OnCommand(int id, int code, HWND control) override;

 private:
  const ServiceAddresses& addresses_;
  std::function<void()> relogin_;
};
