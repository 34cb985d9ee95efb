/*
 * Parses the update endpoint's reply into an UpdateOffer, checks the package address it names, and
 * builds the updater's command line from it. ParseUpdateOffer splits on CR LF and, for a four-line
 * reply, takes the digest from PackageSha256From. PackageAddressProblem gives the user a reason
 * when the address cannot be used. UpdaterArguments quotes the address with
 * QuoteCommandLineArgument and appends the digest when there is one. The functions keep no state
 * between calls.
 */
#include "update/check/UpdateOffer.h"

#include <cctype>
#include <vector>

#include "zuvo/platform/Text.h"

std::string PackageSha256From(std::string_view line) {
  const std::string_view prefix = "SHA256=";
  // The line must be exactly 7 + 64 = 71 bytes and start with the prefix, so 63 digits or trailing
  // text give "".
  if (line.size() != prefix.size() + 64 || line.compare(0, prefix.size(), prefix) != 0) return std::string();
  std::string digest;
  for (char c : line.substr(prefix.size())) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::string();
    // Lower-casing makes "SHA256=" plus 64 'F' yield 64 'f', the form UpdaterArguments passes on.
    digest += char(std::tolower(static_cast<unsigned char>(c)));
  }
  return digest;
}

bool ParseUpdateOffer(std::string_view reply, std::string_view currentVersion, UpdateOffer* offer) {
  const std::vector<std::string_view> lines = GbkSplit(reply, "\r\n");
  if (lines.size() != 3 && lines.size() != 4) return false;
  // An empty digest from a fourth line means that line was not a digest, which refuses the reply
  // just below.
  const std::string digest = lines.size() == 4 ? PackageSha256From(lines[3]) : std::string();
  // The comparison is byte for byte: "v2.0.83" against "V2.0.83" is another version and is
  // offered.
  if ((lines.size() == 4 && digest.empty()) || lines[0] == currentVersion) return false;
  // An offer without a version or a package could only start an updater that has nothing to do.
  if (lines[0].empty() || lines[1].empty()) return false;
  // `*offer` is written only on success; every false return leaves it as it was.
  offer->packageAddress = std::string(lines[1]);
  offer->message = std::string(lines[2]);
  offer->packageSha256 = digest;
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
    // Pending backslashes are doubled only before a quote. For example, a\"b gives 1*2+1 = 3
    // backslashes and then the quote, and a\b keeps its single backslash.
    quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, '\\');
  return quoted + "\"";
}

std::string UpdaterArguments(const UpdateOffer& offer) {
  std::string arguments = QuoteCommandLineArgument(offer.packageAddress) + " ZuvoRobot.exe";
  return offer.packageSha256.empty() ? arguments : arguments + " SHA256=" + offer.packageSha256;
}
