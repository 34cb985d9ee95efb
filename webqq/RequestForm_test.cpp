/*
 * Pins the exact bytes of every form body the client sends. The first test builds each request
 * shape with RForm, the way its caller does, and compares it with a fixed string. The second test
 * builds the four send bodies through BuildSendRequest. Their msg_id is random, so
 * WithMessageIdMasked replaces its digits with N before comparing. Any change to quoting, member
 * order or escaping shows up as a byte mismatch.
 */
#include "webqq/RequestForm.h"

#include <gtest/gtest.h>

#include "webqq/MessageText.h"
#include "webqq/transport/TextCodec.h"

namespace {

// These token values are shared by every case. kClientId lands both inside the JSON object and
// again in the trailing clientid form field.
constexpr char kClientId[] = "1234567";
constexpr char kSessionId[] = "ps01";
constexpr char kVfWebQQ[] = "vf01";

// Each request's form as its caller writes it, against the bytes the service has always been sent.
TEST(RequestForm, EveryRequestShapeKeepsItsBytes) {
  struct Case { const char* request; std::string body; const char* bytes; };
  // Text quotes its value and Value does not. So login2's psessionid, given through Value, appears
  // as an unquoted null, while the empty passwd_sig still gets its two quotes. Values that are
  // already URL-encoded, such as UrlEncode of [], nlk and mname, pass through untouched.
  const Case cases[] = {
      {"login2", RForm()
               .Text("status", "online")
               .Text("ptwebqq", "pt01")
               .Text("passwd_sig", "")
               .Text("clientid", kClientId)
               .Value("psessionid", "null")
               .Body(kClientId, "null"),
       "r=%7B%22status%22%3A%22online%22%2C%22ptwebqq%22%3A%22pt01%22"
       "%2C%22passwd_sig%22%3A%22%22%2C%22clientid%22%3A%221234567%22"
       "%2C%22psessionid%22%3Anull%7D&clientid=1234567&psessionid=null"},
      {"poll2", RForm()
               .Text("clientid", kClientId)
               .Text("psessionid", kSessionId)
               .Value("key", "0")
               .Value("ids", UrlEncode("[]"))
               .Body(kClientId, kSessionId),
       "r=%7B%22clientid%22%3A%221234567%22%2C%22psessionid%22%3A%22ps01%22%2C%22key%22%3A0"
       "%2C%22ids%22%3A%5B%5D%7D&clientid=1234567&psessionid=ps01"},
      {"get_user_friends2", RForm().Text("h", "hello").Text("hash", "HASH9").Text("vfwebqq", kVfWebQQ).Body(),
       "r=%7B%22h%22%3A%22hello%22%2C%22hash%22%3A%22HASH9%22%2C%22vfwebqq%22%3A%22vf01%22%7D"},
      {"get_group_name_list_mask2", RForm().Text("hash", "HASH9").Text("vfwebqq", kVfWebQQ).Body(),
       "r=%7B%22hash%22%3A%22HASH9%22%2C%22vfwebqq%22%3A%22vf01%22%7D"},
      {"set_long_nick2", RForm().Text("nlk", "sig%E5%AE%8B").Text("vfwebqq", kVfWebQQ).Body(),
       "r=%7B%22nlk%22%3A%22sig%E5%AE%8B%22%2C%22vfwebqq%22%3A%22vf01%22%7D"},
      {"allow_and_add2", RForm()
               .Value("account", "10001")
               .Value("gid", "2")
               .Text("mname", "hi%20%5C%22x%5C%22")
               .Text("vfwebqq", kVfWebQQ)
               .Body(),
       "r=%7B%22account%22%3A10001%2C%22gid%22%3A2%2C%22mname%22%3A%22hi%20%5C%22x%5C%22%22"
       "%2C%22vfwebqq%22%3A%22vf01%22%7D"},
      {"allow_added_request2", RForm().Value("account", "10001").Text("vfwebqq", kVfWebQQ).Body(),
       "r=%7B%22account%22%3A10001%2C%22vfwebqq%22%3A%22vf01%22%7D"},
      {"deny_added_request2", RForm()
               .Value("account", "10001")
               .Text("msg", "no%21")
               .Text("vfwebqq", kVfWebQQ)
               .Body(),
       "r=%7B%22account%22%3A10001%2C%22msg%22%3A%22no%21%22%2C%22vfwebqq%22%3A%22vf01%22%7D"},
  };
  // The request name is streamed so that a mismatch tells which shape changed.
  for (const Case& c : cases) EXPECT_EQ(c.body, c.bytes) << c.request;
}

// The message id is random: "N" stands for it.
std::string WithMessageIdMasked(std::string body) {
  // The search includes the encoded colon, so the digits start right after the key and run up to
  // the next encoded comma. In every expected body, msg_id is followed by another member.
  const std::string key = "%22msg_id%22%3A";
  const size_t start = body.find(key);
  if (start == std::string::npos) return body;
  const size_t digits = start + key.size();
  return body.replace(digits, body.find("%2C", digits) - digits, "N");
}

TEST(RequestForm, SendBodiesKeepTheirBytes) {
  // Every font field is set away from its default, so the expected bytes carry the name, size,
  // style flags and color inside the escaped content string.
  ChatFont font;
  font.name = "宋体";
  font.size = -3;  // taken as it is, sign and all
  font.bold = true;
  font.underline = true;
  font.color = 0xFF;
  struct Case { int kind; const char* bytes; };
  const Case cases[] = {
      {0, "r=%7B%22to%22%3A2001%2C%22face%22%3A603"
          "%2C%22content%22%3A%22%5B%5C%22%E4%BD%A0a%5C%5C%5C%22b%5C%22"
          "%2C%5B%5C%22font%5C%22%2C%7B%5C%22name%5C%22%3A%5C%22%E5%AE%8B%E4%BD%93%5C%22%2C%5C%22size%5C%22%3A%5C%22-3"
          "%5C%22%2C%5C%22style%5C%22%3A%5B1%2C0%2C1%5D%2C%5C%22color%5C%22%3A%5C%22FF0000%5C%22%7D%5D%5D%22"
          "%2C%22msg_id%22%3AN%2C%22clientid%22%3A%221234567%22"
          "%2C%22psessionid%22%3A%22ps01%22%7D&clientid=1234567&psessionid=ps01"},
      {1, "r=%7B%22group_uin%22%3A2001"
          "%2C%22content%22%3A%22%5B%5C%22%E4%BD%A0a%5C%5C%5C%22b%5C%22"
          "%2C%5B%5C%22font%5C%22%2C%7B%5C%22name%5C%22%3A%5C%22%E5%AE%8B%E4%BD%93%5C%22%2C%5C%22size%5C%22%3A%5C%22-3"
          "%5C%22%2C%5C%22style%5C%22%3A%5B1%2C0%2C1%5D%2C%5C%22color%5C%22%3A%5C%22FF0000%5C%22%7D%5D%5D%22"
          "%2C%22msg_id%22%3AN%2C%22clientid%22%3A%221234567%22"
          "%2C%22psessionid%22%3A%22ps01%22%7D&clientid=1234567&psessionid=ps01"},
      {2, "r=%7B%22to%22%3A2001%2C%22group_sig%22%3A%22sig%22%2C%22face%22%3A561"
          "%2C%22content%22%3A%22%5B%5C%22%E4%BD%A0a%5C%5C%5C%22b%5C%22"
          "%2C%5B%5C%22font%5C%22%2C%7B%5C%22name%5C%22%3A%5C%22%E5%AE%8B%E4%BD%93%5C%22%2C%5C%22size%5C%22%3A%5C%22-3"
          "%5C%22%2C%5C%22style%5C%22%3A%5B1%2C0%2C1%5D%2C%5C%22color%5C%22%3A%5C%22FF0000%5C%22%7D%5D%5D%22"
          "%2C%22msg_id%22%3AN%2C%22service_type%22%3A0%2C%22clientid%22%3A%221234567%22"
          "%2C%22psessionid%22%3A%22ps01%22%7D&clientid=1234567&psessionid=ps01"},
      {3, "r=%7B%22did%22%3A%222001%22"
          "%2C%22content%22%3A%22%5B%5C%22%E4%BD%A0a%5C%5C%5C%22b%5C%22"
          "%2C%5B%5C%22font%5C%22%2C%7B%5C%22name%5C%22%3A%5C%22%E5%AE%8B%E4%BD%93%5C%22%2C%5C%22size%5C%22%3A%5C%22-3"
          "%5C%22%2C%5C%22style%5C%22%3A%5B1%2C0%2C1%5D%2C%5C%22color%5C%22%3A%5C%22FF0000%5C%22%7D%5D%5D%22"
          "%2C%22msg_id%22%3AN%2C%22clientid%22%3A%221234567%22"
          "%2C%22psessionid%22%3A%22ps01%22%7D&clientid=1234567&psessionid=ps01"},
  };
  // Each kind is a MessageKind: friend, group, temporary (which takes the group_sig "sig") and
  // discussion. All four send the same text, which contains a quote to exercise escaping.
  for (const Case& c : cases) {
    std::string path, body;
    const SendTokens tokens{kClientId, kSessionId};
    // ASSERT ends the test at the first kind that BuildSendRequest refuses, so a refused kind is
    // never compared against its bytes.
    ASSERT_TRUE(BuildSendRequest(c.kind, "2001", "你a\"b", font, "sig", tokens, &path, &body));
    EXPECT_EQ(WithMessageIdMasked(body), c.bytes) << c.kind;
  }
}

}  // namespace
