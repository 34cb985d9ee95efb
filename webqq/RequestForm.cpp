/*
 * Builds form bodies by appending URL-encoded JSON members to members_ as each Text or Value call
 * arrives, then wrapping them in encoded braces after "r=" when Body is called.
 */
#include "webqq/RequestForm.h"

namespace {

// The URL-encoded JSON punctuation the forms use.
constexpr std::string_view kOpen = "%7B", kClose = "%7D", kQuote = "%22", kColon = "%3A", kComma = "%2C";

}  // namespace

RForm& RForm::Text(std::string_view key, std::string_view value) {
  std::string quoted;
  quoted.append(kQuote).append(value).append(kQuote);
  return Value(key, quoted);
}

RForm& RForm::Value(std::string_view key, std::string_view value) {
  // A comma goes before every member except the first, so a form with no members still yields "r="
  // and an empty pair of braces.
  if (!members_.empty()) members_.append(kComma);
  members_.append(kQuote).append(key).append(kQuote).append(kColon).append(value);
  return *this;
}

std::string RForm::Body() const {
  std::string body = "r=";
  return body.append(kOpen).append(members_).append(kClose);
}

std::string RForm::Body(std::string_view clientid, std::string_view psessionid) const {
  std::string body = Body();
  return body.append("&clientid=").append(clientid).append("&psessionid=").append(psessionid);
}
