#include "update/updater/DownloadPlan.h"

#include <gtest/gtest.h>

namespace {

struct PlanCase {
  int64_t size;
  int connections;
  int64_t smallest;
  std::vector<int64_t> bounds;  // start of each range, then the end of the last
};

TEST(PlanRanges, CutsThePackageIntoAdjacentRangesNoneTooSmall) {
  const PlanCase cases[] = {
      {100000, 5, 4096, {0, 20000, 40000, 60000, 80000, 100000}},
      {10, 5, 4096, {0, 10}},                // small package: one connection
      {8192, 5, 4096, {0, 4096, 8192}},      // just two ranges of the smallest size
      {12000, 4, 4096, {0, 6000, 12000}},    // 12000 / 4096 allows two
      {7, 3, 1, {0, 2, 4, 7}},               // uneven sizes still cover everything
      {0, 5, 4096, {0, 0}},                  // an empty package is one empty range
  };
  for (const PlanCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "size " << c.size << ", " << c.connections << " connections");
    const std::vector<ByteRange> ranges = PlanRanges(c.size, c.connections, c.smallest);
    ASSERT_EQ(ranges.size() + 1, c.bounds.size());
    for (size_t i = 0; i < ranges.size(); ++i) {
      EXPECT_EQ(ranges[i].start, c.bounds[i]);
      EXPECT_EQ(ranges[i].end, c.bounds[i + 1]);
      EXPECT_EQ(ranges[i].done, 0);
    }
  }
}

TEST(SavedDownload, RoundTripsAndRefusesStatesThatCannotBeTrusted) {
  const SavedDownload saved{"http://127.0.0.1:8080/update/zuvo.zip", 300, "Mon, 01 Jun 2015 08:00:00 GMT",
                            {{0, 100, 100}, {100, 200, 7}, {200, 300, 0}}};
  const std::string text = FormatSavedDownload(saved);
  SavedDownload read;
  ASSERT_TRUE(ParseSavedDownload(text, &read));
  EXPECT_EQ(read.url, saved.url);
  EXPECT_EQ(read.size, 300);
  EXPECT_EQ(read.validator, saved.validator);
  ASSERT_EQ(read.ranges.size(), 3u);
  EXPECT_EQ(read.ranges[1].start, 100);
  EXPECT_EQ(read.ranges[1].end, 200);
  EXPECT_EQ(read.ranges[1].done, 7);
  EXPECT_EQ(BytesDone(read.ranges), 107);

  const std::string head = "zuvo download state 1\r\nurl http://h/p\r\nsize 300\r\n";
  const char* const bad[] = {
      "",
      "url http://h/p\r\nsize 300\r\nrange 0 300 0\r\n",                     // no heading
      "zuvo download state 1\r\nsize 300\r\nrange 0 300 0\r\n",              // no address
      "zuvo download state 1\r\nurl http://h/p\r\nrange 0 300 0\r\n",        // no size
  };
  for (const char* text : bad) EXPECT_FALSE(ParseSavedDownload(text, &read)) << text;
  const char* const badRanges[] = {
      "",                                           // none
      "range 0 100 0\r\nrange 150 300 0\r\n",       // a gap
      "range 0 200 0\r\nrange 100 300 0\r\n",       // overlap
      "range 0 200 0\r\n",                          // short of the size
      "range 0 300 301\r\n",                        // more done than the range holds
      "range 0 300 -1\r\n",
      "range 0 300\r\n",                            // a field missing
      "range 0 300 0 9\r\n",                        // one too many
      "range 0 300 x\r\n",
      "ranges 0 300 0\r\n",
  };
  for (const char* ranges : badRanges) EXPECT_FALSE(ParseSavedDownload(head + ranges, &read)) << ranges;
  // What a pause wrote before packages had validators still reads, with none.
  EXPECT_TRUE(ParseSavedDownload(head + "range 0 300 300\r\n", &read));
  EXPECT_EQ(read.validator, "");
}

}  // namespace
