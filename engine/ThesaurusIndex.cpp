// Why the index gives what the full scan gives. The scan fills the whole combined text, splits
// it at CR LF + "#" and reads each entry's keyword line and reply lines. A template word holds
// no CR, LF or "#", and as long as no value holds one either, filling can move an entry or line
// boundary only where words filled to nothing let a CR meet an LF, or a line break meet a "#":
// the index finds the few places where that can happen when it is built, and checks them for
// each message. Otherwise the entries can be cut once from the unfilled text, and filling an
// entry's keyword line or one reply line on its own gives what filling the whole text gives
// there (every line starts a character, as it follows an LF or a "#"). A line without a
// template word stays as it is. Matching a keyword against the message needs the keyword to lie
// between two character boundaries of the message, and that is what the table lookups ask.
#include "engine/ThesaurusIndex.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "zuvo/platform/Text.h"

namespace {

constexpr uint32_t kNoEntry = std::numeric_limits<uint32_t>::max();
constexpr std::string_view kNoKeyword = "[Gaia]";

// Eight bytes to a step, and mixed at the end so that every byte moves the low bits the table
// is cut by.
uint32_t HashOf(std::string_view bytes) {
  constexpr uint64_t kOdd = 0x9E3779B97F4A7C15u;
  uint64_t hash = bytes.size();
  size_t at = 0;
  for (; at + 8 <= bytes.size(); at += 8) {
    uint64_t word;
    std::memcpy(&word, bytes.data() + at, 8);
    hash = (hash ^ word) * kOdd;
    hash ^= hash >> 32;
  }
  // The last eight bytes again, overlapping those hashed, when there are eight; else byte by
  // byte (a copy of a few bytes read back whole stalls).
  uint64_t tail = 0;
  if (bytes.size() >= 8) {
    std::memcpy(&tail, bytes.data() + bytes.size() - 8, 8);
  } else {
    for (; at < bytes.size(); ++at) tail = tail << 8 | uint8_t(bytes[at]);
  }
  hash = (hash ^ tail) * kOdd;
  hash ^= hash >> 32;
  return uint32_t((hash * kOdd) >> 32);
}

std::string_view Keyword(const ThesaurusIndex& index, uint32_t entry) {
  const IndexedEntry& e = index.entries[entry];
  return std::string_view(index.text).substr(e.keywordStart, e.keywordLength);
}

std::string_view Reply(const ThesaurusIndex& index, uint32_t entry) {
  const IndexedEntry& e = index.entries[entry];
  return std::string_view(index.text).substr(e.keywordStart + e.keywordLength + 2, e.replyLength);
}

constexpr uint64_t kEmptySlot = kNoEntry;  // no hash with entry kNoEntry

uint32_t EntryOfSlot(uint64_t slot) { return uint32_t(slot); }
uint32_t HashOfSlot(uint64_t slot) { return uint32_t(slot >> 32); }

// The slot of `keyword`: the one that holds it, or the empty one where it would go.
size_t SlotOf(const ThesaurusIndex& index, std::string_view keyword, uint32_t hash) {
  const size_t mask = index.keywordSlots.size() - 1;
  for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const uint64_t held = index.keywordSlots[slot];
    if (held == kEmptySlot || (HashOfSlot(held) == hash && Keyword(index, EntryOfSlot(held)) == keyword)) return slot;
  }
}

// The first entry whose keyword is `keyword`, among the keywords without template words.
uint32_t FirstEntryWithKeyword(const ThesaurusIndex& index, std::string_view keyword) {
  return EntryOfSlot(index.keywordSlots[SlotOf(index, keyword, HashOf(keyword))]);
}

// A keyword of the table, hashed while the cut brings its bytes into the cache.
struct TabledKeyword {
  uint32_t entry, hash;
};

void BuildKeywordTable(ThesaurusIndex* index, const std::vector<TabledKeyword>& tabled) {
  size_t slots = 16;
  while (slots < 2 * tabled.size()) slots *= 2;
  index->keywordSlots.assign(slots, kEmptySlot);
  index->nextEntrySameKeyword.assign(index->entries.size(), kNoEntry);
  std::vector<bool> lengthSeen;
  // The table is far larger than the caches: its slots are asked for a few keywords ahead, so
  // that their misses overlap instead of coming one after the other.
  constexpr size_t kAhead = 16;
  const size_t mask = slots - 1;
  // From the last entry back, each one put before those with the same keyword: every chain
  // then runs in text order.
  for (size_t i = tabled.size(); i-- > 0;) {
    if (i >= kAhead) __builtin_prefetch(&index->keywordSlots[tabled[i - kAhead].hash & mask]);
    const auto [entry, hash] = tabled[i];
    const std::string_view keyword = Keyword(*index, entry);
    uint64_t& slot = index->keywordSlots[SlotOf(*index, keyword, hash)];
    if (slot != kEmptySlot) index->nextEntrySameKeyword[entry] = EntryOfSlot(slot);
    slot = uint64_t(hash) << 32 | entry;
    if (lengthSeen.size() <= keyword.size()) lengthSeen.resize(keyword.size() + 1);
    lengthSeen[keyword.size()] = true;
  }
  for (size_t length = 0; length < lengthSeen.size(); ++length) {
    if (lengthSeen[length]) index->keywordLengths.push_back(uint32_t(length));
  }
}

