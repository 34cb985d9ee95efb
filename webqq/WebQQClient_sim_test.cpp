// The client against the service simulator: login, channel session, status, the poll
// chains and their stop. Texts posted to the simulator are UTF-8; the client's are GBK.
#include "webqq/WebQQClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "SimControl.h"
#include "zuvo/platform/Clock.h"
#include "zuvo/platform/File.h"
#include "zuvo/platform/Text.h"

namespace {

const char kLoggedIn[] = "登录成功!";

nlohmann::json Requests(const std::string& path) { return SimGet("/__sim/requests?path=" + path); }

size_t RequestCount(const std::string& path) { return Requests(path).size(); }

nlohmann::json Statuses() { return SimGet("/__sim/statuses"); }

// Waits until `condition` holds, looking every 10 ms; the deadline only stops a hung test.
bool WaitUntil(const std::function<bool()>& condition, double seconds = 30) {
  const int64_t deadline = SteadyMilliseconds() + int64_t(seconds * 1000);
  while (!condition()) {
    if (SteadyMilliseconds() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// A call on a thread of its own, so that a test can tell whether it returns while something
// else still waits; joined when it goes out of scope.
class BackgroundCall {
 public:
  explicit BackgroundCall(std::function<void()> call)
      : thread_([this, call = std::move(call)] {
          call();
          std::lock_guard<std::mutex> lock(mutex_);
          finished_ = true;
          changed_.notify_all();
        }) {}
  ~BackgroundCall() { thread_.join(); }
  // The deadline only stops a hung test.
  bool Finished(double seconds = 30) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(int64_t(seconds * 1000)), [this] { return finished_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool finished_ = false;
  std::thread thread_;  // last: starts once the rest is built
};

void AddAccount(const std::string& options = "") {
  SimPost("/__sim/accounts",
          "{\"qq\":\"10001\",\"password\":\"pw\",\"nick\":\"Tester\",\"lnick\":\"hello\"" + options + "}");
}

void PostEvent(const std::string& json) { ASSERT_NE(SimPost("/__sim/events", json), "") << json; }

void PostRaw(const std::string& reply) { PostEvent("{\"raw\":" + SimJsonText(reply) + "}"); }

// A captcha window that gives scripted answers and remembers the pictures it was shown.
class FakeCaptchaPrompt : public CaptchaPrompt {
 public:
  explicit FakeCaptchaPrompt(std::vector<CaptchaAnswer> answers) : answers_(std::move(answers)) {}
  CaptchaAnswer Ask(const std::string& qq, const std::string& picture) override {
    pictures.push_back(picture);
    askedFor = qq;
    if (answers_.empty()) return {CaptchaAnswer::Kind::Cancel, ""};
    CaptchaAnswer answer = answers_.front();
    answers_.erase(answers_.begin());
    return answer;
  }
  std::vector<std::string> pictures;
  std::string askedFor;

 private:
  std::vector<CaptchaAnswer> answers_;
};

// A captcha window whose user answers the first asks with `ready` codes and then takes their
// time: an Ask waits until the test answers or the client cancels it.
class WaitingCaptchaPrompt : public CaptchaPrompt {
 public:
  explicit WaitingCaptchaPrompt(std::vector<std::string> ready = {}) : ready_(std::move(ready)) {}
  CaptchaAnswer Ask(const std::string&, const std::string&) override {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!ready_.empty()) {
      CaptchaAnswer answer{CaptchaAnswer::Kind::Code, ready_.front()};
      ready_.erase(ready_.begin());
      return answer;
    }
    ++waiting_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return cancelled_ || answered_; });
    --waiting_;
    if (cancelled_) return {CaptchaAnswer::Kind::Cancel, ""};
    answered_ = false;
    return {CaptchaAnswer::Kind::Code, answer_};
  }
  void Cancel() override {
    std::lock_guard<std::mutex> lock(mutex_);
    cancelled_ = true;
    changed_.notify_all();
  }
  void Answer(const std::string& code) {
    std::lock_guard<std::mutex> lock(mutex_);
    answer_ = code;
    answered_ = true;
    changed_.notify_all();
  }
  bool Waiting() {
    std::lock_guard<std::mutex> lock(mutex_);
    return waiting_ > 0;
  }
  bool Cancelled() {
    std::lock_guard<std::mutex> lock(mutex_);
    return cancelled_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> ready_;
  int waiting_ = 0;
  bool cancelled_ = false;
  bool answered_ = false;
  std::string answer_;
};

// Everything the handlers were given, safe from the poll threads.
class EventLog {
 public:
  EventHandlers Handlers() {
    EventHandlers handlers;
    handlers.onChat = [this](const ChatEvent& e) { Add(chats, e); };
    handlers.onSystem = [this](const SystemNotice& e) { Add(systems, e); };
    handlers.onStatus = [this](const StatusNotice& e) {
      Add(statuses, e);
      if (onStatus) onStatus(e);
    };
    return handlers;
  }
  // Waits until `predicate` holds, at most `seconds`.
  bool WaitFor(const std::function<bool()>& predicate, double seconds = 10) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::milliseconds(int64_t(seconds * 1000)), predicate);
  }
  // Whether a kick notice came; call with the lock held (inside WaitFor's predicate).
  bool KickHeard() const {
    return std::any_of(statuses.begin(), statuses.end(), [](const StatusNotice& e) { return e.code == 0; });
  }
  size_t ChatCount() {
    std::lock_guard<std::mutex> lock(mutex);
    return chats.size();
  }
  size_t StatusCount(int code) {
    std::lock_guard<std::mutex> lock(mutex);
    return size_t(std::count_if(statuses.begin(), statuses.end(), [code](const StatusNotice& e) { return e.code == code; }));
  }
  std::string FirstChatContent() {
    std::lock_guard<std::mutex> lock(mutex);
    return chats.empty() ? std::string() : chats[0].content;
  }

  std::mutex mutex;
  std::condition_variable changed;
  std::vector<ChatEvent> chats;
  std::vector<SystemNotice> systems;
  std::vector<StatusNotice> statuses;
  std::function<void(const StatusNotice&)> onStatus;  // runs outside the log's lock

 private:
  template <typename T>
  void Add(std::vector<T>& list, const T& event) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      list.push_back(event);
    }
    changed.notify_all();
  }
};

