// The entry dialog: one keyword and its reply lines, for the editor's edit, insert and add.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include "editor/ThesaurusDocument.h"
#include "ui/Window.h"

class EntryDialog : public WindowBase {
 public:
  // Window thread. Modal to `owner`, titled by `mode`, starting with `start`. True on OK, with
  // the keyword and the reply box's text (its lines joined by CR LF) in `*result`; OK with an
  // empty box says so and keeps the dialog open.
  bool Run(HWND owner, EntryMode mode, const ThesaurusEntry& start, ThesaurusEntry* result);

 protected:
  bool OnCreate() override;
  void OnSize(int clientWidth, int clientHeight) override;
  bool OnCommand(int id, int code, HWND control) override;

 private:
  void Confirm();
  void PasteIntoReply(const std::string& text);

  ThesaurusEntry start_;
  ThesaurusEntry* result_ = nullptr;
};
