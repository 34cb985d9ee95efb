// Sending, contact lists, lookups and friend-request answers against the simulator: what
// the client sends must decode there to what the robot meant. Texts posted to the simulator
// are UTF-8; the client's are GBK.
#include "webqq/WebQQClient.h"

#include <gtest/gtest.h>

#include "SimControl.h"
#include "engine/LongText.h"
#include "webqq/MessageText.h"
#include "webqq/UinBookLink.h"
#include "zuvo/platform/Process.h"
#include "zuvo/platform/Text.h"

namespace {

std::string Utf8(const std::string& gbk) { return GbkToUtf8(gbk); }

// Counts the requests the simulator logged for one path.
size_t RequestCount(const std::string& path) { return SimGet("/__sim/requests?path=" + path).size(); }

class MessagingSim : public testing::Test {
 protected:
  // The number lookups below need this library path set before any test runs.
  static void SetUpTestSuite() { UinBookLink::SetLibraryPath(RunDirectory() + UINBOOK_RELATIVE_PATH); }

  void SetUp() override {
    // The simulator address must come from the wrapper; without it every test stops here.
    ASSERT_FALSE(SimBaseUrl().empty()) << "run through tools/with-sim";
    // Each test starts from an empty simulator, so the counts of sent messages and requests begin
    // at zero.
    SimPost("/__sim/reset", "{}");
    SimPost("/__sim/poll_hold", R"({"seconds":1})");
    SimPost("/__sim/accounts", R"({"qq":"10001","password":"pw","nick":"Tester","lnick":"hello"})");
    SimPost("/__sim/categories", "{\"index\":1,\"sort\":1,\"name\":" + SimJsonText("同学") + "}");
    // Two friends in different categories, one group, one discussion and one stranger; their ids
    // are the targets and expected values used below.
    SimPost("/__sim/friends", R"({"uin":"2001","qq":"20001","nick":"Tom","markname":"","category":1,"vip":true})");
    SimPost("/__sim/friends", "{\"uin\":\"2002\",\"qq\":\"20002\",\"nick\":" + SimJsonText("小明") +
                                  ",\"markname\":" + SimJsonText("老同学") + ",\"category\":0,\"vip\":false}");
    SimPost("/__sim/groups", "{\"gid\":\"3001\",\"code\":\"4001\",\"number\":\"50001\",\"name\":" + SimJsonText("粉丝群") + "}");
    SimPost("/__sim/discussions", R"({"did":"6001","name":"Chat"})");
    SimPost("/__sim/strangers", "{\"uin\":\"7001\",\"qq\":\"70001\",\"nick\":\"Jim\",\"country\":" + SimJsonText("中国") +
                                    ",\"province\":\"\",\"city\":" + SimJsonText("深圳") + "}");
    client.reset(new WebQQClient(SimServiceAddresses()));
    // Login returns a status text. The second step brings the account online before any send.
    ASSERT_EQ(client->Login("10001", "pw"), "登录成功!");
    ASSERT_TRUE(client->Login2(kStatusOnline));
  }

