// What the update endpoint's reply offers: three lines separated by CR LF, the latest
// version, the address of its package and the message for the user.
#pragma once

#include <string>
#include <string_view>

struct UpdateOffer {
  std::string packageAddress;  // passed to the updater unchanged
  std::string message;         // the question's text
};

// True when `reply` is exactly three lines (an empty text after the last CR LF is no line)
// whose first line differs byte for byte from `currentVersion`, and neither the version nor
// the address is empty; then `*offer` holds lines 2 and 3.
bool ParseUpdateOffer(std::string_view reply, std::string_view currentVersion, UpdateOffer* offer);

// The updater's arguments: the package address and the program it starts afterwards.
std::string UpdaterArguments(const UpdateOffer& offer);
