// The thesaurus editor's windows for real, under Wine: the test thread is their window thread
// and runs each command; a helper thread plays the user in the modal dialogs it opens. The
// last test saves a thesaurus in the editor opened from the main window of a running robot and
// waits for the robot's answer from it, against the simulator.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "SimControl.h"
#include "app/win32/MainWindow.h"
#include "app/win32/resource.h"
#include "editor/ThesaurusTestFiles.h"
#include "editor/win32/resource.h"
#include "editor/win32/ThesaurusEditorWindow.h"
#include "engine/EngineTestSupport.h"
#include "ui/Dialogs.h"
#include "ui/Picture.h"
#include "uitesting/WindowTestKit.h"
#include "ui/WideText.h"
#include "webqq/UinBookLink.h"
#include "zuvo/platform/Clipboard.h"
#include "zuvo/platform/File.h"
#include "zuvo/platform/Process.h"

namespace {

// Clicks a button of a window of the window thread without waiting for what the click does
// (it may open a modal box of its own).
void Click(HWND window, int id) {
  // The message is posted rather than sent, so the helper thread does not block. If the click
  // opens a modal box, a send would not return until that box closed. lParam carries the button
  // handle, as a real click would.
  PostMessageW(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(window, id)));
}

std::string Text(HWND window, int id) { return GetWindowTextGbk(GetDlgItem(window, id)); }
void Type(HWND window, int id, const std::string& text) { SetWindowTextGbk(GetDlgItem(window, id), text); }

// The window as it looks now, painted first (also from a thread that does not own it).
void SaveWindowScreenshot(HWND window, const std::string& name) {
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
  SaveScreenshot(name);
}

// On the editor's owner-data list this read makes the list ask its parent for the cell, so it goes
// through FillCell. Text longer than the buffer is cut off.
std::string ListCell(HWND list, int row, int column) {
  wchar_t text[1024] = {};
  ListView_GetItemText(list, row, column, text, 1024);
  return WideToGbk(text);
}

std::vector<std::string> ListBoxNames(HWND listBox) {
  std::vector<std::string> names;
  const int count = int(SendMessageW(listBox, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    wchar_t text[512] = {};
    SendMessageW(listBox, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
    names.push_back(WideToGbk(text));
  }
  return names;
}

// The user's side of an add: the entry typed into the entry dialog and confirmed.
std::function<void(DWORD)> TypeNewEntry(const std::string& keyword, const std::string& reply) {
  // Runs on the helper thread with the window thread's id. It waits for the titled dialog before
  // typing, so the fields exist.
  return [keyword, reply](DWORD thread) {
    HWND dialog = WaitForTitledWindow(thread, "添加词条");
    Type(dialog, IDC_ENTRY_KEYWORD, keyword);
    Type(dialog, IDC_ENTRY_REPLY, reply);
    Click(dialog, IDOK);
  };
}

void ChooseName(HWND dialog, int index) {
  HWND list = GetDlgItem(dialog, IDC_OPEN_LIST);
  // This only moves the selection; the line after it delivers the notification.
  SendMessageW(list, LB_SETCURSEL, WPARAM(index), 0);
  // A selection made by a program sends no notification: say it as the list would.
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_OPEN_LIST, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}

// A key pressed on the editor's list, with Ctrl (and Shift) held as the keyboard state says.
void PressKey(HWND list, WORD key, bool ctrl = false, bool shift = false) {
  BYTE state[256] = {};
  // The current state is kept, so only Ctrl and Shift are forced. Alt stays as it already was.
  GetKeyboardState(state);
  // A set high bit (0x80) marks a key as down. GetKeyState in OnListKey reads this thread's state
  // as SetKeyboardState left it.
  state[VK_CONTROL] = state[VK_LCONTROL] = ctrl ? 0x80 : 0;
  state[VK_SHIFT] = state[VK_LSHIFT] = shift ? 0x80 : 0;
  SetKeyboardState(state);
  // The list turns WM_KEYDOWN into LVN_KEYDOWN to the editor while this send is in progress.
  // lParam 1 is a repeat count of one.
  SendMessageW(list, WM_KEYDOWN, key, 1);
  // The keys are released afterwards, so later key presses and tests do not see Ctrl or Shift
  // held.
  state[VK_CONTROL] = state[VK_LCONTROL] = state[VK_SHIFT] = state[VK_LSHIFT] = 0;
  SetKeyboardState(state);
}

void SelectRows(HWND list, const std::vector<int>& rows) {
  // Index -1 clears every row first, so an empty `rows` leaves nothing selected.
  ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
  for (int row : rows) ListView_SetItemState(list, row, LVIS_SELECTED, LVIS_SELECTED);
}

// Each keyword is followed by ";", so two entries give for example "早;晚;".
std::string Keywords(const ThesaurusDocument& document) {
  std::string keywords;
  for (const ThesaurusEntry& entry : document.Entries()) keywords += entry.keyword + ";";
  return keywords;
}

class EditorWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // "#甲" is followed directly by another keyword line and has no reply, so the editor lists two
    // entries: 你好 and 早.
    run.WriteThesaurus("问候", "#你好\r\n你好呀\r\n您好\r\n#甲\r\n#早\r\n早上好\r\n");
  }
  void TearDown() override { editor.reset(); }

  // The editor on the thesaurus `name`, shown.
  void OpenEditor(const std::string& name) {
    // run.path() is the run directory, so names typed in the editor resolve inside this test's
    // folder.
    editor = std::make_unique<ThesaurusEditorWindow>(run.path());
    ASSERT_TRUE(editor->Open(nullptr, Path(name)));
    editor->Show();
  }
  std::string Path(const std::string& name) const { return run.Thesaurus(name); }
  std::string Read(const std::string& name) const { return run.Read(Path(name)); }
  HWND List() const { return editor->List(); }
  const ThesaurusDocument& Document() const { return editor->Document(); }
  std::string Title() const { return GetWindowTextGbk(editor->Handle()); }
  // An item that is gray or disabled counts as unavailable.
  bool MenuItemAvailable(int id) const {
    return !(GetMenuState(editor->EditMenu(), UINT(id), MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED));
  }

  TestRunDirectory run;
  std::unique_ptr<ThesaurusEditorWindow> editor;
};

