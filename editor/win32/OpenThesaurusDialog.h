// The open dialog "选择词库": the thesauri by name, opened by their full path, deleted and
// renamed from here.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <string>

#include "editor/ThesaurusCatalog.h"
#include "ui/Window.h"

class OpenThesaurusDialog : public WindowBase {
 public:
  explicit OpenThesaurusDialog(ThesaurusCatalog& catalog) : catalog_(catalog) {}

  // Window thread. Modal to `owner` over the catalog as it is listed. True when a thesaurus
  // was chosen, with its full path in `*path`.
  bool Run(HWND owner, std::string* path);

 protected:
  bool OnCreate() override;
  void OnSize(int clientWidth, int clientHeight) override;
  bool OnCommand(int id, int code, HWND control) override;

 private:
  int Selected() const;
  void ShowNames(int selected);
  void UpdateButtons();
  void Confirm();
  void DeleteSelected();
  void RenameSelected();

  ThesaurusCatalog& catalog_;
  std::string* path_ = nullptr;
};