// Where the next "\r\n#" begins, as GbkFind finds it: a CR is never the second byte of a
// character, so every one starts a character. Its "#", the rarest of its bytes, is looked for.
size_t NextEntryStart(std::string_view text, size_t from) {
  for (size_t sign = text.find('#', from + 2); sign != std::string_view::npos; sign = text.find('#', sign + 1)) {
    if (text[sign - 2] == '\r' && text[sign - 1] == '\n') return sign - 2;
  }
  return std::string_view::npos;
}

// The end of the line piece that starts at `at`: the next CR or LF, or the end of the text.
size_t LinePieceEnd(std::string_view text, size_t at) {
  return std::min(text.find_first_of("\r\n", at), text.size());
}

// Those in text[at, to), where `at` is the first "[" or `to` when there is none.
void FindWordsAfterLineBreaks(ThesaurusIndex* index, size_t at, size_t to) {
  const std::string_view text(index->text), upTo = text.substr(0, to);
  for (; at < to; at = upTo.find('[', at + 1)) {
    const char before = at > 0 ? text[at - 1] : '\0';
    if (before != '\r' && before != '\n') continue;
    const size_t end = LinePieceEnd(text, at);
    const bool mayBringHash = before == '\n' && text.substr(at, end - at).find('#') != std::string_view::npos;
    const bool mayJoinCrLf = before == '\r' && end < text.size() && text[end] == '\n';
    if (mayBringHash || mayJoinCrLf) index->wordsAfterLineBreaks.push_back(uint32_t(at));
  }
}

bool FillingMovesBoundaries(const ThesaurusIndex& index, const TemplateValues& values) {
  for (std::string_view value : {values.nickname, values.message, values.name, values.location, values.number}) {
    if (value.find_first_of("\r\n#") != std::string_view::npos) return true;
  }
  const std::string_view text(index.text);
  for (uint32_t at : index.wordsAfterLineBreaks) {
    std::string piece(text.substr(at, LinePieceEnd(text, at) - at));
    ApplyTemplateValues(values, &piece);
    if (text[at - 1] == '\n' ? piece.substr(0, 1) == "#" : piece.empty()) return true;
  }
  return false;
}

struct MatchedEntries {
  std::vector<uint32_t> exact, contains, noKeyword;
};

void AddKeywordMatch(std::string_view keyword, std::string_view message, uint32_t entry, MatchedEntries* matched) {
  if (keyword.empty()) return;
  if (keyword == kNoKeyword) {
    matched->noKeyword.push_back(entry);
  } else if (keyword == message) {
    matched->exact.push_back(entry);
  } else if (keyword.size() < message.size() && GbkFind(message, keyword) != std::string_view::npos) {
    matched->contains.push_back(entry);
  }
}

void AddEntriesWithKeyword(const ThesaurusIndex& index, uint32_t first, std::vector<uint32_t>* entries) {
  for (uint32_t entry = first; entry != kNoEntry; entry = index.nextEntrySameKeyword[entry]) entries->push_back(entry);
}

// Every keyword of the table that is the message or lies in it between two character boundaries.
void MatchTabledKeywords(const ThesaurusIndex& index, std::string_view message, MatchedEntries* matched) {
  std::vector<bool> boundary(message.size() + 1, false);
  for (size_t pos = 0; pos < message.size(); pos += GbkCharLength(message, pos)) boundary[pos] = true;
  boundary[message.size()] = true;
  std::vector<uint32_t> firstEntries;  // one per keyword found, however often it occurs
  for (size_t start = 0; start < message.size(); ++start) {
    if (!boundary[start]) continue;
    for (uint32_t length : index.keywordLengths) {
      const size_t end = start + length;
      if (end > message.size()) break;
      if (!boundary[end]) continue;
      const uint32_t first = FirstEntryWithKeyword(index, message.substr(start, length));
      if (first == kNoEntry) continue;
      if (length == message.size()) {
        AddEntriesWithKeyword(index, first, &matched->exact);
      } else if (std::find(firstEntries.begin(), firstEntries.end(), first) == firstEntries.end()) {
        firstEntries.push_back(first);
        AddEntriesWithKeyword(index, first, &matched->contains);
      }
    }
  }
}