TEST_F(EditorWindowTest, ShowsTheFileWithItsMenusAndLayout) {
  OpenEditor("问候");
  EXPECT_EQ(Title(), "词库编辑器 - [" + Path("问候") + "]");
  // Three keyword lines give only two rows.
  ASSERT_EQ(ListView_GetItemCount(List()), 2) << "the entry line followed by another is not listed";
  EXPECT_EQ(ListCell(List(), 0, 0), "你好");
  // The two reply lines are joined with " | ", and the trailing line end is dropped.
  EXPECT_EQ(ListCell(List(), 0, 1), "你好呀 | 您好");
  EXPECT_EQ(ListCell(List(), 1, 1), "早上好");
  EXPECT_EQ(ListCell(List(), 1, 0), "早");

  HMENU bar = GetMenu(editor->Handle());
  std::vector<std::string> captions;
  // Walks each top-level item and then its pop-up. Separators have no text and are recorded as
  // "-".
  for (int top = 0; top < GetMenuItemCount(bar); ++top) {
    wchar_t text[64] = {};
    GetMenuStringW(bar, UINT(top), text, 64, MF_BYPOSITION);
    captions.push_back(WideToGbk(text));
    HMENU popup = GetSubMenu(bar, top);
    for (int item = 0; item < GetMenuItemCount(popup); ++item) {
      text[0] = 0;
      GetMenuStringW(popup, UINT(item), text, 64, MF_BYPOSITION);
      captions.push_back("  " + (text[0] ? WideToGbk(text) : std::string("-")));
    }
  }
  const std::vector<std::string> expected = {
      "文件(&F)",       "  新建(&N)",     "  打开(&O)",          "  保存(&S)", "  另存为(&A)",
      "  -",            "  退出(&X)",     "编辑(&E)",            "  添加词条(&B)\tCtrl+B",
      "  编辑词条(&E)", "  插入词条(&N)", "  -",                 "  清空(&U)", "  删除(&L)\tDel",
      "  -",            "  全选(&A)\tCtrl+A", "说明",          "  关键字说明"};
  EXPECT_EQ(captions, expected);

  // The list fills the window; the reply column takes the rest but 20 pixels.
  for (int width : {500, 700}) {
    // The expected margin of 20 is the editor's Scale(20) when no scaling applies.
    SetWindowPos(editor->Handle(), nullptr, 0, 0, width, 400, SWP_NOZORDER | SWP_NOMOVE);
    RECT client, list;
    GetClientRect(editor->Handle(), &client);
    GetWindowRect(List(), &list);
    // The list's window rectangle is compared by width and height only, against the client size.
    EXPECT_EQ(list.right - list.left, client.right);
    EXPECT_EQ(list.bottom - list.top, client.bottom);
    EXPECT_EQ(ListView_GetColumnWidth(List(), 1), client.right - ListView_GetColumnWidth(List(), 0) - 20);
  }
  SaveWindowScreenshot(editor->Handle(), "editor-with-entries");

  BoxWatch watch(IDCANCEL);
  editor->RunCommand(IDM_EDITOR_EXIT);
  // Stop returns the boxes seen while watching. None are expected, because the document was
  // unchanged.
  EXPECT_TRUE(watch.Stop().empty()) << "unchanged: no question";
  // After Exit the window is destroyed, so the handle is null.
  EXPECT_EQ(editor->Handle(), nullptr);
}