class WebQQClientSim : public testing::Test {
 protected:
  void SetUp() override {
    if (SimBaseUrl().empty()) GTEST_FAIL() << "ZUVO_SIM_URL is not set: run through tools/with-sim";
    SimPost("/__sim/reset", "{}");
    SimPost("/__sim/poll_hold", "{\"seconds\":1}");
  }
  // Logged in and polling with handlers.
  void LogIn(WebQQClient& client, EventLog& log) {
    client.SetEventHandlers(log.Handlers());
    ASSERT_EQ(client.Login("10001", "pw"), kLoggedIn);
    ASSERT_TRUE(client.Login2(kStatusOnline));
  }
};

TEST_F(WebQQClientSim, LoginWithoutCaptchaThenChannelLogin) {
  AddAccount();
  WebQQClient client(SimServiceAddresses());
  EXPECT_EQ(client.Login("10001", "pw"), kLoggedIn);
  const AccountProfile profile = client.GetAccountProfile();
  EXPECT_EQ(profile.qq, "10001");
  EXPECT_EQ(profile.nick, "Tester");
  EXPECT_EQ(profile.longNick, "hello");
  EXPECT_EQ(profile.avatar.substr(1, 3), "PNG");
  EXPECT_NE(GetCookie(client.CurrentSession()->jar, " ptwebqq"), "");
  EXPECT_NE(GetCookie(client.CurrentSession()->jar, " pgv_pvid"), "");
  EXPECT_FALSE(client.IsOnline());

  ASSERT_TRUE(client.Login2(kStatusBusy));
  EXPECT_TRUE(client.IsOnline());
  EXPECT_EQ(client.GetStatus(), kStatusBusy);
  const std::shared_ptr<const ClientSession> session = client.CurrentSession();
  const LoginTokens& tokens = session->tokens;
  EXPECT_NE(tokens.psessionid, "");
  EXPECT_NE(tokens.vfwebqq, "");
  EXPECT_TRUE(tokens.clientid.size() == 7 || tokens.clientid.size() == 8) << tokens.clientid;
  nlohmann::json statuses = Statuses();
  ASSERT_EQ(statuses.size(), 1u);
  EXPECT_EQ(statuses[0]["status"], "busy");
  EXPECT_EQ(statuses[0]["via"], "login2");
}

TEST_F(WebQQClientSim, CaptchaAnsweredWithANewPictureFirst) {
  AddAccount(",\"captcha\":true,\"captcha_code\":\"WXYZ\"");
  WebQQClient client(SimServiceAddresses());
  FakeCaptchaPrompt prompt({{CaptchaAnswer::Kind::NewPicture, ""}, {CaptchaAnswer::Kind::Code, "wx yz"}});
  client.SetCaptchaPrompt(&prompt);
  EXPECT_EQ(client.Login("10001", "pw"), kLoggedIn);
  ASSERT_EQ(prompt.pictures.size(), 2u);
  EXPECT_EQ(prompt.askedFor, "10001");
  EXPECT_EQ(prompt.pictures[1].substr(1, 3), "PNG");
  nlohmann::json pictures = Requests("/getimage");
  ASSERT_EQ(pictures.size(), 2u);
  EXPECT_EQ(pictures[0]["query"], pictures[1]["query"]);  // one address for every picture
  EXPECT_TRUE(client.Login2(kStatusOnline));
}

