/*
 * Tests RobotEngine's chat dispatch and its send worker against a fake client with fixed contact
 * maps, a temporary run directory holding one thesaurus, and hooks that record plugin calls,
 * start-button captions and send failures. Most cases follow the same order: write the thesaurus
 * and settings, toggle the robot on, feed chat events or queue plugin messages, wait for the queue
 * to drain, then toggle off before reading state the worker wrote. Free-standing tests cover the
 * shake keyword, the block rules and the building of outgoing messages.
 */
#include "engine/RobotEngine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/EngineTestSupport.h"
#include "engine/FakeRobotClient.h"

namespace {

using Lines = std::vector<std::string>;

void FillContacts(FakeRobotClient* client) {
  // Senders u1 and u2 resolve to QQ numbers, g1 resolves through code c1 to a group number, and d1
  // resolves to a discussion name. Ids left out, such as g9 or d9, come out as empty display ids
  // in the cases below.
  client->qqNumbers = {{"u1", "10001"}, {"u2", "10002"}};
  client->groupCodes = {{"g1", "c1"}};
  client->groupNumbers = {{"c1", "50001"}};
  client->discussions = {{"d1", "闲聊组"}};
}

struct PluginCall {
  int kind;
  std::string content;
  bool running;
};

class Dispatch : public ::testing::Test {
 protected:
  explicit Dispatch(SendPacing pacing = {5, 1})
      : robot(run.path(), client, log, Hooks(), pacing) {
    FillContacts(&client);
  }
  RobotHooks Hooks() {
    RobotHooks hooks;
    hooks.notifyPluginsMessage = [this](int kind, const std::string&, const std::string&,
                                        const std::string& content, bool running) {
      pluginCalls.push_back({kind, content, running});
    };
    hooks.setStartCaption = [this](const std::string& caption) { captions.push_back(caption); };
    hooks.reportSendFailure = [this](const std::string& displayId, int32_t attempt, bool givenUp) {
      // Recorded as "displayId attempt", with " given up" on the last attempt, e.g. "10001 7 given
      // up".
      sendFailures.push_back(displayId + " " + std::to_string(attempt) + (givenUp ? " given up" : ""));
    };
    return hooks;
  }
  // Oldest first, "source|content".
  Lines LogLines() {
    Lines lines;
    // Inserting at the front reverses the rows, which come newest first.
    for (const LogRow& row : log.Rows()) lines.insert(lines.begin(), row.source + "|" + row.content);
    return lines;
  }
  Lines MessageLines() {
    Lines lines;
    for (const std::string& line : LogLines()) {
      // Keeps only rows whose source is "消息" and drops that prefix.
      if (line.rfind("消息|", 0) == 0) lines.push_back(line.substr(line.find('|') + 1));
    }
    return lines;
  }
  void UseThesaurus(const std::string& content) {
    run.WriteThesaurus("词库", content);
    robot.thesauri.Set({"词库"});
  }
  bool Drained() {
    return WaitFor([this] { return robot.queue.Size() == 0; });
  }

