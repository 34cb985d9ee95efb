/*
 * Turns the lists from a login or a refresh into the two contact trees. BuildFriendTree makes one
 * folder per category and hangs each friend under the folder whose value matches its category.
 * BuildGroupTree makes two fixed top nodes, with the groups under the first and the discussions
 * under the second. Both use two label helpers: one appends a bracketed count, the other puts a
 * mark name in front of the real name.
 */
#include "app/ContactTree.h"

#include <unordered_map>

namespace {

// Example: ("同学", 1) gives "同学 [1]".
std::string WithCount(const std::string& name, size_t count) {
  return name + " [" + std::to_string(count) + "]";
}

// "mark(name)" when the contact has a mark name.
std::string MarkedName(const std::string& markname, const std::string& name) {
  // An empty mark name shows the plain name alone, so a group with no mark name shows just "Fans".
  return markname.empty() ? name : markname + "(" + name + ")";
}

}  // namespace

std::vector<ContactTreeNode> BuildFriendTree(const std::vector<FriendCategory>& categories,
                                             const std::vector<FriendEntry>& friends) {
  std::vector<ContactTreeNode> tree;
  tree.reserve(categories.size());
  // Node value (index + 1) to its position; the first node with a value wins, as a search would.
  std::unordered_map<int64_t, size_t> folderOfValue;
  for (const FriendCategory& category : categories) {
    // Widened to 64 bits before the + 1, so the largest int index cannot overflow; index 3 gives
    // the value "4".
    const int64_t value = int64_t(category.index) + 1;
    folderOfValue.emplace(value, tree.size());
    tree.push_back({WithCount(category.name, size_t(category.memberCount)), std::to_string(value),
                    ContactNodeKind::kFolder, {}});
  }
  // With no folder to fall back to, every friend is dropped and the empty tree is returned.
  if (tree.empty()) return tree;
  for (const FriendEntry& entry : friends) {
    auto found = folderOfValue.find(int64_t(entry.category) + 1);
    // Example: a friend in category 7 with no folder of value 8 goes to tree[0], the first
    // category's folder.
    ContactTreeNode& folder = tree[found == folderOfValue.end() ? 0 : found->second];
    folder.children.push_back({MarkedName(entry.markname, entry.nick), entry.uin, ContactNodeKind::kFriend, {}});
  }
  return tree;
}

std::vector<ContactTreeNode> BuildGroupTree(const std::vector<GroupEntry>& groups,
                                            const std::vector<DiscussionEntry>& discussions) {
  // Two default nodes, so both top folders exist with an empty value even when both lists are
  // empty.
  std::vector<ContactTreeNode> tree(2);
  tree[0].label = WithCount("我的QQ群", groups.size());
  for (const GroupEntry& group : groups) {
    tree[0].children.push_back({MarkedName(group.markname, group.name), group.code, ContactNodeKind::kGroup, {}});
  }
  tree[1].label = WithCount("讨论组", discussions.size());
  for (const DiscussionEntry& discussion : discussions) {
    tree[1].children.push_back({discussion.name, discussion.did, ContactNodeKind::kDiscussion, {}});
  }
  return tree;
}
