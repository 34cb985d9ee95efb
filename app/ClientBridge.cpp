/*
 * Forwards the robot engine's requests to the WebQQ client. Group-code and discussion-name lookups
 * are answered from lists held under listsMutex_, which SetContactLists replaces whole.
 * RobotEventHandlers builds the client's three event callbacks. Each holds a RobotBinding::Call
 * for the length of the engine call and skips the engine when none is bound.
 */
#include "app/ClientBridge.h"

void ClientBridge::SetContactLists(std::vector<GroupEntry> groups, std::vector<DiscussionEntry> discussions) {
  MutexLock lock(listsMutex_);
  // Both lists are moved in under one lock, so a reader sees either the old pair or the new one,
  // never a mix.
  groups_ = std::move(groups);
  discussions_ = std::move(discussions);
}

std::string ClientBridge::LookupQQNumber(int kind, const std::string& id) { return client_.LookupQQNumber(kind, id); }

std::string ClientBridge::GetStrangerInfo(int field, const std::string& uin) {
  return client_.GetStrangerInfo(field, uin);
}

std::string ClientBridge::FindGroupCode(const std::string& gid) {
  MutexLock lock(listsMutex_);
  // Linear search under the lock: the first match wins, and an unknown gid gives an empty string.
  for (const GroupEntry& group : groups_) {
    if (group.gid == gid) return group.code;
  }
  return "";
}

std::string ClientBridge::FindDiscussionName(const std::string& did) {
  MutexLock lock(listsMutex_);
  for (const DiscussionEntry& discussion : discussions_) {
    if (discussion.did == did) return discussion.name;
  }
  return "";
}

bool ClientBridge::SendMessage(int kind, const std::string& target, const std::string& text, ChatFont& font,
                               const std::string& groupId) {
  return client_.SendMessage(kind, target, text, font, groupId);
}

bool ClientBridge::Shake(const std::string& uin) { return client_.Shake(uin); }

bool ClientBridge::ReplyFriendRequest(int action, const std::string& account, const std::string& remark,
                                      int category, const std::string& reason) {
  // Success means the client returned non-empty text; the text itself is discarded.
  return !ReplyFriendRequestText(action, account, remark, category, reason).empty();
}

std::string ClientBridge::ReplyFriendRequestText(int action, const std::string& account, const std::string& remark,
                                                 int category, const std::string& reason) {
  return client_.ReplyFriendRequest(action, account, remark, category, reason);
}

EventHandlers RobotEventHandlers(RobotBinding& binding,
                                 std::function<void(int code, const std::string& text)> handleSessionStatus) {
  EventHandlers handlers;
  // The binding is captured by reference, so it has to outlive the client's use of these handlers.
  handlers.onChat = [&binding](const ChatEvent& event) {
    RobotBinding::Call call(binding);
    if (call.engine()) HandleChatEvent(*call.engine(), event.kind, event.source, event.sender, event.content);
  };
  handlers.onSystem = [&binding](const SystemNotice& notice) {
    RobotBinding::Call call(binding);
    if (call.engine()) HandleFriendRequest(*call.engine(), notice.account, notice.fromUin, notice.message);
  };
  handlers.onStatus = [&binding, handleSessionStatus](const StatusNotice& notice) {
    {
      RobotBinding::Call call(binding);
      if (call.engine()) HandleStatusEvent(*call.engine(), notice.code, notice.text);
    }
    if (handleSessionStatus) handleSessionStatus(notice.code, notice.text);
  };
  return handlers;
}
