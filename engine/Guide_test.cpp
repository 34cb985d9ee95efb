// The user's guide (docs/guide.zh.md) promises what the robot answers. Its examples are fenced
// blocks of four kinds, run here through the engine exactly as the guide tells the user to set
// them up:
//   ```zuvo-thesaurus NAME      a thesaurus file, saved as Thesaurus\NAME.zc
//   ```zuvo-chat [NAME...]      a conversation with a friend while the named thesauri are ticked
//   ```zuvo-settings            the friend-verification page of the settings window
//   ```zuvo-request             friend requests under the settings block before it
// The guide is UTF-8; the engine works in GBK, so the whole guide is converted first and every
// literal below is GBK too.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/EngineTestSupport.h"
#include "engine/FakeRobotClient.h"
#include "engine/RobotEngine.h"
#include "zuvo/platform/Text.h"

namespace {

struct Block {
  std::string kind, argument;  // the info string: kind, then the rest
  std::vector<std::string> lines;
  int line;  // of the opening fence, for messages
};

bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

std::string After(const std::string& text, const std::string& prefix) { return text.substr(prefix.size()); }

// Every fenced block whose info string begins with "zuvo-".
std::vector<Block> ReadGuideBlocks() {
  std::string utf8;
  EXPECT_TRUE(ReadWholeFile(ZUVO_GUIDE_FILE, &utf8)) << ZUVO_GUIDE_FILE;
  const std::string gbk = Utf8ToGbk(utf8);
  std::vector<Block> blocks;
  Block* open = nullptr;
  bool inOtherBlock = false;
  int number = 0;
  for (std::string_view piece : GbkSplit(gbk, "\n")) {
    std::string line(piece);
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const bool fence = StartsWith(line, "```");
    if (open) {
      if (fence) open = nullptr;
      else open->lines.push_back(line);
    } else if (inOtherBlock) {
      inOtherBlock = !fence;
    } else if (fence && StartsWith(line, "```zuvo-")) {
      std::string info = After(line, "```");
      size_t space = info.find(' ');  // ASCII space is never inside a GBK character
      blocks.push_back({info.substr(0, space), space == std::string::npos ? "" : info.substr(space + 1), {}, number});
      open = &blocks.back();
    } else if (fence) {
      inOtherBlock = true;
    }
  }
  EXPECT_EQ(open, nullptr) << "a block is not closed";
  return blocks;
}

std::vector<std::string> Words(const std::string& text, const std::string& separator) {
  std::vector<std::string> words;
  for (std::string_view word : GbkSplit(text, separator)) {
    if (!GbkTrim(word).empty()) words.emplace_back(GbkTrim(word));
  }
  return words;
}

std::vector<std::string> Utf8Texts(const std::vector<std::string>& texts) {
  std::vector<std::string> utf8;
  for (const std::string& text : texts) utf8.push_back(GbkToUtf8(text));
  return utf8;
}

// The people of the guide's examples (stated in its section on templates): the friend who
// writes, and the people who ask to become friends.
void FillPeople(FakeRobotClient* client) {
  client->qqNumbers = {{"u10001", "10001"}, {"u10002", "10002"}, {"u10003", "10003"}};
  client->nicknames = {{"u10001", "小明"}, {"u10002", "小红"}, {"u10003", "阿强"}};
  client->locations = {{"u10001", "中国广东深圳"}, {"u10002", "中国北京"}, {"u10003", "中国上海"}};
}

class Guide : public ::testing::Test {
 protected:
  Guide() : blocks(ReadGuideBlocks()) {}

  std::vector<Block> OfKind(const std::string& kind) {
    std::vector<Block> found;
    for (const Block& block : blocks) {
      if (block.kind == kind) found.push_back(block);
    }
    return found;
  }

  std::vector<Block> blocks;
};

// One fresh robot in a fresh run directory, with every thesaurus the guide showed before `upTo`.
class GuideRobot {
 public:
  GuideRobot(const std::vector<Block>& blocks, const Block& upTo) : robot(run.path(), client, log, {}, {1, 1}) {
    FillPeople(&client);
    for (const Block& block : blocks) {
      if (block.line >= upTo.line) break;
      if (block.kind != "zuvo-thesaurus") continue;
      // "一行一条，保存为 GBK 编码、CR LF 换行的文本文件"
      std::string content;
      for (const std::string& line : block.lines) content += line + "\r\n";
      run.WriteThesaurus(block.argument, content);
    }
  }

