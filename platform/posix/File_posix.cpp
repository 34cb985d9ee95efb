/*
 * Implements the file functions on POSIX. Every GBK path goes through NativePath to UTF-8 with "/"
 * before any system call, and names read from a folder are converted back to GBK. The writers
 * share WriteFileWithFlags, which loops over short writes; ReplaceWholeFile writes a flushed
 * temporary file beside the target and renames it over the target. RemoveFolderTree works
 * depth-first over the sorted entries of ListFolder. PositionedFile keeps one descriptor in
 * handle_, -1 while closed.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "zuvo/platform/Clock.h"
#include "zuvo/platform/File.h"
#include "zuvo/platform/Text.h"

namespace {

// GBK path with either separator -> UTF-8 path with "/".
std::string NativePath(std::string_view path) {
  // The text is converted to UTF-16 first, so the replacement only touches real backslash
  // characters and never a GBK trail byte 0x5C.
  std::u16string wide = GbkToUtf16(path);
  std::replace(wide.begin(), wide.end(), u'\\', u'/');
  return Utf16ToUtf8(wide);
}

bool StatPath(std::string_view path, struct stat* info) { return stat(NativePath(path).c_str(), info) == 0; }

// write may accept fewer bytes than asked, so it is repeated until none are left; on failure part
// of the bytes may already be written.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0) return false;
    bytes.remove_prefix(size_t(n));
  }
  return true;
}

// With `flush` the bytes are on the disk when it returns, not only in the system's cache.
bool WriteFileWithFlags(const std::string& path, std::string_view bytes, int flags, bool flush = false) {
  // The 0644 mode applies only when O_CREAT creates the file; O_CLOEXEC keeps the descriptor out
  // of spawned programs.
  int fd = open(path.c_str(), flags | O_WRONLY | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, bytes);
  if (ok && flush) ok = fsync(fd) == 0;
  // The descriptor is closed on every path, and a failing close also makes the call fail.
  return close(fd) == 0 && ok;
}

}  // namespace

bool PathExists(std::string_view path) {
  struct stat info;
  return StatPath(path, &info);
}

bool IsFolder(std::string_view path) {
  struct stat info;
  return StatPath(path, &info) && S_ISDIR(info.st_mode);
}

bool CreateFolder(std::string_view path) {
  // A failed mkdir still succeeds when the path is already a folder, so a repeated call returns
  // true; a file at the path makes it fail.
  return mkdir(NativePath(path).c_str(), 0755) == 0 || IsFolder(path);
}

bool CreateFolderTree(std::string_view path) {
  // An empty path gives false and an existing folder gives true; otherwise the ancestors are
  // created first, and the recursion ends when ParentFolder gives an empty parent.
  if (path.empty() || IsFolder(path)) return !path.empty();
  std::string parent = ParentFolder(path);
  if (!parent.empty() && !CreateFolderTree(parent)) return false;
  return CreateFolder(path);
}

bool ReadWholeFile(std::string_view path, std::string* bytes) {
  bytes->clear();
  // The "e" mode makes glibc open the stream close-on-exec.
  FILE* file = fopen(NativePath(path).c_str(), "rbe");
  if (!file) return false;
  char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) bytes->append(buffer, n);
  // The loop ends both at end of file and on an error; ferror tells them apart, and on an error
  // the bytes read so far stay in *bytes.
  bool ok = !ferror(file);
  fclose(file);
  return ok;
}

bool ReplaceWholeFile(std::string_view path, std::string_view bytes) {
  std::string target = NativePath(path);
  // O_EXCL below makes the write fail instead of reusing a file that already has this random name.
  std::string temporary = target + ".tmp" + std::to_string(RandomBetween(100000, 999999));
  // Flushed before the rename: after a power loss the name holds the old file or the new one.
  if (!WriteFileWithFlags(temporary, bytes, O_CREAT | O_TRUNC | O_EXCL, true)) {
    unlink(temporary.c_str());
    return false;
  }
  // rename swaps the name over to the new file in one step, so readers see either the whole old
  // file or the whole new one.
  if (rename(temporary.c_str(), target.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

bool AppendToFile(std::string_view path, std::string_view bytes) {
  return WriteFileWithFlags(NativePath(path), bytes, O_CREAT | O_APPEND);
}

bool RemoveFile(std::string_view path) { return unlink(NativePath(path).c_str()) == 0; }

bool RemoveFolderTree(std::string_view path) {
  std::vector<FolderEntry> entries;
  if (!ListFolder(path, &entries)) return false;
  std::string prefix = std::string(path) + "/";
  for (const FolderEntry& entry : entries) {
    bool removed = entry.isFolder ? RemoveFolderTree(prefix + entry.name) : RemoveFile(prefix + entry.name);
    if (!removed) return false;
  }
  // rmdir removes only an empty folder, so this succeeds only after every entry was removed.
  return rmdir(NativePath(path).c_str()) == 0;
}

bool RenamePath(std::string_view from, std::string_view to) {
  return rename(NativePath(from).c_str(), NativePath(to).c_str()) == 0;
}

int64_t FreeSpaceAt(std::string_view path) {
  struct statvfs volume;
  if (statvfs(NativePath(path).c_str(), &volume) != 0) return -1;
  // f_bavail counts the blocks free to unprivileged users, measured in units of f_frsize.
  return int64_t(volume.f_bavail) * int64_t(volume.f_frsize);
}

bool CopyFileTo(std::string_view from, std::string_view to, bool overwrite) {
  std::string bytes;
  if (!ReadWholeFile(from, &bytes)) return false;
  // Without overwrite, O_EXCL makes an existing target fail; the whole source is held in memory,
  // and a new file gets mode 0644.
  int flags = O_CREAT | O_TRUNC | (overwrite ? 0 : O_EXCL);
  return WriteFileWithFlags(NativePath(to), bytes, flags);
}

int64_t FileSize(std::string_view path) {
  struct stat info;
  // A folder gives -1, as a missing path does.
  if (!StatPath(path, &info) || S_ISDIR(info.st_mode)) return -1;
  return int64_t(info.st_size);
}

FileStamp ReadFileStamp(std::string_view path) {
  struct stat info;
  if (!StatPath(path, &info) || S_ISDIR(info.st_mode)) return FileStamp();
  // The modification time is in nanoseconds since 1970, and the inode number tells a replaced file
  // from the old one.
  return FileStamp{int64_t(info.st_size), int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
                   int64_t(info.st_ino)};
}

bool ListFolder(std::string_view path, std::vector<FolderEntry>* entries) {
  entries->clear();
  std::string native = NativePath(path);
  DIR* folder = opendir(native.c_str());
  if (!folder) return false;
  while (dirent* item = readdir(folder)) {
    std::string name = item->d_name;
    if (name == "." || name == "..") continue;
    struct stat info;
    // stat follows symbolic links; an entry that cannot be read this way, such as a dangling link,
    // is left out.
    if (stat((native + "/" + name).c_str(), &info) != 0) continue;
    FolderEntry entry;
    // Characters without a GBK form become "?", so such a name may not lead back to the file.
    entry.name = Utf8ToGbk(name);
    entry.isFolder = S_ISDIR(info.st_mode);
    entry.isHidden = name[0] == '.';
    // Only the owner's write bit is checked.
    entry.isReadOnly = (info.st_mode & S_IWUSR) == 0;
    entry.size = entry.isFolder ? 0 : int64_t(info.st_size);
    entries->push_back(std::move(entry));
  }
  closedir(folder);
  // Sorting by the bytes of the GBK names gives an order that does not depend on readdir.
  std::sort(entries->begin(), entries->end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return true;
}

bool PositionedFile::Open(std::string_view path) {
  Close();
  // There is no O_TRUNC: an existing file keeps its contents until Resize or WriteAt changes them.
  handle_ = open(NativePath(path).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  return handle_ != -1;
}

bool PositionedFile::WriteAt(int64_t offset, std::string_view bytes) {
  while (!bytes.empty()) {
    // pwrite leaves the file offset alone; a short write moves the offset by what was written.
    ssize_t n = pwrite(int(handle_), bytes.data(), bytes.size(), off_t(offset));
    if (n < 0) return false;
    bytes.remove_prefix(size_t(n));
    offset += n;
  }
  return true;
}

bool PositionedFile::Resize(int64_t size) { return ftruncate(int(handle_), off_t(size)) == 0; }

void PositionedFile::Close() {
  // Setting -1 makes a second Close do nothing.
  if (handle_ != -1) close(int(handle_));
  handle_ = -1;
}
