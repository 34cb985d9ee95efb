// The engine against the simulator's package: ranges over several connections, pause and
// resume (also by a new engine, as after a restart), a changed package, a server without
// ranges, a package cut short and an address that does not answer.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <set>
#include <thread>

#include "SimControl.h"
#include "update/updater/DownloadEngine.h"
#include "update/updater/DownloadPlan.h"
#include "zuvo/platform/Clock.h"
#include "zuvo/platform/File.h"
#include "zuvo/platform/Http.h"
#include "zuvo/platform/Process.h"

namespace {

// Generous: it only stops a hung test.
constexpr int64_t kHungTestMs = 30000;

// Polls `done` every 10 ms and gives up once kHungTestMs has passed, so an engine that never
// reports turns into a failed expectation instead of a test that blocks.
bool WaitUntil(const std::function<bool()>& done) {
  const int64_t deadline = SteadyMilliseconds() + kHungTestMs;
  while (!done()) {
    if (SteadyMilliseconds() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// The same size and seed always give the same bytes, so a test can compare the downloaded file
// with a fresh copy; another seed starts from another state, so two packages of equal size still
// differ.
std::string Package(size_t size, int seed) {
  std::string bytes(size, '\0');
  uint32_t state = uint32_t(seed) * 2654435761u + 1;
  for (char& byte : bytes) {
    state = state * 1103515245u + 12345u;
    byte = char(state >> 24);
  }
  return bytes;
}

// Filled in from the engine's threads while the test thread polls it, hence the atomics;
// sizeBeforeFinish turns false only when a finish event comes before any size event.
struct EventLog {
  std::atomic<int64_t> size{-1};
  std::atomic<int> sizeEvents{0};
  std::atomic<bool> finished{false};
  std::atomic<bool> sizeBeforeFinish{true};
  std::atomic<int> failure{0};  // the failure event's value; 0 while none came
};

class DownloadEngineTest : public ::testing::Test {
 protected:
  // Each test gets the simulator reset and a folder of its own with a random name, so a target or
  // state file left by an earlier test or run cannot be resumed by mistake.
  void SetUp() override {
    ASSERT_FALSE(SimBaseUrl().empty()) << "run through tools/with-sim";
    SimPost("/__sim/reset", "{}");
    folder_ = RunDirectory() + "\\download" + std::to_string(RandomBetween(0, 1 << 30));
    ASSERT_TRUE(CreateFolderTree(folder_));
  }
  void TearDown() override { RemoveFolderTree(folder_); }

  DownloadTask Task(EventLog* log, const std::string& url = "") {
    DownloadTask task;
    task.url = url.empty() ? SimBaseUrl() + "/update/zuvo.zip" : url;
    task.targetPath = folder_ + "\\zuvo.zip";
    // The default pause of seconds between attempts would make the retrying cases slow; 100 ms
    // keeps them quick.
    task.settings.retryDelayMs = 100;
    task.onEvent = [log](int event, int64_t value) {
      if (event == kDownloadSizeKnown) {
        log->size = value;
        ++log->sizeEvents;
      } else if (event == kDownloadFinished) {
        if (log->sizeEvents == 0) log->sizeBeforeFinish = false;
        log->finished = true;
      } else if (event == kDownloadFailed) {
        log->failure = int(value);
      }
    };
    return task;
  }

  std::string Downloaded() {
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(folder_ + "\\zuvo.zip", &bytes));
    return bytes;
  }

  // The Range headers of the package's GET requests after `since`.
  static std::vector<std::string> RangesAsked(int64_t since = 0) {
    std::vector<std::string> ranges;
    // Only GETs after request number `since` count; a plain GET has no Range header and shows up
    // as an empty string.
    for (const auto& request : SimGet("/__sim/requests?path=/update/zuvo.zip&since=" + std::to_string(since))) {
      if (request["method"] == "GET") ranges.push_back(request["headers"].value("Range", ""));
    }
    return ranges;
  }

  // The number of the latest recorded request, 0 when none, used as `since` so that only the
  // requests that come after it are counted.
  static int64_t LastRequestSeq() {
    const auto requests = SimGet("/__sim/requests");
    return requests.empty() ? 0 : requests.back()["seq"].get<int64_t>();
  }

  std::string folder_;
};

TEST_F(DownloadEngineTest, FetchesEachRangeOverItsOwnConnection) {
  const std::string package = Package(200000, 1);
  ASSERT_TRUE(SimServePackage(package));
  EventLog log;
  DownloadEngine engine;
  DownloadTask task = Task(&log);
  // Four connections on 200000 bytes give four ranges of 50000 bytes each, and the header ends are
  // inclusive: the last is bytes=150000-199999.
  task.settings.connections = 4;
  ASSERT_TRUE(engine.AddTask(task));
  ASSERT_TRUE(WaitUntil([&] { return log.finished.load(); }));
  EXPECT_EQ(log.size, 200000);
  EXPECT_TRUE(log.sizeBeforeFinish);
  EXPECT_EQ(engine.BytesDone(), 200000);
  EXPECT_TRUE(Downloaded() == package);
  EXPECT_FALSE(PathExists(SavedDownloadPath(task.targetPath)));
  const std::vector<std::string> ranges = RangesAsked();
  EXPECT_EQ(std::set<std::string>(ranges.begin(), ranges.end()),
            (std::set<std::string>{"bytes=0-49999", "bytes=50000-99999", "bytes=100000-149999", "bytes=150000-199999"}));
  // A finished task has nothing to resume, so StopTask saves nothing and returns false.
  EXPECT_FALSE(engine.StopTask()) << "a finished task leaves no state";
}

// Pauses a slowly served download once some bytes are in; returns the state it saved.
SavedDownload PauseMidway(DownloadEngine* engine, const DownloadTask& task, int64_t size) {
  SavedDownload saved;
  // For a 300000-byte package this waits for more than 30000 bytes, which the rate-limited server
  // delivers well before the end.
  EXPECT_TRUE(WaitUntil([&] { return engine->BytesDone() > size / 10; }));
  EXPECT_TRUE(engine->StopTask());
  std::string text;
  EXPECT_TRUE(ReadWholeFile(SavedDownloadPath(task.targetPath), &text));
  EXPECT_TRUE(ParseSavedDownload(text, &saved));
  EXPECT_EQ(saved.size, size);
  EXPECT_GT(BytesDone(saved.ranges), 0);
  EXPECT_LT(BytesDone(saved.ranges), size);
  return saved;
}

TEST_F(DownloadEngineTest, ResumeGoesOnWithTheSameBytesAlsoInANewEngine) {
  const std::string package = Package(300000, 2);
  // The simulator sends at most 60000 bytes a second per answer, so the pause comes while every
  // range is still unfinished.
  ASSERT_TRUE(SimServePackage(package, 60000));
  EventLog log;
  DownloadTask task = Task(&log);
  task.settings.connections = 3;
  SavedDownload saved;
  {
    DownloadEngine engine;
    ASSERT_TRUE(engine.AddTask(task));
    saved = PauseMidway(&engine, task, 300000);
  }  // the program ended while paused

  // Taken before the resume, so the check below sees only the new engine's requests; the limit is
  // lifted so the resume ends quickly.
  const int64_t since = LastRequestSeq();
  ASSERT_TRUE(SimServePackage(package, 0));
  DownloadEngine engine;
  ASSERT_TRUE(engine.ResumeTask(task));
  ASSERT_TRUE(WaitUntil([&] { return log.finished.load(); }));
  EXPECT_TRUE(Downloaded() == package);
  std::set<std::string> expected;
  // A range that was cut off is asked again from start + done to end - 1, the inclusive last byte.
  for (const ByteRange& range : saved.ranges) {
    if (!RangeComplete(range))
      expected.insert("bytes=" + std::to_string(range.start + range.done) + "-" + std::to_string(range.end - 1));
  }
  const std::vector<std::string> asked = RangesAsked(since);
  EXPECT_EQ(std::set<std::string>(asked.begin(), asked.end()), expected) << "only what was missing, once";
  // The set comparison would hide a range asked twice; the equal counts catch it.
  EXPECT_EQ(asked.size(), expected.size());
  // Each asks on condition that the package is still the one of the pause.
  RawHttpRequest head;
  head.method = "HEAD";
  head.url = task.url;
  RawHttpResponse answer;
  ASSERT_TRUE(PerformRawHttpRequest(head, &answer));
  // Takes the ETag value from the raw header block, from after "ETag: " up to the next CR LF.
  const size_t etagAt = answer.headers.find("ETag: ");
  ASSERT_NE(etagAt, std::string::npos);
  const std::string etag = answer.headers.substr(etagAt + 6, answer.headers.find("\r\n", etagAt) - etagAt - 6);
  for (const auto& request : SimGet("/__sim/requests?path=/update/zuvo.zip&since=" + std::to_string(since))) {
    if (request["method"] == "GET") {
      EXPECT_EQ(request["headers"].value("If-Range", ""), etag);
    }
  }
}

// Another package, also one of the same size, is never resumed into the bytes of the first.
TEST_F(DownloadEngineTest, PackageChangedSincePauseIsFetchedAgainFromItsStart) {
  // One package of another size, which the saved size already rejects, and one of the same size
  // but another seed, which only the validator tells apart.
  const std::string changedPackages[] = {Package(250000, 4), Package(300000, 7)};
  for (const std::string& changed : changedPackages) {
    SCOPED_TRACE(changed.size());
    ASSERT_TRUE(SimServePackage(Package(300000, 3), 60000));
    EventLog log;
    DownloadTask task = Task(&log);
    task.settings.connections = 2;
    DownloadEngine engine;
    ASSERT_TRUE(engine.AddTask(task));
    PauseMidway(&engine, task, 300000);

    ASSERT_TRUE(SimServePackage(changed, 0));
    const int64_t since = LastRequestSeq();
    ASSERT_TRUE(engine.ResumeTask(task));
    ASSERT_TRUE(WaitUntil([&] { return log.finished.load(); }));
    EXPECT_EQ(log.size, int64_t(changed.size()));
    EXPECT_TRUE(Downloaded() == changed);
    // Two connections split the package in halves; for 250000 bytes that is bytes=0-124999 and
    // bytes=125000-249999.
    const std::string half = std::to_string(changed.size() / 2);
    const std::vector<std::string> asked = RangesAsked(since);
    EXPECT_EQ(std::set<std::string>(asked.begin(), asked.end()),
              (std::set<std::string>{"bytes=0-" + std::to_string(changed.size() / 2 - 1),
                                     "bytes=" + half + "-" + std::to_string(changed.size() - 1)}));
  }
}

// Servers as they are found: each either gives the package in a few requests, or the task
// ends with a failure the window can show, instead of asking again and again or going silent.
TEST_F(DownloadEngineTest, HostileServersGiveThePackageOrAFailure) {
  struct Case {
    const char* what;
    const char* serverFaults;  // for /__sim/update
    const char* path;          // of the package's address
    int failure;               // 0: the package arrives whole
  };
  // Case 0 means the engine has to fall back to a plain GET and still deliver the package; a
  // nonzero case names the DownloadFailure the event must carry.
  const Case cases[] = {
      {"HEAD refused", R"({"head":405})", "/update/zuvo.zip", 0},
      {"HEAD says the package is empty", R"({"head":"zero"})", "/update/zuvo.zip", 0},
      {"ranges advertised but ignored", R"({"ranges":"ignored"})", "/update/zuvo.zip", 0},
      {"a length beyond any package", R"({"length":1000000000000000})", "/update/zuvo.zip", kDownloadTooLarge},
      {"an empty package", R"({"length":0})", "/update/zuvo.zip", kDownloadEmpty},
      {"no package at the address", "{}", "/update/none.zip", kDownloadRefused},
  };
  const std::string package = Package(100000, 8);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SimPost("/__sim/reset", "{}");
    ASSERT_TRUE(SimServePackage(package));
    // The simulator answers an accepted fault setting with a body that contains "ok"; anything
    // else means the case would run against a healthy server.
    ASSERT_NE(SimPost("/__sim/update", c.serverFaults).find("\"ok\""), std::string::npos);
    EventLog log;
    DownloadEngine engine;
    DownloadTask task = Task(&log, SimBaseUrl() + c.path);
    task.settings.connections = 4;
    ASSERT_TRUE(engine.AddTask(task));
    if (!WaitUntil([&] { return log.finished || log.failure != 0; })) {
      ADD_FAILURE() << "neither the package nor a failure";
      continue;
    }
    EXPECT_EQ(log.failure, c.failure);
    EXPECT_EQ(log.finished, c.failure == 0);
    if (c.failure == 0) {
      EXPECT_TRUE(Downloaded() == package);
      EXPECT_EQ(log.size, int64_t(package.size()));
    } else {
      // Either no target file or an empty one passes, since the plain GET fallback truncates the
      // target to 0 before it fetches.
      EXPECT_LE(FileSize(task.targetPath), 0) << "nothing kept of a package that failed";
    }
    int heads = 0, gets = 0;
    for (const auto& request : SimGet("/__sim/requests?path=" + std::string(c.path)))
      ++(request["method"] == "HEAD" ? heads : gets);
    // A HEAD is repeated only when the request itself fails, not on an error status, so every case
    // sends exactly one.
    EXPECT_EQ(heads, 1);
    EXPECT_LE(gets, task.settings.connections + 1) << "ranges, then at most one plain GET";
    EXPECT_FALSE(engine.StopTask()) << "an ended task leaves no state";
  }
}

TEST_F(DownloadEngineTest, ServerWithoutRangesIsFetchedOverOneConnection) {
  // The update check's answer ignores ranges.
  RawHttpRequest request;
  request.url = SimBaseUrl() + "/GetNew.php";
  RawHttpResponse direct;
  ASSERT_TRUE(PerformRawHttpRequest(request, &direct));
  EventLog log;
  DownloadEngine engine;
  DownloadTask task = Task(&log, request.url);
  ASSERT_TRUE(engine.AddTask(task));
  ASSERT_TRUE(WaitUntil([&] { return log.finished.load(); }));
  EXPECT_EQ(Downloaded(), direct.body);
  EXPECT_EQ(log.size, int64_t(direct.body.size()));
  // The direct request above, the size query, then one request for the whole body.
  EXPECT_EQ(SimGet("/__sim/requests?path=/GetNew.php").size(), 3u);
}

TEST_F(DownloadEngineTest, PackageCutShortIsFetchedAgainFromWhereItStopped) {
  const std::string package = Package(100000, 5);
  ASSERT_TRUE(SimServePackage(package));
  // The size query, and then the connection's first answer, which ends halfway.
  SimPost("/__sim/faults", R"({"path":"/update/zuvo.zip","mode":"close","count":2})");
  EventLog log;
  DownloadEngine engine;
  DownloadTask task = Task(&log);
  task.settings.connections = 1;
  ASSERT_TRUE(engine.AddTask(task));
  ASSERT_TRUE(WaitUntil([&] { return log.finished.load(); }));
  EXPECT_TRUE(Downloaded() == package);
  const std::vector<std::string> asked = RangesAsked();
  // One connection on 100000 bytes asks for bytes=0-99999; the 50000 bytes that arrived were
  // flushed before the failure, so the retry starts at 50000.
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], "bytes=0-99999");
  EXPECT_EQ(asked[1], "bytes=50000-99999") << "the half that came is kept";
}

