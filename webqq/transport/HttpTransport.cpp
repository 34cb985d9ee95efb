/*
 * Builds a raw platform request with a fixed header block, sends it through PerformRawHttpRequest,
 * and returns the body together with the cookies from the reply's Set-Cookie lines. A failed
 * exchange yields an empty body and empty cookies, so an empty answer and no answer look the same
 * to callers.
 */
#include "webqq/transport/HttpTransport.h"

#include "webqq/transport/TextCodec.h"
#include "zuvo/platform/Http.h"
#include "zuvo/platform/Text.h"

namespace {

const char kUserAgent[] = "Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; Trident/5.0)";

RawHttpRequest RawRequestFor(const HttpRequest& request) {
  RawHttpRequest raw;
  // An empty method means GET; any other method is uppercased, so "post" goes out as POST.
  raw.method = request.method.empty() ? "GET" : GbkUpperAscii(request.method);
  raw.url = request.url;
  raw.body = request.bodyText;
  raw.timeoutMilliseconds = HttpTimeoutMilliseconds(request.timeoutSeconds);
  raw.followRedirects = !request.noRedirect;
  raw.cancellation = request.cancellation;
  if (!request.cookie.empty()) raw.headers.emplace_back("Cookie", request.cookie);
  // Every request, GET or POST, carries the same block, with its own address as Referer.
  raw.headers.emplace_back("Referer", request.url);
  raw.headers.emplace_back("Accept", "*/*");
  raw.headers.emplace_back("Accept-Language", "zh-cn");
  raw.headers.emplace_back("User-Agent", kUserAgent);
  raw.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
  return raw;
}

}  // namespace

int HttpTimeoutMilliseconds(int timeoutSeconds) {
  if (timeoutSeconds == -1) return -1;
  // 2147483 is the largest second count whose product with 1000 still fits an int: 2147483 * 1000
  // = 2147483000.
  if (timeoutSeconds >= 1 && timeoutSeconds <= 2147483) return timeoutSeconds * 1000;
  if (timeoutSeconds > 2147483) return 2147483647;  // more seconds than the milliseconds field holds
  // Zero and negatives other than -1 fall back to 15 seconds; for example, 0 and -2 both give
  // 15000.
  return 15000;
}

std::string CookiesFromHeaders(const std::string& headerBlock) {
  std::string cookies;
  for (std::string_view line : GbkSplit(headerBlock, "\r\n")) {
    if (GbkFind(line, "Set-Cookie") == std::string_view::npos) continue;
    // Takes the trimmed text between "Set-Cookie:" and the first ";"; a line with no ";" adds only
    // the separator.
    cookies.append(GbkTrim(TextBetweenQuoteMarked(line, "Set-Cookie:", ";"))).append("; ");
  }
  return cookies;
}

std::string PerformHttpRequest(const HttpRequest& request, std::string* receivedCookies) {
  RawHttpResponse response;
  bool answered = PerformRawHttpRequest(RawRequestFor(request), &response);
  if (receivedCookies) *receivedCookies = answered ? CookiesFromHeaders(response.headers) : std::string();
  return answered ? response.body : std::string();
}
