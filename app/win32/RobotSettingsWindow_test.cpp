// The robot settings window on its own: filled from an account's settings file, driven
// through its controls, with the values the robot works with, the files and the thesaurus
// editor's calls read back. Runs under Wine with a display.
#include "app/win32/RobotSettingsWindow.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include "app/win32/resource.h"
#include "ui/Dialogs.h"
#include "uitesting/WindowTestKit.h"
#include "ui/WideText.h"
#include "zuvo/platform/Clock.h"
#include "zuvo/platform/File.h"
#include "zuvo/platform/Ini.h"
#include "zuvo/platform/Process.h"

namespace {

// EnumFontFamiliesExW calls this once per font, and each call overwrites the string behind `data`.
// When the enumeration ends, that string holds the last face seen. Returning nonzero keeps the
// enumeration going.
int CALLBACK KeepLastFont(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM data) {
  *reinterpret_cast<std::wstring*>(data) = font->lfFaceName;
  return 1;
}

// A font the system has, other than its first one.
std::string InstalledFontName() {
  std::wstring name;
  LOGFONTW all = {};
  // An empty face name together with DEFAULT_CHARSET asks for every family in every character set,
  // so the callback sees the whole list.
  all.lfCharSet = DEFAULT_CHARSET;
  HDC dc = GetDC(nullptr);
  EnumFontFamiliesExW(dc, &all, KeepLastFont, LPARAM(&name), 0);
  ReleaseDC(nullptr, dc);
  // The settings hold GBK text, so the wide face name is converted before it is used.
  return WideToGbk(name);
}

// Every field away from its default.
RobotSettings StoredSettings() {
  RobotSettings settings;
  settings.nickname = "小Z";
  // The ignored lists are stored with a semicolon at each end; the window shows them without those
  // outer semicolons.
  settings.ignoredQQ = ";10001;10002;";
  settings.ignoredGroups = ";50001;";
  settings.friendEnabled = false;
  settings.groupEnabled = true;
  settings.discussionEnabled = false;
  settings.tempEnabled = true;
  // The fields are name, size 14, colour 0x0000FF, then bold, italic and underline, which the page
  // shows as ticked, unticked and ticked.
  settings.font = {InstalledFontName(), 14, 0x0000FF, true, false, true};
  settings.randomColor = false;
  settings.recordFriend = false;
  settings.recordGroup = true;
  settings.recordDiscussion = true;
  settings.recordTemp = false;
  // The mode chooses the radio button at IDC_SETTINGS_VERIFY_MODE_BASE plus the mode, so mode 2
  // ticks the third one.
  settings.verifyMode = 2;
  settings.verifyRefuseReason = "不认识";
  settings.verifyWhiteList = ";20001;";
  settings.verifyBlackList = ";20002;20003;";
  settings.verifyRemark = "网友";
  settings.verifyCategory = 3;
  return settings;
}

// Reads column 0 of the row. Text longer than 255 characters is cut short.
std::string ListRowText(HWND list, int row) {
  wchar_t text[256] = {};
  ListView_GetItemText(list, row, 0, text, 256);
  return WideToGbk(text);
}

class RobotSettingsWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A random suffix keeps runs from sharing a folder, so one left behind by a failed run does
    // not collide with the next.
    store.runDirectory = RunDirectory() + "\\设置" + std::to_string(RandomBetween(0, 1 << 30));
    store.account.qqNumber = "10001";
    // One file sits in a subfolder. The list still shows it by its bare name, 深处, next to the two
    // top-level files.
    ASSERT_TRUE(CreateFolderTree(store.runDirectory + "\\Thesaurus\\更多"));
    ASSERT_TRUE(CreateFolderTree(AccountFolderPath(store.runDirectory, "10001")));
    for (const char* name : {"\\问候.zc", "\\闲聊.zc", "\\更多\\深处.zc"}) {
      ASSERT_TRUE(ReplaceWholeFile(store.runDirectory + "\\Thesaurus" + name, "#你好\r\n你好呀\r\n"));
    }
    store.settings = StoredSettings();
    ASSERT_TRUE(SaveAccountSettings(store));
    // The active list names only 闲聊, so only that row starts ticked.
    ASSERT_TRUE(ReplaceWholeFile(ActiveListFilePath(store.runDirectory), "闲聊\r\n"));
    // These bytes are kept so later checks can prove that cancelling or a refused apply wrote
    // nothing.
    ASSERT_TRUE(ReadWholeFile(SettingsPath(), &savedSettingsFile));
    // As after a login: the robot's values from the file.
    IniFile file;
    ASSERT_TRUE(file.Load(SettingsPath()));
    // The values are reread from the file just written, so the store and the live settings hold
    // exactly what a round trip through the file gives.
    store.settings = ReadRobotSettings(file);
    live.Set(store.settings);
    LoadActiveThesauri(store.runDirectory, &thesauri);
  }
  void TearDown() override {
    // The window is destroyed before its run folder is deleted. The removal's result is not
    // checked, so a leftover folder does not fail the test.
    window.reset();
    RemoveFolderTree(store.runDirectory);
  }

  void Open(HWND owner = nullptr) {
    // The target points at the fixture's own members. The opener only records the path, the owner,
    // and whether it was called on the owner's thread.
    RobotSettingsTarget target{&store, &live, &thesauri,
                               [this](HWND owner, const std::string& path) {
                                 editorCalls.push_back(path);
                                 editorOwner = owner;
                                 // GetWindowThreadProcessId gives the thread that created `owner`,
                                 // so equality shows the call came synchronously on the window
                                 // thread.
                                 editorOnWindowThread = GetWindowThreadProcessId(owner, nullptr) == GetCurrentThreadId();
                               }};
    // Each Open replaces the previous window, which destroys it.
    window = std::make_unique<RobotSettingsWindow>(std::move(target));
    ASSERT_TRUE(window->Open(owner));
  }
  std::string SettingsPath() const { return AccountSettingsPath(store.runDirectory, "10001"); }
  HWND Control(int id) const { return window->Control(id); }
  std::string Text(int id) const { return GetWindowTextGbk(Control(id)); }
  void Type(int id, const std::string& text) { SetWindowTextGbk(Control(id), text); }
  bool Ticked(int id) const { return IsDlgButtonChecked(window->Handle(), id) == BST_CHECKED; }
  // BM_CLICK produces the same notifications as a mouse click, so the window's handler has run by
  // the time this returns.
  void Click(int id) { SendMessageW(Control(id), BM_CLICK, 0, 0); }
  std::string SelectedItem(int id) const {
    const int index = int(SendMessageW(Control(id), CB_GETCURSEL, 0, 0));
    if (index < 0) return "<none>";
    wchar_t text[256] = {};
    SendMessageW(Control(id), CB_GETLBTEXT, WPARAM(index), LPARAM(text));
    return WideToGbk(text);
  }
  void SelectItem(int id, const std::string& text) {
    // A start index of -1 searches the whole list, and the first item whose text begins with
    // `text` is selected, as a prefix match.
    SendMessageW(Control(id), CB_SELECTSTRING, WPARAM(-1), LPARAM(GbkToWide(text).c_str()));
  }
  RobotSettings FileSettings() const {
    IniFile file;
    // The load result is ignored, so a missing file reads back as whatever ReadRobotSettings makes
    // of an empty IniFile.
    file.Load(SettingsPath());
    return ReadRobotSettings(file);
  }
  std::string ActiveListFile() const {
    std::string text;
    // The read result is ignored; `text` starts empty.
    ReadWholeFile(ActiveListFilePath(store.runDirectory), &text);
    return text;
  }

  AccountStore store;
  SharedRobotSettings live;
  ActiveThesauri thesauri;
  std::string savedSettingsFile;
  std::unique_ptr<RobotSettingsWindow> window;
  std::vector<std::string> editorCalls;
  HWND editorOwner = nullptr;
  bool editorOnWindowThread = false;
};

