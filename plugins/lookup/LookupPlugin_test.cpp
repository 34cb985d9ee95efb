// The "#百科" command against the simulator's encyclopedia pages: in-process through the
// plug-in's library (whose clipboard is this process's), and through the built
// LookupPlugin.zpl loaded by path as the robot loads it.
#include <gtest/gtest.h>

#include "Lookup.h"
#include "SimControl.h"
#include "engine/FakeRobotClient.h"
#include "engine/RobotEngine.h"
#include "pluginhost/HostFunctions.h"
#include "pluginhost/PluginManager.h"
#include "zuvo/platform/Clipboard.h"
#include "zuvo/platform/File.h"
#include "zuvo/platform/Process.h"

namespace {

class Lookup : public ::testing::Test {
 protected:
  // Runs once for the suite. It points the ini's Encyclopedia address at the simulator. It then
  // registers three entries: a lemma with a description, a lemma without one, and a two-sense
  // disambiguation page.
  static void SetUpTestSuite() {
    // The plug-in reads the site's address from the robot's run directory, which is ours.
    ASSERT_TRUE(ReplaceWholeFile(RunDirectory() + "\\ZuvoRobot.ini",
                                 "[Servers]\r\nEncyclopedia=" + SimBaseUrl() + "\r\n"));
    Entry(u8R"({"word":"电脑","lemma":"1234","description":"电脑是一种计算机器&amp;工具"})");
    Entry(u8R"({"word":"空白","lemma":"5678"})");
    Entry(u8R"({"word":"苹果","senses":[{"id":"21","description":"一种水果"},{"id":"22","description":"一家公司"}]})");
  }
  static void Entry(const std::string& json) { ASSERT_NE(SimPost("/__sim/encyclopedia", json), ""); }

  // Binding makes GetHostFunction act on this engine's queue. With robotRunning true, sends are
  // queued and return true.
  Lookup() : engine(RunDirectory(), client, log) {
    BindPluginHost(&engine);
    engine.robotRunning = true;
  }
  ~Lookup() override { BindPluginHost(nullptr); }

  // Calls the library in-process, handing GetHostFunction to it as the host table. The message
  // defaults to a friend message (kind 0) from u1.
  int32_t Command(const std::string& content, int kind = 0, const char* source = "u1", const char* sender = "u1") {
    return LookupCommand(reinterpret_cast<ZplGetHostFunction>(&GetHostFunction), SimBaseUrl(), kind, source, sender,
                         content.c_str());
  }
  std::vector<std::string> Queued() {
    std::vector<std::string> texts;
    for (const OutgoingMessage& item : engine.queue.Items()) texts.push_back(item.target + ":" + item.content);
    return texts;
  }
  // Counts the requests the simulator logged for /search/word, with a non-array reply counting as
  // 0. Tests compare the count before and after a command.
  size_t SearchRequests() {
    nlohmann::json requests = SimGet("/__sim/requests?path=/search/word");
    return requests.is_array() ? requests.size() : 0;
  }

