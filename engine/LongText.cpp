/*
 * Splits text into parts whose length, as the service counts it, stays within maxBytes. Face
 * placeholders, "[br]", CR LF and GBK characters are never cut. A part ends at its last line break
 * when that break carries more than half the part's weight.
 */
#include "engine/LongText.h"

#include "zuvo/platform/Text.h"

namespace {

// How the service counts a piece of text toward its limit.
size_t ServiceLength(const std::string& piece) {
  // For example, "[/12]" counts 4 and "[br]" counts 1.
  if (piece == "[br]" || piece == "\r\n") return 1;
  if (piece.size() > 3 && piece.compare(0, 2, "[/") == 0) return 4;
  return GbkToUtf8(piece).size();
}

// The next indivisible piece at `at`: a face placeholder, "[br]", CR LF, or one character.
size_t PieceLength(const std::string& text, size_t at) {
  if (text.compare(at, 4, "[br]") == 0) return 4;
  if (text.compare(at, 2, "\r\n") == 0) return 2;
  if (text.compare(at, 2, "[/") == 0) {
    size_t close = text.find(']', at + 2);
    // "[/12]" has close - at = 4 and gives 5 bytes; a missing or late ']' or non-digits make '[' a
    // single character.
    if (close != std::string::npos && close - at <= 12 && IsDecimalDigits(text.substr(at + 2, close - at - 2)))
      return close - at + 1;
  }
  return GbkCharLength(text, at);
}

}  // namespace

std::vector<std::string> SplitLongText(const std::string& text, size_t maxBytes) {
  std::vector<std::string> parts;
  size_t partStart = 0, partWeight = 0;
  size_t breakEnd = std::string::npos, weightAtBreak = 0;  // the part's last line break so far
  for (size_t at = 0; at < text.size();) {
    size_t length = PieceLength(text, at);
    size_t weight = ServiceLength(text.substr(at, length));
    // at > partStart keeps at least one piece per part, even one heavier than maxBytes alone.
    if (partWeight + weight > maxBytes && at > partStart) {
      // With maxBytes 10, a break at weight 6 of 10 cuts there and carries 4 into the next part; a
      // break at weight 3 cuts at at.
      bool atBreak = breakEnd != std::string::npos && weightAtBreak * 2 > partWeight;
      size_t end = atBreak ? breakEnd : at;
      parts.push_back(text.substr(partStart, end - partStart));
      partWeight = atBreak ? partWeight - weightAtBreak : 0;
      partStart = end;
      breakEnd = std::string::npos;
    }
    partWeight += weight;
    bool lineBreak = text.compare(at, length, "[br]") == 0 || text.compare(at, length, "\r\n") == 0;
    at += length;
    if (lineBreak) {
      breakEnd = at;
      weightAtBreak = partWeight;
    }
  }
  // Always pushed, so empty text gives one empty part.
  parts.push_back(text.substr(partStart));
  return parts;
}