TEST_F(WebQQClientSim, LoginFailuresGiveTheServiceText) {
  using Kind = CaptchaAnswer::Kind;
  struct Case {
    const char* name;
    const char* accountOptions;
    std::vector<CaptchaAnswer> answers;
    const char* password;
    const char* result;
  };
  const Case cases[] = {
      {"captcha cancelled", ",\"captcha\":true", {{Kind::Cancel, ""}}, "pw", "取消"},
      {"empty captcha code", ",\"captcha\":true", {{Kind::Code, "  "}}, "pw", "取消"},
      {"wrong captcha", ",\"captcha\":true", {{Kind::Code, "QQQQ"}}, "pw", "您输入的验证码不正确，请重新输入。"},
      {"wrong password", "", {}, "nope", "您输入的帐号或密码不正确，请重新输入。"},
      {"protected account", ",\"protected\":true", {}, "pw", "您的帐号暂时无法登录，请点击 这里 恢复正常使用。"},
  };
  for (const Case& c : cases) {
    SimPost("/__sim/reset", "{}");
    AddAccount(c.accountOptions);
    WebQQClient client(SimServiceAddresses());
    FakeCaptchaPrompt prompt(c.answers);
    client.SetCaptchaPrompt(&prompt);
    EXPECT_EQ(client.Login("10001", c.password), c.result) << c.name;
    EXPECT_EQ(GetCookie(client.CurrentSession()->jar, " ptwebqq"), "") << c.name;
    EXPECT_EQ(client.GetAccountProfile().qq, "") << c.name;
  }
}

TEST_F(WebQQClientSim, UnreachableServiceGivesAnEmptyResult) {
  ServiceAddresses nowhere;
  for (std::string* role : {&nowhere.loginPage, &nowhere.login, &nowhere.captcha, &nowhere.channel,
                            &nowhere.api, &nowhere.avatar}) {
    *role = "http://127.0.0.1:1";
  }
  WebQQClient client(nowhere);
  EXPECT_EQ(client.Login("10001", "pw"), "");
  EXPECT_FALSE(client.Login2(kStatusOnline));
  EXPECT_FALSE(client.IsOnline());
}

TEST_F(WebQQClientSim, LogoutChangeStatusAndReconnect) {
  AddAccount();
  EventLog log;  // outlives the client, whose chains call it
  WebQQClient client(SimServiceAddresses());
  LogIn(client, log);

  client.ChangeStatus(kStatusAway);
  EXPECT_TRUE(client.IsOnline());
  EXPECT_EQ(client.GetStatus(), kStatusAway);
  client.ChangeStatus(kStatusOffline);
  EXPECT_FALSE(client.IsOnline());
  EXPECT_EQ(client.GetStatus(), kStatusOffline);
  client.ChangeStatus(kStatusBusy);  // while offline: a new channel login
  EXPECT_TRUE(client.IsOnline());
  EXPECT_EQ(client.GetStatus(), kStatusBusy);

  nlohmann::json statuses = Statuses();
  const char* const expected[][2] = {
      {"online", "login2"}, {"away", "change_status2"}, {"offline", "change_status2"}, {"busy", "login2"}};
  ASSERT_EQ(statuses.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(statuses[i]["status"], expected[i][0]) << i;
    EXPECT_EQ(statuses[i]["via"], expected[i][1]) << i;
  }

  std::string message;
  EXPECT_EQ(client.Reconnect(&message, kStatusAway), kStatusBusy);  // online: nothing to do
  EXPECT_EQ(message, kLoggedIn);
  EXPECT_EQ(Statuses().size(), 4u);

  client.Logout();
  EXPECT_FALSE(client.IsOnline());
  EXPECT_EQ(client.GetStatus(), kStatusOffline);
  nlohmann::json logouts = Requests("/channel/logout2");
  ASSERT_EQ(logouts.size(), 1u);
  const std::string query = logouts[0]["query"].get<std::string>();
  const size_t stampAt = query.rfind("&t");  // "&t" and the stamp at once, no "="
  ASSERT_NE(stampAt, std::string::npos) << query;
  const std::string stamp = query.substr(stampAt + 2);
  EXPECT_EQ(stamp.size(), 13u) << query;
  EXPECT_EQ(stamp.find_first_not_of("0123456789"), std::string::npos) << query;
  EXPECT_NE(query.find("&psessionid=" + client.CurrentSession()->tokens.psessionid + "&t"), std::string::npos);

  // Back after the logout with the status asked for, not the logout's offline.
  message.clear();
  EXPECT_EQ(client.Reconnect(&message, kStatusSilent), kStatusSilent);
  EXPECT_EQ(message, kLoggedIn);
  EXPECT_TRUE(client.IsOnline());
  statuses = Statuses();
  ASSERT_EQ(statuses.size(), 5u);
  EXPECT_EQ(statuses[4]["status"], "silent");
  EXPECT_EQ(statuses[4]["via"], "login2");
}