TEST_F(DownloadEngineTest, SlowServerShowsProgressBeforeTheWriteBufferFills) {
  ASSERT_TRUE(SimServePackage(Package(20000, 6), 4000));
  EventLog log;
  DownloadEngine engine;
  DownloadTask task = Task(&log);
  task.settings.connections = 1;
  // A buffer this large never fills, so only the 250 ms flush timer can make bytes count before
  // the end; at 4000 bytes a second the 20000 bytes take about five seconds.
  task.settings.writeBufferBytes = int64_t(1) << 30;
  ASSERT_TRUE(engine.AddTask(task));
  ASSERT_TRUE(WaitUntil([&] { return engine.BytesDone() > 0 || log.finished; }));
  EXPECT_FALSE(log.finished) << "bytes were counted only at the end";
}

TEST_F(DownloadEngineTest, AddressThatDoesNotAnswerReportsNothingAndStops) {
  EventLog log;
  DownloadEngine engine;
  // An address expected to refuse connections, so the HEAD request can never succeed.
  DownloadTask task = Task(&log, "http://127.0.0.1:9/update/zuvo.zip");
  task.settings.requestTimeoutMs = 500;
  ASSERT_TRUE(engine.AddTask(task));
  // StopTask comes right away, while the head request is still failing or waiting: no size is
  // known and ranges are not accepted, so there is nothing to save and no target file has been
  // opened.
  EXPECT_FALSE(engine.StopTask()) << "nothing to save";
  EXPECT_EQ(log.sizeEvents, 0);
  EXPECT_FALSE(log.finished);
  EXPECT_EQ(engine.BytesDone(), 0);
  EXPECT_FALSE(PathExists(task.targetPath));
}

}  // namespace
