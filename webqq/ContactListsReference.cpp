/*
 * Decodes the friend and group list replies by searching the reply text directly, with no index
 * built first. Each category and group is found by stepping a search position forward through the
 * reply. Each friend's markname, VIP flag and category are found by a fresh search from the
 * reply's start, keyed with that friend's uin text. Names pass through UnescapeUnicode, and a
 * missing friend nick or group name is filled from the number lookup.
 */
#include "webqq/ContactListsReference.h"

#include <algorithm>

#include "webqq/transport/TextCodec.h"

namespace {

std::string Name(const std::string& raw) { return UnescapeUnicode(raw); }

}  // namespace

void ReferenceDecodeFriendList(const std::string& reply, const NumberLookup& lookup, std::vector<FriendEntry>* friends,
                               std::vector<FriendCategory>* categories) {
  categories->clear();
  int64_t position = 0;
  // Each pass reads one category; the loop ends once TextBetween writes -1 back into position.
  while (position != -1) {
    std::string index = TextBetween(reply, "\"index\":", ",", position, &position);
    if (position == -1) break;
    // The sort and name searches start at the position just past the index key, so they take the
    // values that follow that index, and they leave position where it was.
    std::string sort = TextBetween(reply, "\"sort\":", ",", position);
    std::string name = TextBetween(reply, "\"name\":\"", "\"", position);
    categories->push_back({LeadingNumber(sort), LeadingNumber(index), Name(name),
                           CountCategoryMembers(LeadingNumber(index), reply)});
  }
  // Categories with equal sort keys stay in reply order. With the benchmark's categories (index c,
  // sort 30-c), index 29 comes first.
  std::stable_sort(categories->begin(), categories->end(),
                   [](const FriendCategory& a, const FriendCategory& b) { return a.sort < b.sort; });
  // In that example the front category has index 29, so a default category with index 0 and sort 0
  // is put in front of it.
  if (categories->empty() || categories->front().index != 0)
    categories->insert(categories->begin(), {0, 0, kDefaultCategoryName, CountCategoryMembers(0, reply)});

  friends->clear();
  position = 0;
  while (position != -1) {
    std::string uin = TextBetween(reply, "\",\"uin\":", "}", position, &position);
    if (position == -1) break;
    // Counts back from the returned position over the uin and the eight-character key to reach the
    // end of the nick value. When fewer than 8 characters remain, the nick is left empty.
    size_t match = size_t(position - 1) - uin.size() - 1 - 8;
    size_t nick = reply.rfind("\"nick\":\"", match >= 8 ? match - 8 : std::string::npos);
    FriendEntry entry;
    entry.uin = uin;
    if (nick != std::string::npos && match >= 8) entry.nick = Name(reply.substr(nick + 8, match - nick - 8));
    // Each of these three searches starts at the reply's start and includes the uin text, so every
    // friend rescans the whole reply.
    entry.markname = Name(TextBetween(reply, "\"uin\":" + uin + ",\"markname\":\"", "\""));
    entry.vip = IsVipText(TextBetween(reply, uin + ",\"is_vip\":", "}"));
    entry.category = LeadingNumber(TextBetween(reply, uin + ",\"categories\":", "}"));
    if (entry.nick.empty() && lookup) entry.nick = lookup(kNumberOfUin, uin);
    // A match with an empty uin is dropped, even though a lookup may already have run for it.
    if (!uin.empty()) friends->push_back(std::move(entry));
  }
  // Puts VIP friends first; each side keeps its reply order.
  std::stable_partition(friends->begin(), friends->end(), [](const FriendEntry& f) { return f.vip; });
}

void ReferenceDecodeGroupList(const std::string& reply, const NumberLookup& lookup, std::vector<GroupEntry>* groups) {
  groups->clear();
  int64_t position = 0;
  while (position != -1) {
    GroupEntry entry;
    entry.flag = TextBetween(reply, "\"flag\":", ",", position, &position);
    if (position == -1) break;
    entry.name = Name(TextBetween(reply, "\"name\":\"", "\"", position));
    // The name, gid and code searches start at the position just after the flag key, so they read
    // the fields that follow this group's flag.
    entry.gid = TextBetween(reply, "\"gid\":", ",", position);
    entry.code = TextBetween(reply, "\"code\":", "}", position);
    // The markname is found anywhere in the reply by the gid that comes before it.
    entry.markname = Name(TextBetween(reply, entry.gid + ",\"markname\":\"", "\""));
    if (entry.name.empty() && lookup) entry.name = lookup(kNumberOfGroupCode, entry.code);
    groups->push_back(std::move(entry));
  }
}