TEST_F(WebQQClientSim, EveryMessageKindReachesTheChatHandler) {
  AddAccount();
  EventLog log;  // outlives the client, whose chains call it
  WebQQClient client(SimServiceAddresses());
  LogIn(client, log);
  PostEvent("{\"type\":\"message\",\"from\":\"2001\",\"text\":" + SimJsonText("你好") + "}");
  PostEvent("{\"type\":\"group_message\",\"group\":\"3001\",\"from\":\"2002\",\"elements\":[" +
            SimJsonText("看") + ",{\"face\":14},{\"offpic\":\"/a-b\"}," + SimJsonText("say \"hi\" C:\\dir\rend") + "]}");
  PostEvent("{\"type\":\"sess_message\",\"group\":\"3001\",\"from\":\"2003\",\"elements\":[{\"face\":1}]}");
  PostEvent("{\"type\":\"discu_message\",\"did\":\"6001\",\"from\":\"2004\",\"text\":\"hi\"}");
  ASSERT_TRUE(log.WaitFor([&] { return log.chats.size() >= 4; }));

  struct Expected { int kind; const char* source; const char* sender; const char* content; };
  const Expected expected[] = {
      {0, "2001", "2001", "你好"},
      {1, "3001", "2002", "看[/14][图片]say \"hi\" C:\\dir[br]end"},
      {2, "3001", "2003", "[/1]"},
      {3, "6001", "2004", "hi"},
  };
  std::lock_guard<std::mutex> lock(log.mutex);
  ASSERT_EQ(log.chats.size(), 4u);
  for (const Expected& want : expected) {
    bool found = false;
    for (const ChatEvent& got : log.chats) {
      if (got.kind != want.kind) continue;
      found = true;
      EXPECT_EQ(got.source, want.source) << want.kind;
      EXPECT_EQ(got.sender, want.sender) << want.kind;
      EXPECT_EQ(got.content, want.content) << want.kind;
    }
    EXPECT_TRUE(found) << want.kind;
  }
}

TEST_F(WebQQClientSim, EveryEventOfAReplyInOrderAndDuplicatesOnce) {
  AddAccount();
  std::string multi, duplicates;
  ASSERT_TRUE(ReadWholeFile(std::string(WEBQQ_TESTDATA_DIR) + "/poll_multi_event_1.json", &multi));
  ASSERT_TRUE(ReadWholeFile(std::string(WEBQQ_TESTDATA_DIR) + "/poll_multi_event_dup_1.json", &duplicates));
  PostRaw(multi);
  PostRaw(duplicates);
  PostRaw(duplicates);  // the same messages in a second reply
  // Three of the first five polls take the three replies; the other polls are held, so the
  // first three replies handled are these.
  SimPost("/__sim/poll_hold", "{\"seconds\":60}");
  EventLog log;  // outlives the client, whose chains call it
  WebQQClient client(SimServiceAddresses());
  LogIn(client, log);
  ASSERT_TRUE(WaitUntil([&] { return client.PollRepliesHandled() >= 3; }));
  std::lock_guard<std::mutex> lock(log.mutex);
  ASSERT_EQ(log.chats.size(), 6u);
  // Two replies may reach two chains, so only the order within each reply is fixed.
  std::vector<std::string> fromMulti, fromDuplicates;
  for (const ChatEvent& chat : log.chats) {
    const bool isMulti = chat.content.size() <= 3;
    (isMulti ? fromMulti : fromDuplicates).push_back(chat.content);
  }
  EXPECT_EQ(fromMulti, (std::vector<std::string>{"888", "99", "ppp", "ooo"}));
  EXPECT_EQ(fromDuplicates, (std::vector<std::string>{"不过得在gg下搜", "就可以了"}));
}