TEST_F(RobotSettingsWindowTest, FillShowsEveryStoredValue) {
  Open();
  EXPECT_EQ(GetWindowTextGbk(window->Handle()), "机器人设置");
  EXPECT_EQ(window->SelectedPage(), RobotSettingsWindow::kGeneralPage);
  EXPECT_EQ(Text(IDC_SETTINGS_NICKNAME), "小Z");
  // ";10001;10002;" is shown without its outer semicolons.
  EXPECT_EQ(Text(IDC_SETTINGS_IGNORED_QQ), "10001;10002");
  EXPECT_EQ(Text(IDC_SETTINGS_IGNORED_GROUPS), "50001");
  HWND list = Control(IDC_SETTINGS_THESAURI);
  ASSERT_EQ(ListView_GetItemCount(list), 3);
  // The rows appear in this order, and only 闲聊 is ticked because the active list file names it.
  const std::pair<const char*, bool> rows[] = {{"深处", false}, {"问候", false}, {"闲聊", true}};
  for (int row = 0; row < 3; ++row) {
    EXPECT_EQ(ListRowText(list, row), rows[row].first);
    EXPECT_EQ(ListView_GetCheckState(list, row) != 0, rows[row].second) << row;
  }

  EXPECT_EQ(SelectedItem(IDC_SETTINGS_SIZE), "14");
  EXPECT_EQ(SelectedItem(IDC_SETTINGS_FONT), StoredSettings().font.name);
  // The size box always offers 15 entries, whatever size is stored.
  EXPECT_EQ(SendMessageW(Control(IDC_SETTINGS_SIZE), CB_GETCOUNT, 0, 0), 15);
  const std::pair<int, bool> boxes[] = {
      {IDC_SETTINGS_BOLD, true},           {IDC_SETTINGS_ITALIC, false},        {IDC_SETTINGS_UNDERLINE, true},
      {IDC_SETTINGS_RANDOM, false},        {IDC_SETTINGS_RECORD_BASE, false},   {IDC_SETTINGS_RECORD_BASE + 1, true},
      {IDC_SETTINGS_RECORD_BASE + 2, true}, {IDC_SETTINGS_RECORD_BASE + 3, false}, {IDC_SETTINGS_PARTNER_BASE, false},
      {IDC_SETTINGS_PARTNER_BASE + 1, true}, {IDC_SETTINGS_PARTNER_BASE + 2, false}, {IDC_SETTINGS_PARTNER_BASE + 3, true},
      {IDC_SETTINGS_VERIFY_MODE_BASE, false}, {IDC_SETTINGS_VERIFY_MODE_BASE + 1, false},
      {IDC_SETTINGS_VERIFY_MODE_BASE + 2, true}, {IDC_SETTINGS_VERIFY_MODE_BASE + 3, false}};
  for (const auto& [id, ticked] : boxes) EXPECT_EQ(Ticked(id), ticked) << id;
  // Random colour is off, so the swatch shows the stored colour and stays enabled.
  EXPECT_EQ(window->SwatchColour(), COLORREF(0x0000FF));
  EXPECT_TRUE(IsWindowEnabled(Control(IDC_SETTINGS_SWATCH)));
  EXPECT_EQ(Text(IDC_SETTINGS_REASON), "不认识");
  EXPECT_EQ(Text(IDC_SETTINGS_WHITE), "20001");
  EXPECT_EQ(Text(IDC_SETTINGS_BLACK), "20002;20003");
  EXPECT_EQ(Text(IDC_SETTINGS_REMARK), "网友");
  EXPECT_EQ(Text(IDC_SETTINGS_CATEGORY), "3");

  // Only the selected page's controls show.
  EXPECT_TRUE(IsWindowVisible(Control(IDC_SETTINGS_NICKNAME)));
  EXPECT_FALSE(IsWindowVisible(Control(IDC_SETTINGS_FONT)));
  window->SelectPage(RobotSettingsWindow::kChatPage);
  EXPECT_FALSE(IsWindowVisible(Control(IDC_SETTINGS_NICKNAME)));
  EXPECT_TRUE(IsWindowVisible(Control(IDC_SETTINGS_FONT)));
  // The random mark appears only while random colour is ticked.
  EXPECT_FALSE(IsWindowVisible(Control(IDC_SETTINGS_RANDOM_MARK)));
}