TEST_F(EditorWindowTest, MenuStatesFollowTheListAndTheSelection) {
  OpenEditor("问候");
  struct Case {
    const char* name;
    std::function<void()> arrange;
    bool rows, selection;
  } const kCases[] = {
      {"rows, none selected", [] {}, true, false},
      {"a row selected", [this] { SelectRows(List(), {1}); }, true, true},
      {"no rows", [this] { editor->RunCommand(IDM_EDITOR_CLEAR); }, false, false},
  };
  // The cases run in order on one editor: row 1 is selected in the second case, and the third
  // empties the list.
  for (const Case& c : kCases) {
    c.arrange();
    editor->UpdateEditMenu();
    EXPECT_EQ(MenuItemAvailable(IDM_EDITOR_CLEAR), c.rows) << c.name;
    EXPECT_EQ(MenuItemAvailable(IDM_EDITOR_SELECT_ALL), c.rows) << c.name;
    for (int id : {IDM_EDITOR_EDIT, IDM_EDITOR_DELETE, IDM_EDITOR_INSERT}) {
      EXPECT_EQ(MenuItemAvailable(id), c.selection) << c.name << " " << id;
    }
    EXPECT_TRUE(MenuItemAvailable(IDM_EDITOR_ADD)) << c.name;
  }
  EXPECT_EQ(ListView_GetItemCount(List()), 0);

  // A right click on the list pops the edit menu up, its states made anew.
  EnableMenuItem(editor->EditMenu(), IDM_EDITOR_CLEAR, MF_BYCOMMAND | MF_ENABLED);
  HMENU shown = nullptr;
  // The menu's modal loop runs on the test thread. The helper waits for the pop-up, then posts
  // Escape to that thread to end the loop.
  UserSide user([&shown](DWORD thread) {
    HWND popup = nullptr;
    shown = WaitForPopupMenu(thread, &popup);
    PostThreadMessageW(thread, WM_KEYDOWN, VK_ESCAPE, 0);
  });
  // A right-click notification built by hand and sent straight to the editor, as the list would
  // send it. The fields are the sender, its id and the code.
  NMHDR click = {List(), UINT_PTR(IDC_EDITOR_LIST), UINT(NM_RCLICK)};
  SendMessageW(editor->Handle(), WM_NOTIFY, click.idFrom, reinterpret_cast<LPARAM>(&click));
  user.Finish();
  EXPECT_EQ(shown, editor->EditMenu());
  EXPECT_FALSE(MenuItemAvailable(IDM_EDITOR_CLEAR));
}

TEST_F(EditorWindowTest, ListKeysDeleteSelectAllAndAdd) {
  OpenEditor("问候");
  // With Ctrl and Shift held, 'A' does not match the Ctrl-alone entry.
  PressKey(List(), 'A', true, true);
  EXPECT_EQ(ListView_GetSelectedCount(List()), 0u) << "Ctrl+Shift+A is not select all";
  PressKey(List(), 'A', true);
  EXPECT_EQ(ListView_GetSelectedCount(List()), 2u);
  SelectRows(List(), {0});
  // Shift+Delete still deletes: row 0 (你好) goes, and 早 remains.
  PressKey(List(), VK_DELETE, false, true);
  EXPECT_EQ(Keywords(Document()), "早;") << "Delete works with any modifier";

  BoxSeen empty, marked;
  // The dialog stays open after each rejected entry, so the same dialog handle is typed into three
  // times: an empty reply, a reply line starting with "#", and then a valid reply.
  UserSide user([&empty, &marked](DWORD thread) {
    HWND dialog = WaitForTitledWindow(thread, "添加词条");
    Type(dialog, IDC_ENTRY_KEYWORD, "晚");
    Click(dialog, IDOK);
    empty = AnswerBox(thread, kInfoTitle, IDOK);
    Type(dialog, IDC_ENTRY_REPLY, "晚安\r\n#好梦");  // would come back as the keyword 好梦
    Click(dialog, IDOK);
    marked = AnswerBox(thread, kInfoTitle, IDOK);
    Type(dialog, IDC_ENTRY_REPLY, "晚安\r\n好梦\r\n明天见");
    SaveWindowScreenshot(dialog, "editor-entry-dialog");
    Click(dialog, IDOK);
  });
  // Ctrl+B on the list opens the add dialog that the helper answers.
  PressKey(List(), 'B', true);
  user.Finish();
  EXPECT_EQ(empty.text, "关键词或回应内容不能为空。");
  EXPECT_EQ(marked.text, "回应内容的行不能以“#”开头：词库里以“#”开头的行是关键词。");
  EXPECT_EQ(Keywords(Document()), "早;晚;");
  editor->RunCommand(IDM_EDITOR_SAVE);
  // The new entry is appended after 早, and its three reply lines are written as three lines.
  EXPECT_EQ(Read("问候"), "#早\r\n早上好\r\n#晚\r\n晚安\r\n好梦\r\n明天见\r\n") << "three lines stay three replies";
}