TEST_F(WebQQClientSim, FriendRequestAndKick) {
  AddAccount();
  EventLog log;  // outlives the client, whose chains call it
  WebQQClient client(SimServiceAddresses());
  LogIn(client, log);
  PostEvent("{\"type\":\"system_message\",\"from\":\"2001\",\"account\":\"20001\",\"msg\":" +
            SimJsonText("我是小明") + "}");
  ASSERT_TRUE(log.WaitFor([&] { return log.systems.size() == 1; }));
  {
    std::lock_guard<std::mutex> lock(log.mutex);
    EXPECT_EQ(log.systems[0].account, "20001");
    EXPECT_EQ(log.systems[0].fromUin, "2001");
    EXPECT_EQ(log.systems[0].message, "我是小明");
  }
  SimPost("/__sim/kick", "{\"reason\":" + SimJsonText("您的帐号在另一地点登录，您已被迫下线。") + "}");
  // The kick and the lost login that follows it come on different chains, in either order.
  ASSERT_TRUE(log.WaitFor([&] { return log.KickHeard(); }));
  std::lock_guard<std::mutex> lock(log.mutex);
  for (const StatusNotice& notice : log.statuses) {
    if (notice.code == 0) {
      EXPECT_EQ(notice.text, "您的帐号在另一地点登录，您已被迫下线。");
    }
  }
}

TEST_F(WebQQClientSim, Retcode102GoesOnWithoutHandlerCalls) {
  AddAccount();
  EventLog log;  // outlives the client, whose chains call it
  WebQQClient client(SimServiceAddresses());
  LogIn(client, log);
  const size_t before = RequestCount("/channel/poll2");
  SimPost("/__sim/next_retcode", "{\"retcode\":102,\"count\":20}");
  // Each of the twenty answers is followed by the next poll.
  ASSERT_TRUE(WaitUntil([&] { return RequestCount("/channel/poll2") >= before + 20; }));
  std::lock_guard<std::mutex> lock(log.mutex);
  EXPECT_TRUE(log.chats.empty() && log.statuses.empty() && log.systems.empty());
}

TEST_F(WebQQClientSim, FailingPollsBackOffAndStopEndsEvenAWait) {
  AddAccount();
  EventLog log;
  auto client = std::make_unique<WebQQClient>(SimServiceAddresses());
  LogIn(*client, log);
  const size_t before = RequestCount("/channel/poll2");
  SimPost("/__sim/faults", "{\"path\":\"/channel/poll2\",\"mode\":\"drop\",\"count\":1000}");
  // Once the held polls come back, a chain whose request failed within a second waits 1 s,
  // then 2, 4 ...; one whose failure took longer tries again at once. Either way a chain's
  // requests are a second or more apart, so of twenty requests over five chains one chain
  // made four, three seconds or more apart: not a busy loop.
  ASSERT_TRUE(WaitUntil([&] { return RequestCount("/channel/poll2") > before; }));
  const int64_t firstDrop = SteadyMilliseconds();
  ASSERT_TRUE(WaitUntil([&] { return RequestCount("/channel/poll2") >= before + 20; }));
  EXPECT_GE(SteadyMilliseconds() - firstDrop, 2500);
  // The chains now wait (natively 8 s) or have a request in flight: the stop sits out
  // neither.
  const int64_t started = SteadyMilliseconds();
  client.reset();
  EXPECT_LT(SteadyMilliseconds() - started, 4000);
}

TEST_F(WebQQClientSim, LostLoginWaitsAndReconnectBringsPollingBack) {
  AddAccount();
  EventLog log;  // outlives the client, whose chains call it
  WebQQClient client(SimServiceAddresses());
  LogIn(client, log);
  ASSERT_TRUE(WaitUntil([&] { return RequestCount("/channel/poll2") >= 5; }));  // five polls held
  const uint64_t handledBefore = client.PollRepliesHandled();
  SimPost("/__sim/next_retcode", "{\"retcode\":121}");
  ASSERT_TRUE(log.WaitFor([&] { return !log.statuses.empty(); }));
  {
    std::lock_guard<std::mutex> lock(log.mutex);
    EXPECT_EQ(log.statuses[0].code, 121);
    EXPECT_EQ(log.statuses[0].text, "{\"retcode\":121,\"t\":\"0\"}");
  }
  EXPECT_FALSE(client.IsOnline());
  // The lost session's chains wait: none polls again, even once its held polls are back.
  const std::string lostSession = client.CurrentSession()->tokens.psessionid;
  auto pollsOfLostSession = [&] {
    size_t count = 0;
    const nlohmann::json polls = Requests("/channel/poll2");
    for (const nlohmann::json& poll : polls) count += poll.value("body", "").find(lostSession) != std::string::npos;
    return count;
  };
  const size_t pollsAtLoss = pollsOfLostSession();
  ASSERT_TRUE(WaitUntil([&] { return client.PollRepliesHandled() >= handledBefore + 5; }));

  std::string message;
  client.Reconnect(&message, client.GetStatus());
  EXPECT_EQ(message, kLoggedIn);
  PostEvent("{\"type\":\"message\",\"from\":\"2001\",\"text\":\"back\"}");
  ASSERT_TRUE(log.WaitFor([&] { return !log.chats.empty(); }));
  EXPECT_EQ(log.FirstChatContent(), "back");
  EXPECT_EQ(pollsOfLostSession(), pollsAtLoss);
}

