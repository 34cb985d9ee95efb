/*
 * Tests the send-request text by decoding each body the way the service would: URL-decode the r
 * value, parse it as JSON, then parse its content string as JSON a second time. The cases cover
 * escaping, line breaks, face placeholders, and GBK characters whose trail bytes look like
 * notation. They also check the form fields of the four kinds and the small value formatters.
 */
#include "webqq/MessageText.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "zuvo/platform/Text.h"

namespace {

// Decodes %XX pairs and turns '+' into a space; other characters pass through.
std::string UrlDecode(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out += char(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i] == '+' ? ' ' : text[i];
    }
  }
  return out;
}

// The form value r, decoded the way the service decodes it: URL, then JSON.
nlohmann::json FormValueR(const std::string& body) {
  // The body starts with "r=", and r ends where the client id field begins.
  size_t end = body.find("&clientid=");
  // The parse runs without exceptions, so a malformed value comes back discarded and fails the
  // EXPECT below instead of aborting the test.
  nlohmann::json r = nlohmann::json::parse(UrlDecode(body.substr(2, end - 2)), nullptr, false);
  EXPECT_FALSE(r.is_discarded()) << body;
  return r;
}

// The content array inside r, decoded a second time.
nlohmann::json ContentOf(const std::string& body) {
  // content is a string inside r that holds the array, so it is parsed again. A missing key gives
  // an empty string, which fails to parse.
  nlohmann::json content = nlohmann::json::parse(FormValueR(body).value("content", ""), nullptr, false);
  EXPECT_FALSE(content.is_discarded()) << body;
  return content;
}

// Every request goes to target 2001 with signature "sig", so the tests can expect those values.
std::string Body(int kind, const std::string& text, ChatFont font = ChatFont()) {
  std::string path, body;
  EXPECT_TRUE(BuildSendRequest(kind, "2001", text, font, "sig", SendTokens{"1234567", "ps1"}, &path, &body));
  return body;
}

TEST(MessageText, TextSurvivesBothJsonLevels) {
  // elements lists the expected array entries before the font element; an entry starting with '#'
  // is a face.
  struct Case { const char* text; std::vector<std::string> elements; };  // GBK strings; "#14" is face 14
  const std::vector<Case> cases = {
      {"a\"b\\c\r\nd", {"a\"b\\c\nd"}},
      {"x[br]y", {"x\ry"}},
      {"[/14]hi", {"", "#14", "hi"}},
      {"a[/]b[/14]", {"a[/]b[/14]"}},            // the empty placeholder ends the face loop
      {"[/14]x[/]y[/14]", {"", "#14", "x[/]y", "#14", ""}},  // a face seen before it counts everywhere
      {"[/abc][/7]", {"[/abc]", "#7", ""}},       // not a number: stays text, the loop goes on
      {"宋体", {"宋体"}},
      // Trail bytes that look like notation: 擺 94 5B, 淺 9C 5C, 沒 9B 5D.
      {"淺\"", {"淺\""}},
      {"擺br][br]", {"擺br]\r"}},
      {"擺/14][/14]沒", {"擺/14]", "#14", "沒"}},
  };
  for (const Case& c : cases) {
    // Kinds 0 to 3 are friend, group, temporary and discussion, as the fields checked in
    // FormValueOfEachKind show. Each kind must give the same content.
    for (int kind : {0, 1, 2, 3}) {
      nlohmann::json content = ContentOf(Body(kind, c.text));
      SCOPED_TRACE(std::string(c.text) + " kind " + std::to_string(kind));
      // There is one more entry than expected elements, because the font element always comes
      // last.
      ASSERT_EQ(content.size(), c.elements.size() + 1);
      for (size_t i = 0; i < c.elements.size(); ++i) {
        const std::string& want = c.elements[i];
        if (want.size() > 1 && want[0] == '#') {
          EXPECT_EQ(content[i][0], "face");
          // JSON numbers compare as doubles, so the face number is converted with stod.
          EXPECT_EQ(content[i][1], std::stod(want.substr(1)));
        } else {
          EXPECT_EQ(content[i], GbkToUtf8(want));  // the service reads UTF-8
        }
      }
      EXPECT_EQ(content[c.elements.size()][0], "font");
    }
  }
}

TEST(MessageText, FormValueOfEachKind) {
  ChatFont font;
  font.name = "";
  font.size = 0;
  font.color = 0xFF8000;  // blue 255, green 128, red 0
  font.bold = true;
  ApplyFontDefaults(&font);
  EXPECT_EQ(font.name, "宋体");
  EXPECT_EQ(font.size, 9);

  nlohmann::json friendValue = FormValueR(Body(0, "hi", font));
  EXPECT_EQ(friendValue["to"], 2001);
  EXPECT_EQ(friendValue["face"], 603);
  EXPECT_EQ(friendValue["clientid"], "1234567");
  EXPECT_EQ(friendValue["psessionid"], "ps1");
  // msg_id is eight digits whose first four are at least 1000, so it is at least 10000000.
  EXPECT_GE(friendValue["msg_id"], 10000000);
  nlohmann::json fontElement = ContentOf(Body(0, "hi", font))[1][1];
  EXPECT_EQ(fontElement["name"], "\xE5\xAE\x8B\xE4\xBD\x93");
  EXPECT_EQ(fontElement["size"], "9");
  EXPECT_EQ(fontElement["color"], "0080FF");
  // style holds bold, italic and underline in that order; only bold was set.
  EXPECT_EQ(fontElement["style"][0], 1);
  EXPECT_EQ(fontElement["style"][1], 0);

  EXPECT_EQ(FormValueR(Body(1, "hi"))["group_uin"], 2001);
  nlohmann::json session = FormValueR(Body(2, "hi"));
  EXPECT_EQ(session["group_sig"], "sig");
  EXPECT_EQ(session["face"], 561);
  EXPECT_EQ(session["service_type"], 0);
  EXPECT_EQ(FormValueR(Body(3, "hi"))["did"], "2001");

  std::string path = "unchanged", body = "unchanged";
  // Kind 4 falls outside the switch, so the call fails and leaves body as it was.
  EXPECT_FALSE(BuildSendRequest(4, "1", "x", font, "", SendTokens(), &path, &body));
  EXPECT_EQ(body, "unchanged");
}

TEST(MessageText, ValueFormats) {
  // 0x0000FF holds red in the low byte, and red is printed first.
  EXPECT_EQ(ColorToHex(0x0000FF), "FF0000");
  EXPECT_EQ(ColorToHex(0xFF8000), "0080FF");
  EXPECT_EQ(BoolToText(true), "1");
  EXPECT_EQ(BoolToText(false), "0");
  // NewMessageId is random, so several samples check its fixed shape: eight characters, four
  // trailing zeros, and a first half of at least 1000.
  for (int i = 0; i < 50; ++i) {
    std::string id = NewMessageId();
    ASSERT_EQ(id.size(), 8u);
    EXPECT_EQ(id.substr(4), "0000");
    EXPECT_GE(std::stoi(id.substr(0, 4)), 1000);
  }
  const nlohmann::json value =
      nlohmann::json::parse("\"" + UrlDecode(FormJsonText("a\"b\\c&d%e+f\r\n宋")) + "\"", nullptr, false);
  EXPECT_EQ(value, "a\"b\\c&d%e+f\r\n\xE5\xAE\x8B");
}

}  // namespace