TEST_F(EditorWindowTest, EntryDialogStartsWithTheLastEditedEntryAndPastesLinesAsOne) {
  OpenEditor("问候");
  SelectRows(List(), {1});
  std::string shownKeyword, shownReply;
  // The reply is emptied first, so the paste fills it with the clipboard's two lines alone.
  UserSide editUser([&](DWORD thread) {
    HWND dialog = WaitForTitledWindow(thread, "编辑词条");
    shownKeyword = Text(dialog, IDC_ENTRY_KEYWORD);
    shownReply = Text(dialog, IDC_ENTRY_REPLY);
    Type(dialog, IDC_ENTRY_REPLY, "");
    SetClipboardText("第一行\r\n第二行");
    Click(dialog, IDM_ENTRY_PASTE);
    Click(dialog, IDOK);
  });
  editor->RunCommand(IDM_EDITOR_EDIT);
  editUser.Finish();
  EXPECT_EQ(shownKeyword, "早");
  // The reply shown in the dialog includes the trailing line end the file had.
  EXPECT_EQ(shownReply, "早上好\r\n");
  ASSERT_EQ(Document().RowCount(), 2u);
  EXPECT_EQ(Document().Entries()[1].reply, "第一行[br]第二行");
  std::string clipboard;
  GetClipboardText(&clipboard);
  // The paste also replaces the clipboard with the joined text.
  EXPECT_EQ(clipboard, "第一行[br]第二行");

  // Add and insert start with the entry last taken for editing; insert without a selection
  // appends, with one it goes before the selected row.
  struct Case {
    int command;
    const char* title;
    std::vector<int> selected;
    const char* keyword;
    std::string keywords;
  } const kCases[] = {
      {IDM_EDITOR_ADD, "添加词条", {0}, "加", "你好;早;加;"},
      {IDM_EDITOR_INSERT, "插入词条", {}, "尾", "你好;早;加;尾;"},
      {IDM_EDITOR_INSERT, "插入词条", {1}, "插", "你好;插;早;加;尾;"},
  };
  // Each case starts from the document the previous case left. Add appends 加; insert with nothing
  // selected appends 尾; insert with row 1 selected puts 插 before 早.
  for (const Case& c : kCases) {
    SelectRows(List(), c.selected);
    std::string startKeyword, startReply;
    UserSide user([&](DWORD thread) {
      HWND dialog = WaitForTitledWindow(thread, c.title);
      startKeyword = Text(dialog, IDC_ENTRY_KEYWORD);
      startReply = Text(dialog, IDC_ENTRY_REPLY);
      Type(dialog, IDC_ENTRY_KEYWORD, c.keyword);
      // Only the keyword is typed. The reply keeps its starting text, and the line-break button
      // puts "[br]" at the caret.
      Click(dialog, IDM_ENTRY_LINE_BREAK);
      Click(dialog, IDOK);
    });
    editor->RunCommand(c.command);
    user.Finish();
    EXPECT_EQ(startKeyword, "早") << c.title;
    EXPECT_EQ(startReply, "早上好\r\n") << c.title;
    EXPECT_EQ(Keywords(Document()), c.keywords) << c.title;
  }
  // Row 1 is now 插, the last inserted entry. Its reply shows where the caret was: before the
  // starting text.
  EXPECT_EQ(Document().Entries()[1].reply, "[br]早上好\r\n") << "the line break goes in at the caret";
}

TEST_F(EditorWindowTest, CancelInTheSaveQuestionKeepsTheEditorOpen) {
  OpenEditor("问候");
  {
    UserSide user(TypeNewEntry("晚", "晚安"));
    editor->RunCommand(IDM_EDITOR_ADD);
  }

  BoxSeen question;
  {
    // Cancel to the save question keeps the editor open with its three rows.
    UserSide cancel([&question](DWORD thread) { question = AnswerBox(thread, kQuestionTitle, IDCANCEL); });
    editor->RunCommand(IDM_EDITOR_EXIT);
  }
  EXPECT_EQ(question.text, "当前词库已经被修改，请问是否要保存？");
  ASSERT_NE(editor->Handle(), nullptr);
  EXPECT_EQ(ListView_GetItemCount(List()), 3);

  {
    // Yes saves to the file the editor opened, and then the window closes.
    UserSide save([](DWORD thread) { AnswerBox(thread, kQuestionTitle, IDYES); });
    SendMessageW(editor->Handle(), WM_CLOSE, 0, 0);
  }
  EXPECT_EQ(editor->Handle(), nullptr);
  // The file is written back without "#甲", the keyword line that had no reply.
  EXPECT_EQ(Read("问候"), "#你好\r\n你好呀\r\n您好\r\n#早\r\n早上好\r\n#晚\r\n晚安\r\n");
}