  TestRunDirectory run;
  FakeRobotClient client;
  MessageLog log;
  std::vector<PluginCall> pluginCalls;
  Lines captions;
  Lines sendFailures;  // written by the worker, read after it stopped
  RobotEngine robot;
};

TEST_F(Dispatch, StoppedRobotShowsAndNotifiesButDoesNotReply) {
  UseThesaurus("#你好\r\n在\r\n");
  struct Case {
    int kind;
    const char* source;
    const char* sender;
    const char* line;
  } const kCases[] = {
      {0, "u1", "u1", "接收至：10001：内容：你好"},
      {1, "g1", "u2", "接收至群：50001：成员：10002：内容：你好"},
      {2, "g1", "u2", "接收至群：50001：成员：10002：临时会话：内容：你好"},
      {3, "d1", "u2", "接收至讨论组：闲聊组：成员：10002：内容：你好"},
      {1, "g9", "u9", "接收至群：：成员：：内容：你好"},
  };
  for (const Case& c : kCases) {
    log.ClearLog();
    HandleChatEvent(robot, c.kind, c.source, c.sender, "你好");
    // An unresolved group or sender leaves empty numbers between the separators rather than
    // dropping the line.
    EXPECT_EQ(MessageLines(), Lines{c.line}) << c.kind;
  }
  log.ClearLog();
  HandleChatEvent(robot, 9, "x", "y", "你好");
  EXPECT_TRUE(log.Rows().empty());
  // Six calls for five cases means kind 9 still reaches the plugins even though it logs nothing.
  ASSERT_EQ(pluginCalls.size(), 6u);
  EXPECT_FALSE(pluginCalls[0].running);
  EXPECT_EQ(robot.queue.Size(), 0u);
  // A stopped robot refuses plugin messages, whereas a running one returns true even for a blocked
  // target.
  EXPECT_FALSE(QueueMessage(robot, 0, "u1", "", "插件消息"));
  EXPECT_EQ(robot.queue.Size(), 0u);
}

TEST(DispatchRules, ShakeKeyword) {
  struct Case {
    const char* reply;
    const char* content;
    bool shake;
  } const kCases[] = {
      {"[sk]", "", true},
      {"你好[sk][sk]", "你好", true},
      {"[SK]你好", "[SK]你好", false},
      {"[Sk]", "[Sk]", false},
      {"[s[sk]k]", "[sk]", true},
      {"\x81[sk]", "\x81[sk]", false},  // the "[" is the second byte of a character
  };
  for (const Case& c : kCases) {
    OutgoingMessage item;
    TakeOutShakeKeyword(c.reply, &item);
    EXPECT_EQ(item.content, c.content) << c.reply;
    EXPECT_EQ(item.shake, c.shake) << c.reply;
  }
}

// The ignore lists are semicolon-separated. An empty display id matches the empty entry inside
// ";;", so an unresolved friend is blocked. Temporary sessions and discussions check only their
// switch, and kinds above 3 are never blocked.
TEST(DispatchRules, Blocking) {
  struct Case {
    const char* name;
    int kind;
    const char* displayId;
    bool RobotSettings::*switchOff;  // null: all on
    bool blocked;
  } const kCases[] = {
      {"friend on the list", 0, "10001", nullptr, true},
      {"friend not on the list", 0, "10003", nullptr, false},
      {"unresolved friend against ;;", 0, "", nullptr, true},
      {"friend switch off", 0, "10003", &RobotSettings::friendEnabled, true},
      {"group on the list", 1, "50001", nullptr, true},
      {"group switch off", 1, "50002", &RobotSettings::groupEnabled, true},
      {"temporary ignores the lists", 2, "10001", nullptr, false},
      {"temporary switch off", 2, "10003", &RobotSettings::tempEnabled, true},
      {"discussion ignores the lists", 3, "", nullptr, false},
      {"discussion switch off", 3, "组", &RobotSettings::discussionEnabled, true},
      {"other kinds never", 7, "", &RobotSettings::friendEnabled, false},
  };
  for (const Case& c : kCases) {
    RobotSettings settings;
    settings.ignoredQQ = ";;10001;";
    settings.ignoredGroups = ";50001;";
    // Each case turns off at most one switch, through a pointer to a member.
    if (c.switchOff) settings.*c.switchOff = false;
    EXPECT_EQ(IsBlocked(settings, c.kind, c.displayId), c.blocked) << c.name;
  }
}

// A temporary session targets the sender, keeps the group as sessionGroup and shows the sender's
// number. A discussion shows its name, and an unknown kind keeps the source as target with an
// empty display id.
TEST_F(Dispatch, OutgoingMessagePerKind) {
  struct Case {
    int kind;
    const char* source;
    const char* sender;
    OutgoingMessage expected;
  } const kCases[] = {
      {0, "u1", "u1", {0, "u1", "10001", "", "", false, 0}},
      {1, "g1", "u2", {1, "g1", "50001", "", "", false, 0}},
      {2, "g1", "u2", {2, "u2", "10002", "g1", "", false, 0}},
      {3, "d1", "u2", {3, "d1", "闲聊组", "", "", false, 0}},
      {3, "d9", "u2", {3, "d9", "", "", "", false, 0}},
      {5, "x", "y", {5, "x", "", "", "", false, 0}},
  };
  for (const Case& c : kCases) {
    OutgoingMessage item = BuildOutgoingMessage(client, c.kind, c.source, c.sender);
    EXPECT_EQ(item.target, c.expected.target) << c.kind;
    EXPECT_EQ(item.displayId, c.expected.displayId) << c.kind;
    EXPECT_EQ(item.sessionGroup, c.expected.sessionGroup) << c.kind;
  }
}

TEST_F(Dispatch, RepliesAreSentWithTheirViewLines) {
  // [QQNumber] becomes the sender's number, which is 10002 in the group cases, because the sender
  // there is u2.
  UseThesaurus("#你好\r\n你好[QQNumber]\r\n#抖\r\n[sk]\r\n#[Gaia]\r\n\r\n");
  ToggleRobot(robot);
  struct Case {
    int kind;
    const char* source;
    const char* sender;
    const char* message;
    Lines lines;  // after the received line
  } const kCases[] = {
      {0, "u1", "u1", "你好", {"发送至：10001：内容：你好10001"}},
      {1, "g1", "u2", "你好", {"发送至群：50001：内容：你好10002"}},
      {2, "g1", "u2", "你好", {"发送至群：50001：成员：10002：临时会话：内容：你好10002"}},
      {3, "d1", "u2", "你好", {"发送至讨论组：闲聊组：内容：你好10002"}},
      {0, "u1", "u1", "抖", {"发送窗口抖动：10001"}},
      {0, "u1", "u1", "没有的", {}},
  };
  for (const Case& c : kCases) {
    log.ClearLog();
    int shakes = client.ShakeCalls(), sends = client.SendCalls();
    HandleChatEvent(robot, c.kind, c.source, c.sender, c.message);
    ASSERT_TRUE(Drained());
    // The received line comes first, and a reply adds one line. A message with no matching keyword
    // leaves only the received line.
    ASSERT_TRUE(WaitFor([&] { return MessageLines().size() == 1 + c.lines.size(); }));
    Lines lines = MessageLines();
    lines.erase(lines.begin());
    EXPECT_EQ(lines, c.lines) << c.message << c.kind;
    bool shakeOnly = std::string(c.message) == "抖";
    // A reply that is only a shake sends no text at all.
    EXPECT_EQ(client.SendCalls() - sends, shakeOnly || c.lines.empty() ? 0 : 1);
    EXPECT_EQ(client.ShakeCalls() - shakes, shakeOnly ? 1 : 0);
  }
  ToggleRobot(robot);
  std::vector<SentText> sent = client.SentTexts();
  // There are four texts, one for each 你好 reply. The third is the temporary session, addressed to
  // u2 inside g1, and an unset font comes out as 宋体.
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[2].target, "u2");
  EXPECT_EQ(sent[2].groupId, "g1");
  EXPECT_EQ(sent[0].font.name, "宋体");
}

