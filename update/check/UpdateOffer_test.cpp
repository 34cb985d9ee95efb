#include "update/check/UpdateOffer.h"

#include <gtest/gtest.h>


// The first argument the Windows command-line split finds in `quoted`.
std::string SplitAsWindowsDoes(const std::string& quoted);

namespace {

TEST(UpdateOffer, OnlyThreeLinesWithAnotherVersionAreAnOffer) {
  struct Case {
    std::string reply;
    bool offered;
  };
  const Case cases[] = {
      {"V2.0.84\r\nhttp://h/update/zuvo.zip\r\n发现新版本", true},
      {"V2.0.84\r\nhttp://h/update/zuvo.zip\r\n发现新版本\r\n", true},  // the line end of the last line
      {"V2.0.84\r\nhttp://h/update/zuvo.zip\r\n", false},  // two lines: nothing follows the last line end
      {"V2.0.83\r\nhttp://h/update/zuvo.zip\r\n发现新版本", false},     // our own version
      {"v2.0.83\r\nhttp://h/update/zuvo.zip\r\n发现新版本", true},      // compared byte for byte
      {"V2.0.84\r\nhttp://h/update/zuvo.zip\r\n发现新版本\r\n更多", false},
      {"V2.0.84\r\nhttp://h/update/zuvo.zip\r\n发现新版本\r\nSHA256=" + std::string(64, 'A'), true},
      {"V2.0.84\r\nhttp://h/update/zuvo.zip\r\n发现新版本\r\nSHA256=" + std::string(63, 'a'), false},
      {"V2.0.84\r\nhttp://h/update/zuvo.zip\r\n发现新版本\r\nSHA256=" + std::string(63, 'a') + "g", false},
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
  EXPECT_EQ(UpdaterArguments(offer), "\"http://h:8090/update/zuvo.zip\" ZuvoRobot.exe");
  ASSERT_TRUE(ParseUpdateOffer("V3\r\nhttp://h/zuvo.zip\r\n更新？\r\nSHA256=" + std::string(64, 'F'), "V2.0.83", &offer));
  EXPECT_EQ(UpdaterArguments(offer), "\"http://h/zuvo.zip\" ZuvoRobot.exe SHA256=" + std::string(64, 'f'));
}

TEST(UpdateOffer, OnlyWebAddressesWithoutControlCharactersArePackageAddresses) {
  struct Case {
    const char* address;
    bool accepted;
  };
  const Case cases[] = {
      {"http://h/update/zuvo.zip", true},
      {"HTTPS://h:8443/更新/zuvo.zip", true},
      {"http://h/a b.zip", true},  // a blank is quoted, not refused
      {"ftp://h/zuvo.zip", false},
      {"file:///C:/zuvo.zip", false},
      {"C:\\zuvo.zip", false},
      {"http://", false},
      {"http:///zuvo.zip", false},
      {"http://h/zuvo.zip\r\nx", false},
      {"http://h/\tzuvo.zip", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(PackageAddressProblem(c.address).empty(), c.accepted) << c.address;
}

// Each argument comes back whole from the split every Windows program's runtime does (the
// system's own split on Windows, the quoted text read back elsewhere).
TEST(UpdateOffer, ArgumentsAreQuotedTheWayWindowsSplitsThem) {
  struct Case {
    const char* argument;
    const char* quoted;
  };
  const Case cases[] = {
      {"http://h/zuvo.zip", "\"http://h/zuvo.zip\""},
      {"http://h/a b.zip", "\"http://h/a b.zip\""},
      {"http://h/\" C:\\evil.exe \"", "\"http://h/\\\" C:\\evil.exe \\\"\""},
      {"http://h/a\\\"b", "\"http://h/a\\\\\\\"b\""},
      {"http://h/a\\", "\"http://h/a\\\\\""},
      {"http://h/a\\b", "\"http://h/a\\b\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QuoteCommandLineArgument(c.argument), c.quoted) << c.argument;
    EXPECT_EQ(SplitAsWindowsDoes(QuoteCommandLineArgument(c.argument)), c.argument) << c.argument;
  }
}

}  // namespace
