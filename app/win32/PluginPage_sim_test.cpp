// The main window's plug-in page and its menu, driven as the user drives them: the menu read
// and chosen from, the open-file dialog and every message box answered; the plug-in list and
// the "libzpl" folder read back. Also the settings button. Runs under Wine with a display.
#include <gtest/gtest.h>

#include <thread>

#include "app/win32/MainWindowTestFixture.h"
#include "app/win32/Artwork.h"

namespace {

// Builds a probe path from a bare name, adding the "zpl" folder and the ".zpl" extension:
// "SystemProbe" gives RunDirectory() + "\zpl\SystemProbe.zpl".
std::string ProbeFile(const std::string& name) { return RunDirectory() + "\\zpl\\" + name + ".zpl"; }
std::string TemplatePluginFile() { return RunDirectory() + "\\..\\run\\libzpl\\TemplatePlugin.zpl"; }

// Posts rather than sends, so the keys queue for the menu loop on the window thread while this
// helper thread goes on.
void PostKey(HWND window, UINT key) {
  PostMessageW(window, WM_KEYDOWN, key, 1);
  // The key-up lParam keeps a repeat count of 1 and sets bits 30 and 31 (key was down, key is
  // being released), as a real release carries.
  PostMessageW(window, WM_KEYUP, key, LPARAM(1 | (1u << 30) | (1u << 31)));
}

// Reads the pop-up menu the window thread opens, then chooses the item with the caption
// `choose` through the keyboard, or closes the menu when it is empty.
class PopupMenuAnswerer {
 public:
  // The thread takes the constructing thread's id so that it looks for the menu that thread opens.
  // It must start before ShowMenu, because ShowMenu blocks the window thread inside the menu's
  // loop.
  explicit PopupMenuAnswerer(std::string choose = std::string()) {
    const DWORD threadId = GetCurrentThreadId();
    thread_ = std::thread([this, threadId, choose] { Answer(threadId, choose); });
  }
  // Joining here keeps the thread from outliving lines_. ChooseFromMenu relies on it to wait until
  // the keys have been posted.
  ~PopupMenuAnswerer() { Join(); }
  // Captions in order, "-" for a separator, "(grey)" after a greyed item.
  std::vector<std::string> Lines() {
    // Joins first, so lines_ is read only after the answering thread has finished writing it.
    Join();
    return lines_;
  }

 private:
  void Join() {
    if (thread_.joinable()) thread_.join();
  }
  void Answer(DWORD threadId, const std::string& choose) {
    HWND menuWindow = nullptr;
    // When no menu appears, nothing is recorded and no key is posted, so Lines comes back empty.
    HMENU menu = WaitForPopupMenu(threadId, &menuWindow);
    if (!menu) return;
    int keyPresses = 0, target = -1;
    for (int index = 0; index < GetMenuItemCount(menu); ++index) {
      wchar_t text[128] = {};
      MENUITEMINFOW item = {};
      item.cbSize = sizeof item;
      item.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_STRING;
      item.dwTypeData = text;
      item.cch = 128;
      GetMenuItemInfoW(menu, UINT(index), TRUE, &item);
      if (item.fType & MFT_SEPARATOR) {
        lines_.push_back("-");
        continue;
      }
      // Separators are not counted, so keyPresses is the number of Down presses that lands on this
      // item. In "刷新", "-", "安装", "-", "卸载", choosing "安装" gives target 2.
      ++keyPresses;
      const std::string caption = WideToGbk(text);
      lines_.push_back(caption + ((item.fState & MFS_GRAYED) ? "(grey)" : ""));
      // With duplicate captions, the last match wins.
      if (caption == choose) target = keyPresses;
    }
    // An empty `choose`, or a caption not in the menu, closes the menu with Escape, so ShowMenu
    // returns without running a command.
    if (target < 0) {
      PostKey(menuWindow, VK_ESCAPE);
      return;
    }
    // A fresh menu has nothing selected; the arrow keys pass over separators only.
    for (int press = 0; press < target; ++press) PostKey(menuWindow, VK_DOWN);
    PostKey(menuWindow, VK_RETURN);
  }