TEST_F(RobotSettingsWindowTest, ApplyKeepsTheValuesInMemoryAndConfirmWritesThem) {
  Open();
  Type(IDC_SETTINGS_NICKNAME, "小助手");
  // Full-width digits and a full-width semicolon come back as "10001;10002" in the box and as
  // ";10001;10002;" in the settings.
  Type(IDC_SETTINGS_IGNORED_QQ, "１０００１；１０００２");  // as an input method types them
  // An empty box is stored as ";;".
  Type(IDC_SETTINGS_IGNORED_GROUPS, "");
  // Semicolons typed at the ends are not doubled: the stored value stays ";30001;".
  Type(IDC_SETTINGS_WHITE, ";30001;");
  Type(IDC_SETTINGS_BLACK, "３０００２");  // no half-width conversion here
  // A negative category is replaced by "0" in the box as soon as it is typed, before any apply.
  Type(IDC_SETTINGS_CATEGORY, "-5");
  EXPECT_EQ(Text(IDC_SETTINGS_CATEGORY), "0");
  // Each page is shown before its controls are clicked, as a user would have to.
  window->SelectPage(RobotSettingsWindow::kVerifyPage);
  Click(IDC_SETTINGS_VERIFY_MODE_BASE + 3);
  window->SelectPage(RobotSettingsWindow::kChatPage);
  // Ticking random makes the applied colour 0, as checked below.
  Click(IDC_SETTINGS_RANDOM);
  Click(IDC_SETTINGS_ITALIC);
  // The first partner box starts unticked, so clicking it turns friend chats on.
  Click(IDC_SETTINGS_PARTNER_BASE);
  SelectItem(IDC_SETTINGS_SIZE, "20");
  HWND list = Control(IDC_SETTINGS_THESAURI);
  // Ticking rows 0 and 1 and unticking row 2 leaves 深处 and 问候 in use, in row order.
  ListView_SetCheckState(list, 0, TRUE);
  ListView_SetCheckState(list, 1, TRUE);
  ListView_SetCheckState(list, 2, FALSE);

  Click(IDC_SETTINGS_APPLY);
  const RobotSettings applied = live.Get();
  EXPECT_EQ(applied.nickname, "小助手");
  EXPECT_EQ(applied.ignoredQQ, ";10001;10002;");
  EXPECT_EQ(Text(IDC_SETTINGS_IGNORED_QQ), "10001;10002");
  EXPECT_EQ(applied.ignoredGroups, ";;");
  EXPECT_EQ(applied.verifyWhiteList, ";30001;");
  EXPECT_EQ(applied.verifyBlackList, ";３０００２;");
  EXPECT_EQ(applied.verifyCategory, 0);
  EXPECT_EQ(applied.verifyMode, 3);
  EXPECT_TRUE(applied.randomColor);
  EXPECT_EQ(applied.font.color, 0);
  EXPECT_TRUE(applied.font.italic);
  EXPECT_EQ(applied.font.size, 20);
  EXPECT_EQ(applied.font.name, StoredSettings().font.name);
  EXPECT_TRUE(applied.friendEnabled);
  EXPECT_EQ(thesauri.Names(), (std::vector<std::string>{"深处", "问候"}));
  // Apply also updates the store's copy in memory, but not its file.
  EXPECT_EQ(store.settings.nickname, "小助手");

  // "取消" after "应用(&A)": the values stay in memory, the files as they were.
  Click(IDC_SETTINGS_CANCEL);
  EXPECT_FALSE(window->Handle());
  EXPECT_EQ(live.Get().nickname, "小助手");
  std::string file;
  ASSERT_TRUE(ReadWholeFile(SettingsPath(), &file));
  EXPECT_EQ(file, savedSettingsFile);
  EXPECT_EQ(ActiveListFile(), "闲聊\r\n");

  // Opened again, it shows the values in memory; "确定" writes them and closes.
  Open();
  EXPECT_EQ(Text(IDC_SETTINGS_NICKNAME), "小助手");
  EXPECT_TRUE(Ticked(IDC_SETTINGS_RANDOM));
  Type(IDC_SETTINGS_REMARK, "新朋友");
  Click(IDC_SETTINGS_OK);
  EXPECT_FALSE(window->Handle());
  const RobotSettings written = FileSettings();
  EXPECT_EQ(written.nickname, "小助手");
  EXPECT_EQ(written.verifyRemark, "新朋友");
  EXPECT_EQ(written.ignoredQQ, ";10001;10002;");
  EXPECT_EQ(written.verifyMode, 3);
  EXPECT_EQ(written.font.color, 0);
  // The active list is written as one name per line, each ending in CRLF, in row order.
  EXPECT_EQ(ActiveListFile(), "深处\r\n问候\r\n");
}