// An unnamed list: its first save asks before it replaces a thesaurus of the typed name, and
// Yes to the save question followed by a cancelled name box keeps the edits.
TEST_F(EditorWindowTest, FirstSaveAsksBeforeReplacingAndACancelledNameKeepsTheEdits) {
  const std::string before = Read("问候");
  editor = std::make_unique<ThesaurusEditorWindow>(run.path());
  {
    // 没有 does not exist, so Open posts the open command. Cancelling that dialog leaves an unnamed,
    // empty editor.
    UserSide noFile([](DWORD thread) { Click(WaitForTitledWindow(thread, "选择词库"), IDCANCEL); });
    ASSERT_TRUE(editor->Open(nullptr, Path("没有")));
    editor->Show();
  }
  {
    UserSide add(TypeNewEntry("晚", "晚安"));
    editor->RunCommand(IDM_EDITOR_ADD);
  }
  BoxSeen asked;
  {
    UserSide keep([&asked](DWORD thread) {
      // The name box is answered with 问候, the name of a thesaurus that already exists.
      AnswerBox(thread, "保存词库", IDOK, "问候");
      // No to replacing makes the save cancelled: the file is untouched and the edits remain
      // unsaved.
      asked = AnswerBox(thread, kQuestionTitle, IDNO);
    });
    editor->RunCommand(IDM_EDITOR_SAVE);
  }
  EXPECT_EQ(asked.text, "词库“问候”已经存在，是否替换它？");
  EXPECT_EQ(Read("问候"), before);
  EXPECT_FALSE(Document().MayDiscard());

  {
    UserSide noName([](DWORD thread) {
      // Yes to the save question, then a cancelled name box, gives kCancelled, so ConfirmDiscard
      // keeps the window open.
      AnswerBox(thread, kQuestionTitle, IDYES);
      AnswerBox(thread, "保存词库", IDCANCEL);
    });
    SendMessageW(editor->Handle(), WM_CLOSE, 0, 0);
  }
  ASSERT_NE(editor->Handle(), nullptr) << "closed and lost the edits";
  EXPECT_EQ(Keywords(Document()), "晚;");
  {
    // No discards the edits and closes the window, and the existing file is still unchanged.
    UserSide discard([](DWORD thread) { AnswerBox(thread, kQuestionTitle, IDNO); });
    SendMessageW(editor->Handle(), WM_CLOSE, 0, 0);
  }
  EXPECT_EQ(Read("问候"), before);
}

TEST_F(EditorWindowTest, NewAsksBeforeEmptyingAnExistingThesaurus) {
  OpenEditor("问候");
  BoxSeen asked;
  {
    UserSide keep([&asked](DWORD thread) {
      // No to emptying keeps both the loaded document and the file.
      AnswerBox(thread, "新建词库", IDOK, "问候");
      asked = AnswerBox(thread, kQuestionTitle, IDNO);
    });
    editor->RunCommand(IDM_EDITOR_NEW);
  }
  EXPECT_EQ(asked.text, "词库“问候”已经存在，是否清空它？");
  EXPECT_EQ(Document().RowCount(), 2u);
  EXPECT_EQ(Read("问候"), "#你好\r\n你好呀\r\n您好\r\n#甲\r\n#早\r\n早上好\r\n");

  {
    UserSide empty([](DWORD thread) {
      AnswerBox(thread, "新建词库", IDOK, "问候");
      // Yes empties the existing file through StartNew, and the list with it.
      AnswerBox(thread, kQuestionTitle, IDYES);
    });
    editor->RunCommand(IDM_EDITOR_NEW);
  }
  EXPECT_EQ(Read("问候"), "");
  EXPECT_EQ(ListView_GetItemCount(List()), 0);

  {
    // A new name creates the file without asking, and the title follows the new path.
    UserSide fresh([](DWORD thread) { AnswerBox(thread, "新建词库", IDOK, "全新"); });
    editor->RunCommand(IDM_EDITOR_NEW);
  }
  EXPECT_EQ(Title(), "词库编辑器 - [" + Path("全新") + "]");
  EXPECT_TRUE(PathExists(Path("全新")));
  BoxWatch watch(IDCANCEL);
  editor->RunCommand(IDM_EDITOR_EXIT);
  EXPECT_TRUE(watch.Stop().empty()) << "new and empty: no question";
}

TEST_F(EditorWindowTest, SaveAsReplacesAndAFailedWriteSaysSoAndSavesNothing) {
  OpenEditor("问候");
  run.WriteThesaurus("别的", "#旧\r\n旧的\r\n");
  // The list is emptied, so the save-as that follows writes an empty thesaurus over 别的.
  editor->RunCommand(IDM_EDITOR_CLEAR);
  {
    UserSide user([](DWORD thread) { AnswerBox(thread, "另存为词库", IDOK, "别的"); });
    editor->RunCommand(IDM_EDITOR_SAVE_AS);
  }
  EXPECT_EQ(Read("别的"), "") << "replaced without asking";
  EXPECT_EQ(Title(), "词库编辑器 - [" + Path("别的") + "]");

  // Nothing is selected, so the add appends to the end.
  SelectRows(List(), {});
  {
    UserSide add(TypeNewEntry("新", "新的"));
    editor->RunCommand(IDM_EDITOR_ADD);
  }
  BoxSeen failure;
  {
    UserSide user([&failure](DWORD thread) {
      // A subfolder that does not exist makes the write fail. The error box names the full path it
      // tried.
      AnswerBox(thread, "另存为词库", IDOK, "没有的目录\\别的");
      failure = AnswerBox(thread, kErrorTitle, IDOK);
    });
    editor->RunCommand(IDM_EDITOR_SAVE_AS);
  }
  EXPECT_NE(failure.text.find(run.path() + "\\Thesaurus\\没有的目录\\别的.zc"), std::string::npos) << failure.text;
  EXPECT_EQ(Title(), "词库编辑器 - [" + Path("别的") + "]") << "still the file it was";
  EXPECT_FALSE(Document().MayDiscard()) << "not saved";

  // Yes to the save question with a save that fails keeps the editor and its changes.
  ASSERT_TRUE(RemoveFolderTree(run.path() + "\\Thesaurus"));
  // The Thesaurus folder was removed, so the save started from the close question fails. Save
  // returns kFailed and the window stays open.
  BoxSeen closing;
  {
    UserSide user([&closing](DWORD thread) {
      AnswerBox(thread, kQuestionTitle, IDYES);
      closing = AnswerBox(thread, kErrorTitle, IDOK);
    });
    SendMessageW(editor->Handle(), WM_CLOSE, 0, 0);
  }
  EXPECT_NE(closing.text.find(Path("别的")), std::string::npos) << closing.text;
  ASSERT_NE(editor->Handle(), nullptr);
  EXPECT_EQ(Keywords(Document()), "新;");
}

