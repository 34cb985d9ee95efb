/*
 * Tests the transport in two ways. Plain tests cover the time-out rule, cookie extraction and
 * unreachable addresses. A fixture drives a simulator through its /__sim control paths: each test
 * resets it, sends real requests, and inspects the simulator's request log with LastRequestTo and
 * HeaderLine. Faults such as delayed answers are armed on a path before the request that should
 * meet them.
 */
#include "webqq/transport/HttpTransport.h"

#include <gtest/gtest.h>

#include "SimControl.h"
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "zuvo/platform/Clock.h"
#include "zuvo/platform/File.h"
#include "zuvo/platform/Http.h"
#include "zuvo/platform/Process.h"

namespace {

TEST(HttpTransport, TimeOutRule) {
  struct Case { int seconds; int milliseconds; };
  // {2147483647, 2147483647} checks the clamp: past 2147483 seconds the result saturates at the
  // int maximum instead of overflowing.
  const Case cases[] = {{0, 15000}, {-1, -1}, {-2, 15000}, {1, 1000}, {65, 65000}, {20, 20000},
                        {2147483647, 2147483647}};
  for (const Case& c : cases) EXPECT_EQ(HttpTimeoutMilliseconds(c.seconds), c.milliseconds) << c.seconds;
  EXPECT_EQ(HttpRequest().timeoutSeconds, 0);  // an omitted time-out is the 15-second one
}

TEST(HttpTransport, ReceivedCookiesFollowTheSetCookieLines) {
  struct Case { const char* headers; const char* cookies; };
  const Case cases[] = {
      {"HTTP/1.1 200 OK\r\nSet-Cookie: a=1; PATH=/\r\nSet-Cookie: b=2; DOMAIN=qq.com\r\n", "a=1; b=2; "},
      {"HTTP/1.1 200 OK\r\nSet-Cookie: lonely=1\r\n", "; "},  // no ";" after the value
      {"HTTP/1.1 200 OK\r\nSet-Cookie:   spaced=1  ; x\r\n", "spaced=1; "},
      {"HTTP/1.1 200 OK\r\nset-cookie: lower=1; x\r\n", ""},  // the line test is exact in case
      {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(CookiesFromHeaders(c.headers), c.cookies) << c.headers;
}

TEST(HttpTransport, NoAnswerGivesEmptyBodyAndCookies) {
  std::string cookies = "stale";
  HttpRequest request;
  // Nothing answers on loopback port 1, so the exchange fails and the stale cookie text must be
  // cleared rather than left in place.
  request.url = "http://127.0.0.1:1/nothing-listens-here";
  request.timeoutSeconds = 2;
  EXPECT_EQ(PerformHttpRequest(request, &cookies), "");
  EXPECT_EQ(cookies, "");
  request.url = "not an address";
  // A malformed address also gives an empty body; this call passes no cookie out-parameter.
  EXPECT_EQ(PerformHttpRequest(request), "");
}

}  // namespace

namespace {

// Waits until the simulator has received a request to `path`; the deadline only stops a hung
// test.
void WaitForRequestTo(const std::string& path) {
  const int64_t deadline = SteadyMilliseconds() + 30000;
  // Polls every 10 ms while the log filtered to that path is still empty.
  while (SimGet("/__sim/requests?path=" + path).size() == 0 && SteadyMilliseconds() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

nlohmann::json LastRequestTo(const nlohmann::json& log, const std::string& path) {
  // Walks the log backwards so the most recent matching record wins; with no match it returns null
  // JSON, which callers test with is_null().
  for (size_t i = log.size(); i-- > 0;) {
    if (log[i].value("path", "") == path) return log[i];
  }
  return nullptr;
}

// The value of the first header line of that name, and how many lines carry it.
std::pair<std::string, int> HeaderLine(const nlohmann::json& record, const std::string& name) {
  std::pair<std::string, int> found{"", 0};
  for (const nlohmann::json& line : record.value("header_lines", nlohmann::json::array())) {
    if (line[0] != name) continue;
    // Every matching line is counted, so a header sent twice shows up as a count of 2, not just
    // its first value.
    if (found.second++ == 0) found.first = line[1].get<std::string>();
  }
  return found;
}

class HttpTransportSim : public testing::Test {
 protected:
  void SetUp() override {
    base = SimBaseUrl();
    // Without a simulator address the fixture fails instead of skipping.
    if (base.empty()) GTEST_FAIL() << "ZUVO_SIM_URL is not set: run through tools/with-sim";
    // Clears the request log left by earlier tests, so one test's records cannot satisfy another
    // test's lookups.
    SimPost("/__sim/reset", "{}");
  }
  std::string base;
};

TEST_F(HttpTransportSim, MethodAndTheFixedHeaderBlockOnEveryRequest) {
  struct Case { const char* method; const char* body; const char* cookie; const char* sentMethod; };
  const Case cases[] = {
      {"post", "r=%7B%7D&clientid=1", "pt2gguin=o1; uin=o1", "POST"},
      {"", "", "", "GET"},
      {"get", "", "a=b", "GET"},
  };
  for (const Case& c : cases) {
    HttpRequest request;
    // A percent-encoded query checks that the URL goes out unaltered, and the same URL must come
    // back once as Referer.
    request.url = base + "/probe?x=1&y=%E5%AE%8B";
    request.method = c.method;
    request.bodyText = c.body;
    request.cookie = c.cookie;
    PerformHttpRequest(request);
    nlohmann::json record = LastRequestTo(SimGet("/__sim/requests?path=/probe"), "/probe");
    SCOPED_TRACE(std::string("method \"") + c.method + "\"");
    EXPECT_EQ(record["method"], c.sentMethod);
    EXPECT_EQ(record["query"], "x=1&y=%E5%AE%8B");
    EXPECT_EQ(record["body"], c.body);
    EXPECT_EQ(HeaderLine(record, "Referer"), std::make_pair(request.url, 1));
    EXPECT_EQ(HeaderLine(record, "Accept"), std::make_pair(std::string("*/*"), 1));
    EXPECT_EQ(HeaderLine(record, "Accept-Language"), std::make_pair(std::string("zh-cn"), 1));
    EXPECT_EQ(HeaderLine(record, "User-Agent").first, "Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; Trident/5.0)");
    EXPECT_EQ(HeaderLine(record, "Content-Type").first, "application/x-www-form-urlencoded");
    // The Cookie header appears exactly once when a cookie is set, and not at all when the cookie
    // is empty.
    EXPECT_EQ(HeaderLine(record, "Cookie"), std::make_pair(std::string(c.cookie), *c.cookie ? 1 : 0));
    // No Expect header may be sent, even for the POST with a body.
    EXPECT_EQ(HeaderLine(record, "Expect").second, 0);
  }
}

TEST_F(HttpTransportSim, RedirectOffReadsTheRedirectsOwnCookies) {
  HttpRequest request;
  // Three cookie parameters; the last has no ";" after its value, so it adds only "; " to the
  // received text.
  request.url = base + "/__sim/redirect?cookie=a%3D1%3B%20PATH%3D%2F&cookie=b%3D2%3B%20DOMAIN%3Dqq.com&cookie=c%3D3";
  request.noRedirect = true;
  std::string cookies;
  EXPECT_EQ(PerformHttpRequest(request, &cookies), "moved\n");
  EXPECT_EQ(cookies, "a=1; b=2; ; ");
  // With redirects off, the target path never reaches the simulator's log.
  EXPECT_TRUE(LastRequestTo(SimGet("/__sim/requests"), "/redirect_target").is_null());

  // Followed, the target is fetched, and only the final answer's cookies remain.
  request.noRedirect = false;
  std::string body = PerformHttpRequest(request, &cookies);
  // The followed target's answer contains 404 and has no Set-Cookie lines, so the cookie text
  // comes back empty.
  EXPECT_NE(body.find("404"), std::string::npos);
  EXPECT_EQ(cookies, "");
  EXPECT_EQ(LastRequestTo(SimGet("/__sim/requests"), "/redirect_target")["method"], "GET");
}

TEST_F(HttpTransportSim, ADelayedAnswerEndsAtTheTimeOut) {
  // With a body too: the wait for the answer starts once the body went out.
  for (const char* body : {"", "r=%7B%7D"}) {
    // Arms a 30-second delay on /slow, far longer than the 2-second time-out set below.
    SimPost("/__sim/faults", R"({"path":"/slow","mode":"delay","count":1,"seconds":30})");
    HttpRequest request;
    request.url = base + "/slow";
    request.bodyText = body;
    request.method = *body ? "POST" : "GET";
    request.timeoutSeconds = 2;
    std::string cookies = "stale";
    int64_t start = SteadyMilliseconds();
    EXPECT_EQ(PerformHttpRequest(request, &cookies), "") << request.method;
    int64_t elapsed = SteadyMilliseconds() - start;
    EXPECT_GE(elapsed, 1900) << request.method;   // it did wait
    EXPECT_LT(elapsed, 15000) << request.method;  // and gave up long before the answer
    EXPECT_EQ(cookies, "");
  }
}

TEST_F(HttpTransportSim, ACancelledRequestEndsAtOnce) {
  SimPost("/__sim/faults", R"({"path":"/held","mode":"delay","count":1,"seconds":30})");
  HttpCancellation cancellation;
  HttpRequest request;
  request.url = base + "/held";
  request.timeoutSeconds = 60;
  request.cancellation = &cancellation;
  // The canceller waits until the simulator has logged the request, so Cancel hits a request in
  // flight rather than one not yet sent.
  std::thread canceller([&] {
    WaitForRequestTo("/held");
    cancellation.Cancel();
  });
  int64_t start = SteadyMilliseconds();
  EXPECT_EQ(PerformHttpRequest(request), "");
  EXPECT_LT(SteadyMilliseconds() - start, 15000);  // long before the answer
  canceller.join();
  EXPECT_EQ(PerformHttpRequest(request), "");  // stays cancelled until Reset
  cancellation.Reset();
  request.url = base + "/__sim/redirect";
  request.noRedirect = true;
  // After Reset the same object lets a request through, which the redirect's own body confirms
  // because noRedirect is on.
  EXPECT_EQ(PerformHttpRequest(request), "moved\n");
}

TEST_F(HttpTransportSim, AGraceLetsAnAnswerWithinItArriveAndEndsTheRest) {
  struct Case {
    double delaySeconds;
    int64_t graceMilliseconds;
    bool cancelAfterwards;  // a plain Cancel during the grace
    bool answered;
  };
  // Three cases: a 1 s answer inside a 20 s grace arrives; a 30 s answer outlasts a 0.5 s grace;
  // and a plain Cancel during a 20 s grace ends the request early.
  const Case cases[] = {{1, 20000, false, true}, {30, 500, false, false}, {30, 20000, true, false}};
  for (const Case& c : cases) {
    SimPost("/__sim/reset", "{}");  // a fresh request log for the wait below
    SimPost("/__sim/faults",
            R"({"path":"/held","mode":"delay","count":1,"seconds":)" + std::to_string(c.delaySeconds) + "}");
    HttpCancellation cancellation;
    HttpRequest request;
    request.url = base + "/held";
    request.timeoutSeconds = 60;
    request.cancellation = &cancellation;
    std::thread canceller([&] {
      WaitForRequestTo("/held");
      cancellation.CancelAfter(c.graceMilliseconds);
      if (c.cancelAfterwards) cancellation.Cancel();
    });
    const int64_t start = SteadyMilliseconds();
    EXPECT_EQ(PerformHttpRequest(request).empty(), !c.answered) << c.delaySeconds;
    if (!c.answered) {
      EXPECT_LT(SteadyMilliseconds() - start, 15000) << c.graceMilliseconds;  // long before the answer
    }
    canceller.join();
  }
}

TEST_F(HttpTransportSim, BodyBytesComeBackUntouched) {
  // Every byte value, NUL and CR LF included, base64 for the control call.
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes.push_back(char(i));
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string encoded;
  // Base64: each three bytes become four digits, and '=' pads a short last group; 256 bytes leave
  // one byte over, which gives two digits and "==".
  for (size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t n = uint8_t(bytes[i]) << 16 | (i + 1 < bytes.size() ? uint8_t(bytes[i + 1]) << 8 : 0) |
                 (i + 2 < bytes.size() ? uint8_t(bytes[i + 2]) : 0);
    encoded += kDigits[n >> 18 & 63];
    encoded += kDigits[n >> 12 & 63];
    encoded += i + 1 < bytes.size() ? kDigits[n >> 6 & 63] : '=';
    encoded += i + 2 < bytes.size() ? kDigits[n & 63] : '=';
  }
  SimPost("/__sim/update", R"({"package_base64":")" + encoded + R"("})");
  HttpRequest request;
  request.url = base + "/update/zuvo.zip";
  EXPECT_EQ(PerformHttpRequest(request), bytes);
}

// An endless reply would take all of a 32-bit process's memory: past the cap it is no answer.
TEST_F(HttpTransportSim, ABodyBeyondTheCapIsNoAnswer) {
  const std::string path = RunDirectory() + "/oversized.bin";
  // One byte past kMostHttpBodyBytes must turn the whole answer into an empty body.
  ASSERT_TRUE(ReplaceWholeFile(path, std::string(kMostHttpBodyBytes + 1, 'x')));
  ASSERT_TRUE(SimServePackageFile(path));
  HttpRequest request;
  request.url = base + "/update/zuvo.zip";
  EXPECT_EQ(PerformHttpRequest(request), "");
  RemoveFile(path);
}

TEST_F(HttpTransportSim, ManyThreadsAtOnce) {
  // Eight threads each send ten requests, and each thread uses its own cookie value, so any answer
  // or cookie text leaking between concurrent calls would show.
  const int kThreads = 8, kEach = 10;
  std::vector<std::thread> threads;
  std::atomic<int> answered{0};
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        HttpRequest request;
        request.url = base + "/__sim/redirect?cookie=t%3D" + std::to_string(t) + "%3B%20PATH%3D%2F";
        request.noRedirect = true;
        std::string cookies;
        // A request counts only when both the body and this thread's own cookie text match.
        if (PerformHttpRequest(request, &cookies) == "moved\n" && cookies == "t=" + std::to_string(t) + "; ")
          ++answered;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(answered, kThreads * kEach);
}

}  // namespace
