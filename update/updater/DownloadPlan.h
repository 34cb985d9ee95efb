// The download engine's bookkeeping that needs no network: how a package is cut into byte
// ranges for several connections, and the small state file that lets a paused download go on
// later, also after the program was started again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Bytes [start, end) of the package, of which the first `done` are in the file. An end of -1
// stands for "up to the end of whatever the server sends" (a server that names no size).
struct ByteRange {
  int64_t start = 0;
  int64_t end = 0;
  int64_t done = 0;
};

// At most `connections` ranges covering [0, size) in order, none shorter than `smallestRange`
// unless the whole package is; one range for a package of size 0.
std::vector<ByteRange> PlanRanges(int64_t size, int connections, int64_t smallestRange);

// One range reaching to the end of the body: for a server without ranges or without a size.
std::vector<ByteRange> WholeBodyRange(int64_t size);

int64_t BytesDone(const std::vector<ByteRange>& ranges);
bool RangeComplete(const ByteRange& range);

// What a pause leaves beside the package.
struct SavedDownload {
  std::string url;
  int64_t size = 0;
  std::string validator;  // the package's ETag or Last-Modified; empty when the server named none
  std::vector<ByteRange> ranges;
};

// The state file of the package at `packagePath`.
std::string SavedDownloadPath(std::string_view packagePath);

std::string FormatSavedDownload(const SavedDownload& saved);
// False for anything but a well-formed state whose ranges cover [0, size) in order with their
// done counts inside them: such a file cannot be trusted, and the download starts over.
bool ParseSavedDownload(std::string_view text, SavedDownload* saved);