  TestRunDirectory run;
  FakeRobotClient client;
  MessageLog log;
  RobotEngine robot;
};

struct Answer {
  std::vector<std::string> texts;
  bool shaken = false;
};

// The friend 10001 writes `message` to the running robot; what the robot sent back.
Answer Ask(GuideRobot& g, const std::string& message) {
  const size_t sentBefore = g.client.SentTexts().size();
  const int shakesBefore = g.client.ShakeCalls();
  HandleChatEvent(g.robot, 0, "u10001", "u10001", message);
  // The head leaves the queue once its send and shake are done.
  EXPECT_TRUE(WaitFor([&] { return g.robot.queue.Size() == 0; }));
  Answer answer;
  std::vector<SentText> sent = g.client.SentTexts();
  for (size_t i = sentBefore; i < sent.size(); ++i) answer.texts.push_back(sent[i].text);
  answer.shaken = g.client.ShakeCalls() > shakesBefore;
  return answer;
}

TEST_F(Guide, ConversationsHappenAsTheGuideShowsThem) {
  const std::vector<Block> thesauri = OfKind("zuvo-thesaurus");
  ASSERT_FALSE(thesauri.empty()) << "the guide shows no thesaurus";
  const std::vector<Block> chats = OfKind("zuvo-chat");
  ASSERT_FALSE(chats.empty()) << "the guide shows no conversation";
  bool sawRandom = false, sawTemplate = false, sawLearning = false;
  for (const Block& block : thesauri) {
    for (const std::string& line : block.lines) sawTemplate |= HoldsTemplateWord(line);
  }
  for (const Block& chat : chats) {
    GuideRobot g(blocks, chat);
    SetActiveThesauri(&g.robot.thesauri, Words(chat.argument, " "));  // ticked in the settings window
    ToggleRobot(g.robot);                                             // "启动"
    for (size_t i = 0; i < chat.lines.size(); ++i) {
      const std::string& line = chat.lines[i];
      if (line.empty()) continue;
      ASSERT_TRUE(StartsWith(line, "对方：")) << "guide line " << chat.line + 1 + i << ": " << GbkToUtf8(line);
      const std::string message = After(line, "对方：");
      // The robot's lines that follow describe its whole answer.
      std::vector<std::string> texts;
      std::set<std::string> oneOf;
      bool shake = false, silent = false;
      while (i + 1 < chat.lines.size() && StartsWith(chat.lines[i + 1], "机器人")) {
        const std::string answerLine = chat.lines[++i];
        if (StartsWith(answerLine, "机器人（随机其一）：")) {
          for (const std::string& word : Words(After(answerLine, "机器人（随机其一）："), "｜")) oneOf.insert(word);
        } else if (answerLine == "机器人：（窗口抖动）") {
          shake = true;
        } else if (answerLine == "机器人：（不回复）") {
          silent = true;
        } else {
          ASSERT_TRUE(StartsWith(answerLine, "机器人：")) << GbkToUtf8(answerLine);
          texts.push_back(After(answerLine, "机器人："));
        }
      }
      const std::string where = "guide line " + std::to_string(chat.line + 1 + i) + ": " + GbkToUtf8(line);
      ASSERT_TRUE(silent || shake || !texts.empty() || !oneOf.empty()) << where << ": no answer stated";
      const bool learning = GbkFind(message, "/#") != std::string::npos;
      sawLearning |= learning;
      Answer answer = Ask(g, message);
      EXPECT_EQ(answer.shaken, shake) << where;
      if (oneOf.empty()) {
        EXPECT_EQ(Utf8Texts(answer.texts), Utf8Texts(texts)) << where;
      } else {
        sawRandom = true;
        ASSERT_EQ(answer.texts.size(), 1u) << where;
        EXPECT_TRUE(oneOf.count(answer.texts[0])) << where << " sent " << GbkToUtf8(answer.texts[0]);
      }
      if (learning) continue;  // asking again would teach again
      // A reply drawn at random shows only some draws: draw again. "随机其一" names every reply
      // that can come; any other line promises that one reply and no other.
      std::set<std::string> drawn;
      const TemplateSources sources{g.robot.settings.Get().nickname, &g.client};
      for (int draw = 0; draw < 400 && drawn.size() <= std::max<size_t>(oneOf.size(), 1); ++draw) {
        drawn.insert(ChooseThesaurusReply(g.run.path(), g.robot.thesauri, &g.robot.thesaurusCache, sources, message,
                                          "u10001", "u10001"));
      }
      if (!oneOf.empty()) EXPECT_EQ(Utf8Texts({drawn.begin(), drawn.end()}), Utf8Texts({oneOf.begin(), oneOf.end()})) << where;
      else EXPECT_EQ(drawn.size(), 1u) << where << ": the guide promises one reply, the robot has several";
    }
  }
  EXPECT_TRUE(sawRandom) << "no conversation shows a reply chosen at random";
  EXPECT_TRUE(sawTemplate) << "no thesaurus uses a template word";
  EXPECT_TRUE(sawLearning) << "no conversation teaches the robot";
}

// The settings window's captions for the verification page, and what each line sets.
void ApplySetting(const std::string& line, RobotSettings* settings) {
  static const char* const kPolicies[] = {"不操作(忽略所有验证消息)", "同意并添加对方为好友(除黑名单)(在最下方设置备注及分组)",
                                          "同意(除黑名单)", "全部拒绝(除白名单)"};
  const size_t colon = GbkFind(line, "：");
  ASSERT_NE(colon, std::string::npos) << GbkToUtf8(line);
  const std::string key = line.substr(0, colon), value = line.substr(colon + std::string("：").size());
  if (key == "验证操作") {
    settings->verifyMode = -1;
    for (int code = 0; code < 4; ++code) {
      if (value == kPolicies[code]) settings->verifyMode = code;
    }
    EXPECT_NE(settings->verifyMode, -1) << "no such policy: " << GbkToUtf8(value);
  } else if (key == "白名单") {
    settings->verifyWhiteList = ToSemicolonList(value);
  } else if (key == "黑名单") {
    settings->verifyBlackList = ToSemicolonList(value);
  } else if (key == "添加备注") {
    settings->verifyRemark = value;
  } else if (key == "加入分组") {
    settings->verifyCategory = std::stoi(value);
  } else if (key == "拒绝理由") {
    settings->verifyRefuseReason = value;
  } else {
    ADD_FAILURE() << "no such setting: " << GbkToUtf8(key);
  }
}

TEST_F(Guide, FriendRequestsAreDecidedAsTheGuideSays) {
  ASSERT_FALSE(OfKind("zuvo-settings").empty()) << "the guide shows no verification settings";
  const std::vector<Block> requests = OfKind("zuvo-request");
  ASSERT_FALSE(requests.empty()) << "the guide shows no friend request";
  std::set<int> policiesShown;
  for (const Block& block : requests) {
    GuideRobot g(blocks, block);
    const Block* settingsBlock = nullptr;
    for (const Block& candidate : blocks) {
      if (candidate.line < block.line && candidate.kind == "zuvo-settings") settingsBlock = &candidate;
    }
    ASSERT_NE(settingsBlock, nullptr) << "guide line " << block.line << ": no settings before the requests";
    RobotSettings settings;
    for (const std::string& line : settingsBlock->lines) {
      if (!line.empty()) ApplySetting(line, &settings);
    }
    g.robot.settings.Set(settings);  // "确定"
    policiesShown.insert(settings.verifyMode);
    // "请求：10001，附加信息：…", then the message view's lines ("记录："), then what was sent ("回复：").
    for (size_t i = 0; i < block.lines.size(); ++i) {
      const std::string& line = block.lines[i];
      if (line.empty()) continue;
      const std::string where = "guide line " + std::to_string(block.line + 1 + i) + ": " + GbkToUtf8(line);
      ASSERT_TRUE(StartsWith(line, "请求：")) << where;
      std::string account = After(line, "请求："), message;
      const size_t extra = GbkFind(account, "，附加信息：");
      if (extra != std::string::npos) {
        message = account.substr(extra + std::string("，附加信息：").size());
        account.resize(extra);
      }
      std::vector<std::string> logLines;
      std::string reply;
      while (i + 1 < block.lines.size() && !block.lines[i + 1].empty() && !StartsWith(block.lines[i + 1], "请求：")) {
        const std::string next = block.lines[++i];
        if (StartsWith(next, "记录：")) logLines.push_back(After(next, "记录："));
        else if (StartsWith(next, "回复：")) reply = After(next, "回复：");
        else ADD_FAILURE() << where << ": " << GbkToUtf8(next);
      }
      g.log.ClearLog();
      g.client.friendReplies.clear();
      HandleFriendRequest(g.robot, account, "u" + account, message);
      g.robot.friendListRefresher.WaitIdle();

      std::vector<std::string> shown;
      for (const LogRow& row : g.log.Rows()) shown.insert(shown.begin(), row.content);  // oldest first
      EXPECT_EQ(shown, logLines) << where;

      std::string sent = "不回复";
      if (!g.client.friendReplies.empty()) {
        const FriendReply& r = g.client.friendReplies.back();
        if (r.action == 1) sent = "同意并添加为好友，备注：" + r.remark + "，分组：" + std::to_string(r.category);
        if (r.action == 2) sent = "同意";
        if (r.action == 3) sent = "拒绝，理由：" + r.reason;
      }
      EXPECT_EQ(GbkToUtf8(sent), GbkToUtf8(reply)) << where;
    }
  }
  EXPECT_GE(policiesShown.size(), 2u) << "the guide shows fewer than two policies at work";
}

}  // namespace