  FakeRobotClient client;
  MessageLog log;
  RobotEngine engine;
};

TEST_F(Lookup, ThreeSpellingsOfTheCommandLookUpTheSameWord) {
  // The word follows directly, after a space, or between full-width spaces with trailing blanks;
  // trimming gives the same word each time.
  for (const char* content : {"#百科 电脑", "#百科电脑", "#百科　电脑　 "}) {
    std::string word;
    ASSERT_TRUE(ParseLookupCommand(content, &word)) << content;
    EXPECT_EQ(word, "电脑") << content;
  }
  size_t before = SearchRequests();
  EXPECT_EQ(Command("#百科　电脑"), 1);
  nlohmann::json requests = SimGet("/__sim/requests?path=/search/word");
  ASSERT_EQ(SearchRequests(), before + 1);
  // The newest logged search carries the word percent-encoded, followed by the fixed query
  // parameters.
  EXPECT_NE(requests[requests.size() - 1]["query"].get<std::string>().find("word=%E7%94%B5%E8%84%91&pic=1&sug=1&enc=utf8"),
            std::string::npos);
  // Character references are passed on as the page has them.
  EXPECT_EQ(Queued(), (std::vector<std::string>{"u1:电脑是一种计算机器&amp;工具"}));
  std::string clipboard;
  ASSERT_TRUE(GetClipboardText(&clipboard));
  // Lemma 1234 gives the direct path "/view/1234.htm".
  EXPECT_EQ(clipboard, "/view/1234.htm");
}

TEST_F(Lookup, OtherMessagesAreIgnoredWithoutARequest) {
  size_t before = SearchRequests();
  // None of these reaches the search, so the request count stays unchanged.
  for (const char* content : {"百科 电脑", " #百科 电脑", "#百", "", "＃百科 电脑"}) {
    std::string word;
    EXPECT_FALSE(ParseLookupCommand(content, &word)) << content;
    EXPECT_EQ(Command(content), 0) << content;
  }
  EXPECT_EQ(SearchRequests(), before);
  EXPECT_TRUE(Queued().empty());
}

TEST_F(Lookup, UnknownWordsGetTheNotFoundTextAndPagesWithoutDescriptionNoReply) {
  Command("#百科 不存在的词");
  // "空白" has no description, so no reply is queued for it, while the unknown word gets the
  // not-found text.
  Command("#百科 空白");
  EXPECT_EQ(Queued(), (std::vector<std::string>{"u1:百科尚未收录词条“不存在的词”"}));
}

TEST_F(Lookup, DisambiguationPagesFollowTheFirstSenseAndAnswerIntoTheGroup) {
  SetClipboardText("untouched");
  // A group message (kind 1) from g5 is answered into g5, since the source becomes the target.
  Command("#百科 苹果", 1, "g5", "u2");
  EXPECT_EQ(Queued(), (std::vector<std::string>{"g5:一种水果"}));
  std::string clipboard;
  ASSERT_TRUE(GetClipboardText(&clipboard));
  EXPECT_EQ(clipboard, "untouched");  // only the direct path goes to the clipboard
}

TEST_F(Lookup, StoppedRobotStillLooksUpButSendsNothing) {
  engine.robotRunning = false;
  size_t before = SearchRequests();
  // The search still runs, but the send function returns false while stopped, so the command
  // returns 0 and nothing is queued.
  EXPECT_EQ(Command("#百科 电脑"), 0);
  EXPECT_EQ(SearchRequests(), before + 1);
  EXPECT_TRUE(Queued().empty());
}

TEST_F(Lookup, TheBuiltPluginIsASystemPluginThatAnswersWhileStopped) {
  engine.robotRunning = false;
  PluginList plugins;
  // The built plug-in lies in the run folder two levels above the test's run directory.
  std::string path = RunDirectory() + "\\..\\..\\run\\libzpl\\LookupPlugin.zpl";
  int32_t id = LoadPlugin(plugins, path, true);
  ASSERT_NE(id, 0) << path;
  PluginEntry entry;
  ASSERT_TRUE(plugins.FindById(id, &entry));
  EXPECT_TRUE(IsSystemPlugin(entry.info));
  EXPECT_EQ(entry.info.hasSettings, 0);
  EXPECT_EQ(BuildPluginInfoText(plugins, id).substr(0, std::string("插件名称：LookupPlugin (1.0版)").size()),
            "插件名称：LookupPlugin (1.0版)");
  EXPECT_EQ(entry.texts.otherInfo, "#百科 待查询的内容");
#ifdef _WIN32
  SetClipboardText("before");
#endif
  // Kind 3 is delivered while stopped because the plug-in is a system plug-in, but its reply
  // cannot be queued.
  plugins.NotifyMessage(3, "d1", "u3", "#百科 电脑", false);  // a system plug-in sees it while stopped
  engine.robotRunning = true;
  plugins.NotifyMessage(0, "u1", "u1", "#百科 不存在的词", true);
  plugins.NotifyStatus(0, "", true);
  plugins.NotifyFriendRequest("1", "u", "", true);
  // Only the unknown word's not-found reply is queued. The plug-in's status, friend-request and
  // settings routines return 0 without doing anything.
  EXPECT_EQ(Queued(), (std::vector<std::string>{"u1:百科尚未收录词条“不存在的词”"}));
#ifdef _WIN32
  // On Windows the clipboard is the system's, so the DLL's write shows here.
  std::string clipboard;
  ASSERT_TRUE(GetClipboardText(&clipboard));
  // The unknown word's search page gives no lemma id, so the DLL wrote "/view/.htm".
  EXPECT_EQ(clipboard, "/view/.htm");
#endif
  // Unloads the DLL while the engine is still bound.
  UnloadAllPlugins(plugins);
}

}  // namespace