TEST_F(RobotSettingsWindowTest, AnEmptyNicknameIsRefusedAndChangesNothing) {
  Open();
  Type(IDC_SETTINGS_NICKNAME, "");
  Type(IDC_SETTINGS_REMARK, "不该保存");
  ListView_SetCheckState(Control(IDC_SETTINGS_THESAURI), 0, TRUE);
  // Both buttons are refused the same way. DialogAnswerer dismisses the message box with IDOK, and
  // 0xFFFF is the id of the message box's text control.
  for (int button : {IDC_SETTINGS_OK, IDC_SETTINGS_APPLY}) {
    DialogAnswerer answer(IDOK);
    Click(button);
    EXPECT_EQ(answer.Title(), "提示");
    EXPECT_EQ(answer.ControlText(0xFFFF), "机器人昵称不能为空。");
  }
  // After both refusals the window is still open and nothing in memory or on disk has moved.
  EXPECT_TRUE(IsWindowVisible(window->Handle()));
  EXPECT_EQ(live.Get().verifyRemark, "网友");
  EXPECT_EQ(live.Get().nickname, "小Z");
  EXPECT_EQ(thesauri.Names(), std::vector<std::string>{"闲聊"});
  std::string file;
  ASSERT_TRUE(ReadWholeFile(SettingsPath(), &file));
  EXPECT_EQ(file, savedSettingsFile);
}

