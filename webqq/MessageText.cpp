/*
 * Builds the form body of a channel send request. The message text is escaped for two nested JSON
 * levels, its face placeholders become face elements, and a font element follows the text.
 * BuildSendRequest picks the path and form fields by message kind, then SessionBody adds the
 * client id and session id. ColorToHex, BoolToText, NewMessageId and FormJsonText each format a
 * single value for these and other forms.
 */
#include "webqq/MessageText.h"

#include <cstdio>
#include <vector>

#include "webqq/RequestForm.h"
#include "webqq/ServiceCodes.h"
#include "webqq/transport/TextCodec.h"
#include "zuvo/platform/Clock.h"
#include "zuvo/platform/Text.h"

namespace {

// The face numbers in the order the placeholders appear; an empty placeholder "[/]" ends the
// list. A placeholder that is not a number stays text (a face element must hold a number).
std::vector<std::string> FaceNumbers(const std::string& text) {
  std::vector<std::string> numbers;
  // TextBetween moves position past each placeholder it reads. The loop stops when it reports -1
  // or returns an empty placeholder, so faces after "[/]" stay text.
  int64_t position = 1;
  while (position != -1) {
    std::string value = TextBetween(text, "[/", "]", position, &position);
    if (value.empty()) break;
    if (IsDecimalDigits(value)) numbers.push_back(value);
  }
  return numbers;
}

// A piece of the content array, which travels as a JSON string: its quotes are escaped once
// more, then it is URL-encoded like the rest of the form.
std::string ContentJson(const std::string& json) {
  std::string escaped;
  for (char c : json) {
    // Only quotes are escaped here; every fragment passed in below is constant JSON with no
    // backslashes.
    if (c == '"') escaped += '\\';
    escaped += c;
  }
  return UrlEncode(escaped);
}

std::string FontElement(const ChatFont& font) {
  // Bold, italic and underline as 1 or 0, so bold alone gives "1,0,0".
  const std::string style = BoolToText(font.bold) + "," + BoolToText(font.italic) + "," + BoolToText(font.underline);
  // Only the constant fragments pass through ContentJson. The name, size and color are URL-encoded
  // as they are, so the size travels as the string "9" and the color as six hex digits.
  return ContentJson(R"(,["font",{"name":")") + UrlEncode(font.name) + ContentJson(R"(","size":")") +
         std::to_string(font.size) + ContentJson(R"(","style":[)" + style + R"(],"color":")") +
         ColorToHex(font.color) + ContentJson(R"("}])");
}

std::string SessionBody(RForm& form, const SendTokens& tokens) {
  // The tokens go into the form and are also passed to Body. The tests find r ending where
  // "&clientid=" begins.
  return form.Text("clientid", tokens.clientid).Text("psessionid", tokens.psessionid).Body(tokens.clientid, tokens.psessionid);
}

}  // namespace

std::string EscapeMessageText(const std::string& text) {
  std::string escaped = text;
  // Backslashes go first, so the backslashes added by the later replacements are not doubled
  // again. Each character gets one escape per JSON level: a backslash becomes four backslashes, a
  // quote becomes three backslashes and a quote, CRLF becomes \\n, and [br] becomes \\r.
  GbkReplaceAll(&escaped, "\\", "\\\\\\\\");
  GbkReplaceAll(&escaped, "\"", "\\\\\\\"");
  GbkReplaceAll(&escaped, "\r\n", "\\\\n");
  GbkReplaceAll(&escaped, "[br]", "\\\\r");
  // A face closes the current string element, adds the face array and opens a new string, with
  // quotes escaped for the outer level. "[/14]hi" thus yields an empty string, face 14 and "hi".
  // Repeated numbers do nothing more, because the first replacement is already global.
  for (const std::string& number : FaceNumbers(escaped))
    GbkReplaceAll(&escaped, "[/" + number + "]", "\\\",[\\\"face\\\"," + number + "],\\\"");
  return escaped;
}

std::string ColorToHex(int color) {
  char text[8];
  // Red is in the low byte, so 0xFF8000 gives red 00, green 80, blue FF and the text "0080FF". Six
  // digits and the terminator fit the buffer.
  std::snprintf(text, sizeof text, "%02X%02X%02X", color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
  return text;
}

std::string BoolToText(bool value) { return value ? "1" : "0"; }

// Four random digits and four zeros, for example "47120000".
std::string NewMessageId() { return std::to_string(RandomBetween(1000, 9999)) + "0000"; }

void ApplyFontDefaults(ChatFont* font) {
  // Only an empty name and a size of exactly 0 are replaced; other values pass unchecked.
  if (font->name.empty()) font->name = "宋体";
  if (font->size == 0) font->size = 9;
}

bool BuildSendRequest(int kind, const std::string& target, const std::string& text, const ChatFont& font,
                      const std::string& signature, const SendTokens& tokens, std::string* path, std::string* body) {
  const std::string escaped = EscapeMessageText(text);
  // ["text",["font",{...}]]; the temporary-session form encodes its text element in one piece.
  const std::string fontElement = FontElement(font);
  // The text becomes its own string element before the font element. The escaped text is
  // URL-encoded directly because its quotes already carry both levels of escaping.
  const std::string content =
      ContentJson(R"([")") + UrlEncode(escaped) + ContentJson(R"(")") + fontElement + ContentJson("]");
  const std::string sessionContent =
      ContentJson("[") + UrlEncode("\\\"" + escaped + "\\\"") + fontElement + ContentJson("]");
  RForm form;
  switch (kind) {
    // Value fields decode as JSON numbers and Text fields as strings, as the tests check. The
    // friend and temporary forms also carry fixed face values.
    case kKindFriend:
      *path = "/channel/send_buddy_msg2";
      form.Value("to", target).Value("face", "603").Text("content", content).Value("msg_id", NewMessageId());
      break;
    case kKindGroup:
      *path = "/channel/send_qun_msg2";
      form.Value("group_uin", target).Text("content", content).Value("msg_id", NewMessageId());
      break;
    case kKindTemporary:
      *path = "/channel/send_sess_msg2";
      form.Value("to", target).Text("group_sig", signature).Value("face", "561").Text("content", sessionContent);
      form.Value("msg_id", NewMessageId()).Value("service_type", "0");
      break;
    case kKindDiscussion:
      *path = "/channel/send_discu_msg2";
      form.Text("did", target).Text("content", content).Value("msg_id", NewMessageId());
      break;
    // An unknown kind returns before *path or *body is written.
    default:
      return false;
  }
  *body = SessionBody(form, tokens);
  return true;
}

std::string FormJsonText(const std::string& text) {
  std::string json;
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      json += '\\';
      json += char(c);
    } else if (c < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", c);
      json += escape;
    } else {
      json += char(c);
    }
  }
  return UrlEncode(json);
}
