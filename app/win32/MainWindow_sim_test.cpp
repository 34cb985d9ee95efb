// The main window in this process against the simulator: created as after a login, driven
// through its messages and menu commands, with the service's side read back from the
// simulator. Runs under Wine with a display.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "SimControl.h"
#include "app/win32/MainWindowTestFixture.h"
#include "app/win32/AboutWindow.h"
#include "app/win32/MainWindow.h"
#include "app/win32/resource.h"
#include "engine/EngineTestSupport.h"
#include "pluginhost/HostFunctions.h"
#include "pluginhost/zpl.h"
#include "ui/Dpi.h"
#include "ui/Layout.h"
#include "ui/Messages.h"
#include "ui/Picture.h"
#include "uitesting/WindowTestKit.h"
#include "ui/WideText.h"
#include "webqq/UinBookLink.h"
#include "zuvo/platform/Clipboard.h"
#include "zuvo/platform/File.h"
#include "zuvo/platform/Process.h"
#include "zuvo/platform/Text.h"

namespace {

// Checks what Open builds before any input. The frame width is 220 in design units, so Scale gives
// the same number at 96 dpi and 330 at 144 dpi. The progress callback passed to Open must have
// been called exactly twice, first for the friend list and then for the group list.
TEST_F(MainWindowTest, CreationShowsTheAccountTheTreesAndTheFirstRow) {
  HWND main = window->Handle();
  EXPECT_EQ(GetWindowTextGbk(main), "ZuvoV2.0.83");
  RECT frame;
  GetWindowRect(main, &frame);
  EXPECT_EQ(frame.right - frame.left, window->Scale(220));
  EXPECT_EQ(progress, (std::vector<std::string>{"正在获取好友列表...", "正在获取群列表..."}));
  const char* tabs[] = {"好友", "群组", "消息", "插件"};
  for (int tab = 0; tab < 4; ++tab) EXPECT_EQ(GetWindowTextGbk(Control(IDC_MAIN_TAB_BUTTON_BASE + tab)), tabs[tab]);
  EXPECT_EQ(GetWindowTextGbk(Control(IDC_MAIN_NICKNAME)), "Tester");
  EXPECT_EQ(GetWindowTextGbk(Control(IDC_MAIN_SIGNATURE)), "点击编辑个性签名");
  EXPECT_TRUE(window->SignaturePlaceholderShown());

  // Zed's category 9 matches no category posted in SetUp, and he is listed under the first heading
  // after Tom. Ann has a markname, so her line shows the markname followed by her nick in
  // brackets.
  const std::vector<std::string> friends = {"我的好友 [1]", "  Tom", "  Zed", "同学 [1]", "  老板(Ann)"};
  EXPECT_EQ(TreeLines(Control(IDC_MAIN_FRIEND_TREE)), friends);
  const std::vector<std::string> groups = {"我的QQ群 [1]", "  Fans", "讨论组 [0]"};
  EXPECT_EQ(TreeLines(Control(IDC_MAIN_GROUP_TREE)), groups);
  // Tom is the first child of the first root. His item's lParam is only an index into the window's
  // value list, and NodeValue maps it back to the uin "2001", not to the QQ number "20001".
  HTREEITEM tom = TreeView_GetChild(Control(IDC_MAIN_FRIEND_TREE), TreeView_GetRoot(Control(IDC_MAIN_FRIEND_TREE)));
  TVITEMW item = {};
  item.mask = TVIF_PARAM;
  item.hItem = tom;
  TreeView_GetItem(Control(IDC_MAIN_FRIEND_TREE), &item);
  EXPECT_EQ(window->NodeValue(IDC_MAIN_FRIEND_TREE, item.lParam), "2001");

  EXPECT_TRUE(window->Tray().Shown());
  EXPECT_STREQ(window->Tray().Record().tip, "QQ：Tester(10001)");
  EXPECT_EQ(window->ShownStatus(), kStatusOnline);
  // The first log row reaches the list by a posted step, so messages are pumped until it shows.
  // Column 0 holds the row's kind and column 2 its content.
  ASSERT_TRUE(PumpUntil([this] { return ListView_GetItemCount(List()) == 1; }));
  EXPECT_EQ(ListCell(List(), 0, 0), "系统");
  EXPECT_EQ(ListCell(List(), 0, 2), store.settings.nickname + "初始化成功。");
  EXPECT_EQ(window->Plugins().SplitterOffset(), 120);
}

// Clicks the tabs from the last to the first, so each click moves the selection away from another
// tab. After every click exactly one of the four buttons is checked, and it is the one clicked.
TEST_F(MainWindowTest, TabButtonsTickOneAndSelectItsPage) {
  for (int tab = 3; tab >= 0; --tab) {
    SendMessageW(Control(IDC_MAIN_TAB_BUTTON_BASE + tab), BM_CLICK, 0, 0);
    EXPECT_EQ(window->SelectedTab(), tab);
    for (int other = 0; other < 4; ++other) {
      EXPECT_EQ(IsDlgButtonChecked(window->Handle(), IDC_MAIN_TAB_BUTTON_BASE + other) == BST_CHECKED, other == tab);
    }
  }
  // Tab 2 is the message page. Selecting it shows the log list and hides the friend tree.
  SendMessageW(Control(IDC_MAIN_TAB_BUTTON_BASE + 2), BM_CLICK, 0, 0);
  EXPECT_TRUE(IsWindowVisible(List()));
  EXPECT_FALSE(IsWindowVisible(Control(IDC_MAIN_FRIEND_TREE)));
}

// The layout at the design DPI and after a move to a monitor of 144 dpi: the tab buttons share
// the width, the pages fill the tab area down to 25 pixels above the bottom, the three
// buttons stand right-aligned 3 pixels below it.
TEST_F(MainWindowTest, LayoutFillsTheClientAreaAtEveryDpi) {
  // The first pass checks the layout at the current DPI. The second sends the DPI-change message
  // with a suggested frame scaled by MulDiv, so a frame 220 wide at 96 dpi is suggested as 330
  // wide at 144 dpi.
  for (int dpi : {96, 144}) {
    SCOPED_TRACE(dpi);
    if (dpi != window->Dpi()) {
      RECT frame;
      GetWindowRect(window->Handle(), &frame);
      RECT suggested = {frame.left, frame.top, frame.left + MulDiv(frame.right - frame.left, dpi, window->Dpi()),
                        frame.top + MulDiv(frame.bottom - frame.top, dpi, window->Dpi())};
      SendMessageW(window->Handle(), kDpiChangedMessage, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    }
    // A failed switch stops the pass here, because every later expectation is scaled by the
    // window's Dpi().
    ASSERT_EQ(window->Dpi(), dpi);
    RECT client;
    GetClientRect(window->Handle(), &client);
    const RECT first = ControlRect(Control(IDC_MAIN_TAB_BUTTON_BASE));
    const RECT last = ControlRect(Control(IDC_MAIN_TAB_BUTTON_BASE + 3));
    EXPECT_EQ(first.left, 0);
    EXPECT_EQ(last.right, client.right);
    EXPECT_EQ(first.bottom - first.top, window->Scale(20));
    const RECT page = ControlRect(Control(IDC_MAIN_FRIEND_TREE));
    EXPECT_EQ(page.left, 0);
    EXPECT_EQ(page.top, first.bottom);
    EXPECT_EQ(page.right, client.right);
    // The page ends Scale(25) above the client bottom. The strip left below it holds the buttons,
    // whose tops are checked next.
    EXPECT_EQ(page.bottom, client.bottom - window->Scale(25));
    const RECT settings = ControlRect(Control(IDC_MAIN_SETTINGS));
    EXPECT_EQ(settings.right, client.right);
    EXPECT_EQ(settings.top, page.bottom + window->Scale(3));
    EXPECT_EQ(ControlRect(Control(IDC_MAIN_THESAURUS)).right, settings.left - window->Scale(3));
    EXPECT_EQ(ControlRect(Control(IDC_MAIN_NICKNAME)).right, client.right);
  }
}

TEST_F(MainWindowTest, SignatureEditingRoundTripAndPlaceholder) {
  HWND label = Control(IDC_MAIN_SIGNATURE), edit = Control(IDC_MAIN_SIGNATURE_EDIT);
  // A static control reports a click to its parent as WM_COMMAND with STN_CLICKED, so sending that
  // message stands in for a mouse click on the label.
  auto clickLabel = [&] { SendMessageW(window->Handle(), WM_COMMAND, MAKEWPARAM(IDC_MAIN_SIGNATURE, STN_CLICKED), LPARAM(label)); };
  // Moving the focus away from the edit box ends the edit, which hides the box.
  auto leaveEdit = [&] { SetFocus(Control(IDC_MAIN_FRIEND_TREE)); };

  // Left empty: the label goes black and empty, and the next time the placeholder is back.
  clickLabel();
  EXPECT_TRUE(IsWindowVisible(edit));
  EXPECT_EQ(GetWindowTextGbk(edit), "");
  // The label was showing the grey placeholder. An empty box then leaves the label black and empty
  // rather than grey.
  leaveEdit();
  EXPECT_FALSE(IsWindowVisible(edit));
  EXPECT_EQ(GetWindowTextGbk(label), "");
  EXPECT_FALSE(window->SignaturePlaceholderShown());
  // A second empty edit, this time starting from the black label, brings the placeholder back.
  // Neither empty edit sends anything to the service.
  clickLabel();
  leaveEdit();
  EXPECT_EQ(GetWindowTextGbk(label), "点击编辑个性签名");
  EXPECT_TRUE(window->SignaturePlaceholderShown());
  EXPECT_EQ(SimCount("/api/set_long_nick2"), 0u);

  // A new text goes to the service and the label shows what it answers.
  clickLabel();
  SetWindowTextGbk(edit, "今天很开心");
  // IDOK sent to the window is the command that Enter produces while the edit box has the focus.
  SendMessageW(window->Handle(), WM_COMMAND, IDOK, 0);  // Enter, while the box has the focus
  ASSERT_TRUE(PumpUntil([&] { return GetWindowTextGbk(label) == "今天很开心"; }));
  EXPECT_FALSE(window->SignaturePlaceholderShown());
  EXPECT_FALSE(IsWindowVisible(edit));
  EXPECT_EQ(SimGet("/__sim/long_nicks").size(), 1u);
}

TEST_F(MainWindowTest, StatusMenuSendsOnlyAChange) {
  // Online is already the last chosen status, so this choice does nothing. Busy is shown at once,
  // before the worker sends it.
  window->ChooseStatus(kStatusOnline);
  window->ChooseStatus(kStatusBusy);
  EXPECT_EQ(window->ShownStatus(), kStatusBusy);
  // The change goes out on a worker, so the request count is read only after every worker has
  // finished.
  ASSERT_TRUE(PumpUntil([this] { return window->RunningWorkers() == 0; }));
  EXPECT_EQ(SimCount("/channel/change_status2"), 1u);
  EXPECT_EQ(SimGet("/__sim/statuses").back()["status"], "busy");
  window->ChooseStatus(kStatusBusy);
  EXPECT_EQ(SimCount("/channel/change_status2"), 1u);
}

// The first click starts the robot at once on the window thread, so the caption changes without
// pumping. The greeting from uin 2001 is answered from the thesaurus files written in SetUp. Both
// rows name the friend by QQ number, and the reply, being newer, sits above the message it
// answers.
TEST_F(MainWindowTest, StartAnswersAFriendAndTheRowsComeNewestFirst) {
  HWND start = Control(IDC_MAIN_START);
  SendMessageW(start, BM_CLICK, 0, 0);
  EXPECT_EQ(GetWindowTextGbk(start), "停止");
  SimPost("/__sim/events", R"({"type":"message","from":"2001","text":)" + SimJsonText("你好") + "}");
  ASSERT_TRUE(PumpUntil([this] { return ListShows("发送至：20001：内容：你好呀"); }));
  EXPECT_EQ(ListCell(List(), 0, 2), "发送至：20001：内容：你好呀");
  EXPECT_EQ(ListCell(List(), 1, 2), "接收至：20001：内容：你好");
  EXPECT_EQ(ListCell(List(), 1, 0), "消息");
  // Stopping runs on a worker, so the test pumps until the caption is back and the stop row has
  // arrived.
  SendMessageW(start, BM_CLICK, 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return GetWindowTextGbk(start) == "启动" && ListShows("机器人已停止，暂停工作。"); }));
  // Once the list has caught up with the log, row 0 of the list is row 0 of the log, which is the
  // newest.
  ASSERT_TRUE(PumpUntil([this] { return ListView_GetItemCount(List()) == int(window->Session().log.RowCount()); }));
  LogRow newest;
  ASSERT_TRUE(window->Session().log.RowAt(0, &newest));
  EXPECT_EQ(ListCell(List(), 0, 2), newest.content);
  EXPECT_EQ(ListCell(List(), 0, 0), "系统");
}