TEST_F(EditorWindowTest, KeywordHelpCopiesItsTextOnYes) {
  OpenEditor("问候");
  SetClipboardText("原来的");
  // No comes first, so the clipboard must still hold 原来的 afterwards. Yes then replaces it with the
  // help text.
  for (int answer : {IDNO, IDYES}) {
    BoxSeen help;
    {
      UserSide user([&help, answer](DWORD thread) { help = AnswerBox(thread, "关键字说明", answer); });
      editor->RunCommand(IDM_EDITOR_KEYWORD_HELP);
    }
    EXPECT_EQ(help.text, std::string(kKeywordHelpText) + "\r\n\r\n--- 是否复制以上内容？");
    std::string clipboard;
    GetClipboardText(&clipboard);
    EXPECT_EQ(clipboard, answer == IDYES ? std::string(kKeywordHelpText) : std::string("原来的"));
  }
  EXPECT_EQ(std::string(kKeywordHelpText).substr(0, 29), "关键字：[Gaia] 无关键词回应\r\n");
}

TEST_F(EditorWindowTest, OpenDialogListsSubFoldersAndOpensByFullPath) {
  // A thesaurus inside a subfolder of Thesaurus is listed by its bare name.
  ASSERT_TRUE(CreateFolder(run.path() + "\\Thesaurus\\分类"));
  run.WriteThesaurus("分类\\天气", "#下雨\r\n带伞\r\n");
  OpenEditor("问候");
  std::vector<std::string> names;
  BoxSeen none;
  bool buttonsWithoutChoice = true, buttonsWithChoice = false;
  UserSide user([&](DWORD thread) {
    HWND dialog = WaitForTitledWindow(thread, "选择词库");
    SaveWindowScreenshot(dialog, "editor-open-dialog");
    names = ListBoxNames(GetDlgItem(dialog, IDC_OPEN_LIST));
    buttonsWithoutChoice = IsWindowEnabled(GetDlgItem(dialog, IDC_OPEN_DELETE)) ||
                           IsWindowEnabled(GetDlgItem(dialog, IDC_OPEN_RENAME));
    // OK with no name chosen shows an information box and keeps the dialog open.
    Click(dialog, IDOK);
    none = AnswerBox(thread, kInfoTitle, IDOK);
    ChooseName(dialog, 0);
    Click(dialog, IDOK);  // after the selection's notification, in order
    buttonsWithChoice = true;
  });
  editor->RunCommand(IDM_EDITOR_OPEN);
  user.Finish();
  EXPECT_EQ(names, (std::vector<std::string>{"天气", "问候"}));
  EXPECT_FALSE(buttonsWithoutChoice);
  EXPECT_EQ(none.text, "请选择要打开的词库。");
  // The chosen thesaurus is opened by its full path, which includes the subfolder.
  EXPECT_EQ(Title(), "词库编辑器 - [" + run.path() + "\\Thesaurus\\分类\\天气.zc]");
  EXPECT_EQ(Keywords(Document()), "下雨;");
}

