// The client's handlers reach the engine bound at the time; status events go on to the
// session handling after the plug-ins, bound or not.
#include "app/ClientBridge.h"

#include <gtest/gtest.h>

#include "engine/EngineTestSupport.h"
#include "engine/FakeRobotClient.h"

namespace {

TEST(RobotEventHandlers, EventsReachTheBoundEngineAndStatusGoesOnToTheSession) {
  TestRunDirectory run;
  FakeRobotClient client;
  client.qqNumbers = {{"u1", "10001"}};
  MessageLog log;
  std::vector<std::string> seen;
  RobotHooks hooks;
  hooks.notifyPluginsStatus = [&seen](int code, const std::string&, bool) {
    seen.push_back("plugins " + std::to_string(code));
  };
  RobotEngine robot(run.path(), client, log, hooks);
  RobotBinding binding;
  EventHandlers handlers = RobotEventHandlers(binding, [&seen](int code, const std::string&) {
    seen.push_back("session " + std::to_string(code));
  });

  handlers.onChat(ChatEvent{0, "u1", "u1", "没人接"});
  handlers.onStatus(StatusNotice{121, ""});
  EXPECT_EQ(log.RowCount(), 0u);
  binding.Bind(&robot);
  handlers.onChat(ChatEvent{0, "u1", "u1", "你好"});
  handlers.onStatus(StatusNotice{0, "踢"});
  binding.Bind(nullptr);

  ASSERT_EQ(log.RowCount(), 1u);
  EXPECT_EQ(log.Rows()[0].content, "接收至：10001：内容：你好");
  EXPECT_EQ(seen, (std::vector<std::string>{"session 121", "plugins 0", "session 0"}));
}

}  // namespace