TEST_F(MainWindowTest, MessageMenuViewsExportsAndClears) {
  // The initialisation row plus this line make two rows. Row 0 is the line just added, because
  // rows come newest first.
  window->Session().log.AddLogLine("消息", "第一行[br]第二行");
  ASSERT_TRUE(PumpUntil([this] { return ListView_GetItemCount(List()) == 2; }));
  ListView_SetItemState(List(), 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  LogRow row;
  ASSERT_TRUE(window->Messages().SelectedRow(&row));
  const std::string time = FormatLogTime(row.time);
  {
    // The view command opens a modal message box, which the answerer closes with Yes. 65535 is the
    // id of a message box's text control. Answering Yes copies the row to the clipboard, with the
    // [br] marker left as it is.
    DialogAnswerer answer(IDYES);
    window->RunMessageCommand(IDM_MAIN_LOG_VIEW);
    ASSERT_TRUE(answer.Found());
    EXPECT_EQ(answer.Title(), "消息 " + time);
    EXPECT_EQ(answer.ControlText(65535), "第一行[br]第二行\r\n\r\n--- 是否复制以上内容？");
  }
  std::string clipboard;
  ASSERT_TRUE(GetClipboardText(&clipboard));
  EXPECT_EQ(clipboard, "消息 " + time + "\r\n\t第一行[br]第二行");
  {
    DialogAnswerer answer(IDOK);
    window->RunMessageCommand(IDM_MAIN_LOG_EXPORT);
    ASSERT_TRUE(answer.Found());
    EXPECT_EQ(answer.Title(), "提示");
    const std::string text = answer.ControlText(65535);
    const std::string folder = runDirectory + "\\Userdata\\10001\\Messagelog\\";
    // The export path is the text between the message's fixed prefix and suffix. It must lie in
    // the account's Messagelog folder, and the file must start with the row in tab-separated form.
    ASSERT_EQ(text.rfind("导出“" + folder, 0), 0u) << text;
    const std::string path = text.substr(std::string("导出“").size(), text.size() - std::string("导出“").size() -
                                                                        std::string("”成功。").size());
    std::string written;
    ASSERT_TRUE(ReadWholeFile(path, &written));
    EXPECT_EQ(written.rfind("消息\t" + time + "\t第一行[br]第二行\r\n", 0), 0u);
  }
  // Clearing empties both the list and the session's log.
  window->RunMessageCommand(IDM_MAIN_LOG_CLEAR);
  ASSERT_TRUE(PumpUntil([this] { return ListView_GetItemCount(List()) == 0; }));
  EXPECT_EQ(window->Session().log.RowCount(), 0u);
}

TEST_F(MainWindowTest, RefreshRebuildsBothTrees) {
  // Adds a friend to category 1 and a discussion. Each refresh fetches on a worker and then
  // rebuilds its tree, so the test pumps until both trees end with the new item.
  SimPost("/__sim/friends", R"({"uin":"2004","qq":"20004","nick":"Neo","markname":"","category":1})");
  SimPost("/__sim/discussions", R"({"did":"6001","name":"Chat"})");
  window->RefreshFriendTree();
  window->RefreshGroupTree();
  ASSERT_TRUE(PumpUntil([this] {
    return TreeLines(Control(IDC_MAIN_FRIEND_TREE)).back() == "  Neo" &&
           TreeLines(Control(IDC_MAIN_GROUP_TREE)).back() == "  Chat";
  }));
  EXPECT_EQ(TreeLines(Control(IDC_MAIN_GROUP_TREE)),
            (std::vector<std::string>{"我的QQ群 [1]", "  Fans", "讨论组 [1]", "  Chat"}));
  // Entry 3 is the heading of category 1, whose count rises from 1 to 2 with Neo.
  EXPECT_EQ(TreeLines(Control(IDC_MAIN_FRIEND_TREE))[3], "同学 [2]");
}

TEST_F(MainWindowTest, MinimisingHidesTheWindowWithOneBalloonEachTime) {
  // Minimising hides the window instead of leaving it iconic. The balloon counter rises by one on
  // each pass, so it equals the loop index. The tray double-click shows the window again without
  // any pumping.
  for (int time = 1; time <= 2; ++time) {
    ShowWindow(window->Handle(), SW_MINIMIZE);
    ASSERT_TRUE(PumpUntil([this] { return !IsWindowVisible(window->Handle()); })) << time;
    EXPECT_FALSE(IsIconic(window->Handle()));
    EXPECT_EQ(window->BalloonsShown(), time);
    EXPECT_STREQ(window->Tray().Record().balloonTitle, "Zuvo机器人已经进入托盘小图标状态，双击随时打开。");
    SendMessageW(window->Handle(), kTrayEventMessage, 1, WM_LBUTTONDBLCLK);
    EXPECT_TRUE(IsWindowVisible(window->Handle()));
  }
}

TEST_F(MainWindowTest, TrayMenuOpensAboutAndExitEndsWithoutTheExitPath) {
  ShowWindow(window->Handle(), SW_HIDE);
  window->RunTrayCommand(IDM_TRAY_OPEN);
  EXPECT_TRUE(IsWindowVisible(window->Handle()));
  window->RunTrayCommand(IDM_TRAY_ABOUT);
  HWND about = AboutWindowHandle();
  ASSERT_TRUE(about);
  EXPECT_EQ(GetWindowTextGbk(about), "关于");
  EXPECT_EQ(GetWindowTextGbk(GetDlgItem(about, IDC_ABOUT_VERSION)), "V2.0.83");
  EXPECT_EQ(GetWindowTextGbk(GetDlgItem(about, IDC_ABOUT_HEADING)), "关于ZuvoRobot");
  {
    DialogAnswerer answer(IDOK);
    SendMessageW(GetDlgItem(about, IDC_ABOUT_SPONSOR), BM_CLICK, 0, 0);
    ASSERT_TRUE(answer.Found());
    EXPECT_EQ(answer.Title(), "赞助说明");
  }
  SendMessageW(GetDlgItem(about, IDOK), BM_CLICK, 0, 0);
  EXPECT_FALSE(IsWindow(about));

  // The tray's exit hides the window at once, and the window is destroyed only after the end has
  // run on a worker. Unlike the close box, this path writes no account settings and sends no
  // logout.
  window->RunTrayCommand(IDM_TRAY_EXIT);
  EXPECT_FALSE(IsWindowVisible(window->Handle()));
  ASSERT_TRUE(PumpUntil([this] { return !window->Handle(); }));
  EXPECT_FALSE(PathExists(AccountSettingsPath(runDirectory, "10001")));
  EXPECT_EQ(SimCount("/channel/logout2"), 0u);
  // A plug-in's own thread calling the host afterwards finds no engine.
  auto addLogLine = reinterpret_cast<ZplApiAddLogLineFunction>(GetHostFunction(ZplApiAddLogLine));
  EXPECT_EQ(addLogLine("插件线程", "行"), 0);
  EXPECT_FALSE(window->Tray().Shown());
}

TEST_F(MainWindowTest, CloseBoxRunsTheExitPath) {
  // The thesaurus list file is deleted first. Finding it again afterwards shows that the close
  // path writes it, along with the account settings and one logout.
  ASSERT_TRUE(RemoveFile(runDirectory + "\\Thesaurus\\syck.txt"));
  SendMessageW(window->Handle(), WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindowVisible(window->Handle()));
  ASSERT_TRUE(PumpUntil([this] { return !window->Handle(); }));
  EXPECT_TRUE(PathExists(AccountSettingsPath(runDirectory, "10001")));
  EXPECT_TRUE(PathExists(runDirectory + "\\Thesaurus\\syck.txt"));
  EXPECT_EQ(SimCount("/channel/logout2"), 1u);
  EXPECT_FALSE(window->Tray().Shown());
}

TEST_F(MainWindowTest, A121ReconnectsQuietlyWithTheChosenStatus) {
  // Busy is chosen and sent first. Retcode 121 on the next poll then makes the session log in
  // again with the chosen status, and no prompt box appears.
  window->ChooseStatus(kStatusBusy);
  ASSERT_TRUE(PumpUntil([this] { return window->RunningWorkers() == 0; }));
  const size_t logins = SimCount("/channel/login2");
  SimPost("/__sim/next_retcode", R"({"retcode":121})");
  ASSERT_TRUE(PumpUntil([&] { return SimCount("/channel/login2") > logins; }));
  // Runs the window steps that the reconnect posted, so the shown status is current before it is
  // read.
  PumpPending();
  EXPECT_EQ(window->ShownStatus(), kStatusBusy);
  EXPECT_EQ(SimGet("/__sim/statuses").back()["status"], "busy");
  EXPECT_FALSE(FindOwnWindow("提示"));
}

TEST_F(MainWindowTest, AForcedOfflineKickLogsOutAndReloginBringsTheSessionBack) {
  // The kick opens the forced-offline window, logs out once and shows offline.
  SimPost("/__sim/kick", "{}");
  HWND offline = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return (offline = FindOwnWindow("被迫下线")) != nullptr; }));
  EXPECT_EQ(window->ShownStatus(), kStatusOffline);
  EXPECT_EQ(SimCount("/channel/logout2"), 1u);
  EXPECT_TRUE(window->Session().lifecycle.Kicked());
  const size_t logins = SimCount("/channel/login2");
  // Relogin runs on a worker and then posts the closing of this window. The status restored
  // through login2 is the one from before the kick.
  SendMessageW(GetDlgItem(offline, IDC_OFFLINE_RELOGIN), BM_CLICK, 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return !IsWindow(offline); }));
  EXPECT_GT(SimCount("/channel/login2"), logins);
  EXPECT_EQ(window->ShownStatus(), kStatusOnline);
  const auto statuses = SimGet("/__sim/statuses");
  EXPECT_EQ(statuses.back()["status"], "online");  // the status from before the kick, not the logout's
  EXPECT_EQ(statuses.back()["via"], "login2");
  EXPECT_FALSE(window->Session().lifecycle.Kicked());
}

