/*
 * Checks both tree builders by flattening each tree to "label=value" lines and comparing them in
 * one go. Friends land under their category's folder or under the first folder, and the group tree
 * keeps both top nodes.
 */
#include "app/ContactTree.h"

#include <gtest/gtest.h>

namespace {

// Label and value of every node, children indented, for one comparison per tree.
std::vector<std::string> Flatten(const std::vector<ContactTreeNode>& tree) {
  std::vector<std::string> lines;
  for (const ContactTreeNode& top : tree) {
    lines.push_back(top.label + "=" + top.value);
    // Only two levels are shown, which is all either builder makes.
    for (const ContactTreeNode& child : top.children) lines.push_back("  " + child.label + "=" + child.value);
  }
  return lines;
}

TEST(ContactTree, FriendsGoUnderTheirCategoryAndStrangersUnderTheFirst) {
  // Indexes 0 and 3 give the folder values "1" and "4", so 小明 in category 3 goes under 同学.
  const std::vector<FriendCategory> categories = {{0, 0, "我的好友", 2}, {1, 3, "同学", 1}};
  const std::vector<FriendEntry> friends = {
      {3, "小明", "101", "", false},
      {0, "Ann", "102", "老板", false},
      {7, "无类", "103", "", false},  // no category has index 7
  };
  const std::vector<std::string> expected = {
      "我的好友 [2]=1", "  老板(Ann)=102", "  无类=103", "同学 [1]=4", "  小明=101",
  };
  EXPECT_EQ(Flatten(BuildFriendTree(categories, friends)), expected);
  // Without categories there is no first folder, so all three friends are dropped.
  EXPECT_TRUE(BuildFriendTree({}, friends).empty());
}

TEST(ContactTree, GroupTreeKeepsBothTopNodesWithTheirCounts) {
  EXPECT_EQ(Flatten(BuildGroupTree({}, {})), (std::vector<std::string>{"我的QQ群 [0]=", "讨论组 [0]="}));
  // The group's node value is its code ("4001"), not its gid; the group marked 书友 shows as
  // "书友(Club)".
  const std::vector<GroupEntry> groups = {{"", "Fans", "", "3001", "4001"}, {"", "Club", "书友", "3002", "4002"}};
  const std::vector<DiscussionEntry> discussions = {{"Chat", "6001"}};
  const std::vector<std::string> expected = {
      "我的QQ群 [2]=", "  Fans=4001", "  书友(Club)=4002", "讨论组 [1]=", "  Chat=6001",
  };
  EXPECT_EQ(Flatten(BuildGroupTree(groups, discussions)), expected);
}

}  // namespace
