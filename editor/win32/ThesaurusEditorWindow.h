// The thesaurus editor "词库编辑器": its window with the entry list and menus, and the two ways
// the robot opens it. One editor is open at a time.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "editor/ThesaurusDocument.h"
#include "ui/Window.h"

// Window thread. The editor on the thesaurus file `gbkPath` (a full path), modal to `owner`:
// returns when the editor is closed. When the file does not exist the editor offers the open
// dialog instead. An editor already open is closed first (asking about its changes); when its
// user keeps it, it is brought forward and nothing else happens. Thesaurus names typed in the
// editor are looked for in the program's folder, or in `runDirectory` where given.
void RunThesaurusEditor(HWND owner, const std::string& gbkPath);
void RunThesaurusEditor(HWND owner, const std::string& gbkPath, const std::string& runDirectory);

// Window thread. The editor without a file, not modal, offering the open dialog at once; a
// second call brings the open editor forward.
void OpenThesaurusEditor(HWND owner, const std::string& runDirectory);

// The open editor's window, or null.
HWND ThesaurusEditorHandle();

// Window thread. Asks the open editor to close, as its user agrees about its changes; false
// when it stays open (it is brought forward). True when no editor is open.
bool CloseThesaurusEditor();

class ThesaurusEditorWindow : public WindowBase {
 public:
  explicit ThesaurusEditorWindow(std::string runDirectory) : runDirectory_(std::move(runDirectory)) {}
  ~ThesaurusEditorWindow() override;

  // Creates the window, hidden: loads `path` when it names an existing file, else the open
  // dialog is offered as soon as the window runs its messages.
  bool Open(HWND owner, const std::string& path);

  // A menu command, by its item's id.
  void RunCommand(int command);
  // Makes the edit menu's items available as the list allows.
  void UpdateEditMenu();

  const ThesaurusDocument& Document() const { return document_; }
  HWND List() const { return Control(kListId); }
  HMENU EditMenu() const;

 protected:
  bool OnCreate() override;
  void OnSize(int clientWidth, int clientHeight) override;
  bool OnCommand(int id, int code, HWND control) override;
  bool OnNotify(const NMHDR& header, LRESULT* result) override;
  void OnClose() override;
  void OnDestroy() override;
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  static const int kListId;
  enum class SaveOutcome { kSaved, kCancelled, kFailed };  // cancelled: no name, or no to replacing

  bool ConfirmDiscard();
  void NewThesaurus();
  void OpenThesaurus();
  SaveOutcome Save();
  void SaveAs();
  SaveOutcome WriteTo(const std::string& path);
  void EditEntry(EntryMode mode);
  void DeleteSelected();
  void ShowKeywordHelp();

  // A thesaurus name asked in an input box; empty when cancelled or left empty.
  std::string AskThesaurusName(const char* title, const char* prompt);
  void ShowTitle();
  // The list shows the document's rows again, with `selected` rows selected.
  void ShowRows(const std::vector<size_t>& selected);
  std::vector<size_t> SelectedRows() const;
  void OnListKey(WORD key);
  void ShowEditMenuAtCursor();
  void FillCell(NMLVDISPINFOW& info);

  std::string runDirectory_;
  ThesaurusDocument document_;
  std::wstring cellText_;  // the text handed to the list for one cell
};
