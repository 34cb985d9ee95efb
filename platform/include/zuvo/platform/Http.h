// The raw HTTP request of the platform: WinHTTP's C API on Windows, libcurl elsewhere. It
// sends exactly the method, headers and body it is given and returns what came back; the
// service's rules (header block, cookies, time-out rule) are built on top of it once, for
// both systems. Safe to call from many threads at once; no state survives a call.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Lets another thread abandon requests: after Cancel, every request in flight with it ends
// within about a second and every later one fails at once, until Reset. CancelAfter does the
// same once its grace has passed, so that an answer already on its way is still read.
class HttpCancellation {
 public:
  void Cancel() { CancelAt(0); }
  void CancelAfter(int64_t milliseconds) { CancelAt(NowMilliseconds() + milliseconds); }
  void Reset() { deadline_ = kNever; }
  bool IsCancelled() const {
    const int64_t deadline = deadline_;
    return deadline != kNever && NowMilliseconds() >= deadline;
  }

 private:
  static constexpr int64_t kNever = INT64_MAX;
  static int64_t NowMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  }
  // An earlier deadline always wins: a grace never postpones a cancellation.
  void CancelAt(int64_t deadline) {
    int64_t current = deadline_;
    while (deadline < current && !deadline_.compare_exchange_weak(current, deadline)) {
    }
  }
  std::atomic<int64_t> deadline_{kNever};
};

struct RawHttpResponse;

// The largest body collected for a caller: the largest real reply, a 3,000-friend list, is
// about 0.9 MB. Beyond it a reply (an endless one, say) fails as no answer instead of taking
// all of a 32-bit process's memory. Bodies handed to a sink are not counted.
constexpr size_t kMostHttpBodyBytes = 16u << 20;

struct RawHttpRequest {
  std::string method = "GET";  // sent as given
  std::string url;             // absolute http:// or https:// address
  std::vector<std::pair<std::string, std::string>> headers;  // in order, after the library's own
  std::string body;
  int timeoutMilliseconds = -1;  // one value for resolve, connect, send and receive; -1 = library defaults
  bool followRedirects = true;
  HttpCancellation* cancellation = nullptr;  // may be null
  // When set, the body is handed over piece by piece as it arrives instead of being collected
  // in the response; `head` holds the final response's status and headers. Returning false
  // ends the request, which then fails. Called on the requesting thread.
  std::function<bool(const RawHttpResponse& head, std::string_view piece)> bodySink;
};

struct RawHttpResponse {
  int status = 0;
  std::string headers;  // the final response's header block: status line, then "Name: value" lines, CR LF
  std::string body;     // bytes as received (empty when the request had a body sink)
};

// False (and an empty response) when no answer came: bad address, no connection, time-out.
bool PerformRawHttpRequest(const RawHttpRequest& request, RawHttpResponse* response);

// True when an HTTP client can be created on this system (the start-up check).
bool HttpClientAvailable();
