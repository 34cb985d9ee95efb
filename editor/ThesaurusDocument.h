// The thesaurus editor's document: the entries shown in its list, the file they came from and
// what was last loaded or saved there, and what each editing command does to the entries.
// The windows show and drive it; everything here runs on the window thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct ThesaurusEntry {
  std::string keyword;  // one line
  std::string reply;    // its lines separated by CR LF; may end with CR LF
};
bool operator==(const ThesaurusEntry& a, const ThesaurusEntry& b);
inline bool operator!=(const ThesaurusEntry& a, const ThesaurusEntry& b) { return !(a == b); }

// The editor's reading of a file: CR LF is put in front of the bytes (nothing after them) and
// the text is cut at every CR LF + "#". A piece's keyword is its text before its first CR LF;
// a piece without CR LF or with an empty keyword gives no entry, so an entry line followed
// directly by another, and a keyword line ending the file without CR LF, are dropped.
std::vector<ThesaurusEntry> ParseEditorEntries(std::string_view fileBytes);
// "#" + keyword, CR LF, reply, CR LF for each entry, without doubling a line end a text has.
std::string FormatEditorEntries(const std::vector<ThesaurusEntry>& entries);
// False when a line of `reply` starts with "#": the file would read it back as a keyword.
bool ReplyFitsTheFormat(std::string_view reply);

// What the entry dialog does on OK.
enum class EntryMode { kEdit = 0, kInsert = 1, kAdd = 2 };
constexpr size_t kNoRow = size_t(-1);

class ThesaurusDocument {
 public:
  const std::string& CurrentPath() const { return currentPath_; }
  const std::vector<ThesaurusEntry>& Entries() const { return entries_; }
  size_t RowCount() const { return entries_.size(); }

  // True when ConfirmDiscard may go on without asking: nothing is open and the list is empty,
  // or the entries equal, one by one, what was last loaded or saved.
  bool MayDiscard() const;

  // Reads `path` into the entries and takes it as the current file. False when the file cannot
  // be read; nothing changes then.
  bool Load(const std::string& path);
  // Replaces the current file as a whole (a reader sees the old or the new file, never a part)
  // and takes the entries as saved. False when nothing was written: the old file and the
  // modified state stay.
  bool Write();
  // Write to `path`, which becomes the current file only when the write succeeded.
  bool WriteAs(const std::string& path);
  // An empty thesaurus at `path` (the file created or emptied), which becomes the current one.
  // False when the file could not be written; nothing changes then.
  bool StartNew(const std::string& path);

  // Commands on the list. Rows are 0-based.
  void Clear() { entries_.clear(); }
  // Every listed row that exists.
  void DeleteRows(const std::vector<size_t>& rows);
  // The entry dialog's OK: edit replaces `selected`, insert goes before `selected` (at the end
  // when it is kNoRow), add goes to the end. The row written, or kNoRow when edit had no row.
  size_t ApplyEntry(EntryMode mode, size_t selected, ThesaurusEntry entry);

  // The entry dialog starts with the entry last taken for editing (empty until then).
  void TakeForEditing(size_t row);
  const ThesaurusEntry& LastEdited() const { return lastEdited_; }

 private:
  std::string currentPath_;
  std::vector<ThesaurusEntry> entries_;
  std::vector<ThesaurusEntry> savedEntries_;
  ThesaurusEntry lastEdited_;
};

// The entry dialog's paste: a block of lines becomes one reply line with "[br]" markers.
std::string JoinPastedLines(std::string_view clipboardText);

// The keyword help box: its text (put on the clipboard on Yes) and the question after it.
extern const char kKeywordHelpText[];
extern const char kKeywordHelpQuestion[];
