/*
 * Fetches the update endpoint's reply with one HTTP/1.0 GET over WinINet. FetchUpdateReply has
 * SplitUrl break the GBK address into scheme, host, port and path. It then opens a session, a
 * connection and a request in that order, each held by an InternetHandle, so they close in reverse
 * order when the function returns. It then sends the request, requires status 200 and reads the
 * body through ReadBody under a size cap. Every failure yields "", which ParseUpdateOffer refuses.
 */
#include "update/check/win32/UpdateFetch_win.h"

#include <windows.h>
#include <wininet.h>

#include "ui/WideText.h"

namespace {

// This is the User-Agent the New.dll test expects the simulator to see.
const wchar_t kUserAgent[] = L"Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
// Three short lines; anything far longer is not a reply worth showing in a message box.
const size_t kLongestReply = 64 * 1024;
// The same limit is set for connecting, sending and receiving.
const DWORD kStepTimeoutMs = 30000;

// Owns one WinINet handle and closes it once; a null handle is never closed, and copying is
// deleted so no handle is closed twice.
class InternetHandle {
 public:
  explicit InternetHandle(HINTERNET handle) : handle_(handle) {}
  ~InternetHandle() {
    if (handle_) InternetCloseHandle(handle_);
  }
  InternetHandle(const InternetHandle&) = delete;
  InternetHandle& operator=(const InternetHandle&) = delete;
  HINTERNET get() const { return handle_; }

 private:
  HINTERNET handle_;
};

struct UrlParts {
  INTERNET_SCHEME scheme = INTERNET_SCHEME_HTTP;
  std::wstring host;
  INTERNET_PORT port = 0;
  std::wstring pathAndQuery;
};

bool SplitUrl(const std::wstring& url, UrlParts* parts) {
  URL_COMPONENTSW components = {};
  components.dwStructSize = sizeof components;
  components.dwHostNameLength = 1;  // non-zero: point into `url`
  components.dwUrlPathLength = 1;
  components.dwExtraInfoLength = 1;
  if (!InternetCrackUrlW(url.c_str(), DWORD(url.size()), 0, &components)) return false;
  // Only web schemes are fetched; ftp or file addresses give false.
  if (components.nScheme != INTERNET_SCHEME_HTTP && components.nScheme != INTERNET_SCHEME_HTTPS) return false;
  parts->scheme = components.nScheme;
  parts->host.assign(components.lpszHostName, components.dwHostNameLength);
  parts->port = components.nPort;
  parts->pathAndQuery.assign(components.lpszUrlPath, components.dwUrlPathLength);
  // The query (extra info such as "?a=1") is kept after the path.
  parts->pathAndQuery.append(components.lpszExtraInfo, components.dwExtraInfoLength);
  // An address that cracks without a host name gives false.
  return !parts->host.empty();
}

bool ReadBody(HINTERNET request, std::string* body) {
  char buffer[8192];
  for (;;) {
    DWORD read = 0;
    if (!InternetReadFile(request, buffer, sizeof buffer, &read)) return false;
    // A successful read of 0 bytes is the end of the body.
    if (read == 0) return true;
    // The cap is checked before appending. Any body over 64 KiB, such as the tests' 10 MB reply,
    // gives false and is then discarded whole.
    if (body->size() + read > kLongestReply) return false;
    body->append(buffer, read);
  }
}

}  // namespace

std::string FetchUpdateReply(const std::string& address) {
  UrlParts url;
  if (!SplitUrl(GbkToWide(address), &url)) return std::string();
  InternetHandle session(InternetOpenW(kUserAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  if (!session.get()) return std::string();
  DWORD timeout = kStepTimeoutMs;
  for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT}) {
    // The results are not checked; an option that fails to set leaves WinINet's own timeout for
    // that step.
    InternetSetOptionW(session.get(), option, &timeout, sizeof timeout);
  }
  InternetHandle connection(
      InternetConnectW(session.get(), url.host.c_str(), url.port, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
  if (!connection.get()) return std::string();
  // A cached answer would hide a new version: every check asks the server itself.
  DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE |
                INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_NO_UI;
  // The port comes from the address as cracked, so HTTPS also needs this flag to run over TLS.
  if (url.scheme == INTERNET_SCHEME_HTTPS) flags |= INTERNET_FLAG_SECURE;
  const wchar_t* acceptTypes[] = {L"*/*", nullptr};
  InternetHandle request(HttpOpenRequestW(connection.get(), L"GET", url.pathAndQuery.c_str(), L"HTTP/1.0", nullptr,
                                          acceptTypes, flags, 0));
  // Sends no extra headers and no body.
  if (!request.get() || !HttpSendRequestW(request.get(), nullptr, 0, nullptr, 0)) return std::string();
  DWORD status = 0;
  DWORD statusSize = sizeof status;
  // The status is read as a number, so any answer other than 200 gives "" without reading the
  // body.
  if (!HttpQueryInfoW(request.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &statusSize, nullptr) ||
      status != 200) {
    return std::string();
  }
  std::string body;
  // A read failure or an oversize body discards whatever was already read.
  return ReadBody(request.get(), &body) ? body : std::string();
}