TEST_F(WebQQClientSim, KickedThenReconnectedFromTheHandlerKeepsFiveChains) {
  AddAccount();
  EventLog log;  // outlives the client, whose chains call it
  WebQQClient client(SimServiceAddresses());
  std::atomic<int> reconnects{0};
  log.onStatus = [&](const StatusNotice& notice) {
    if (notice.code != 121) return;
    std::string message;
    client.Reconnect(&message, client.GetStatus());  // on the poll thread, as the application does
    ++reconnects;
    log.changed.notify_all();
  };
  LogIn(client, log);
  // The kick's reply comes after the other chains' 121, yet the handler hears it first.
  SimPost("/__sim/kick", "{\"late\":0.5}");
  ASSERT_TRUE(log.WaitFor([&] { return reconnects > 0; }));
  ASSERT_TRUE(log.WaitFor([&] { return log.KickHeard(); }));
  {
    std::lock_guard<std::mutex> lock(log.mutex);
    EXPECT_EQ(log.statuses.front().code, 0);
  }
  // Every chain of the kicked session hears 121, but one new session is enough; once the
  // kicked chains have ended, all their replies have been handled.
  ASSERT_TRUE(WaitUntil([&] { return client.RunningPollChains() == 5; }));
  EXPECT_EQ(RequestCount("/channel/login2"), 2u);
  EXPECT_EQ(log.StatusCount(121), 1u);
  for (int round = 1; round <= 6; ++round) {  // a storm of lost logins, one after the other
    SimPost("/__sim/lose_session", "{}");
    ASSERT_TRUE(log.WaitFor([&] { return reconnects == round + 1; })) << round;
  }
  ASSERT_TRUE(WaitUntil([&] { return client.RunningPollChains() == 5; }));
  EXPECT_TRUE(client.IsOnline());
  EXPECT_EQ(RequestCount("/channel/login2"), 8u);
  EXPECT_EQ(log.StatusCount(121), 7u);
  PostEvent("{\"type\":\"message\",\"from\":\"2001\",\"text\":\"still here\"}");
  ASSERT_TRUE(log.WaitFor([&] { return !log.chats.empty(); }));
  EXPECT_EQ(log.FirstChatContent(), "still here");
}

TEST_F(WebQQClientSim, AKickLaterThanTheWaitIsStillReadAfterTheReconnect) {
  AddAccount();
  EventLog log;  // outlives the client, whose chains call it
  WebQQClient client(SimServiceAddresses());
  log.onStatus = [&](const StatusNotice& notice) {
    if (notice.code == 121) client.Reconnect(nullptr, client.GetStatus());
  };
  LogIn(client, log);
  // The reconnect comes first and retires the kicked chain, whose reply is on its way.
  SimPost("/__sim/kick", "{\"late\":1.8}");
  ASSERT_TRUE(log.WaitFor([&] { return log.KickHeard(); }));
  std::lock_guard<std::mutex> lock(log.mutex);
  EXPECT_EQ(log.statuses.front().code, 121);
}

TEST_F(WebQQClientSim, StopDuringLongPollsIsQuick) {
  SimPost("/__sim/poll_hold", "{\"seconds\":30}");
  AddAccount();
  EventLog log;
  auto client = std::make_unique<WebQQClient>(SimServiceAddresses());
  LogIn(*client, log);
  ASSERT_TRUE(WaitUntil([&] { return RequestCount("/channel/poll2") >= 5; }));  // five polls held
  const int64_t started = SteadyMilliseconds();
  client->Stop();
  EXPECT_LT(SteadyMilliseconds() - started, 15000);  // the polls were not sat out
  EXPECT_EQ(client->RunningPollChains(), 0u);
  EXPECT_FALSE(client->Login2(kStatusOnline));  // stopped for good
}

TEST_F(WebQQClientSim, ALostSessionIsReportedAndReconnectedOnce) {
  AddAccount();
  EventLog log;  // outlives the client, whose chains call it
  WebQQClient client(SimServiceAddresses());
  std::atomic<int> reconnects{0};
  log.onStatus = [&](const StatusNotice& notice) {
    if (notice.code != 121) return;
    client.Reconnect(nullptr, client.GetStatus());  // on the poll thread, as the application does
    ++reconnects;
  };
  LogIn(client, log);
  ASSERT_TRUE(WaitUntil([&] { return RequestCount("/channel/poll2") >= 5; }));  // five polls held
  const uint64_t handledBefore = client.PollRepliesHandled();
  SimPost("/__sim/lose_session", "{}");  // all five answer 121 together
  ASSERT_TRUE(WaitUntil([&] { return reconnects > 0 && client.PollRepliesHandled() >= handledBefore + 5; }));
  EXPECT_EQ(log.StatusCount(121), 1u);
  EXPECT_EQ(reconnects, 1);
  EXPECT_EQ(RequestCount("/channel/login2"), 2u);
  EXPECT_TRUE(client.IsOnline());
}

