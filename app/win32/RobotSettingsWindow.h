// The robot settings window "机器人设置": three pages of the account's robot settings and the
// choice of the thesauri in use. Applying hands the values to the running robot; "确定" also
// writes them to the account's files, and stays open when it cannot. Not modal; window thread.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "app/AccountStore.h"
#include "app/SettingsForm.h"
#include "engine/RobotEngine.h"
#include "ui/Window.h"

// Opens the thesaurus editor on a file, modally over `owner`.
using ThesaurusEditorOpener = std::function<void(HWND owner, const std::string& path)>;

struct RobotSettingsTarget {
  AccountStore* store = nullptr;            // the run directory and the account; saved by "确定"
  SharedRobotSettings* settings = nullptr;  // the values the robot works with
  ActiveThesauri* thesauri = nullptr;
  ThesaurusEditorOpener openEditor;
};

class RobotSettingsWindow : public WindowBase {
 public:
  enum Page { kGeneralPage, kChatPage, kVerifyPage, kPageCount };

  explicit RobotSettingsWindow(RobotSettingsTarget target) : target_(std::move(target)) {}
  ~RobotSettingsWindow() override;

  // Creates the window owned by `owner`, filled from the current values, and shows it.
  bool Open(HWND owner);
  // Copies the controls into the settings and the thesauri in use; false (after telling the
  // user) when the nickname box is empty, and then nothing changes.
  bool Apply();
  // Writes the account's settings and the list of thesauri in use; false (after telling the
  // user) when a file could not be written.
  bool Save();
  void SelectPage(int page);
  int SelectedPage() const;
  COLORREF SwatchColour() const { return swatchColour_; }

 protected:
  bool OnCreate() override;
  bool OnCommand(int id, int code, HWND control) override;
  bool OnNotify(const NMHDR& header, LRESULT* result) override;
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Fill();
  void FillFontList();
  void FillThesaurusList();
  void ShowRandomColour(bool random);
  void ChooseSwatchColour();
  void OpenEditorOnRow(int row);
  void SetSwatchColour(COLORREF colour);
  bool Ticked(int id) const;
  void Tick(int id, bool ticked);

  RobotSettingsTarget target_;
  std::vector<ThesaurusRow> rows_;
  COLORREF swatchColour_ = 0;
  HBRUSH swatchBrush_ = nullptr;
};
