// The form bodies of the service's channel and API calls: "r=" and one JSON object,
// URL-encoded, followed on channel calls by the session's clientid and psessionid once more
// as form fields. Values go in as they travel: tokens and numbers as they are, texts through
// FormJsonText, so what a request sends reads as its list of members.
#pragma once

#include <string>
#include <string_view>

class RForm {
 public:
  RForm& Text(std::string_view key, std::string_view value);   // "key":"value"
  RForm& Value(std::string_view key, std::string_view value);  // "key":value (a number, null, an array)

  std::string Body() const;
  std::string Body(std::string_view clientid, std::string_view psessionid) const;

 private:
  std::string members_;  // URL-encoded, without the braces
};