TEST_F(Dispatch, IgnoredFriendGetsNothingEvenAShake) {
  UseThesaurus("#你好\r\n[sk]在\r\n");
  RobotSettings settings;
  settings.ignoredQQ = ";10001;";
  robot.settings.Set(settings);
  robot.robotRunning = true;  // queueing only, no worker
  HandleChatEvent(robot, 0, "u1", "u1", "你好");
  EXPECT_EQ(robot.queue.Size(), 0u);
  HandleChatEvent(robot, 2, "g1", "u1", "你好");  // temporary session: lists not consulted
  EXPECT_EQ(robot.queue.Size(), 1u);
  // True because the robot is running, yet nothing is queued since u1 is on the ignore list.
  EXPECT_TRUE(QueueMessage(robot, 0, "u1", "", "插件说"));  // blocked, still true
  EXPECT_EQ(robot.queue.Size(), 1u);
  robot.robotRunning = false;
}

// The pair is recorded even with friend replies off, but the friend's confirmation is blocked. The
// discussion gets its confirmation, and because the thesaurus became active, "晚安" is answered at
// once with "好梦".
TEST_F(Dispatch, LearningCommandWithFriendRepliesOff) {
  RobotSettings settings;
  settings.friendEnabled = false;
  robot.settings.Set(settings);
  robot.robotRunning = true;
  HandleChatEvent(robot, 0, "u1", "u1", "/#早安/#早上好");
  EXPECT_EQ(robot.queue.Size(), 0u);
  EXPECT_EQ(run.Read(run.Thesaurus("自动记录词库")), "#早安\r\n早上好");
  HandleChatEvent(robot, 3, "d1", "u1", "/#晚安/#好梦");
  std::vector<OutgoingMessage> items = robot.queue.Items();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].content, "记录成功，发送[晚安]试试吧!");
  HandleChatEvent(robot, 3, "d1", "u1", "晚安");
  ASSERT_EQ(robot.queue.Size(), 2u);
  EXPECT_EQ(robot.queue.Items()[1].content, "好梦");
  robot.robotRunning = false;
}

