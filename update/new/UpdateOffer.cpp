#include "update/new/UpdateOffer.h"

#include <vector>

#include "zuvo/platform/Text.h"

bool ParseUpdateOffer(std::string_view reply, std::string_view currentVersion, UpdateOffer* offer) {
  const std::vector<std::string_view> lines = GbkSplit(reply, "\r\n");
  if (lines.size() != 3 || lines[0] == currentVersion) return false;
  // An offer without a version or a package could only start an updater that has nothing to do.
  if (lines[0].empty() || lines[1].empty()) return false;
  offer->packageAddress = std::string(lines[1]);
  offer->message = std::string(lines[2]);
  return true;
}

std::string PackageAddressProblem(std::string_view address) {
  for (char c : address) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return "更新包地址含有控制字符";
  }
  const std::string upper = GbkUpperAscii(address);
  for (std::string_view scheme : {"HTTP://", "HTTPS://"}) {
    if (upper.compare(0, scheme.size(), scheme) == 0) {
      return address.size() > scheme.size() && address[scheme.size()] != '/' ? "" : "更新包地址没有主机名";
    }
  }
  return "更新包地址不是 http:// 或 https:// 地址";
}

// Backslashes count only before a quote: there each is doubled and the quote escaped, and so
// are those before the closing quote.
std::string QuoteCommandLineArgument(std::string_view argument) {
  std::string quoted = "\"";
  size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, '\\');
  return quoted + "\"";
}

std::string UpdaterArguments(const UpdateOffer& offer) {
  return QuoteCommandLineArgument(offer.packageAddress) + " ZuvoRobot.exe";
}
