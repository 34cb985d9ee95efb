/*
 * Tests template filling against a fake client that knows one person, u1. The cases cover
 * case-insensitive replacement in order, unknown people and a '[' inside a double-byte character.
 * They also cover the lookups made per call and the friend-request number.
 */
#include "engine/ReplyTemplates.h"

#include <gtest/gtest.h>

#include "engine/FakeRobotClient.h"

namespace {

class Templates : public ::testing::Test {
 protected:
  void SetUp() override {
    client.nicknames["u1"] = "小明";
    client.locations["u1"] = "中国北京";
    client.qqNumbers["u1"] = "10001";
  }
  FakeRobotClient client;
  // The nickname fills [ZuvoName]; the fake answers the contact lookups.
  TemplateSources sources{"小助手", &client};
};

TEST_F(Templates, ChatForm) {
  struct Case {
    const char* text;
    const char* message;
    const char* uin;
    const char* filled;
  } const kCases[] = {
      {"你好[kw]", "早", "u1", "你好早"},
      {"[ZUVONAME]版本[vN]", "", "u1", "小助手版本V2.0.83"},
      {"[QName]来自[QLocation]，号码[QQNumber]", "", "u1", "小明来自中国北京，号码10001"},
      {"[QName]来自[QLocation]", "", "未知", "来自"},
      {"[sk][br][/14][Gaia]", "x", "u1", "[sk][br][/14][Gaia]"},
      // An earlier value is searched by the later steps.
      {"你说：[Kw]", "[QName]在吗", "u1", "你说：小明在吗"},
      {"[Kw][Kw]", "[Kw]", "u1", "[Kw][Kw]"},
      {"[Q[Kw]", "Name]", "u1", "小明"},
      {"没有模板词", "", "u1", "没有模板词"},
      // A "[" that is the second byte of a character is not a template word: 乕 is 81 5B.
      {"\x81[Kw]", "早", "u1", "\x81[Kw]"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(FillReplyTemplates(sources, c.text, c.message, c.uin, nullptr), c.filled) << c.text;
  }
}

TEST_F(Templates, LookupsAreMadeOnEveryCall) {
  FillReplyTemplates(sources, "没有模板词", "", "u1", nullptr);
  // A text without template words still makes two stranger lookups and one number lookup.
  EXPECT_EQ(client.strangerCalls, 2);
  EXPECT_EQ(client.lookupCalls, 1);
  std::string account = "20002";
  FillReplyTemplates(sources, "", "", "u1", &account);
  EXPECT_EQ(client.strangerCalls, 4);
  EXPECT_EQ(client.lookupCalls, 1);  // the request names the number itself
}

TEST_F(Templates, FriendRequestFormUsesTheRequestsNumber) {
  std::string account = "20002";
  // 无此人 is unknown to the fake, but [QQNumber] comes from the passed account.
  EXPECT_EQ(FillReplyTemplates(sources, "[QQNumber]:[Kw]", "加我", "无此人", &account), "20002:加我");
}

}  // namespace
