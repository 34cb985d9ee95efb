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

std::string UpdaterArguments(const UpdateOffer& offer) { return offer.packageAddress + " ZuvoRobot.exe"; }
