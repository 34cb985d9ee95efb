// The main window's robot against the simulator: set up again on the same session, as a new
// login through the login window does, while messages come in, the robot answers, a plug-in
// is notified and a plug-in's own thread calls the host functions; and the exit path that
// saves the account's settings. Meant for the sanitizer builds too.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

#include "SimControl.h"
#include "app/MainSession.h"
#include "engine/EngineTestSupport.h"
#include "pluginhost/PluginManager.h"
#include "pluginhost/PluginTestSupport.h"
#include "webqq/UinBookLink.h"

namespace {

class QuietView : public SessionView, public ExitView {
 public:
  void RunStatusHandling(const std::function<void()>& work) override { work(); }
  void ShowMessageBox(const std::string&, const std::string&, MessageBoxStyle) override {}
  void ShowStatusPicture(int) override {}
  void OpenForcedOfflineWindow() override {}
  void OpenAccountProtectionWindow() override {}
  void ShowLoggedOut() override {}
  void HideMainWindow() override {}
  void RemoveTrayIcon() override {}
  void ProcessPendingEvents() override {}
  void WaitForOtherWork() override {}
};

// Threads that run until the test is done with them, joined whatever happens.
struct BackgroundThreads {
  ~BackgroundThreads() { JoinAll(); }
  void JoinAll() {
    done = true;
    for (std::thread& thread : threads) thread.join();
    threads.clear();
  }
  std::atomic<bool> done{false};
  std::vector<std::thread> threads;
};

// A logged-in account 10001 with the friend 20001 (uin 2001), a thesaurus that answers 你好
// and the system probe plug-in in libzpl.
class SimMainSession : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(SimBaseUrl().empty()) << "run through tools/with-sim";
    UinBookLink::SetLibraryPath(RunDirectory() + UINBOOK_RELATIVE_PATH);
    SimResetWithTesterAccount();
    SimPost("/__sim/friends", R"({"uin":"2001","qq":"20001","nick":"Tom","markname":"","category":0,"vip":false})");
    ASSERT_TRUE(CreateFolderTree(run.path() + "\\Thesaurus"));
    ASSERT_TRUE(ReplaceWholeFile(run.path() + "\\Thesaurus\\问候.zc", "#你好\r\n你好呀\r\n"));
    ASSERT_TRUE(ReplaceWholeFile(run.path() + "\\Thesaurus\\syck.txt", "问候\r\n"));
    run.AddProbe("SystemProbe", "SystemProbe.zpl");
    store.runDirectory = run.path();
    store.account.qqNumber = "10001";
    ASSERT_TRUE(CreateFolderTree(AccountFolderPath(store.runDirectory, "10001")));
    ASSERT_EQ(client.Login("10001", "pw"), "登录成功!");
    ASSERT_TRUE(client.Login2(kStatusOnline));
  }

  // Every set-up lists the probe disabled; enable it again and start the robot.
  void SetUpMainWindow() {
    OpenMainSession(session, contacts, RobotHooks(), SendPacing{1, 1});
    for (const PluginEntry& entry : session.plugins.Entries()) {
      if (entry.texts.name == "SystemProbe") TogglePlugin(session.plugins, entry.id);
    }
    StartHandlingEvents(session);
    ToggleRobot(*session.robot);
  }

  // Counts the rows added since the last call only: a plug-in thread adds thousands of rows a
  // second, and reading the whole log at every poll made the test crawl.
  size_t RowsWith(const std::string& content) {
    std::vector<LogRow> added;
    counted_ = session.log.CopyRowsAfter(counted_, &added);
    for (const LogRow& row : added) ++rowCounts_[row.content];
    return rowCounts_[content];
  }

  PluginRunDirectory run;
  AccountStore store;
  WebQQClient client{SimServiceAddresses()};
  QuietView view;
  MainSession session{client, store, view};
  LoadedContacts contacts;

 private:
  uint64_t counted_ = 0;
  std::map<std::string, size_t> rowCounts_;
};

TEST_F(SimMainSession, ASecondSetUpReplacesTheEngineOnlyOnceNoThreadIsInsideIt) {
  SetUpMainWindow();
  BackgroundThreads background;
  std::atomic<bool>& done = background.done;
  background.threads.emplace_back([&done] {
    const std::string hello = R"({"type":"message","from":"2001","text":)" + SimJsonText("你好") + "}";
    while (!done) SimPost("/__sim/events", hello);
  });
  // What a plug-in's own thread does: host functions, not inside any plug-in routine.
  background.threads.emplace_back([&done] {
    auto addLogLine = reinterpret_cast<ZplApiAddLogLineFunction>(GetHostFunction(ZplApiAddLogLine));
    auto sendMessage = reinterpret_cast<ZplApiSendMessageFunction>(GetHostFunction(ZplApiSendMessage));
    auto getNumber = reinterpret_cast<ZplApiGetNumberFunction>(GetHostFunction(ZplApiGetNumber));
    for (int i = 0; !done; ++i) {
      addLogLine("插件线程", "行");
      getNumber(0, "2001");
      if (i % 100 == 0) sendMessage(0, "2001", "", "插件说");
      // Under Wine a shorter sleep returns at once: the thread spun, and its sends piled up
      // faster than they went out.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  const std::string received = "接收至：20001：内容：你好";
  const std::string answered = "发送至：20001：内容：你好呀";
  for (int setUp = 0; setUp < 4; ++setUp) {
    // Traffic reaches the engine in place, then the main window is set up again.
    const size_t before = RowsWith(received) + RowsWith(answered);
    ASSERT_TRUE(WaitFor([&] { return RowsWith(received) + RowsWith(answered) > before + 2; })) << setUp;
    SetUpMainWindow();
  }
  const size_t answers = RowsWith(answered);
  EXPECT_TRUE(WaitFor([&] { return RowsWith(answered) > answers; }));  // the last engine answers
  background.JoinAll();
  CloseMainSession(session, view, SessionExit::kCloseRequest);
  EXPECT_GT(RowsWith("行"), 0u);
  EXPECT_EQ(RowsWith(store.settings.nickname + "初始化成功。"), 5u);
}

TEST_F(SimMainSession, TheFontDefaultsOfASendAreSavedAtExit) {
  store.settings.font.name = "";
  store.settings.font.size = 0;
  SetUpMainWindow();
  SimPost("/__sim/events", R"({"type":"message","from":"2001","text":)" + SimJsonText("你好") + "}");
  ASSERT_TRUE(WaitFor([this] { return RowsWith("发送至：20001：内容：你好呀") == 1; }));
  EXPECT_EQ(session.robot->settings.Get().font.name, "宋体");
  CloseMainSession(session, view, SessionExit::kCloseRequest);
  IniFile file;
  ASSERT_TRUE(file.Load(AccountSettingsPath(store.runDirectory, "10001")));
  const RobotSettings saved = ReadRobotSettings(file);
  EXPECT_EQ(saved.font.name, "宋体");
  EXPECT_EQ(saved.font.size, 9);
}

}  // namespace
