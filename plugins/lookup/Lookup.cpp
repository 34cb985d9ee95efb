/*
 * Recognises messages that start with the command prefix and answers them with a word's article
 * summary. ParseLookupCommand cuts out the word, and LookupWord fetches the search page from
 * `base`. LookupWord then picks the article path in one of two ways: a marked link on a
 * disambiguation page, or the lemma id otherwise. It then fetches the article and extracts its
 * description. LookupCommand sends the answer back to the message's origin through host function
 * 0. Every fetched page is converted from UTF-8 to the local code page before it is searched.
 */
#include "Lookup.h"

#include "webqq/transport/HttpTransport.h"
#include "webqq/transport/TextCodec.h"
#include "zuvo/platform/Clipboard.h"
#include "zuvo/platform/Text.h"

namespace {

constexpr std::string_view kCommand = "#百科";

std::string Fetch(std::string_view base, const std::string& path) {
  HttpRequest request;
  request.url = std::string(base) + path;
  return Utf8ToLocal(PerformHttpRequest(request));
}

}  // namespace

bool ParseLookupCommand(std::string_view content, std::string* word) {
  // A plain byte-prefix comparison, so a leading space, a full-width "＃" or a shorter text such as
  // "#百" does not match.
  if (content.substr(0, kCommand.size()) != kCommand) return false;
  *word = std::string(GbkTrim(content.substr(kCommand.size())));
  return true;
}

std::string LookupWord(std::string_view base, std::string_view word) {
  std::string page = Fetch(base, "/search/word?word=" + UrlEncode(word) + "&pic=1&sug=1&enc=utf8");
  std::string path;
  if (GbkFind(page, "多义词") != std::string_view::npos) {
    path = TextBetweenQuoteMarked(page, "_blank href=\"", "\"");
  } else {
    path = "/view/" + TextBetweenQuoteMarked(page, "logLemmaId = \"", "\"") + ".htm";
    // Only the direct lemma path is copied to the clipboard; the disambiguation branch leaves it
    // untouched.
    SetClipboardText(path);
  }
  std::string article = Fetch(base, path);
  if (GbkFind(article, "您所访问的页面不存在") != std::string_view::npos) return "百科尚未收录词条“" + std::string(word) + "”";
  return TextBetweenQuoteMarked(article, "Description\" content=\"", "\"");
}

int32_t LookupCommand(ZplGetHostFunction hostFunctions, std::string_view base, int32_t kind, const char* source,
                      const char* sender, const char* content) {
  std::string word;
  // A null or non-command content returns 0 before any request is made.
  if (!content || !ParseLookupCommand(content, &word)) return 0;
  std::string answer = LookupWord(base, word);
  auto sendMessage = reinterpret_cast<ZplApiSendMessageFunction>(hostFunctions(ZplApiSendMessage));
  return sendMessage(kind, source, sender, answer.c_str());
}
