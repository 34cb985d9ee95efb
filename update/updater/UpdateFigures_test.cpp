#include "update/updater/UpdateFigures.h"

#include <gtest/gtest.h>

namespace {

TEST(UpdateFigures, LabelsAsTheWindowShowsThem) {
  EXPECT_EQ(ProgressPercent(0, 0), 0);
  EXPECT_EQ(ProgressPercent(999, 1000), 99);  // integer division, never rounded up to 100
  EXPECT_EQ(ProgressPercent(1000, 1000), 100);
  EXPECT_EQ(ProgressPercent(1500, 1000), 100);
  EXPECT_EQ(ProgressPercent(int64_t(3) << 40, int64_t(4) << 40), 75);  // no overflow on large sizes

  EXPECT_EQ(ProgressLabel(42), "已下载:42%");
  EXPECT_EQ(SizeLabel(1572864, 3145728), "1.50M/3.00M");
  EXPECT_EQ(SizeLabel(0, 52429), "0.00M/0.05M");
  EXPECT_EQ(SpeedLabel(2047), "速度：1KB/秒 ");
  EXPECT_EQ(FinishedSizeLabel(3145728), "文件大小:3.00M");
  EXPECT_EQ(ElapsedLabel(2345), "总耗时:2.35秒");
}

TEST(UpdateFigures, RemainingTimeOnlyWhenThereIsSomethingToSay) {
  struct Case {
    int64_t done, total, speed;
    const char* text;
  } const cases[] = {
      {0, 10000, 1000, "剩余时间:10秒"},
      {500, 10000, 1000, "剩余时间:9秒"},  // whole seconds, cut
      {9500, 10000, 1000, ""},             // under a second
      {0, 10000, 0, ""},                   // no speed yet: no division by zero
      {10000, 10000, 1000, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(RemainingLabel(c.done, c.total, c.speed), c.text) << c.done << " " << c.speed;
}

TEST(SpeedMeter, AveragesOverTheRecentSpanAndStartsOverWhenTheCountFalls) {
  SpeedMeter meter(3000);
  EXPECT_EQ(meter.Sample(1000, 0), 0);  // one sample says nothing
  EXPECT_EQ(meter.Sample(2000, 1000), 1000);
  EXPECT_EQ(meter.Sample(3000, 5000), 2500);
  // Once the early samples are older than the span, only the recent ones count.
  meter.Sample(4000, 5000);
  meter.Sample(5000, 5000);
  EXPECT_EQ(meter.Sample(8000, 5000), 0);
  // A download that started over.
  EXPECT_EQ(meter.Sample(9000, 100), 0);
  EXPECT_EQ(meter.Sample(10000, 2100), 2000);
}

}  // namespace
