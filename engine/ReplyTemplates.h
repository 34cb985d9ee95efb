// The template words of reply texts: robot nickname, the message answered, the version and
// facts about the person answered, looked up through the client on every call.
#pragma once

#include <string>
#include <string_view>

#include "engine/RobotClient.h"

// The robot's version: the [Vn] template, the windows, the update check, and the release
// package's name (tools/release reads it here).
inline constexpr const char* kRobotVersionText = "V2.0.83";

struct TemplateSources {
  std::string nickname;
  ContactLookup* contacts = nullptr;
};

// What the template words stand for in one reply: each value is looked up once and can then
// fill any number of texts.
struct TemplateValues {
  std::string nickname, message, name, location, number;
};
TemplateValues LookUpTemplateValues(const TemplateSources& sources, std::string_view message,
                                    const std::string& personUin, const std::string* qqNumber);
// The words of FillReplyTemplates replaced in `text`, in the same order and the same way.
void ApplyTemplateValues(const TemplateValues& values, std::string* text);
// True when `text` holds one of the words as the filling finds them; a text without one is
// left as it is by the filling.
bool HoldsTemplateWord(std::string_view text);

// Replaces "[ZuvoName]", "[Kw]", "[Vn]", "[QName]", "[QLocation]", "[QQNumber]" in that order,
// ignoring ASCII case, each over the previous result. `qqNumber` null (chat form) looks the
// number up from `personUin`; the friend-request form passes the request's account.
std::string FillReplyTemplates(const TemplateSources& sources, std::string_view text,
                               std::string_view message, const std::string& personUin,
                               const std::string* qqNumber);
// The same over `text` itself, for the large combined thesaurus text.
void FillReplyTemplatesInPlace(const TemplateSources& sources, std::string* text,
                               std::string_view message, const std::string& personUin,
                               const std::string* qqNumber);
