// What the update endpoint's reply offers: three lines separated by CR LF, the latest
// version, the address of its package and the message for the user; and, as a fourth line,
// "SHA256=" with the package's 64 hex digits, which the updater then checks before it installs.
#pragma once

#include <string>
#include <string_view>

struct UpdateOffer {
  std::string packageAddress;  // passed to the updater as one argument
  std::string message;         // the question's text
  std::string packageSha256;   // 64 lower-case hex digits; empty when the reply names none
};

// True when `reply` is exactly three lines (an empty text after the last CR LF is no line), or
// four whose fourth is "SHA256=" and 64 hex digits, whose first line differs byte for byte from
// `currentVersion`, and neither the version nor the address is empty; then `*offer` holds
// lines 2 and 3 and the digest.
bool ParseUpdateOffer(std::string_view reply, std::string_view currentVersion, UpdateOffer* offer);

// What keeps `address` from being a package address the updater can fetch, for the user
// ("" when it is one): only http:// and https:// addresses with a host, without control
// characters.
std::string PackageAddressProblem(std::string_view address);

// `argument` quoted so that the Windows command-line split (CommandLineToArgvW, the C
// runtime's) gives it back whole, blanks, quotes and backslashes included.
std::string QuoteCommandLineArgument(std::string_view argument);

// "SHA256=" and 64 hex digits: the digest, lower-cased; else empty.
std::string PackageSha256From(std::string_view line);

// The updater's arguments: the package address, quoted, the program it starts afterwards and,
// when the offer names one, "SHA256=" with the package's digest.
std::string UpdaterArguments(const UpdateOffer& offer);