TEST_F(EditorWindowTest, OpenDialogDeletesAndRenamesAndFailuresChangeNothing) {
  run.WriteThesaurus("闲聊", "#哈\r\n哈哈\r\n");
  run.WriteThesaurus("天气", "#晴\r\n好天\r\n");
  OpenEditor("问候");
  std::vector<std::string> afterCancel, afterDelete, afterRename, afterFailedRename;
  BoxSeen deleteQuestion, renameBox;
  bool renameAvailable = false;
  UserSide user([&](DWORD thread) {
    HWND dialog = WaitForTitledWindow(thread, "选择词库");
    HWND list = GetDlgItem(dialog, IDC_OPEN_LIST);
    ChooseName(dialog, 0);  // 天气
    Click(dialog, IDC_OPEN_DELETE);
    // Cancel to the delete question keeps all three names.
    AnswerBox(thread, kInfoTitle, IDCANCEL);
    afterCancel = ListBoxNames(list);
    Click(dialog, IDC_OPEN_DELETE);
    deleteQuestion = AnswerBox(thread, kInfoTitle, IDOK);
    afterDelete = ListBoxNames(list);
    renameAvailable = IsWindowEnabled(GetDlgItem(dialog, IDC_OPEN_RENAME));
    ChooseName(dialog, 1);  // 闲聊
    Click(dialog, IDC_OPEN_RENAME);
    renameBox = AnswerBox(thread, "词库重命名", IDOK, "聊天");
    afterRename = ListBoxNames(list);
    Click(dialog, IDC_OPEN_RENAME);
    // A rename onto an existing name changes neither the list nor the target file.
    AnswerBox(thread, "词库重命名", IDOK, "问候");  // the target exists
    afterFailedRename = ListBoxNames(list);
    Click(dialog, IDCANCEL);
  });
  editor->RunCommand(IDM_EDITOR_OPEN);
  user.Finish();
  EXPECT_EQ(afterCancel, (std::vector<std::string>{"天气", "问候", "闲聊"}));
  EXPECT_EQ(deleteQuestion.text, "确定要删除“天气”吗？");
  EXPECT_EQ(afterDelete, (std::vector<std::string>{"问候", "闲聊"}));
  EXPECT_FALSE(PathExists(Path("天气")));
  EXPECT_FALSE(renameAvailable) << "no name selected after the delete";
  EXPECT_EQ(renameBox.text, "请输入要修改的文件名");
  EXPECT_EQ(afterRename, (std::vector<std::string>{"问候", "聊天"}));
  EXPECT_EQ(Read("聊天"), "#哈\r\n哈哈\r\n");
  EXPECT_EQ(afterFailedRename, afterRename);
  EXPECT_EQ(Read("问候"), "#你好\r\n你好呀\r\n您好\r\n#甲\r\n#早\r\n早上好\r\n");
  // The dialog was cancelled, so the editor still shows the file it opened.
  EXPECT_EQ(Title(), "词库编辑器 - [" + Path("问候") + "]") << "cancel opens nothing";
}

TEST_F(EditorWindowTest, HugeAndMalformedFilesOpenAndSaveBackUnchanged) {
  const std::string large = LargeThesaurusText();
  // Bytes given as they are. The editor must write them back exactly.
  const char kInvalid[] = "#\x81\r\n\xFF\xFE\x80\r\n#\xA1\xA1\x81\x7F\r\n\x81\0\x81\r\n\x80\x80\r\n";
  const std::string invalid(kInvalid, sizeof kInvalid - 1);
  for (const std::string* bytes : std::vector<const std::string*>{&large, &invalid}) {
    run.WriteThesaurus("原样", *bytes);
    OpenEditor("原样");
    EXPECT_EQ(size_t(ListView_GetItemCount(List())), Document().RowCount());
    // Reading a cell runs FillCell's conversion on the first row.
    ListCell(List(), 0, 1);
    // Ctrl+S saves in place, since the document has a path.
    PressKey(List(), 'S', true);
    // A plain comparison is used, so a mismatch reports only the size instead of printing the
    // contents.
    EXPECT_TRUE(Read("原样") == *bytes) << "file of " << bytes->size() << " bytes changed";
    // The editor is destroyed before the next file is written and opened.
    editor.reset();
  }
}

TEST(ThesaurusEditorEntry, RunsModalOnAFileAndOffersTheOpenDialogWithoutOne) {
  TestRunDirectory run;
  run.WriteThesaurus("问候", "#你好\r\n你好呀\r\n");
  HWND owner = CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                               nullptr, nullptr, nullptr);
  bool ownerDisabled = false;
  {
    UserSide user([&](DWORD thread) {
      HWND editor = WaitForTitledWindow(thread, "词库编辑器 - [" + run.Thesaurus("问候") + "]");
      // While the modal editor runs, its owner is disabled. The check on the test thread
      // afterwards sees the owner enabled again.
      ownerDisabled = !IsWindowEnabled(owner);
      PostMessageW(editor, WM_CLOSE, 0, 0);
    });
    // Returns only after the editor closes, which is why the helper must post WM_CLOSE itself.
    RunThesaurusEditor(owner, run.Thesaurus("问候"), run.path());
  }
  EXPECT_TRUE(ownerDisabled);
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(ThesaurusEditorHandle(), nullptr);

  {
    UserSide user([&](DWORD thread) {
      HWND dialog = WaitForTitledWindow(thread, "选择词库");
      Click(dialog, IDCANCEL);
      WaitGone(dialog);
      // After cancelling, the editor's title is the bare title, because nothing was loaded.
      PostMessageW(WaitForTitledWindow(thread, "词库编辑器"), WM_CLOSE, 0, 0);
    });
    RunThesaurusEditor(owner, run.Thesaurus("没有"), run.path());
  }
  EXPECT_EQ(ThesaurusEditorHandle(), nullptr);

  // With the only thesaurus removed, the catalog is empty, so an information box is shown instead
  // of the dialog.
  RemoveFile(run.Thesaurus("问候"));
  BoxSeen nothing;
  {
    UserSide user([&](DWORD thread) {
      nothing = AnswerBox(thread, "温馨提示", IDOK);
      PostMessageW(WaitForTitledWindow(thread, "词库编辑器"), WM_CLOSE, 0, 0);
    });
    RunThesaurusEditor(owner, run.Thesaurus("问候"), run.path());
  }
  EXPECT_EQ(nothing.text, "没有发现任何词库，请新建词库吧。");
  DestroyWindow(owner);
}

