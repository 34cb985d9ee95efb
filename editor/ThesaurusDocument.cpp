/*
 * Converts between thesaurus file bytes and entries, and holds the editor document's state. Load
 * parses a file into entries_ and copies the result to savedEntries_. The list commands change
 * only entries_. WriteAs formats entries_ back into the file and copies them to savedEntries_ on
 * success. MayDiscard compares the two lists, so only a load or a save clears the modified state.
 */
#include "editor/ThesaurusDocument.h"

#include <cstddef>

#include "zuvo/platform/File.h"
#include "zuvo/platform/Text.h"

namespace {

const char kLineEnd[] = "\r\n";

bool EndsWithLineEnd(std::string_view text) {
  // Texts shorter than two bytes never end with a line end.
  return text.size() >= 2 && text.compare(text.size() - 2, 2, kLineEnd) == 0;
}

}  // namespace

bool operator==(const ThesaurusEntry& a, const ThesaurusEntry& b) {
  return a.keyword == b.keyword && a.reply == b.reply;
}

std::vector<ThesaurusEntry> ParseEditorEntries(std::string_view fileBytes) {
  std::string text;
  // The CR LF in front makes a "#" on the first line look like every later entry start, so one
  // split on CR LF + "#" finds them all. Example: "#甲\r\n一" becomes "\r\n#甲\r\n一", which splits
  // into "" (skipped) and "甲\r\n一".
  text.reserve(fileBytes.size() + 2);
  text.append(kLineEnd).append(fileBytes);
  std::vector<ThesaurusEntry> entries;
  for (std::string_view piece : GbkSplit(text, "\r\n#")) {
    const size_t lineEnd = piece.find(kLineEnd);
    // npos covers a piece with no line end, such as a keyword ending the file. Zero covers a lone
    // "#" line, and also text before the first entry, whose piece starts with the CR LF put in
    // front.
    if (lineEnd == std::string_view::npos || lineEnd == 0) continue;
    // The keyword is the text before the first CR LF, so its first occurrence with CR LF
    // starts the piece: the reply is what follows it.
    entries.push_back({std::string(piece.substr(0, lineEnd)), std::string(piece.substr(lineEnd + 2))});
  }
  return entries;
}

bool ReplyFitsTheFormat(std::string_view reply) {
  // An empty reply compares "" with "#", which is unequal, so it fits. A lone LF before "#" fits
  // too, since the reader splits only on CR LF.
  return reply.compare(0, 1, "#") != 0 && reply.find("\r\n#") == std::string_view::npos;
}

std::string FormatEditorEntries(const std::vector<ThesaurusEntry>& entries) {
  size_t size = 0;
  // Five bytes per entry: the "#" and at most two CR LFs.
  for (const ThesaurusEntry& entry : entries) size += entry.keyword.size() + entry.reply.size() + 5;
  std::string text;
  text.reserve(size);
  for (const ThesaurusEntry& entry : entries) {
    text.append("#").append(entry.keyword);
    // A last reply read back with its final CR LF gets none added, so an unchanged file writes
    // back the same bytes.
    if (!EndsWithLineEnd(entry.keyword)) text.append(kLineEnd);
    text.append(entry.reply);
    if (!EndsWithLineEnd(entry.reply)) text.append(kLineEnd);
  }
  return text;
}

bool ThesaurusDocument::MayDiscard() const {
  return (currentPath_.empty() && entries_.empty()) || entries_ == savedEntries_;
}

bool ThesaurusDocument::Load(const std::string& path) {
  std::string bytes;
  if (!ReadWholeFile(path, &bytes)) return false;
  entries_ = ParseEditorEntries(bytes);
  // Taking the parsed entries as saved means dropped half-entries do not count as a change; the
  // next write leaves them out.
  savedEntries_ = entries_;
  currentPath_ = path;
  return true;
}

bool ThesaurusDocument::Write() { return WriteAs(currentPath_); }

bool ThesaurusDocument::WriteAs(const std::string& path) {
  // An empty path, as from Write before any file was loaded or saved, fails here without touching
  // any file.
  if (path.empty() || !ReplaceWholeFile(path, FormatEditorEntries(entries_))) return false;
  savedEntries_ = entries_;
  currentPath_ = path;
  return true;
}

bool ThesaurusDocument::StartNew(const std::string& path) {
  if (!ReplaceWholeFile(path, "")) return false;
  entries_.clear();
  savedEntries_.clear();
  currentPath_ = path;
  return true;
}

void ThesaurusDocument::DeleteRows(const std::vector<size_t>& rows) {
  // Marking first and compacting in one pass makes the order of `rows`, duplicates and
  // out-of-range rows irrelevant, and every index refers to the list before deletion. Example: {3,
  // 0, 9} on four rows keeps rows 1 and 2.
  std::vector<bool> doomed(entries_.size(), false);
  for (size_t row : rows) {
    if (row < doomed.size()) doomed[row] = true;
  }
  size_t kept = 0;
  for (size_t row = 0; row < entries_.size(); ++row) {
    if (doomed[row]) continue;
    if (kept != row) entries_[kept] = std::move(entries_[row]);
    ++kept;
  }
  entries_.resize(kept);
}

size_t ThesaurusDocument::ApplyEntry(EntryMode mode, size_t selected, ThesaurusEntry entry) {
  // Starting at the end covers add, and an insert whose selection is kNoRow or past the last row.
  size_t row = entries_.size();
  if (mode == EntryMode::kEdit) {
    if (selected >= entries_.size()) return kNoRow;
    entries_[selected] = std::move(entry);
    return selected;
  }
  if (mode == EntryMode::kInsert && selected < entries_.size()) row = selected;
  entries_.insert(entries_.begin() + std::ptrdiff_t(row), std::move(entry));
  return row;
}

void ThesaurusDocument::TakeForEditing(size_t row) {
  if (row < entries_.size()) lastEdited_ = entries_[row];
}

std::string JoinPastedLines(std::string_view clipboardText) {
  std::string text(clipboardText);
  GbkReplaceAll(&text, kLineEnd, "[br]");
  return text;
}

const char kKeywordHelpText[] =
    "关键字：[Gaia] 无关键词回应\r\n"
    "关键字：[sk] 发送一个窗口抖动\r\n"
    "关键字：[br] 换行符\r\n"
    "关键字：[/1] 表情\r\n"
    "关键字：[ZuvoName] 机器人昵称\r\n"
    "关键字：[Kw] 所接收的内容\r\n"
    "关键字：[Vn] 当前系统版本\r\n"
    "关键字：[QName] 发送者昵称\r\n"
    "关键字：[QLocation] 发送者所在地\r\n"
    "关键字：[QQNumber] 发送者QQ";
const char kKeywordHelpQuestion[] = "\r\n\r\n--- 是否复制以上内容？";