// Replies that land after the user went off line: the events in them are not handed on, and
// a 121 among them neither reaches the handler nor logs in again.
TEST_F(WebQQClientSim, NothingIsDeliveredOrReconnectedAfterGoingOffline) {
  struct Case {
    const char* name;
    std::function<void(WebQQClient&)> goOffline;
  };
  const Case cases[] = {
      {"logout", [](WebQQClient& client) { client.Logout(); }},
      {"change to offline", [](WebQQClient& client) { client.ChangeStatus(kStatusOffline); }},
  };
  for (const Case& c : cases) {
    SimPost("/__sim/reset", "{}");
    SimPost("/__sim/poll_hold", "{\"seconds\":60}");
    AddAccount();
    EventLog log;  // outlives the client, whose chains call it
    WebQQClient client(SimServiceAddresses());
    log.onStatus = [&](const StatusNotice& notice) {
      if (notice.code == 121) client.Reconnect(nullptr, client.GetStatus());
    };
    LogIn(client, log);
    PostEvent("{\"type\":\"message\",\"from\":\"2001\",\"text\":\"late\",\"hold\":true}");
    ASSERT_TRUE(WaitUntil([] { return SimGet("/__sim/held").value("count", 0) == 1; })) << c.name;
    ASSERT_TRUE(WaitUntil([&] { return RequestCount("/channel/poll2") >= 5; })) << c.name;
    SimPost("/__sim/logout_retcode", "{\"retcode\":121}");  // the four other polls answer 121
    const uint64_t handledBefore = client.PollRepliesHandled();
    c.goOffline(client);
    SimPost("/__sim/release", "{}");
    ASSERT_TRUE(WaitUntil([&] { return client.PollRepliesHandled() >= handledBefore + 5; })) << c.name;
    EXPECT_EQ(log.ChatCount(), 0u) << c.name;
    EXPECT_EQ(log.StatusCount(121), 0u) << c.name;
    EXPECT_EQ(RequestCount("/channel/login2"), 1u) << c.name;
    EXPECT_FALSE(client.IsOnline()) << c.name;
    client.Stop();
  }
}

// Shake, the session signature and the discussion list read the published tokens while
// another thread replaces the session again and again: run under AddressSanitizer and
// ThreadSanitizer natively. The channel and API servers do not answer, so those calls come
// back at once and every reconnect is a whole new login that replaces the session.
TEST_F(WebQQClientSim, SessionCallsWhileReconnecting) {
  AddAccount();
  ServiceAddresses addresses = SimServiceAddresses();
  for (std::string* role : {&addresses.channel, &addresses.api, &addresses.avatar}) *role = "http://127.0.0.1:1";
  WebQQClient client(addresses);
  ASSERT_EQ(client.Login("10001", "pw"), kLoggedIn);
  std::atomic<bool> reconnecting{true};
  std::vector<std::thread> callers;
  callers.emplace_back([&] {
    while (reconnecting) client.Shake("2001");
  });
  callers.emplace_back([&] {
    while (reconnecting) client.GetSessionSignature("3001", "2001");
  });
  callers.emplace_back([&] {
    std::vector<DiscussionEntry> discussions;
    while (reconnecting) client.LoadDiscussions(&discussions);
  });
  const std::string cookiesBefore = client.CookieStringB();
  // The sanitizers run natively; on Windows a refused connection takes about a second, so a
  // few rounds there only show that the calls still work.
#ifdef _WIN32
  const int kRounds = 5;
#else
  const int kRounds = 300;
#endif
  for (int i = 0; i < kRounds; ++i) {
    std::string message;
    client.Reconnect(&message, client.GetStatus());
    EXPECT_EQ(message, kLoggedIn);
  }
  reconnecting = false;
  for (std::thread& caller : callers) caller.join();
  EXPECT_NE(client.CookieStringB(), cookiesBefore);  // the session was replaced
}