  std::thread thread_;
  std::vector<std::string> lines_;
};

// Answers the window thread's dialogs one after another: each step waits for a dialog other
// than the one before, notes "title|text", lets `act` work on it, then clicks `button`.
class DialogSequence {
 public:
  struct Step {
    int button;
    DialogAnswerer::Action act;
  };
  // The steps are copied into the lambda, so the caller's vector may go away at once.
  explicit DialogSequence(std::vector<Step> steps) {
    const DWORD threadId = GetCurrentThreadId();
    thread_ = std::thread([this, threadId, steps] { Answer(threadId, steps); });
  }
  ~DialogSequence() { Join(); }
  std::vector<std::string> Seen() {
    Join();
    return seen_;
  }

 private:
  void Join() {
    if (thread_.joinable()) thread_.join();
  }
  void Answer(DWORD threadId, const std::vector<Step>& steps) {
    HWND previous = nullptr;
    for (const Step& step : steps) {
      HWND dialog = nullptr;
      const DWORD start = GetTickCount();
      // Polls in 100 ms waits until a dialog-class window other than the last answered one shows
      // up, or kHungTestMs runs out. Skipping `previous` keeps a step from answering a box that
      // the previous click is still closing.
      while (!dialog && GetTickCount() - start < kHungTestMs) {
        HWND found = WaitForThreadWindow(threadId, L"#32770", 100);
        if (found && found != previous) dialog = found;
      }
      // On timeout the remaining steps are dropped, so Seen holds fewer entries and the test's
      // comparison fails instead of hanging.
      if (!dialog) return;
      // For the file dialog, the second part is empty, as the install test's expected
      // "请选择要安装的插件(*.zpl)|" shows.
      seen_.push_back(GetWindowTextGbk(dialog) + "|" + GetWindowTextGbk(GetDlgItem(dialog, 0xFFFF)));
      if (step.act) step.act(dialog);
      // SendMessageW waits until the dialog's thread has handled the click before the next step
      // starts looking.
      SendMessageW(GetDlgItem(dialog, step.button), BM_CLICK, 0, 0);
      previous = dialog;
    }
  }

  std::thread thread_;
  std::vector<std::string> seen_;
};

// The file dialog's file name box.
DialogAnswerer::Action TypeFileName(const std::string& path) {
  // Puts the path into the file dialog's name box. The OK click of the same step then submits it.
  return [path](HWND dialog) { SetDlgItemTextW(dialog, 0x47C, GbkToWide(path).c_str()); };
}

class PluginPageTest : public MainWindowTest {
 protected:
  // Clicking the plug-in tab shows the page before each test, so the tree and information box are
  // the visible ones.
  void SetUp() override {
    MainWindowTest::SetUp();
    SendMessageW(Control(IDC_MAIN_TAB_BUTTON_BASE + MainWindow::kPluginTab), BM_CLICK, 0, 0);
  }
  HWND Tree() const { return Control(IDC_MAIN_PLUGIN_TREE); }
  std::string Info() const { return GetWindowTextGbk(Control(IDC_MAIN_PLUGIN_INFO)); }