TEST_F(MainWindowTest, AReloginThatNeedsACaptchaAsksForItInTheMainWindow) {
  SimPost("/__sim/kick", "{}");
  HWND offline = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return (offline = FindOwnWindow("被迫下线")) != nullptr; }));
  // The account comes back new, needing a captcha: its channel login is gone, the relogin
  // logs in anew.
  SimPost("/__sim/accounts", R"({"qq":"10001","password":"pw","nick":"Tester","lnick":"","captcha":true})");
  std::atomic<bool> asked{false};
  // The captcha window is modal on the window thread, so a thread of the test's own waits for it,
  // types a code and posts OK while the main thread pumps.
  std::thread user([&asked, windowThread = GetCurrentThreadId()] {
    HWND captcha = WaitForTitledWindow(windowThread, "验证码");
    if (!captcha) return;
    asked = true;
    SetWindowTextW(GetDlgItem(captcha, IDC_CAPTCHA_ENTRY), L"ABCD");
    PostMessageW(captcha, WM_COMMAND, IDOK, 0);
  });
  SendMessageW(GetDlgItem(offline, IDC_OFFLINE_RELOGIN), BM_CLICK, 0, 0);
  // The result is kept before the join, so the helper thread is always joined before an ASSERT can
  // leave the test while the thread still uses `asked`.
  const bool closed = PumpUntil([&] { return !IsWindow(offline); });
  user.join();
  ASSERT_TRUE(closed);
  EXPECT_TRUE(asked);
  EXPECT_TRUE(client.IsOnline());
  EXPECT_FALSE(window->Session().lifecycle.Kicked());
}