// The non-empty reply lines of the entries in text order, filled where they hold a template word.
void AddReplyLines(const ThesaurusIndex& index, std::vector<uint32_t> entries, const TemplateValues& values,
                   std::vector<std::string>* candidates) {
  std::sort(entries.begin(), entries.end());
  for (uint32_t entry : entries) {
    for (std::string_view line : GbkSplit(Reply(index, entry), "\r\n")) {
      std::string candidate(line);
      if (HoldsTemplateWord(candidate)) ApplyTemplateValues(values, &candidate);
      if (!candidate.empty()) candidates->push_back(std::move(candidate));
    }
  }
}

// The entry of one block of the cut, unless it has no keyword line; `bracket` is where its
// first "[" is, or its size.
void AddEntry(ThesaurusIndex* index, std::string_view block, size_t bracket, std::vector<TabledKeyword>* tabled) {
  const size_t lineEnd = block.find("\r\n");
  if (lineEnd == std::string_view::npos || lineEnd == 0) return;
  const uint32_t entry = uint32_t(index->entries.size());
  // Field by field: a record built aside and copied in whole is read back before its halves
  // have left the store buffer, which stalls.
  IndexedEntry& indexed = index->entries.emplace_back();
  indexed.keywordStart = uint32_t(block.data() - index->text.data());
  indexed.keywordLength = uint32_t(lineEnd);
  indexed.replyLength = uint32_t(block.size() - lineEnd - 2);
  const std::string_view keyword = block.substr(0, lineEnd);
  if (keyword == kNoKeyword) {
    index->noKeywordEntries.push_back(entry);
  } else if (bracket < lineEnd && HoldsTemplateWord(keyword)) {
    index->templateKeywordEntries.push_back(entry);
  } else {
    tabled->push_back({entry, HashOf(keyword)});
  }
}

}  // namespace

bool BuildThesaurusIndex(std::string combinedText, ThesaurusIndex* index) {
  *index = ThesaurusIndex();
  if (combinedText.size() >= kNoEntry) return false;
  index->text = std::move(combinedText);
  const std::string_view text(index->text);
  std::vector<TabledKeyword> tabled;
  constexpr std::string_view kEntryStart = "\r\n#";
  // The blocks of GbkSplit(text, kEntryStart), without keeping them all.
  for (size_t start = 0; start < text.size();) {
    const size_t next = NextEntryStart(text, start);
    const std::string_view block = text.substr(start, next == std::string_view::npos ? next : next - start);
    // While the block is in the cache; the entry starts between blocks hold no "[". Without a
    // "[" the keyword holds no template word either.
    const size_t bracket = std::min(block.find('['), block.size());
    FindWordsAfterLineBreaks(index, start + bracket, start + block.size());
    start = next == std::string_view::npos ? text.size() : next + kEntryStart.size();
    AddEntry(index, block, bracket, &tabled);
  }
  index->entries.shrink_to_fit();
  BuildKeywordTable(index, tabled);
  return true;
}

bool IndexedThesaurusCandidates(const ThesaurusIndex& index, const TemplateValues& values,
                                std::vector<std::string>* candidates) {
  candidates->clear();
  if (FillingMovesBoundaries(index, values)) return false;
  const std::string_view message = values.message;
  MatchedEntries matched;
  matched.noKeyword = index.noKeywordEntries;
  for (uint32_t entry : index.templateKeywordEntries) {
    std::string keyword(Keyword(index, entry));
    ApplyTemplateValues(values, &keyword);
    AddKeywordMatch(keyword, message, entry, &matched);
  }
  MatchTabledKeywords(index, message, &matched);
  // An exact entry without reply lines still keeps the contains pool out.
  AddReplyLines(index, matched.exact.empty() ? matched.contains : matched.exact, values, candidates);
  if (candidates->empty()) AddReplyLines(index, matched.noKeyword, values, candidates);
  return true;
}

size_t ThesaurusIndexBytes(const ThesaurusIndex& index) {
  size_t numbers = 0;
  for (const std::vector<uint32_t>* list : {&index.noKeywordEntries, &index.templateKeywordEntries,
                                            &index.nextEntrySameKeyword, &index.keywordLengths,
                                            &index.wordsAfterLineBreaks}) {
    numbers += list->capacity();
  }
  return index.text.capacity() + index.entries.capacity() * sizeof(IndexedEntry) + numbers * sizeof(uint32_t) +
         index.keywordSlots.capacity() * sizeof(uint64_t);
}
