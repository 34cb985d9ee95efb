// The open dialog's list of thesauri: every thesaurus file under the run directory's
// thesaurus folder, shown by name and opened by its full path, and the deletes and renames
// made from that list. A failed delete or rename changes nothing.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct CatalogEntry {
  std::string name;  // the file's base name, as the list shows it
  std::string path;  // full path
};

class ThesaurusCatalog {
 public:
  explicit ThesaurusCatalog(std::string runDirectory) : runDirectory_(std::move(runDirectory)) {}

  // Lists the files again; files whose name comes out empty are left out.
  void Refresh();
  const std::vector<CatalogEntry>& Entries() const { return entries_; }

  // Deletes the file of entry `index`; true when it is gone, and then so is the entry.
  bool Delete(size_t index);
  // Renames the file of entry `index` to the thesaurus `newName` in the thesaurus folder; true
  // when it was renamed, and then the entry shows the new name and path. An existing target
  // is never replaced.
  bool Rename(size_t index, std::string_view newName);

 private:
  std::string runDirectory_;
  std::vector<CatalogEntry> entries_;
};