TEST_F(RobotSettingsWindowTest, AFontOrSizeTheListsLackIsKept) {
  RobotSettings stored = live.Get();
  stored.font.name = "没有装的字体";
  // Neither value matches a list entry, so both boxes show no selection, yet Apply and "确定" both
  // keep the stored values.
  stored.font.size = 30;  // outside the size list, as a hand-edited file may have it
  live.Set(stored);
  store.settings = stored;
  Open();
  EXPECT_EQ(SelectedItem(IDC_SETTINGS_FONT), "<none>");
  EXPECT_EQ(SelectedItem(IDC_SETTINGS_SIZE), "<none>");
  // Italic is toggled so the check also shows that the other fields are still applied while the
  // font is kept.
  Click(IDC_SETTINGS_ITALIC);
  for (int button : {IDC_SETTINGS_APPLY, IDC_SETTINGS_OK}) {
    Click(button);
    EXPECT_EQ(live.Get().font.name, "没有装的字体") << button;
    EXPECT_EQ(live.Get().font.size, 30) << button;
    EXPECT_TRUE(live.Get().font.italic) << button;
  }
  // The second pass, "确定", closes the window and writes the kept font to the file.
  EXPECT_FALSE(window->Handle());
  EXPECT_EQ(FileSettings().font.name, "没有装的字体");
  EXPECT_EQ(FileSettings().font.size, 30);
}

