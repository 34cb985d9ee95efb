/*
 * Keeps the catalog's entries in step with the files on disk. Refresh rebuilds the list from
 * ListThesaurusFiles. Delete and Rename change an entry only after their file operation succeeds,
 * so after each call the list and the folder agree.
 */
#include "editor/ThesaurusCatalog.h"

#include "engine/Thesaurus.h"
#include "zuvo/platform/File.h"

void ThesaurusCatalog::Refresh() {
  entries_.clear();
  for (std::string& path : ListThesaurusFiles(runDirectory_)) {
    std::string name = FileBaseName(path);
    if (!name.empty()) entries_.push_back({std::move(name), std::move(path)});
  }
}

bool ThesaurusCatalog::Delete(size_t index) {
  if (index >= entries_.size() || !RemoveFile(entries_[index].path)) return false;
  entries_.erase(entries_.begin() + std::ptrdiff_t(index));
  return true;
}

bool ThesaurusCatalog::Rename(size_t index, std::string_view newName) {
  if (index >= entries_.size() || newName.empty()) return false;
  std::string target = ThesaurusFilePath(runDirectory_, newName);
  // Renaming replaces an existing target on some systems: such a rename is refused here.
  if (PathExists(target) || !RenamePath(entries_[index].path, target)) return false;
  // The name is read back from the target path rather than copied from newName.
  entries_[index] = {FileBaseName(target), std::move(target)};
  return true;
}
