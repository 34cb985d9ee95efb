// The contact trees of the main window as data: what each node shows and the value it keeps,
// built in one pass over the lists of the login or a refresh. The window only inserts them.
#pragma once
#include <string>
#include <vector>

#include "webqq/ContactLists.h"

enum class ContactNodeKind { kFolder, kFriend, kGroup, kDiscussion };

struct ContactTreeNode {
  std::string label;
  std::string value;  // category index + 1, a friend's uin, a group's code or a discussion's did
  ContactNodeKind kind = ContactNodeKind::kFolder;
  std::vector<ContactTreeNode> children;
};

// One folder per category, "name [count]"; each friend under its category's folder, under the
// first folder when no category has its index (and dropped when there is no folder at all).
std::vector<ContactTreeNode> BuildFriendTree(const std::vector<FriendCategory>& categories,
                                             const std::vector<FriendEntry>& friends);
// "我的QQ群 [n]" with the groups, then "讨论组 [n]" with the discussions; both always there.
std::vector<ContactTreeNode> BuildGroupTree(const std::vector<GroupEntry>& groups,
                                            const std::vector<DiscussionEntry>& discussions);