TEST_F(RobotSettingsWindowTest, ConfirmSaysWhenAFileCannotBeWrittenAndStaysOpen) {
  struct Case {
    const char* name;
    std::string blocked;  // a folder where the file should be
  };
  const Case cases[] = {{"settings file", SettingsPath()}, {"thesaurus list", ActiveListFilePath(store.runDirectory)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Putting a folder where the file should be makes the write fail with the file's path in the
    // message.
    ASSERT_TRUE(RemoveFile(c.blocked));
    ASSERT_TRUE(CreateFolderTree(c.blocked));
    Open();
    Type(IDC_SETTINGS_REMARK, "新朋友");
    {
      DialogAnswerer answer(IDOK);
      Click(IDC_SETTINGS_OK);
      EXPECT_EQ(answer.Title(), kErrorTitle);
      EXPECT_EQ(answer.ControlText(0xFFFF), "设置没有保存，无法写入文件：" + c.blocked);
    }
    ASSERT_TRUE(window->Handle()) << "closed although nothing was saved";
    EXPECT_TRUE(IsWindowVisible(window->Handle()));
    // The values reach the robot before the write is tried, so the failure does not undo the
    // apply.
    EXPECT_EQ(live.Get().verifyRemark, "新朋友") << "applied all the same";
    window.reset();
    ASSERT_TRUE(RemoveFolderTree(c.blocked));
    // The blocked file is put back as it was, so the next case fails only on its own file.
    ASSERT_TRUE(ReplaceWholeFile(c.blocked, c.blocked == SettingsPath() ? savedSettingsFile : "闲聊\r\n"));
  }
}

TEST_F(RobotSettingsWindowTest, OpensInsideTheWorkAreaOverANarrowOwnerAtTheLeftEdge) {
  RECT work = {};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  // As the main window after login: 220 wide, at the screen's left edge.
  HWND owner = CreateWindowExW(0, WC_STATICW, L"Zuvo", WS_OVERLAPPEDWINDOW | WS_VISIBLE, work.left, work.top + 50, 220,
                               500, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(owner, nullptr);
  Open(owner);
  RECT placed = {};
  GetWindowRect(window->Handle(), &placed);
  EXPECT_GE(placed.left, work.left);
  EXPECT_GE(placed.top, work.top);
  EXPECT_LE(placed.right, work.right);
  EXPECT_LE(placed.bottom, work.bottom);
  // The window is destroyed before its owner.
  window.reset();
  DestroyWindow(owner);
}

TEST_F(RobotSettingsWindowTest, RandomBoxAndColourDialogSetTheSwatch) {
  Open();
  window->SelectPage(RobotSettingsWindow::kChatPage);
  Click(IDC_SETTINGS_RANDOM);
  EXPECT_FALSE(IsWindowEnabled(Control(IDC_SETTINGS_SWATCH)));
  EXPECT_TRUE(IsWindowVisible(Control(IDC_SETTINGS_RANDOM_MARK)));
  // While random is ticked, the swatch is disabled and reads 0.
  EXPECT_EQ(window->SwatchColour(), COLORREF(0));
  Click(IDC_SETTINGS_RANDOM);  // back to the colour last applied
  EXPECT_TRUE(IsWindowEnabled(Control(IDC_SETTINGS_SWATCH)));
  EXPECT_FALSE(IsWindowVisible(Control(IDC_SETTINGS_RANDOM_MARK)));
  EXPECT_EQ(window->SwatchColour(), COLORREF(0x0000FF));

  // The colour dialog starts at black; what it confirms is the swatch's colour.
  {
    DialogAnswerer answer(IDOK);
    // This is the WM_COMMAND a click on the static swatch sends. The colour dialog opens at black
    // and IDOK confirms black, so the swatch becomes 0.
    SendMessageW(window->Handle(), WM_COMMAND, MAKEWPARAM(IDC_SETTINGS_SWATCH, STN_CLICKED),
                 LPARAM(Control(IDC_SETTINGS_SWATCH)));
    EXPECT_TRUE(answer.Found());
  }
  EXPECT_EQ(window->SwatchColour(), COLORREF(0));
  Click(IDC_SETTINGS_APPLY);
  EXPECT_EQ(live.Get().font.color, 0);
  // Confirming a colour while random is unticked applies it with random colour off.
  EXPECT_FALSE(live.Get().randomColor);
}

TEST_F(RobotSettingsWindowTest, DoubleClickOpensTheEditorOnThatFile) {
  Open();
  HWND list = Control(IDC_SETTINGS_THESAURI);
  RECT row = {};
  ListView_GetItemRect(list, 0, &row, LVIR_LABEL);
  // The double click lands inside row 0's label and is followed by the button-up. Row 0 is 深处,
  // which lives in the subfolder, so the editor must receive the full path including 更多.
  SendMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(row.left + 4, (row.top + row.bottom) / 2));
  SendMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(row.left + 4, (row.top + row.bottom) / 2));
  ASSERT_EQ(editorCalls.size(), 1u);
  EXPECT_EQ(editorCalls[0], store.runDirectory + "\\Thesaurus\\更多\\深处.zc");
  EXPECT_EQ(editorOwner, window->Handle());
  EXPECT_TRUE(editorOnWindowThread);
}

}  // namespace