// The service drops the session and the reconnect's login needs a captcha, which its user
// takes a while to type: meanwhile the window thread changes the status and logs out, and
// neither waits for the prompt. The user's last word stands: the reconnect logs in but does
// not take the channel back.
TEST_F(WebQQClientSim, StatusChangesGoOnWhileAReconnectWaitsForTheCaptcha) {
  AddAccount(",\"captcha\":true,\"captcha_code\":\"WXYZ\"");
  WaitingCaptchaPrompt prompt({"WXYZ"});
  EventLog log;  // outlives the client, whose chains call it
  WebQQClient client(SimServiceAddresses());
  client.SetCaptchaPrompt(&prompt);
  std::atomic<int> reconnects{0};
  std::string reconnectMessage;
  log.onStatus = [&](const StatusNotice& notice) {
    if (notice.code != 121) return;
    std::string message;
    client.Reconnect(&message, client.GetStatus());
    {
      std::lock_guard<std::mutex> lock(log.mutex);
      reconnectMessage = message;
    }
    ++reconnects;
    log.changed.notify_all();
  };
  LogIn(client, log);
  SimPost("/__sim/faults", "{\"path\":\"/channel/login2\",\"mode\":\"drop\",\"count\":1}");
  SimPost("/__sim/lose_session", "{}");
  ASSERT_TRUE(WaitUntil([&] { return prompt.Waiting(); }));

  {
    BackgroundCall changeStatus([&] { client.ChangeStatus(kStatusBusy); });
    EXPECT_TRUE(changeStatus.Finished()) << "the status change waited for the captcha";
    BackgroundCall logout([&] { client.Logout(); });
    EXPECT_TRUE(logout.Finished()) << "the logout waited for the captcha";
    if (!logout.Finished(0)) prompt.Answer("WXYZ");  // lets a failing test end
  }
  EXPECT_FALSE(client.IsOnline());
  prompt.Answer("WXYZ");
  ASSERT_TRUE(log.WaitFor([&] { return reconnects == 1; }));
  EXPECT_EQ(reconnectMessage, kLoggedIn);
  EXPECT_FALSE(client.IsOnline());
  const nlohmann::json statuses = Statuses();
  ASSERT_EQ(statuses.size(), 2u);  // the first login2 and the status change's; none by the reconnect
  EXPECT_EQ(statuses[1].value("status", ""), "busy");
  EXPECT_EQ(RequestCount("/login"), 2u);
}

TEST_F(WebQQClientSim, StopCancelsAPendingCaptchaPrompt) {
  AddAccount(",\"captcha\":true");
  WaitingCaptchaPrompt prompt;  // its user never answers
  WebQQClient client(SimServiceAddresses());
  client.SetCaptchaPrompt(&prompt);
  std::string result = "not returned";
  BackgroundCall login([&] { result = client.Login("10001", "pw"); });
  ASSERT_TRUE(WaitUntil([&] { return prompt.Waiting(); }));
  BackgroundCall stop([&] { client.Stop(); });
  const bool stopEnded = stop.Finished();
  const bool loginEnded = login.Finished();
  prompt.Answer("");  // lets a failing test end; a cancelled prompt stays cancelled
  EXPECT_TRUE(stopEnded) << "Stop waited for the captcha";
  EXPECT_TRUE(loginEnded) << "the login still waits for the captcha";
  EXPECT_TRUE(prompt.Cancelled());
  EXPECT_EQ(result, "取消");
  EXPECT_EQ(RequestCount("/login"), 0u);
}

// Many chains busy with messages while another thread logs in again, then a stop: run under
// ThreadSanitizer natively.
TEST_F(WebQQClientSim, MessagesWhileLoggingInAgainThenStop) {
  AddAccount();
  EventLog log;
  auto client = std::make_unique<WebQQClient>(SimServiceAddresses());
  LogIn(*client, log);
  std::atomic<bool> posting{true};
  std::thread poster([&] {
    for (int i = 0; posting; ++i) {
      SimPost("/__sim/events", "{\"type\":\"group_message\",\"group\":\"3001\",\"from\":\"2002\",\"text\":\"m" +
                                   std::to_string(i) + "\"}");
    }
  });
  std::thread relogin([&] {
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(client->Login("10001", "pw"), kLoggedIn);
      EXPECT_TRUE(client->Login2(kStatusOnline));
      const size_t chats = log.ChatCount();  // messages flow on the new chains first
      EXPECT_TRUE(WaitUntil([&] { return log.ChatCount() >= chats + 5; }));
    }
  });
  std::thread reader([&] {
    for (int i = 0; i < 200; ++i) {
      EXPECT_NE(client->CookieStringB(), "");
      client->GetAccountProfile();
      client->GetStatus();
    }
  });
  relogin.join();
  reader.join();
  ASSERT_TRUE(log.WaitFor([&] { return log.chats.size() >= 20; }));
  client->Stop();
  EXPECT_EQ(client->RunningPollChains(), 0u);  // every chain joined: no handler runs any more
  posting = false;
  poster.join();
}

}  // namespace
