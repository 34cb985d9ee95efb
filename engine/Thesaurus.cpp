/*
 * Keeps the ordered names of the thesauri in use, builds their file paths, and chooses one reply
 * for a message. The named files are joined into one combined text, each wrapped in CR LF, which
 * ThesaurusCache indexes and reuses until a name or a file stamp changes, rereading only the
 * changed files. ChooseThesaurusReply fills in the template values and asks the index for
 * candidates; when there is no index or it declines, it scans the filled combined text entry by
 * entry instead. Both ways take the exact pool, else the contains pool, else the "[Gaia]" pool.
 */
#include "engine/Thesaurus.h"

#include <algorithm>

#include "zuvo/platform/Clock.h"
#include "zuvo/platform/File.h"
#include "zuvo/platform/FileFinder.h"
#include "zuvo/platform/Text.h"

std::vector<std::string> ActiveThesauri::Names() const {
  MutexLock lock(mutex_);
  return names_;
}

void ActiveThesauri::Set(std::vector<std::string> names) {
  MutexLock lock(mutex_);
  names_ = std::move(names);
}

void ActiveThesauri::Add(std::string_view name) {
  MutexLock lock(mutex_);
  for (const std::string& listed : names_) {
    // Exact byte comparison: a name that differs only in case is added again.
    if (listed == name) return;
  }
  names_.emplace_back(name);
}

std::string ThesaurusFolderPath(std::string_view runDirectory) {
  return std::string(runDirectory) + "\\Thesaurus";
}

std::string ThesaurusFilePath(std::string_view runDirectory, std::string_view name) {
  return ThesaurusFolderPath(runDirectory) + "\\" + std::string(name) + ".zc";
}

std::string ActiveListFilePath(std::string_view runDirectory) {
  return ThesaurusFolderPath(runDirectory) + "\\syck.txt";
}

void LoadActiveThesauri(std::string_view runDirectory, ActiveThesauri* active) {
  std::string listText;
  // Without a readable list file the names stay as they are.
  if (!ReadWholeFile(ActiveListFilePath(runDirectory), &listText)) return;
  // Starts from the current names, so loading appends to them rather than replacing them.
  std::vector<std::string> names = active->Names();
  for (std::string_view name : GbkSplit(listText, "\r\n")) {
    if (PathExists(ThesaurusFilePath(runDirectory, name))) names.emplace_back(name);
  }
  active->Set(std::move(names));
}

bool SaveActiveThesauri(std::string_view runDirectory, const ActiveThesauri& active) {
  std::string listText;
  for (const std::string& name : active.Names()) listText.append(name).append("\r\n");
  return ReplaceWholeFile(ActiveListFilePath(runDirectory), listText);
}

std::vector<std::string> ListThesaurusFiles(std::string_view runDirectory) {
  return FindFilesRecursive(ThesaurusFolderPath(runDirectory), ".zc");
}

namespace {

std::vector<CombinedFile> StampedFiles(std::string_view runDirectory, const std::vector<std::string>& names) {
  std::vector<CombinedFile> files;
  // The stamp is read before the file itself, so a write that comes later changes the stamp.
  for (const std::string& name : names) files.push_back({name, ReadFileStamp(ThesaurusFilePath(runDirectory, name))});
  return files;
}

bool SameFiles(const std::vector<CombinedFile>& a, const std::vector<CombinedFile>& b) {
  // Equal only with the same count, order, names and stamps.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const CombinedFile& x, const CombinedFile& y) {
    return x.name == y.name && x.stamp == y.stamp;
  });
}

const CombinedFile* FindSameFile(const std::vector<CombinedFile>& files, const CombinedFile& file) {
  // Any position matches, so reordering the names still reuses the bytes already read.
  for (const CombinedFile& candidate : files) {
    if (candidate.name == file.name && candidate.stamp == file.stamp) return &candidate;
  }
  return nullptr;
}

// The combined text of `files`, whose names and stamps are set; their places are filled in. A
// file's bytes come from `kept`, the text of `keptFiles`, when one of those has the same name
// and stamp, and from the file otherwise.
std::string CombineFiles(std::string_view runDirectory, std::string_view kept, const std::vector<CombinedFile>& keptFiles,
                         std::vector<CombinedFile>* files) {
  std::string combined, bytes;
  int64_t expected = 0;  // one allocation of the right size, not a doubling series
  // The 4 counts the two CR LFs around each file; a negative size counts as 0.
  for (const CombinedFile& file : *files) expected += std::max<int64_t>(file.stamp.size, 0) + 4;
  combined.reserve(size_t(expected));
  for (CombinedFile& file : *files) {
    combined.append("\r\n");
    // start points past the leading CR LF, at the file's first byte.
    file.start = combined.size();
    if (const CombinedFile* same = FindSameFile(keptFiles, file)) {
      combined.append(kept.substr(same->start, same->length));
    } else {
      bytes.reserve(size_t(std::max<int64_t>(file.stamp.size, 0)));  // read without regrowing
      // A failed read appends nothing, leaving an empty section between the line ends.
      if (ReadWholeFile(ThesaurusFilePath(runDirectory, file.name), &bytes)) {
        // Without a NUL, find returns npos and substr keeps the whole file.
        combined.append(std::string_view(bytes).substr(0, bytes.find('\0')));
      }
    }
    // length covers only the file's bytes, not the CR LFs around it.
    file.length = combined.size() - file.start;
    combined.append("\r\n");
  }
  return combined;
}

}  // namespace