// Every send fails. The item is tried seven times, each failure reaches the hook, the seventh is
// flagged as given up, and no sent line is logged.
TEST_F(Dispatch, SevenFailedAttemptsThenDroppedWithoutALine) {
  client.FailSends(-1);
  ToggleRobot(robot);
  EXPECT_TRUE(QueueMessage(robot, 0, "u1", "", "发不出去"));
  ASSERT_TRUE(Drained());
  ToggleRobot(robot);  // waits for the worker's last cycle, so no eighth attempt can follow
  EXPECT_EQ(client.SendCalls(), 7);
  EXPECT_TRUE(MessageLines().empty());
  EXPECT_EQ(sendFailures, (Lines{"10001 1", "10001 2", "10001 3", "10001 4", "10001 5", "10001 6",
                                 "10001 7 given up"}));
}

// The shake part goes out even though the text failed, and the item is not retried, so only one
// text send is made.
TEST_F(Dispatch, FailedTextWithWorkingShakeIsNotRetried) {
  client.FailSends(-1);
  ToggleRobot(robot);
  QueueMessage(robot, 0, "u1", "", "文字[sk]");
  ASSERT_TRUE(Drained());
  ToggleRobot(robot);
  EXPECT_EQ(client.SendCalls(), 1);
  EXPECT_EQ(MessageLines(), Lines{"发送窗口抖动：10001"});
}

// Stopping during retries leaves the failing head item in place with its attempt count. After a
// restart the three texts still go out in queue order, and the caption alternates because the
// button shows the next action.
TEST_F(Dispatch, StopAndStartKeepQueueOrder) {
  client.FailSends(-1);
  ToggleRobot(robot);
  for (const char* text : {"一", "二", "三"}) QueueMessage(robot, 0, "u1", "", text);
  ASSERT_TRUE(WaitFor([this] { return client.SendCalls() >= 2; }));
  ToggleRobot(robot);
  std::vector<OutgoingMessage> items = robot.queue.Items();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].content, "一");
  EXPECT_GE(items[0].attempts, 1);
  client.FailSends(0);
  ToggleRobot(robot);
  ASSERT_TRUE(Drained());
  ToggleRobot(robot);
  Lines texts;
  for (const SentText& sent : client.SentTexts()) texts.push_back(sent.text);
  EXPECT_EQ(texts, (Lines{"一", "二", "三"}));
  EXPECT_EQ(captions, (Lines{"停止", "启动", "停止", "启动"}));
  Lines system;
  for (const std::string& line : LogLines()) {
    if (line.rfind("系统|", 0) == 0) system.push_back(line);
  }
  EXPECT_EQ(system, (Lines{"系统|机器人已启动，开始工作。", "系统|机器人已停止，暂停工作。",
                           "系统|机器人已启动，开始工作。", "系统|机器人已停止，暂停工作。"}));
}

TEST_F(Dispatch, RandomColourIsWrittenBackIntoTheSettings) {
  RobotSettings settings;
  settings.randomColor = true;
  // -1 marks the colour as not yet randomised. The picked colour, between 0 and 0xFFFFFF, is both
  // sent and written back into the settings.
  settings.font.color = -1;  // no random colour can be this
  robot.settings.Set(settings);
  ToggleRobot(robot);
  QueueMessage(robot, 0, "u1", "", "彩色");
  ASSERT_TRUE(Drained());
  ToggleRobot(robot);
  std::vector<SentText> sent = client.SentTexts();
  ASSERT_EQ(sent.size(), 1u);
  int32_t color = robot.settings.Get().font.color;
  EXPECT_EQ(sent[0].font.color, color);
  EXPECT_GE(color, 0);
  EXPECT_LE(color, 0xFFFFFF);
}