// Closes the first window of the window thread (the calling one) with the title, from a thread
// of its own, since a modal window holds the test's thread; keeps its message text.
class WindowCloser {
 public:
  // thread_ is declared after closed_ and text_, so both are constructed before the thread starts
  // using them.
  explicit WindowCloser(const std::string& title)
      : thread_([this, title, windowThread = GetCurrentThreadId()] {
          HWND found = WaitForTitledWindow(windowThread, title);
          if (!found) return;
          // The text is read before WM_CLOSE is posted, and closed_ is set only afterwards.
          // Closed() being true therefore means the text is already stored.
          text_ = GetWindowTextGbk(GetDlgItem(found, 65535));
          PostMessageW(found, WM_CLOSE, 0, 0);
          closed_ = true;
        }) {}
  // Joining here keeps the thread from outliving the object its lambda uses through `this`.
  ~WindowCloser() {
    if (thread_.joinable()) thread_.join();
  }
  bool Closed() const { return closed_; }
  std::string Text() {
    // Joins first, so text_ is fully written before it is read.
    if (thread_.joinable()) thread_.join();
    return text_;
  }

 private:
  std::atomic<bool> closed_{false};
  std::string text_;
  std::thread thread_;
};

}  // namespace

void MainWindowTest::ExpectKickHandling(const std::string& reason, const std::string& windowTitle, bool loggedOut) {
  // The closer is made before the kick is posted, so it is already waiting when the kick's window
  // opens.
  WindowCloser closer(windowTitle);
  SimPost("/__sim/kick", R"({"reason":)" + SimJsonText(reason) + "}");
  ASSERT_TRUE(PumpUntil([&] { return closer.Closed(); }));
  // Only the plain message box shows the kick's reason as its text.
  if (windowTitle == "提示") {
    EXPECT_EQ(closer.Text(), reason);
  }
  ASSERT_TRUE(PumpUntil([&] { return window->Session().lifecycle.Kicked() == loggedOut; }));
  // The window was the handling's last step; what a late logout would do has had its time.
  ASSERT_TRUE(PumpUntil([&] { return SimCount("/channel/logout2") == (loggedOut ? 1u : 0u); }));
  // After both conditions hold, the test waits 300 ms and runs the posted steps. A late logout or
  // status change would then show up in the repeated checks below.
  Sleep(300);
  PumpPending();
  EXPECT_EQ(SimCount("/channel/logout2"), loggedOut ? 1u : 0u);
  EXPECT_EQ(window->Session().lifecycle.Kicked(), loggedOut);
  EXPECT_EQ(window->ShownStatus(), loggedOut ? kStatusOffline : kStatusOnline);
}

