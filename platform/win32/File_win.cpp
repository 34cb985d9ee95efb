/*
 * Implements the file functions on Win32. Every GBK path goes through WidePath to UTF-16 with "\"
 * for the wide-character calls, and names found in folders go back through Utf16ToGbk. The writers
 * share WriteFileWith, which writes in chunks of at most 1 MiB; ReplaceWholeFile writes a flushed
 * temporary file and moves it over the target. PositionedFile stores its HANDLE in handle_ as an
 * intptr_t, -1 while closed; -1 is also INVALID_HANDLE_VALUE, which Open never stores.
 */
#include <windows.h>

#include <algorithm>
#include <string>

#include "zuvo/platform/Clock.h"
#include "zuvo/platform/File.h"
#include "zuvo/platform/Text.h"

namespace {

std::wstring WidePath(std::string_view path) {
  // Converting first means no GBK trail byte remains, so only real slashes are replaced.
  std::u16string wide = GbkToUtf16(path);
  std::replace(wide.begin(), wide.end(), u'/', u'\\');
  // wchar_t is 16 bits on Windows, so each UTF-16 unit is copied unchanged.
  return std::wstring(wide.begin(), wide.end());
}

std::string GbkName(const wchar_t* name) {
  std::u16string wide(reinterpret_cast<const char16_t*>(name));
  return Utf16ToGbk(wide);
}

DWORD Attributes(std::string_view path) { return GetFileAttributesW(WidePath(path).c_str()); }

// With `flush` the bytes are on the disk when it returns, not only in the system's cache.
bool WriteFileWith(const std::wstring& path, std::string_view bytes, DWORD disposition, bool append,
                   bool flush = false) {
  // FILE_APPEND_DATA makes every write land at the end of the file; FILE_SHARE_READ lets others
  // read meanwhile but not write.
  HANDLE file = CreateFileW(path.c_str(), append ? FILE_APPEND_DATA : GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  while (ok && !bytes.empty()) {
    // Capping each chunk at 1 MiB keeps the count inside a DWORD; 3.5 MiB takes four writes. A
    // write shorter than its chunk counts as failure.
    DWORD chunk = DWORD(std::min<size_t>(bytes.size(), 1 << 20)), written = 0;
    ok = WriteFile(file, bytes.data(), chunk, &written, nullptr) && written == chunk;
    bytes.remove_prefix(written);
  }
  if (ok && flush) ok = FlushFileBuffers(file);
  // The handle is closed on every path, and a failing close also makes the call fail.
  return CloseHandle(file) && ok;
}

}  // namespace

bool PathExists(std::string_view path) { return Attributes(path) != INVALID_FILE_ATTRIBUTES; }

bool IsFolder(std::string_view path) {
  DWORD attributes = Attributes(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A failed CreateDirectoryW still succeeds when the path is already a folder.
bool CreateFolder(std::string_view path) { return CreateDirectoryW(WidePath(path).c_str(), nullptr) || IsFolder(path); }

bool CreateFolderTree(std::string_view path) {
  // An empty path gives false and an existing folder gives true; the ancestors are created first,
  // until ParentFolder gives an empty parent.
  if (path.empty() || IsFolder(path)) return !path.empty();
  std::string parent = ParentFolder(path);
  if (!parent.empty() && !CreateFolderTree(parent)) return false;
  return CreateFolder(path);
}

bool ReadWholeFile(std::string_view path, std::string* bytes) {
  bytes->clear();
  // These sharing flags let the file be read while other programs write, delete or rename it.
  HANDLE file = CreateFileW(WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  char buffer[65536];
  DWORD n = 0;
  bool ok = true;
  while ((ok = ReadFile(file, buffer, sizeof buffer, &n, nullptr)) && n > 0) bytes->append(buffer, n);
  CloseHandle(file);
  return ok;
}

bool ReplaceWholeFile(std::string_view path, std::string_view bytes) {
  std::wstring target = WidePath(path);
  // CREATE_NEW below makes the write fail if a file with this random name already exists.
  std::wstring temporary = target + L".tmp" + std::to_wstring(RandomBetween(100000, 999999));
  // Flushed before the rename: after a power loss the name holds the old file or the new one.
  if (!WriteFileWith(temporary, bytes, CREATE_NEW, false, true)) {
    DeleteFileW(temporary.c_str());
    return false;
  }
  // MOVEFILE_WRITE_THROUGH makes the call return only once the move is on the disk.
  if (!MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileW(temporary.c_str());
    return false;
  }
  return true;
}

bool AppendToFile(std::string_view path, std::string_view bytes) {
  return WriteFileWith(WidePath(path), bytes, OPEN_ALWAYS, true);
}

bool RemoveFile(std::string_view path) { return DeleteFileW(WidePath(path).c_str()); }

bool RemoveFolderTree(std::string_view path) {
  std::vector<FolderEntry> entries;
  if (!ListFolder(path, &entries)) return false;
  std::string prefix = std::string(path) + "\\";
  for (const FolderEntry& entry : entries) {
    std::string child = prefix + entry.name;
    // DeleteFileW and RemoveDirectoryW refuse read-only entries, so the attribute is cleared
    // first.
    if (entry.isReadOnly) SetFileAttributesW(WidePath(child).c_str(), FILE_ATTRIBUTE_NORMAL);
    bool removed = entry.isFolder ? RemoveFolderTree(child) : RemoveFile(child);
    if (!removed) return false;
  }
  return RemoveDirectoryW(WidePath(path).c_str());
}

bool RenamePath(std::string_view from, std::string_view to) {
  // With no flags, an existing target makes the rename fail, and a move to another volume fails
  // too.
  return MoveFileExW(WidePath(from).c_str(), WidePath(to).c_str(), 0);
}

bool CopyFileTo(std::string_view from, std::string_view to, bool overwrite) {
  // The last argument is CopyFileW's fail-if-exists flag.
  return CopyFileW(WidePath(from).c_str(), WidePath(to).c_str(), !overwrite);
}

int64_t FreeSpaceAt(std::string_view path) {
  ULARGE_INTEGER available;
  // The first output is the space available to the calling user, which disk quotas may limit; a
  // failure gives -1.
  if (!GetDiskFreeSpaceExW(WidePath(path).c_str(), &available, nullptr, nullptr)) return -1;
  return int64_t(available.QuadPart);
}

int64_t FileSize(std::string_view path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(WidePath(path).c_str(), GetFileExInfoStandard, &data)) return -1;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return -1;
  return int64_t(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
}

FileStamp ReadFileStamp(std::string_view path) {
  // Opened without access rights: only the file's information is read, and nobody's sharing
  // is disturbed.
  HANDLE file = CreateFileW(WidePath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FileStamp();
  BY_HANDLE_FILE_INFORMATION info;
  const bool read = GetFileInformationByHandle(file, &info);
  CloseHandle(file);
  if (!read || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return FileStamp();
  // The write time counts 100-nanosecond units since 1601, unlike the POSIX stamp, so stamps
  // compare only on one system; the file index tells a replaced file from the old one on the same
  // volume.
  return FileStamp{int64_t(info.nFileSizeHigh) << 32 | info.nFileSizeLow,
                   int64_t(info.ftLastWriteTime.dwHighDateTime) << 32 | info.ftLastWriteTime.dwLowDateTime,
                   int64_t(info.nFileIndexHigh) << 32 | info.nFileIndexLow};
}

bool ListFolder(std::string_view path, std::vector<FolderEntry>* entries) {
  entries->clear();
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((WidePath(path) + L"\\*").c_str(), &data);
  // When the search finds nothing, an existing folder still counts as listed, with no entries.
  if (find == INVALID_HANDLE_VALUE) return IsFolder(path);
  do {
    std::wstring name = data.cFileName;
    // In a do-while, continue jumps to the condition, so FindNextFileW still moves the search on.
    if (name == L"." || name == L"..") continue;
    FolderEntry entry;
    entry.name = GbkName(data.cFileName);
    entry.isFolder = data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
    entry.isHidden = data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN;
    entry.isReadOnly = data.dwFileAttributes & FILE_ATTRIBUTE_READONLY;
    entry.size = entry.isFolder ? 0 : int64_t(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
    entries->push_back(std::move(entry));
  } while (FindNextFileW(find, &data));
  FindClose(find);
  std::sort(entries->begin(), entries->end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return true;
}

bool PositionedFile::Open(std::string_view path) {
  Close();
  // OPEN_ALWAYS creates a missing file and keeps the contents of an existing one.
  HANDLE file = CreateFileW(WidePath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  handle_ = reinterpret_cast<intptr_t>(file);
  return true;
}

bool PositionedFile::WriteAt(int64_t offset, std::string_view bytes) {
  HANDLE file = reinterpret_cast<HANDLE>(handle_);
  while (!bytes.empty()) {
    // On a handle opened without overlapped I/O, the offset in OVERLAPPED makes the write
    // positioned and the call still waits for it.
    OVERLAPPED at = {};
    // The 64-bit offset is split into the two 32-bit halves of OVERLAPPED.
    at.Offset = DWORD(uint64_t(offset));
    at.OffsetHigh = DWORD(uint64_t(offset) >> 32);
    DWORD chunk = DWORD(std::min<size_t>(bytes.size(), 1 << 20)), written = 0;
    // A write that moves no byte ends the loop with false instead of spinning.
    if (!WriteFile(file, bytes.data(), chunk, &written, &at) || written == 0) return false;
    bytes.remove_prefix(written);
    offset += written;
  }
  return true;
}

bool PositionedFile::Resize(int64_t size) {
  HANDLE file = reinterpret_cast<HANDLE>(handle_);
  LARGE_INTEGER position;
  position.QuadPart = size;
  // WriteAt passes its own offsets, so moving the file pointer here affects only SetEndOfFile,
  // which cuts or extends the file at that point.
  return SetFilePointerEx(file, position, nullptr, FILE_BEGIN) && SetEndOfFile(file);
}

void PositionedFile::Close() {
  // Setting -1 makes a second Close do nothing.
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = -1;
}