std::string CombineThesaurusTexts(std::string_view runDirectory, const std::vector<std::string>& names) {
  std::vector<CombinedFile> files = StampedFiles(runDirectory, names);
  // No kept text, so every file is read from disk.
  return CombineFiles(runDirectory, {}, {}, &files);
}

namespace {

struct ReplyPools {
  std::string exact, contains, noKeyword;
};

void AddBlockToPools(std::string_view block, std::string_view message, ReplyPools* pools) {
  size_t lineEnd = block.find("\r\n");
  // A block without a line end or with an empty keyword line adds nothing.
  if (lineEnd == std::string_view::npos || lineEnd == 0) return;
  std::string_view keyword = block.substr(0, lineEnd);
  // The keyword is the text up to the first CR LF, so its first occurrence with CR LF is at 0.
  std::string_view reply = block.substr(lineEnd + 2);
  std::string* pool = nullptr;
  if (keyword == "[Gaia]") {
    pool = &pools->noKeyword;
  } else if (keyword == message) {
    pool = &pools->exact;
  } else if (keyword.size() < message.size() && GbkFind(message, keyword) != std::string_view::npos) {
    pool = &pools->contains;
  }
  if (pool) pool->append(reply).append("\r\n");
}

void AddNonEmptyLines(std::string_view pool, std::vector<std::string_view>* candidates) {
  for (std::string_view line : GbkSplit(pool, "\r\n")) {
    if (!line.empty()) candidates->push_back(line);
  }
}

// The candidates point into `pools`, which the caller keeps alive.
std::vector<std::string_view> CandidatesFromPools(const ReplyPools& pools) {
  std::vector<std::string_view> candidates;
  // An exact pool that holds only empty lines still keeps the contains pool out.
  AddNonEmptyLines(pools.exact.empty() ? pools.contains : pools.exact, &candidates);
  if (candidates.empty()) AddNonEmptyLines(pools.noKeyword, &candidates);
  return candidates;
}

ReplyPools CollectPools(std::string_view filledText, std::string_view message) {
  ReplyPools pools;
  // For example, "\r\n#hi\r\nhello\r\n" splits into "" and "hi\r\nhello\r\n", giving the keyword
  // "hi" and the reply "hello\r\n".
  for (std::string_view block : GbkSplit(filledText, "\r\n#")) {
    AddBlockToPools(block, message, &pools);
  }
  return pools;
}

}  // namespace

std::vector<std::string> ThesaurusCandidates(std::string_view filledText, std::string_view message) {
  ReplyPools pools = CollectPools(filledText, message);
  std::vector<std::string> copies;
  // Copied because the views point into pools, which ends with this call.
  for (std::string_view candidate : CandidatesFromPools(pools)) copies.emplace_back(candidate);
  return copies;
}

std::shared_ptr<const ThesaurusIndex> ThesaurusCache::Current(std::string_view runDirectory,
                                                              const std::vector<std::string>& names) {
  // Stamped before reading: a file written in between is read again at the next message.
  std::vector<CombinedFile> files = StampedFiles(runDirectory, names);
  std::shared_ptr<const ThesaurusIndex> last;
  std::vector<CombinedFile> lastFiles;
  {
    MutexLock lock(mutex_);
    // Unchanged names and stamps return the stored index without reading anything.
    if (index_ && SameFiles(files, files_)) return index_;
    if (index_) {
      last = index_;
      // The last text and its file places let CombineFiles reuse the bytes of unchanged files.
      lastFiles = files_;
    }
  }
  auto index = std::make_shared<ThesaurusIndex>();
  // Built outside the lock, so two threads may both build; the one that stores last is kept.
  std::string text = CombineFiles(runDirectory, last ? std::string_view(last->text) : std::string_view(), lastFiles, &files);
  // A null index is stored too, so the next call builds again.
  if (!BuildThesaurusIndex(std::move(text), index.get())) index.reset();
  MutexLock lock(mutex_);
  // files now hold each file's start and length in the new text.
  files_ = std::move(files);
  index_ = index;
  return index;
}

std::string ChooseThesaurusReply(std::string_view runDirectory, const ActiveThesauri& active, ThesaurusCache* cache,
                                 const TemplateSources& templates, std::string_view message,
                                 const std::string& source, const std::string& sender) {
  static_cast<void>(source);  // the templates describe the sender, not the conversation
  const std::vector<std::string> names = active.Names();
  const TemplateValues values = LookUpTemplateValues(templates, message, sender, nullptr);
  const std::shared_ptr<const ThesaurusIndex> index = cache->Current(runDirectory, names);
  std::vector<std::string> candidates;
  if (!index || !IndexedThesaurusCandidates(*index, values, &candidates)) {
    // Without an index the files are combined again from disk.
    std::string text = index ? index->text : CombineThesaurusTexts(runDirectory, names);
    ApplyTemplateValues(values, &text);
    candidates = ThesaurusCandidates(text, message);
  }
  if (candidates.empty()) return std::string();
  // The draw from 1 to the count, less one, picks a vector position; with 3 candidates it selects
  // 0, 1 or 2.
  return candidates[RandomBetween(1, int64_t(candidates.size())) - 1];
}