// A text wait so long that only a shake can be sent during it and a stop must cut it short.
TEST_F(Dispatch, FontDefaultsOfASendAreKeptInTheSettings) {
  RobotSettings settings;
  // An empty font name and size 0 become 宋体 and 9 on a send and are stored back into the settings,
  // while the colour is kept.
  settings.font.name = "";
  settings.font.size = 0;
  settings.font.color = 0x123456;
  robot.settings.Set(settings);
  ToggleRobot(robot);
  QueueMessage(robot, 0, "u1", "", "默认字体");
  ASSERT_TRUE(Drained());
  ToggleRobot(robot);
  ChatFont font = robot.settings.Get().font;
  EXPECT_EQ(font.name, "宋体");
  EXPECT_EQ(font.size, 9);
  EXPECT_EQ(font.color, 0x123456);
}

class DispatchEndlessTextWait : public Dispatch {
 protected:
  // A day-long text wait, so no text can be sent during the test.
  DispatchEndlessTextWait() : Dispatch(SendPacing{24 * 3600 * 1000, 1}) {}
};

TEST_F(DispatchEndlessTextWait, ShakesAreNotPacedAndAStopLeavesTheTextAtTheHead) {
  RobotSettings settings;
  settings.randomColor = true;  // the colour changes as the worker goes into the text's wait
  settings.font.color = -1;
  robot.settings.Set(settings);
  ToggleRobot(robot);
  QueueMessage(robot, 0, "u1", "", "[sk]");
  ASSERT_TRUE(WaitFor([this] { return client.ShakeCalls() == 1; }));

  QueueMessage(robot, 0, "u1", "", "慢");
  // The colour is picked before the text's wait begins, so a colour other than -1 shows the worker
  // is already waiting. A stop then leaves the text at the head with no attempt counted.
  ASSERT_TRUE(WaitFor([this] { return robot.settings.Get().font.color != -1; }));
  ToggleRobot(robot);  // inside the wait
  ASSERT_EQ(robot.queue.Size(), 1u);
  EXPECT_EQ(robot.queue.Items()[0].attempts, 0);
  EXPECT_EQ(client.SendCalls(), 0);
}

class DispatchRealPacing : public Dispatch {
 protected:
  DispatchRealPacing() : Dispatch(SendPacing{}) {}
};

TEST_F(DispatchRealPacing, TextWaitsHalfASecond) {
  ToggleRobot(robot);
  int64_t started = SteadyMilliseconds();
  QueueMessage(robot, 0, "u1", "", "慢");
  ASSERT_TRUE(WaitFor([this] { return client.SendCalls() == 1; }));
  // 490 rather than 500 leaves a little margin for clock rounding.
  EXPECT_GE(SteadyMilliseconds() - started, 490);
  ToggleRobot(robot);
}

TEST_F(Dispatch, FriendRequestsAndStatusEventsPassTheHooksWhetherRunningOrNot) {
  Lines seen;
  RobotHooks hooks;
  hooks.notifyPluginsFriendRequest = [&seen](const std::string& account, const std::string&,
                                             const std::string&, bool) { seen.push_back("plugin " + account); };
  hooks.notifyPluginsStatus = [&seen](int code, const std::string& text, bool) {
    seen.push_back("plugin " + std::to_string(code) + text);
  };
  // A separate engine with these hooks only. Friend requests and status events reach the plugins
  // while the robot is stopped, and verify mode 2 is passed to the client as reply action 2.
  RobotEngine engine(run.path(), client, log, hooks);
  RobotSettings settings;
  settings.verifyMode = 2;
  engine.settings.Set(settings);
  HandleFriendRequest(engine, "10009", "u9", "");
  HandleStatusEvent(engine, 121, "x");
  EXPECT_EQ(seen, (Lines{"plugin 10009", "plugin 121x"}));
  ASSERT_EQ(client.friendReplies.size(), 1u);
  EXPECT_EQ(client.friendReplies[0].action, 2);
}

}  // namespace
