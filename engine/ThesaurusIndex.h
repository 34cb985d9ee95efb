// The combined text of the active thesauri parsed once for many messages. Keywords without
// template words are found through a table of their bytes, so a message costs time in its own
// length and its matches rather than in the size of the thesauri; keywords with template
// words are filled for each message, and only the reply lines that can change are filled.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ReplyTemplates.h"

// One entry of the combined text: a block with a keyword line, as offsets into the text. The
// replies are everything after the keyword line's CR LF.
struct IndexedEntry {
  uint32_t keywordStart, keywordLength, replyLength;
};

struct ThesaurusIndex {
  std::string text;                      // CombineThesaurusTexts, unfilled
  std::vector<IndexedEntry> entries;   // in text order
  std::vector<uint32_t> noKeywordEntries;      // keyword "[Gaia]"
  std::vector<uint32_t> templateKeywordEntries;  // keyword holds a template word
  // The other keywords: an open-addressing table of each keyword's hash (high half) and first
  // entry (low half), the next entry with the same keyword after each entry, and the lengths
  // the keywords come in.
  std::vector<uint64_t> keywordSlots;
  std::vector<uint32_t> nextEntrySameKeyword;
  std::vector<uint32_t> keywordLengths;  // ascending, distinct
  // Template words right after a CR or LF that, filled to nothing, could join that CR to an LF
  // or bring a "#" to the start of a line: positions of their "[".
  std::vector<uint32_t> wordsAfterLineBreaks;
};

// False when the text is too large for 32-bit offsets.
bool BuildThesaurusIndex(std::string combinedText, ThesaurusIndex* index);

// The candidates ThesaurusCandidates gives for the text filled with `values`. False, and
// nothing matched, when filling with these values would change where entries or lines begin (a
// value holds CR, LF or "#", or a line break meets what follows a word filled to nothing): the
// caller then fills and scans the whole text.
bool IndexedThesaurusCandidates(const ThesaurusIndex& index, const TemplateValues& values,
                                std::vector<std::string>* candidates);

// Bytes the index holds, its text included.
size_t ThesaurusIndexBytes(const ThesaurusIndex& index);
