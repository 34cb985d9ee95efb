#include "update/new/UpdateOffer.h"

#include <gtest/gtest.h>

namespace {

TEST(UpdateOffer, OnlyThreeLinesWithAnotherVersionAreAnOffer) {
  struct Case {
    const char* reply;
    bool offered;
  };
  const Case cases[] = {
      {"V2.0.84\r\nhttp://h/update/zuvo.zip\r\n发现新版本", true},
      {"V2.0.84\r\nhttp://h/update/zuvo.zip\r\n发现新版本\r\n", true},  // the line end of the last line
      {"V2.0.84\r\nhttp://h/update/zuvo.zip\r\n", false},  // two lines: nothing follows the last line end
      {"V2.0.83\r\nhttp://h/update/zuvo.zip\r\n发现新版本", false},     // our own version
      {"v2.0.83\r\nhttp://h/update/zuvo.zip\r\n发现新版本", true},      // compared byte for byte
      {"V2.0.84\r\nhttp://h/update/zuvo.zip\r\n发现新版本\r\n更多", false},
      {"V2.0.84\r\nhttp://h/update/zuvo.zip\r\n发现新版本\r\n\r\n", false},  // a fourth, empty line
      {"V2.0.84\r\nhttp://h/update/zuvo.zip", false},
      {"V2.0.84\nhttp://h/update/zuvo.zip\n发现新版本", false},  // LF alone does not split
      {"", false},
      {"\r\nhttp://h/update/zuvo.zip\r\n发现新版本", false},
      {"V2.0.84\r\n\r\n发现新版本", false},
  };
  for (const Case& c : cases) {
    UpdateOffer offer;
    EXPECT_EQ(ParseUpdateOffer(c.reply, "V2.0.83", &offer), c.offered) << c.reply;
    if (c.offered) {
      EXPECT_EQ(offer.packageAddress, "http://h/update/zuvo.zip") << c.reply;
    }
  }
}

TEST(UpdateOffer, TheMessageAndTheUpdatersArguments) {
  UpdateOffer offer;
  ASSERT_TRUE(ParseUpdateOffer("V3\r\nhttp://h:8090/update/zuvo.zip\r\n有新版本，是否更新？", "V2.0.83", &offer));
  EXPECT_EQ(offer.message, "有新版本，是否更新？");
  EXPECT_EQ(UpdaterArguments(offer), "http://h:8090/update/zuvo.zip ZuvoRobot.exe");
}

}  // namespace
