#include "engine/ReplyTemplates.h"

#include "zuvo/platform/Text.h"

TemplateValues LookUpTemplateValues(const TemplateSources& sources, std::string_view message,
                                    const std::string& personUin, const std::string* qqNumber) {
  // Looked up whether or not the words occur, so what the service is asked does not depend
  // on the text.
  TemplateValues values{sources.nickname, std::string(message), {}, {}, {}};
  if (sources.contacts) {
    values.name = sources.contacts->GetStrangerInfo(kStrangerNickname, personUin);
    values.location = sources.contacts->GetStrangerInfo(kStrangerLocation, personUin);
    if (!qqNumber) values.number = sources.contacts->LookupQQNumber(kNumberOfUin, personUin);
  }
  if (qqNumber) values.number = *qqNumber;
  return values;
}

void ApplyTemplateValues(const TemplateValues& values, std::string* text) {
  struct WordValue {
    const char* word;
    std::string_view value;
  };
  const WordValue kSteps[] = {
      {"[ZuvoName]", values.nickname}, {"[Kw]", values.message},         {"[Vn]", kRobotVersionText},
      {"[QName]", values.name},        {"[QLocation]", values.location}, {"[QQNumber]", values.number},
  };
  for (const WordValue& step : kSteps) GbkReplaceAll(text, step.word, step.value, true);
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
