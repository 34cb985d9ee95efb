// "QQ账号保护模式": the account is limited by the service; its one button opens the service's
// page for lifting the limit.
#pragma once
#include <string>

#include "ui/Window.h"
#include "webqq/transport/ServiceAddresses.h"

extern const char kProtectionTitle[];

class ProtectionWindow : public WindowBase {
 public:
  ProtectionWindow(const ServiceAddresses& addresses, std::string qqNumber)
      : addresses_(addresses), qqNumber_(std::move(qqNumber)) {}
  ~ProtectionWindow() override;
  // Window thread: modal over `owner` (may be null) until the user closes it.
  void Run(HWND owner);

 protected:
  bool OnCreate() override;
  bool OnCommand(int id, int code, HWND control) override;

 private:
  const ServiceAddresses& addresses_;
  std::string qqNumber_;
  HBITMAP picture_ = nullptr;
};
