/*
 * Fills template words in reply texts in two steps: LookUpTemplateValues asks the contact lookup
 * for the person's name, location and number, then ApplyTemplateValues replaces the words one
 * after another in a fixed order. FillReplyTemplates and its in-place form join the two, and
 * HoldsTemplateWord lets a caller skip texts with no word.
 */
#include "engine/ReplyTemplates.h"

#include <iterator>

#include "zuvo/platform/Text.h"

TemplateValues LookUpTemplateValues(const TemplateSources& sources, std::string_view message,
                                    const std::string& personUin, const std::string* qqNumber) {
  // Looked up whether or not the words occur, so what the service is asked does not depend
  // on the text.
  TemplateValues values{sources.nickname, std::string(message), {}, {}, {}};
  // Without a contacts source, name and location stay empty.
  if (sources.contacts) {
    values.name = sources.contacts->GetStrangerInfo(kStrangerNickname, personUin);
    values.location = sources.contacts->GetStrangerInfo(kStrangerLocation, personUin);
    if (!qqNumber) values.number = sources.contacts->LookupQQNumber(kNumberOfUin, personUin);
  }
  // A given number wins, and the number lookup above is skipped.
  if (qqNumber) values.number = *qqNumber;
  return values;
}

namespace {

// The words in the order they are replaced.
constexpr const char* kTemplateWords[] = {"[ZuvoName]", "[Kw]", "[Vn]", "[QName]", "[QLocation]", "[QQNumber]"};

}  // namespace

void ApplyTemplateValues(const TemplateValues& values, std::string* text) {
  const std::string_view kValues[] = {values.nickname, values.message,  kRobotVersionText,
                                      values.name,     values.location, values.number};
  static_assert(std::size(kValues) == std::size(kTemplateWords));
  // Each step searches the result of the earlier ones, so "[Q[Kw]" with message "Name]" becomes
  // "[QName]" and is then filled.
  for (size_t step = 0; step < std::size(kTemplateWords); ++step) {
    GbkReplaceAll(text, kTemplateWords[step], kValues[step], true);
  }
}

bool HoldsTemplateWord(std::string_view text) {
  // Every word starts with '[', so a text without one holds none.
  if (text.find('[') == std::string_view::npos) return false;  // most texts: one byte search
  for (const char* word : kTemplateWords) {
    if (GbkFind(text, word, 0, true) != std::string_view::npos) return true;
  }
  return false;
}

void FillReplyTemplatesInPlace(const TemplateSources& sources, std::string* text,
                               std::string_view message, const std::string& personUin,
                               const std::string* qqNumber) {
  ApplyTemplateValues(LookUpTemplateValues(sources, message, personUin, qqNumber), text);
}

std::string FillReplyTemplates(const TemplateSources& sources, std::string_view text,
                               std::string_view message, const std::string& personUin,
                               const std::string* qqNumber) {
  std::string result(text);
  FillReplyTemplatesInPlace(sources, &result, message, personUin, qqNumber);
  return result;
}
