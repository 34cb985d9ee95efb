// The friend, group and discussion lists, number lookups through UinBook, stranger
// information and the own signature line.
#include "webqq/ContactLists.h"
#include "webqq/MessageText.h"
#include "webqq/RequestForm.h"
#include "webqq/UinBookLink.h"
#include "webqq/WebQQClient.h"
#include "webqq/transport/TextCodec.h"

// Every contact API call goes to the API address through the shared channel call.
std::string WebQQClient::ApiCall(const std::string& pathAndQuery, const std::string& body, int timeoutSeconds) const {
  return ChannelCall(pathAndQuery, body, timeoutSeconds, addresses_.api);
}

// The cookie name is looked up with its leading space, the same form the jar stores.
std::string WebQQClient::ListHash() const {
  return FriendListHash(GetAccountProfile().qq, GetCookie(CurrentSession()->jar, " ptwebqq"));
}

// The lambda captures this, so the lookup must not be used after the client is gone.
NumberLookup WebQQClient::Lookup() {
  return [this](int kind, const std::string& id) { return LookupQQNumber(kind, id); };
}

bool WebQQClient::LoadFriends(std::vector<FriendEntry>* friends, std::vector<FriendCategory>* categories) {
  // The reply is converted to GBK before decoding, because DecodeFriendList expects GBK text.
  const std::string reply = Utf8ToLocal(ApiCall(
      "/api/get_user_friends2",
      RForm().Text("h", "hello").Text("hash", ListHash()).Text("vfwebqq", CurrentSession()->tokens.vfwebqq).Body()));
  // An empty reply returns false and leaves both output vectors untouched.
  if (reply.empty()) return false;
  DecodeFriendList(reply, Lookup(), friends, categories);
  return true;
}

bool WebQQClient::LoadGroups(std::vector<GroupEntry>* groups) {
  const std::string reply = Utf8ToLocal(ApiCall(
      "/api/get_group_name_list_mask2",
      RForm().Text("hash", ListHash()).Text("vfwebqq", CurrentSession()->tokens.vfwebqq).Body()));
  if (reply.empty()) return false;
  DecodeGroupList(reply, Lookup(), groups);
  return true;
}

bool WebQQClient::LoadDiscussions(std::vector<DiscussionEntry>* discussions) {
  const std::shared_ptr<const ClientSession> session = CurrentSession();  // keeps the tokens alive
  const LoginTokens& tokens = session->tokens;
  const std::string reply = Utf8ToLocal(ApiCall("/api/get_discus_list?clientid=" + tokens.clientid + "&psessionid=" +
                                                tokens.psessionid + "&vfwebqq=" + tokens.vfwebqq + "&t=" + TimeStamp()));
  if (reply.empty()) return false;
  DecodeDiscussionList(reply, discussions);
  return true;
}

// Looks in the shared UinBook cache first. On a miss, a uin is asked as type 1, and a group code
// or session group code as type 4. Any other kind returns the id unchanged, without a request. The
// answer is stored in the cache under the id, so later calls for the same id make no request.
std::string WebQQClient::LookupQQNumber(int32_t kind, const std::string& id) {
  UinBookLink& book = UinBookLink::Shared();
  std::string known = book.NumberOf(id);
  if (!known.empty()) return known;
  const char* type = kind == kNumberOfUin ? "1" : (kind == kNumberOfGroupCode || kind == kNumberOfSessionGroupCode) ? "4" : nullptr;
  if (!type) return id;  // a discussion id is its own number
  // Uses an explicit 20-second timeout, and the reply is read without GBK conversion.
  const std::string reply = ApiCall("/api/get_friend_uin2?tuin=" + id + "&verifysession=&type=" + type +
                                        "&code=&vfwebqq=" + CurrentSession()->tokens.vfwebqq + "&t=" + TimeStamp(),
                                    "", 20);
  std::string number = TextBetween(reply, "\"account\":", ",");
  book.Remember(number, id);
  return number;
}

// kind chooses what comes back: the nickname, the location (country, province and city joined with
// no separator), or the whole reply for any other kind.
std::string WebQQClient::GetStrangerInfo(int32_t kind, const std::string& uin) {
  const std::string reply = Utf8ToLocal(ApiCall("/api/get_stranger_info2?tuin=" + uin + "&verifysession=&gid=0&code=&vfwebqq=" +
                                                CurrentSession()->tokens.vfwebqq + "&t=" + TimeStamp()));
  if (kind == kStrangerNickname) return TextBetween(reply, "nick\":\"", "\"");
  if (kind == kStrangerLocation) {
    return TextBetween(reply, "country\":\"", "\"") + TextBetween(reply, "province\":\"", "\"") +
           TextBetween(reply, "city\":\"", "\"");
  }
  return reply;
}

void WebQQClient::SetOwnLongNick(const std::string& text) {
  // Sent as a JSON string, URL-encoded as UTF-8 like every other form value, so that a quote,
  // "&" or "%" cannot break the request and the service reads the characters it was sent.
  ApiCall("/api/set_long_nick2",
          RForm().Text("nlk", FormJsonText(text)).Text("vfwebqq", CurrentSession()->tokens.vfwebqq).Body());
}
