// Files and folders addressed by GBK paths. A path may use "\" or "/" between its parts;
// both mean the separator on every system. No function throws; failures are false / -1.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

bool PathExists(std::string_view path);
bool IsFolder(std::string_view path);

// One level: the parent must exist. True when the folder exists afterwards.
bool CreateFolder(std::string_view path);
// Every missing level.
bool CreateFolderTree(std::string_view path);

bool ReadWholeFile(std::string_view path, std::string* bytes);
// Writes beside the target and renames over it, so a reader sees the old or the new file,
// never a part.
bool ReplaceWholeFile(std::string_view path, std::string_view bytes);
bool AppendToFile(std::string_view path, std::string_view bytes);

bool RemoveFile(std::string_view path);
// The folder with all its content.
bool RemoveFolderTree(std::string_view path);
bool RenamePath(std::string_view from, std::string_view to);
bool CopyFileTo(std::string_view from, std::string_view to, bool overwrite);
// -1 when the file does not exist.
int64_t FileSize(std::string_view path);
// The bytes this user may still write on the volume of `path` (a folder); -1 when unknown.
int64_t FreeSpaceAt(std::string_view path);

// What tells one version of a file from the next without reading it: its size, last write time
// and identity on the volume (a save that renames a new file over the old one changes that,
// even within one tick of the file system's clock).
struct FileStamp {
  int64_t size = -1, writeTime = 0, identity = 0;
  bool operator==(const FileStamp& other) const {
    return size == other.size && writeTime == other.writeTime && identity == other.identity;
  }
  bool operator!=(const FileStamp& other) const { return !(*this == other); }
};
// The default stamp (size -1) when the file does not exist or is a folder.
FileStamp ReadFileStamp(std::string_view path);

struct FolderEntry {
  std::string name;  // GBK, no path
  bool isFolder = false;
  bool isHidden = false;
  bool isReadOnly = false;
  int64_t size = 0;
};
// Entries other than "." and "..", sorted by name (byte order).
bool ListFolder(std::string_view path, std::vector<FolderEntry>* entries);

// The text before the last separator ("" when there is none).
std::string ParentFolder(std::string_view path);
// The name after the last separator, cut before its last "."; a name without "." stays whole.
std::string FileBaseName(std::string_view path);

// A file written at chosen offsets, kept open between writes. Each write is one positioned
// call, so threads writing different parts of the file need no lock.
class PositionedFile {
 public:
  PositionedFile() = default;
  PositionedFile(const PositionedFile&) = delete;
  PositionedFile& operator=(const PositionedFile&) = delete;
  ~PositionedFile() { Close(); }

  // Opens for writing, creating the file when it is missing and keeping what it holds.
  bool Open(std::string_view path);
  bool IsOpen() const { return handle_ != -1; }
  bool WriteAt(int64_t offset, std::string_view bytes);
  // Cuts or extends (with zeros) the file to `size` bytes.
  bool Resize(int64_t size);
  void Close();

 private:
  intptr_t handle_ = -1;  // the system's file handle or descriptor
};
