// The robot engine's view of the WebQQ client: lookups, sending and friend-request answers go
// to the client; group codes and discussion names come from the lists loaded after login.
// Also the three event handlers that hand the client's events to the engine.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/RobotBinding.h"
#include "engine/RobotClient.h"
#include "engine/RobotEngine.h"
#include "webqq/WebQQClient.h"
#include "zuvo/platform/ThreadAnnotations.h"

class ClientBridge : public RobotClient {
 public:
  explicit ClientBridge(WebQQClient& client) : client_(client) {}

  // Any thread; a refresh of the lists replaces them whole.
  void SetContactLists(std::vector<GroupEntry> groups, std::vector<DiscussionEntry> discussions);

  std::string LookupQQNumber(int kind, const std::string& id) override;
  std::string GetStrangerInfo(int field, const std::string& uin) override;
  std::string FindGroupCode(const std::string& gid) override;
  std::string FindDiscussionName(const std::string& did) override;
  bool SendMessage(int kind, const std::string& target, const std::string& text, ChatFont& font,
                   const std::string& groupId) override;
  bool Shake(const std::string& uin) override;
  bool ReplyFriendRequest(int action, const std::string& account, const std::string& remark, int category,
                          const std::string& reason) override;
  std::string ReplyFriendRequestText(int action, const std::string& account, const std::string& remark,
                                     int category, const std::string& reason) override;

 private:
  WebQQClient& client_;
  Mutex listsMutex_;
  std::vector<GroupEntry> groups_ ZUVO_GUARDED_BY(listsMutex_);
  std::vector<DiscussionEntry> discussions_ ZUVO_GUARDED_BY(listsMutex_);
};

// The handlers to register with the client: each event goes to the engine bound at the time
// (none while unbound). `handleSessionStatus`, when set, gets every status event after the
// engine, outside the binding: it may wait for the window thread, which may itself be
// waiting in Bind for this poll thread to leave.
EventHandlers RobotEventHandlers(RobotBinding& binding,
                                 std::function<void(int code, const std::string& text)> handleSessionStatus = {});