namespace {

TEST_F(MainWindowTest, ASuspectedTheftOpensTheProtectionWindowAndLogsOut) {
  ExpectKickHandling("您的QQ帐号疑似被盗，请修改密码", "QQ账号保护模式", true);
}

TEST_F(MainWindowTest, ALimitedAccountOpensTheProtectionWindow) {
  ExpectKickHandling("您的帐号暂时无法登录", "QQ账号保护模式", false);
}

TEST_F(MainWindowTest, AnUnknownKickReasonIsShownAndKeepsTheSession) {
  ExpectKickHandling("未知的原因", "提示", false);
}

// Ordinary use off the main path: a slow service, a kick's box, quick second clicks.

// The service holds the next `count` requests on `path` for `seconds`.
void DelayService(const std::string& path, int seconds, int count = 1) {
  // Posts a fault rule as JSON: the next `count` requests on `path` are held for `seconds`.
  SimPost("/__sim/faults", R"({"path":")" + path + R"(","mode":"delay","count":)" + std::to_string(count) +
                               R"(,"seconds":)" + std::to_string(seconds) + "}");
}

// Starts the robot and lets a friend's greeting be answered by a send the service holds.
void StartASlowSend(HWND start) {
  DelayService("/channel/send_buddy_msg2", 5);
  SendMessageW(start, BM_CLICK, 0, 0);
  SimPost("/__sim/events", R"({"type":"message","from":"2001","text":)" + SimJsonText("你好") + "}");
  // The service records the send when it arrives and holds it for 5 seconds, so the test knows the
  // send is in flight.
  ASSERT_TRUE(PumpUntil([] { return SimCount("/channel/send_buddy_msg2") == 1; }));
}

TEST_F(MainWindowTest, StopReturnsAtOnceWhileASendIsHeld) {
  HWND start = Control(IDC_MAIN_START);
  ASSERT_NO_FATAL_FAILURE(StartASlowSend(start));
  const DWORD before = GetTickCount();
  // The stop waits for the held send on a worker, so the click must return within a second.
  SendMessageW(start, BM_CLICK, 0, 0);
  EXPECT_LT(GetTickCount() - before, 1000u);
  ASSERT_TRUE(PumpUntil([&] { return GetWindowTextGbk(start) == "启动"; }));
  // While the stop is still waiting, a further click neither starts the robot nor changes the
  // caption.
  SendMessageW(start, BM_CLICK, 0, 0);  // while the stop waits for the send: nothing
  EXPECT_EQ(GetWindowTextGbk(start), "启动");
  EXPECT_FALSE(window->Session().robot->robotRunning);
}

TEST_F(MainWindowTest, NothingReopensTheWindowWhileTheCloseWaitsForASend) {
  ASSERT_NO_FATAL_FAILURE(StartASlowSend(Control(IDC_MAIN_START)));
  // Once the close has begun, closing_ is set. The tray double-click, the settings button and the
  // tray's open command are then all ignored while the end waits for the held send.
  SendMessageW(window->Handle(), WM_CLOSE, 0, 0);
  SendMessageW(window->Handle(), kTrayEventMessage, 0, WM_LBUTTONDBLCLK);
  SendMessageW(Control(IDC_MAIN_SETTINGS), BM_CLICK, 0, 0);
  window->RunTrayCommand(IDM_TRAY_OPEN);
  EXPECT_FALSE(IsWindowVisible(window->Handle()));
  EXPECT_FALSE(window->SettingsWindow());
  ASSERT_TRUE(PumpUntil([this] { return !window->Handle(); }));
  EXPECT_EQ(SimCount("/channel/logout2"), 1u);
}

// The tray menu's exit chosen while the kick's window (titled `title`) holds the window thread.
void ExpectTrayExitEndsTheSessionDuringAKick(MainWindow& window, const std::string& reason, const std::string& title) {
  // The kick's modal window holds the window thread, so a helper thread posts the tray's exit to
  // the main window. The modal loop then dispatches it.
  std::thread user([&window, title, windowThread = GetCurrentThreadId()] {
    if (WaitForTitledWindow(windowThread, title)) PostMessageW(window.Handle(), WM_COMMAND, IDM_TRAY_EXIT, 0);
  });
  SimPost("/__sim/kick", R"({"reason":)" + SimJsonText(reason) + "}");
  // The end waits for the kick handling to finish, hence the 15-second limit. When it is done, the
  // kick's window has gone with the main window.
  const bool ended = PumpUntil([&window] { return !window.Handle(); }, 15000);
  user.join();
  ASSERT_TRUE(ended);
  EXPECT_FALSE(FindOwnWindow(title));
  EXPECT_FALSE(window.Tray().Shown());
}

TEST_F(MainWindowTest, TheTraysExitEndsTheSessionWhileAKicksBoxIsOpen) {
  ExpectTrayExitEndsTheSessionDuringAKick(*window, "未知的原因", "提示");
}

TEST_F(MainWindowTest, TheTraysExitEndsTheSessionWhileTheProtectionWindowIsOpen) {
  ExpectTrayExitEndsTheSessionDuringAKick(*window, "您的QQ帐号疑似被盗，请修改密码", "QQ账号保护模式");
}

TEST_F(MainWindowTest, TheLatestStatusChoiceWinsAndGoesOutLast) {
  // The first change is held for 2 seconds, and the later choices are made while it is on its way.
  // The status worker sends the latest choice still unsent, so busy may be skipped, and away may
  // be skipped if the worker had not yet read it. In every accepted order online is sent last, and
  // online is shown at once.
  DelayService("/channel/change_status2", 2);
  window->ChooseStatus(kStatusAway);
  window->ChooseStatus(kStatusBusy);
  window->ChooseStatus(kStatusOnline);
  EXPECT_EQ(window->ShownStatus(), kStatusOnline);
  ASSERT_TRUE(PumpUntil([this] { return window->RunningWorkers() == 0; }));
  // What went out is the choices in their order, ending with the latest.
  std::string sent;
  for (const auto& status : SimGet("/__sim/statuses")) {
    if (status["via"] == "change_status2") sent += status["status"].get<std::string>() + " ";
  }
  const std::set<std::string> kInOrder = {"away busy online ", "away online ", "busy online ", "online "};
  EXPECT_TRUE(kInOrder.count(sent)) << sent;
  EXPECT_EQ(client.GetStatus(), kStatusOnline);
  EXPECT_EQ(window->ShownStatus(), kStatusOnline);
}

}  // namespace