// The robot answers with what the editor saved, from the next message on.
TEST(ThesaurusEditorWithRobot, SavedEntryAnswersTheNextMessage) {
  // The test needs the simulator's address and cannot run without it.
  ASSERT_FALSE(SimBaseUrl().empty()) << "run through tools/with-sim";
  UinBookLink::SetLibraryPath(RunDirectory() + UINBOOK_RELATIVE_PATH);
  SimResetWithTesterAccount();
  SimPost("/__sim/friends", R"({"uin":"2001","qq":"20001","nick":"Tom","markname":"","category":0,"vip":false})");
  TestRunDirectory run;
  run.WriteThesaurus("问候", "#你好\r\n你好呀\r\n");
  ASSERT_TRUE(ReplaceWholeFile(run.path() + "\\Thesaurus\\syck.txt", "问候\r\n"));
  AccountStore store;
  store.runDirectory = run.path();
  store.account.qqNumber = "10001";
  ASSERT_TRUE(CreateFolderTree(AccountFolderPath(run.path(), "10001")));
  WebQQClient client{SimServiceAddresses()};
  LoadedContacts contacts;
  ASSERT_EQ(client.Login("10001", "pw"), "登录成功!");
  ASSERT_TRUE(client.Login2(kStatusOnline));
  ASSERT_TRUE(client.LoadFriends(&contacts.friends, &contacts.categories));
  auto window = std::make_unique<MainWindow>(client, store);
  ASSERT_TRUE(window->Open(contacts, [](const std::string&) {}));
  // Starts the robot from the main window before the editor is opened.
  SendMessageW(window->Control(IDC_MAIN_START), BM_CLICK, 0, 0);

  // The main window's thesaurus button opens the modeless editor, which offers the open dialog at
  // once. The helper chooses the first name.
  UserSide chooser([](DWORD thread) {
    HWND dialog = WaitForTitledWindow(thread, "选择词库");
    ChooseName(dialog, 0);
    Click(dialog, IDOK);
  });
  SendMessageW(window->Control(IDC_MAIN_THESAURUS), BM_CLICK, 0, 0);
  const std::string title = "词库编辑器 - [" + run.Thesaurus("问候") + "]";
  // PumpUntil runs this thread's messages until the editor's title shows the chosen file.
  ASSERT_TRUE(PumpUntil([&] { return ThesaurusEditorHandle() && GetWindowTextGbk(ThesaurusEditorHandle()) == title; }));
  chooser.Finish();
  HWND editor = ThesaurusEditorHandle();
  {
    UserSide user(TypeNewEntry("天气", "晴天"));
    SendMessageW(editor, WM_COMMAND, IDM_EDITOR_ADD, 0);
  }
  // Ctrl+S is pressed on the editor's list, and the entry is saved to the file the robot uses.
  PressKey(GetDlgItem(editor, IDC_EDITOR_LIST), 'S', true);
  EXPECT_EQ(run.Read(run.Thesaurus("问候")), "#你好\r\n你好呀\r\n#天气\r\n晴天\r\n");

  // A message from friend 2001 whose text matches the saved keyword. The robot's reply appears in
  // the main window's message view.
  SimPost("/__sim/events", R"({"type":"message","from":"2001","text":)" + SimJsonText("天气") + "}");
  HWND view = window->Messages().Handle();
  EXPECT_TRUE(PumpUntil([view] {
    for (int row = 0; row < ListView_GetItemCount(view); ++row) {
      if (ListCell(view, row, 2) == "发送至：20001：内容：晴天") return true;
    }
    return false;
  }));
  // An unsaved change is asked about before the main window closes; Cancel keeps both open.
  {
    UserSide user(TypeNewEntry("晚", "晚安"));
    SendMessageW(editor, WM_COMMAND, IDM_EDITOR_ADD, 0);
  }
  BoxSeen question;
  {
    UserSide cancel([&question](DWORD thread) { question = AnswerBox(thread, kQuestionTitle, IDCANCEL); });
    // Closing the main window asks about the editor's unsaved changes. Cancel keeps both windows
    // open.
    SendMessageW(window->Handle(), WM_CLOSE, 0, 0);
  }
  EXPECT_EQ(question.text, "当前词库已经被修改，请问是否要保存？");
  EXPECT_EQ(ThesaurusEditorHandle(), editor);
  EXPECT_TRUE(IsWindowVisible(window->Handle()));
  {
    UserSide drop([](DWORD thread) { AnswerBox(thread, kQuestionTitle, IDNO); });
    // No drops the change and closes the editor, and ThesaurusEditorHandle then returns null.
    SendMessageW(editor, WM_CLOSE, 0, 0);
  }
  EXPECT_EQ(ThesaurusEditorHandle(), nullptr);
  window.reset();
  client.Stop();
}

}  // namespace