  // Copies plug-ins into "libzpl", lists them as a new login does and redraws the page.
  void ListPlugins(const std::vector<std::pair<std::string, std::string>>& filesAndNames) {
    // An ASSERT failing here returns only from this helper; the test goes on with whatever was
    // copied.
    for (const auto& [file, name] : filesAndNames) {
      ASSERT_TRUE(CopyFileTo(file, runDirectory + "\\libzpl\\" + name, true)) << file;
    }
    // The scan updates the session's list, and the refresh command then rebuilds the tree from it.
    ScanPlugins(window->Session().plugins, runDirectory);
    window->Plugins().RunCommand(IDM_MAIN_PLUGIN_REFRESH);
  }
  // Searches two levels, the root groups and their children, in tree order. The first label that
  // matches is selected, and false comes back when none matches.
  bool Select(const std::string& label) {
    for (HTREEITEM group = TreeView_GetRoot(Tree()); group; group = TreeView_GetNextSibling(Tree(), group)) {
      if (ItemLabel(group) == label) return TreeView_SelectItem(Tree(), group);
      for (HTREEITEM node = TreeView_GetChild(Tree(), group); node; node = TreeView_GetNextSibling(Tree(), node)) {
        if (ItemLabel(node) == label) return TreeView_SelectItem(Tree(), node);
      }
    }
    return false;
  }
  // Labels longer than 255 characters come back cut short.
  std::string ItemLabel(HTREEITEM item) const {
    wchar_t text[256] = {};
    TVITEMW fields = {};
    fields.mask = TVIF_TEXT;
    fields.hItem = item;
    fields.pszText = text;
    fields.cchTextMax = 256;
    TreeView_GetItem(Tree(), &fields);
    return WideToGbk(text);
  }
  int32_t SelectedData() const {
    TVITEMW fields = {};
    fields.mask = TVIF_PARAM;
    fields.hItem = TreeView_GetSelection(Tree());
    TreeView_GetItem(Tree(), &fields);
    return int32_t(fields.lParam);
  }
  // When no entry has the name, a default-constructed entry comes back, so checks on a removed
  // plug-in read default fields.
  PluginEntry Entry(const std::string& name) const {
    for (const PluginEntry& entry : window->Session().plugins.Entries()) {
      if (entry.texts.name == name) return entry;
    }
    return PluginEntry();
  }
  // The answerer is built before ShowMenu, which blocks until the menu closes. With no caption to
  // choose, it reads the menu and presses Escape.
  std::vector<std::string> MenuLines() {
    PopupMenuAnswerer menu;
    window->Plugins().ShowMenu();
    return menu.Lines();
  }
  void ChooseFromMenu(const std::string& caption) {
    PopupMenuAnswerer menu(caption);
    window->Plugins().ShowMenu();
  }
  // Runs a command whose dialogs are answered in turn; what they showed.
  std::vector<std::string> RunAnswered(int command, std::vector<DialogSequence::Step> steps) {
    // The sequence is built first because RunCommand does not return while its boxes are open.
    DialogSequence dialogs(std::move(steps));
    window->Plugins().RunCommand(command);
    return dialogs.Seen();
  }
};

// One system plug-in and one extension give one node under each of the two groups.
TEST_F(PluginPageTest, MenuOffersWhatTheSelectedNodeAllows) {
  ListPlugins({{ProbeFile("SystemProbe"), "SystemProbe.zpl"}, {TemplatePluginFile(), "TemplatePlugin.zpl"}});
  EXPECT_EQ(TreeLines(Tree()), (std::vector<std::string>{"系统插件", "  SystemProbe", "扩展插件", "  TemplatePlugin"}));
  // The groups come expanded, with the open folder.
  for (HTREEITEM group = TreeView_GetRoot(Tree()); group; group = TreeView_GetNextSibling(Tree(), group)) {
    TVITEMW fields = {};
    fields.mask = TVIF_IMAGE | TVIF_STATE;
    fields.hItem = group;
    fields.stateMask = TVIS_EXPANDED;
    TreeView_GetItem(Tree(), &fields);
    EXPECT_TRUE(fields.state & TVIS_EXPANDED) << ItemLabel(group);
    EXPECT_EQ(fields.iImage, int(TreePictureKind::kFolderOpen)) << ItemLabel(group);
  }

  // Group nodes, and no selection at all, get the same menu, with uninstall greyed.
  const std::vector<std::string> forGroups = {"刷新(&E)", "-", "安装(&C)", "-", "卸载(&D)(grey)"};
  EXPECT_EQ(MenuLines(), forGroups);
  ASSERT_TRUE(Select("扩展插件"));
  EXPECT_EQ(Info(), "此分组是用来展示扩展及第三方插件等");
  EXPECT_EQ(MenuLines(), forGroups);

  ASSERT_TRUE(Select("TemplatePlugin"));
  EXPECT_EQ(MenuLines(), (std::vector<std::string>{"刷新(&E)", "-", "启用(&S)", "设置(&O)", "-", "卸载(&D)"}));
  // Enabling rebuilds the node with the id the manager gives the enabled plug-in, so the
  // selection's data changes to that id.
  const int32_t listedId = SelectedData();
  ChooseFromMenu("启用(&S)");
  EXPECT_TRUE(Entry("TemplatePlugin").enabled);
  EXPECT_NE(SelectedData(), listedId);
  EXPECT_EQ(SelectedData(), Entry("TemplatePlugin").id);
  EXPECT_EQ(MenuLines(), (std::vector<std::string>{"刷新(&E)", "-", "停用(&E)", "设置(&O)", "-", "卸载(&D)"}));

  // The system probe offers no settings.
  ASSERT_TRUE(Select("SystemProbe"));
  // The probe with no settings leaves out the settings item, with the separators kept.
  EXPECT_EQ(MenuLines(), (std::vector<std::string>{"刷新(&E)", "-", "启用(&S)", "-", "卸载(&D)"}));
}

TEST_F(PluginPageTest, InstallCopiesFromAnotherFolderAndRefusesWhatItCannotUse) {
  const std::string elsewhere = runDirectory + "\\下载";
  ASSERT_TRUE(CreateFolderTree(elsewhere));
  ASSERT_TRUE(CopyFileTo(ProbeFile("ExtensionProbe"), elsewhere + "\\demo.dll", true));
  ASSERT_TRUE(CopyFileTo(ProbeFile("OnlyExProbe"), elsewhere + "\\onlyex.dll", true));
  ASSERT_TRUE(ReplaceWholeFile(elsewhere + "\\text.zpl", "no plug-in"));
  const std::string demo = runDirectory + "\\libzpl\\demo.zpl";

  struct Case {
    std::string chosen, shown, installedFile;
    bool fileAfterwards;
  };
  // The cases run in order over one "libzpl" folder. The first install copies demo.dll as
  // libzpl\demo.zpl, and the second install of the same file is refused with the file left in
  // place. The invalid file and the failing one leave no file behind.
  const Case cases[] = {
      {"demo.dll", "提示|插件安装成功。", demo, true},
      {"demo.dll", "警告|插件“demo”已经有安装。", demo, true},
      {"text.zpl", "提示|无效的插件，无法安装。", runDirectory + "\\libzpl\\text.zpl", false},
      {"onlyex.dll", "错误|插件安装失败。", runDirectory + "\\libzpl\\onlyex.zpl", false},
  };
  // Each install shows two dialogs: the open-file dialog, with the name typed and OK clicked, and
  // then the result box.
  for (const Case& c : cases) {
    const std::vector<std::string> seen =
        RunAnswered(IDM_MAIN_PLUGIN_INSTALL, {{IDOK, TypeFileName(elsewhere + "\\" + c.chosen)}, {IDOK, nullptr}});
    EXPECT_EQ(seen, (std::vector<std::string>{"请选择要安装的插件(*.zpl)|", c.shown})) << c.chosen;
    EXPECT_EQ(PathExists(c.installedFile), c.fileAfterwards) << c.chosen;
  }
  // Only the valid install appears, disabled, with its path being the renamed copy.
  EXPECT_EQ(TreeLines(Tree()), (std::vector<std::string>{"扩展插件", "  ExtensionProbe"}));
  EXPECT_FALSE(Entry("ExtensionProbe").enabled);
  EXPECT_EQ(Entry("ExtensionProbe").path, demo);

  // Deleted by hand, the same file installs again; a cancelled dialog installs nothing.
  ASSERT_TRUE(RemoveFile(demo));
  EXPECT_EQ(RunAnswered(IDM_MAIN_PLUGIN_INSTALL, {{IDOK, TypeFileName(elsewhere + "\\demo.dll")}, {IDOK, nullptr}}),
            (std::vector<std::string>{"请选择要安装的插件(*.zpl)|", "提示|插件安装成功。"}));
  EXPECT_EQ(RunAnswered(IDM_MAIN_PLUGIN_INSTALL, {{IDCANCEL, nullptr}}),
            (std::vector<std::string>{"请选择要安装的插件(*.zpl)|"}));
  // Installing again after the manual delete does not add a second entry, and the cancelled dialog
  // adds none.
  EXPECT_EQ(window->Session().plugins.Entries().size(), 1u);
}

TEST_F(PluginPageTest, DisablingAsksFirstAndEnablingAMissingFileFails) {
  ListPlugins({{TemplatePluginFile(), "TemplatePlugin.zpl"}});
  ASSERT_TRUE(Select("TemplatePlugin"));
  window->Plugins().RunCommand(IDM_MAIN_PLUGIN_TOGGLE);  // enabling asks nothing
  // The id after enabling; disabling and the failed enable below both keep it.
  const int32_t enabledId = SelectedData();
  ASSERT_TRUE(Entry("TemplatePlugin").enabled);
  const std::string question = "警告|确定要停用“TemplatePlugin”吗？\r\n\r\n停用将会关闭该插件的一切操作";

  EXPECT_EQ(RunAnswered(IDM_MAIN_PLUGIN_TOGGLE, {{IDCANCEL, nullptr}}), std::vector<std::string>{question});
  EXPECT_TRUE(Entry("TemplatePlugin").enabled);
  EXPECT_EQ(RunAnswered(IDM_MAIN_PLUGIN_TOGGLE, {{IDOK, nullptr}}), std::vector<std::string>{question});
  EXPECT_FALSE(Entry("TemplatePlugin").enabled);
  // Disabling keeps the node's data, unlike enabling.
  EXPECT_EQ(SelectedData(), enabledId);

  ASSERT_TRUE(RemoveFile(runDirectory + "\\libzpl\\TemplatePlugin.zpl"));
  // With the file gone, enabling fails with one error box and no question first; the same node
  // stays selected.
  EXPECT_EQ(RunAnswered(IDM_MAIN_PLUGIN_TOGGLE, {{IDOK, nullptr}}),
            std::vector<std::string>{"错误|插件启用失败，插件不存在。"});
  EXPECT_EQ(SelectedData(), enabledId);
  EXPECT_EQ(ItemLabel(TreeView_GetSelection(Tree())), "TemplatePlugin");
}

TEST_F(PluginPageTest, SettingsNeedAnEnabledPlugin) {
  ListPlugins({{TemplatePluginFile(), "TemplatePlugin.zpl"}});
  ASSERT_TRUE(Select("TemplatePlugin"));
  // Before enabling, the page warns and opens nothing.
  EXPECT_EQ(RunAnswered(IDM_MAIN_PLUGIN_SETTINGS, {{IDOK, nullptr}}),
            std::vector<std::string>{"警告|你必须先启用该插件才能对其进行设置。"});
  window->Plugins().RunCommand(IDM_MAIN_PLUGIN_TOGGLE);
  // The plug-in's own box, shown on the window thread; the window goes on working after it.
  EXPECT_EQ(RunAnswered(IDM_MAIN_PLUGIN_SETTINGS, {{IDOK, nullptr}}), std::vector<std::string>{"信息|TemplatePlugin"});
  // Choosing refresh afterwards shows that the window thread still answers the menu after the
  // plug-in's box closed.
  ChooseFromMenu("刷新(&E)");
  EXPECT_EQ(TreeLines(Tree()), (std::vector<std::string>{"扩展插件", "  TemplatePlugin"}));
}

TEST_F(PluginPageTest, UninstallAsksUnloadsDeletesAndRedraws) {
  ListPlugins({{ProbeFile("ExtensionProbe"), "ExtensionProbe.zpl"}, {ProbeFile("SystemProbe"), "SystemProbe.zpl"}});
  ASSERT_TRUE(Select("ExtensionProbe"));
  window->Plugins().RunCommand(IDM_MAIN_PLUGIN_TOGGLE);
  ASSERT_TRUE(Entry("ExtensionProbe").enabled);
  EXPECT_FALSE(Info().empty());

  EXPECT_EQ(RunAnswered(IDM_MAIN_PLUGIN_UNINSTALL, {{IDCANCEL, nullptr}}),
            std::vector<std::string>{"询问|确定要卸载“ExtensionProbe”吗？"});
  EXPECT_TRUE(PathExists(runDirectory + "\\libzpl\\ExtensionProbe.zpl"));
  // Confirming shows a second box reporting success before the file is gone.
  EXPECT_EQ(RunAnswered(IDM_MAIN_PLUGIN_UNINSTALL, {{IDOK, nullptr}, {IDOK, nullptr}}),
            (std::vector<std::string>{"询问|确定要卸载“ExtensionProbe”吗？", "提示|卸载成功。"}));
  EXPECT_FALSE(PathExists(runDirectory + "\\libzpl\\ExtensionProbe.zpl"));
  // Uninstalling empties the information box along with the tree node.
  EXPECT_EQ(Info(), "");
  EXPECT_EQ(TreeLines(Tree()), (std::vector<std::string>{"系统插件", "  SystemProbe"}));

  // The Delete key in the tree does the same; on a group node it does nothing.
  ASSERT_TRUE(Select("系统插件"));
  // No DialogSequence is running here, so a box from the group node would leave the test stuck.
  SendMessageW(Tree(), WM_KEYDOWN, VK_DELETE, 0);
  ASSERT_TRUE(Select("SystemProbe"));
  {
    // Built before the key because SendMessageW does not return while the question and result
    // boxes are up.
    DialogSequence dialogs({{IDOK, nullptr}, {IDOK, nullptr}});
    SendMessageW(Tree(), WM_KEYDOWN, VK_DELETE, 0);
    EXPECT_EQ(dialogs.Seen(), (std::vector<std::string>{"询问|确定要卸载“SystemProbe”吗？", "提示|卸载成功。"}));
  }
  EXPECT_TRUE(window->Session().plugins.Entries().empty());
  EXPECT_TRUE(TreeLines(Tree()).empty());
}

TEST_F(PluginPageTest, SettingsButtonOpensOneSettingsWindowOnTheRunningRobot) {
  SendMessageW(Control(IDC_MAIN_SETTINGS), BM_CLICK, 0, 0);
  RobotSettingsWindow* settings = window->SettingsWindow();
  ASSERT_TRUE(settings);
  EXPECT_EQ(GetWindowTextGbk(settings->Handle()), "机器人设置");
  EXPECT_EQ(GetWindow(settings->Handle(), GW_OWNER), window->Handle());
  // A second click reuses the open window instead of making another.
  SendMessageW(Control(IDC_MAIN_SETTINGS), BM_CLICK, 0, 0);
  EXPECT_EQ(window->SettingsWindow(), settings);

  SetWindowTextGbk(settings->Control(IDC_SETTINGS_NICKNAME), "小助手");
  // Apply writes the nickname to the running robot's settings without closing the window.
  SendMessageW(settings->Control(IDC_SETTINGS_APPLY), BM_CLICK, 0, 0);
  EXPECT_EQ(window->Session().robot->settings.Get().nickname, "小助手");
  // Cancel destroys the window, and the main window then reports none.
  SendMessageW(settings->Control(IDC_SETTINGS_CANCEL), BM_CLICK, 0, 0);
  EXPECT_FALSE(window->SettingsWindow());
}

}  // namespace
