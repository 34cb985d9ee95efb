/*
 * Splits a package size into adjacent byte ranges for several connections, sums their progress,
 * and writes and reads the text state file that records those ranges beside the package.
 * FormatSavedDownload writes a heading, the url, the size, an optional validator and one "range
 * start end done" line per range, each ending in CRLF. ParseSavedDownload reads that text back and
 * accepts it only when the ranges tile [0, size) exactly.
 */
#include "update/updater/DownloadPlan.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace {

const char kStateHeading[] = "zuvo download state 1";

// Reads one whitespace-separated integer; false when the field is missing or not a number (such as
// "x"), which rejects the whole line.
bool ReadNumber(std::istringstream& in, int64_t* value) {
  long long number = 0;
  if (!(in >> number)) return false;
  *value = number;
  return true;
}

bool RangesCover(const std::vector<ByteRange>& ranges, int64_t size) {
  if (ranges.empty()) return false;
  int64_t next = 0;
  for (const ByteRange& range : ranges) {
    // Each range must start where the previous one ended (the first at 0), be non-empty, and have
    // done within [0, length]. For example, {0,100,100},{100,200,7},{200,300,0} with size 300
    // passes, while a range that starts at 150 after one ending at 100 fails.
    if (range.start != next || range.end <= range.start || range.done < 0 || range.done > range.end - range.start)
      return false;
    next = range.end;
  }
  return next == size;
}

}  // namespace

std::vector<ByteRange> PlanRanges(int64_t size, int connections, int64_t smallestRange) {
  // A size of 0 or less yields the single empty range {0,0,0}.
  if (size <= 0) return {ByteRange{0, 0, 0}};
  const int64_t byCount = std::max<int64_t>(1, connections);
  const int64_t bySize = std::max<int64_t>(1, size / std::max<int64_t>(1, smallestRange));
  // Takes the smaller of the connection count and the number of whole smallestRange pieces that
  // fit. For example, 12000 bytes with 4 connections and 4096 gives 12000/4096 = 2 ranges of 6000
  // bytes each.
  const int64_t count = std::min(byCount, bySize);
  std::vector<ByteRange> ranges;
  // Integer bounds spread the remainder over the ranges: size 7 cut 3 ways gives bounds 0, 2, 4,
  // 7.
  for (int64_t i = 0; i < count; ++i) ranges.push_back(ByteRange{size * i / count, size * (i + 1) / count, 0});
  return ranges;
}

std::vector<ByteRange> WholeBodyRange(int64_t size) { return {ByteRange{0, size, 0}}; }

int64_t BytesDone(const std::vector<ByteRange>& ranges) {
  int64_t done = 0;
  for (const ByteRange& range : ranges) done += range.done;
  return done;
}

// A range with end -1 (no size known) is never complete.
bool RangeComplete(const ByteRange& range) { return range.end >= 0 && range.done >= range.end - range.start; }

std::string SavedDownloadPath(std::string_view packagePath) { return std::string(packagePath) + ".state"; }

std::string FormatSavedDownload(const SavedDownload& saved) {
  std::string text = std::string(kStateHeading) + "\r\nurl " + saved.url + "\r\nsize " + std::to_string(saved.size) + "\r\n";
  if (!saved.validator.empty()) text += "validator " + saved.validator + "\r\n";
  for (const ByteRange& range : saved.ranges) {
    text += "range " + std::to_string(range.start) + " " + std::to_string(range.end) + " " +
            std::to_string(range.done) + "\r\n";
  }
  return text;
}

bool ParseSavedDownload(std::string_view text, SavedDownload* saved) {
  SavedDownload parsed;
  std::istringstream in{std::string(text)};
  std::string line;
  bool headed = false, sized = false;
  while (std::getline(in, line)) {
    // Dropping a trailing CR lets CRLF and plain LF files parse alike.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (!headed) {
      if (line != kStateHeading) return false;
      headed = true;
    } else if (line.compare(0, 4, "url ") == 0) {
      parsed.url = line.substr(4);
    } else if (line.compare(0, 10, "validator ") == 0) {  // absent in what older versions wrote
      parsed.validator = line.substr(10);
    } else {
      std::istringstream fields(line);
      std::string key;
      fields >> key;
      ByteRange range;
      if (key == "size" && ReadNumber(fields, &parsed.size)) {
        sized = true;
      } else if (key == "range" && ReadNumber(fields, &range.start) && ReadNumber(fields, &range.end) &&
                 ReadNumber(fields, &range.done)) {
        parsed.ranges.push_back(range);
      } else {
        return false;
      }
      std::string rest;
      // Any field after the expected ones makes the line invalid.
      if (fields >> rest) return false;
    }
  }
  // The validator line is optional, but the heading, url, a positive size and covering ranges are
  // all required.
  if (!headed || !sized || parsed.url.empty() || parsed.size <= 0 || !RangesCover(parsed.ranges, parsed.size))
    return false;
  *saved = std::move(parsed);
  return true;
}