  std::unique_ptr<WebQQClient> client;
};

TEST_F(MessagingSim, EveryKindArrivesAsTheRobotMeantIt) {
  // to and sentGroup are what the simulator must record. A group message goes to its gid, and a
  // temporary session goes to the friend through group 3001.
  struct Case { int kind; const char* target; const char* group; const char* to; const char* sentGroup; };
  const Case cases[] = {
      {0, "2001", "", "2001", ""}, {1, "3001", "", "3001", "3001"}, {2, "2001", "3001", "2001", "3001"}, {3, "6001", "", "6001", ""},
  };
  for (const Case& c : cases) {
    const size_t before = SimGet("/__sim/sent").size();
    ChatFont font;
    font.name = "";
    font.size = 0;
    font.color = 0xFF8000;
    // The text mixes every notation: a quote, a backslash, CRLF, [br], a face, and an empty
    // placeholder that ends face handling.
    ASSERT_TRUE(client->SendMessage(c.kind, c.target, "引号\"斜杠\\换行\r\n回车[br]脸[/14]hi[/]x", font, c.group)) << c.kind;
    // SendMessage writes the defaults into the caller's font.
    EXPECT_EQ(font.name, "宋体");
    EXPECT_EQ(font.size, 9);
    nlohmann::json sent = SimGet("/__sim/sent");
    ASSERT_EQ(sent.size(), before + 1);
    nlohmann::json& last = sent[before];
    SCOPED_TRACE("kind " + std::to_string(c.kind));
    EXPECT_EQ(last["kind"], c.kind);
    EXPECT_EQ(last["to"], c.to);
    EXPECT_EQ(last["group"], c.sentGroup);
    // There are three elements: the text before the face, face 14, and the rest, because "[/]"
    // stops the search for faces.
    ASSERT_EQ(last["elements"].size(), 3u);
    EXPECT_EQ(last["elements"][0], Utf8("引号\"斜杠\\换行\n回车\r脸"));
    EXPECT_EQ(last["elements"][1]["face"], 14);
    EXPECT_EQ(last["elements"][2], "hi[/]x");  // the empty placeholder stays text
    EXPECT_EQ(last["font"]["name"], Utf8("宋体"));
    EXPECT_EQ(last["font"]["size"], "9");
    EXPECT_EQ(last["font"]["color"], "0080FF");
  }

  ChatFont font;
  size_t before = SimGet("/__sim/sent").size();
  // A leading face leaves an empty string element before it.
  EXPECT_TRUE(client->SendMessage(0, "2001", "[/14]hi", font, ""));
  nlohmann::json elements = SimGet("/__sim/sent")[before]["elements"];
  ASSERT_EQ(elements.size(), 3u);
  EXPECT_EQ(elements[0], "");
  EXPECT_EQ(elements[1]["face"], 14);
  EXPECT_EQ(elements[2], "hi");

  // Kind 4 is refused without a request, so the sent list keeps its length.
  EXPECT_FALSE(client->SendMessage(4, "2001", "hi", font, ""));
  EXPECT_EQ(SimGet("/__sim/sent").size(), before + 1);
  EXPECT_TRUE(client->Shake("2001"));
  EXPECT_EQ(SimGet("/__sim/shakes")[0]["to"], "2001");
}

// The whole text is refused, while each part from SplitLongText is accepted; joined in order, the
// parts give back the original.
TEST_F(MessagingSim, LongTextsAreRefusedWholeAndAcceptedInParts) {
  std::string text;
  for (int i = 0; i < 400; ++i) text += "长";
  ChatFont font;
  EXPECT_FALSE(client->SendMessage(0, "2001", text, font, ""));
  for (const std::string& part : SplitLongText(text)) EXPECT_TRUE(client->SendMessage(0, "2001", part, font, ""));
  nlohmann::json sent = SimGet("/__sim/sent");
  EXPECT_GT(sent.size(), 1u);
  std::string joined;
  // The list holds only the parts, so the refused whole text left no record.
  for (size_t i = 0; i < sent.size(); ++i) joined += sent[i]["text"].get<std::string>();
  EXPECT_EQ(joined, Utf8(text));
}

TEST_F(MessagingSim, ListsLookupsAndStrangers) {
  std::vector<FriendEntry> friends;
  std::vector<FriendCategory> categories;
  ASSERT_TRUE(client->LoadFriends(&friends, &categories));
  ASSERT_EQ(categories.size(), 2u);
  // The first category is one this test never created; the simulator supplies it.
  EXPECT_EQ(categories[0].name, "我的好友");
  EXPECT_EQ(categories[1].name, "同学");
  ASSERT_EQ(friends.size(), 2u);
  EXPECT_EQ(friends[0].nick, "Tom");
  EXPECT_TRUE(friends[0].vip);
  EXPECT_EQ(friends[1].nick, "小明");
  EXPECT_EQ(friends[1].markname, "老同学");

  std::vector<GroupEntry> groups;
  ASSERT_TRUE(client->LoadGroups(&groups));
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].name, "粉丝群");
  EXPECT_EQ(groups[0].gid, "3001");
  EXPECT_EQ(groups[0].code, "4001");
  std::vector<DiscussionEntry> discussions;
  ASSERT_TRUE(client->LoadDiscussions(&discussions));
  ASSERT_EQ(discussions.size(), 1u);
  EXPECT_EQ(discussions[0].name, "Chat");
  EXPECT_EQ(discussions[0].did, "6001");

  ASSERT_TRUE(UinBookLink::Shared().Loaded());
  // Counting requests shows which lookups reach the service and which are answered from memory.
  size_t lookups = RequestCount("/api/get_friend_uin2");
  EXPECT_EQ(client->LookupQQNumber(0, "2002"), "20002");
  EXPECT_EQ(client->LookupQQNumber(1, "4001"), "50001");
  EXPECT_EQ(RequestCount("/api/get_friend_uin2"), lookups + 2);
  EXPECT_EQ(client->LookupQQNumber(0, "2002"), "20002");  // known now: no request
  EXPECT_EQ(client->LookupQQNumber(3, "6001"), "6001");   // a discussion is its own number
  EXPECT_EQ(RequestCount("/api/get_friend_uin2"), lookups + 2);

  // Kind 0 gives the nick. Kind 1 gives country, province and city joined, and the empty province
  // adds nothing.
  EXPECT_EQ(client->GetStrangerInfo(0, "7001"), "Jim");
  EXPECT_EQ(client->GetStrangerInfo(1, "7001"), "中国深圳");
}

TEST_F(MessagingSim, FriendRequestAnswersAndTheSignature) {
  const std::string remark = "老张 & \"x\" 100%";
  // Kinds 1 to 3 record allow_and_add with a remark and group 2, then allow, then deny with a
  // message. The remark's '&', quote and '%' exercise the encoding.
  client->ReplyFriendRequest(1, "80001", remark, 2, "");
  client->ReplyFriendRequest(2, "80002", "", 0, "");
  client->ReplyFriendRequest(3, "80003", "", 0, "不认识 \"你\"");
  size_t requests = SimGet("/__sim/requests").size();
  // Kind 4 returns an empty string and sends nothing.
  EXPECT_EQ(client->ReplyFriendRequest(4, "80004", "", 0, ""), "");
  EXPECT_EQ(SimGet("/__sim/requests").size(), requests);

  nlohmann::json answers = SimGet("/__sim/friend_answers");
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_EQ(answers[0]["action"], "allow_and_add");
  EXPECT_EQ(answers[0]["account"], "80001");
  EXPECT_EQ(answers[0]["gid"], "2");
  EXPECT_EQ(answers[0]["mname"], Utf8(remark));
  EXPECT_EQ(answers[1]["action"], "allow");
  EXPECT_EQ(answers[1]["account"], "80002");
  EXPECT_EQ(answers[2]["action"], "deny");
  EXPECT_EQ(answers[2]["msg"], Utf8("不认识 \"你\""));

  // The long nick also carries '&' and '%', which must arrive unchanged.
  client->SetOwnLongNick("新签名 & 100%");
  EXPECT_EQ(SimGet("/__sim/long_nicks")[0]["lnick"], Utf8("新签名 & 100%"));
}

}  // namespace
