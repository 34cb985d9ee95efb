#include "update/archiver/Archiver.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <new>
#include <set>
#include <utility>

#include "update/archiver/ZipArchive.h"
#include "zuvo/platform/File.h"
#include "zuvo/platform/Terminal.h"
#include "zuvo/platform/Text.h"

namespace {

const char kUsage[] = "用法：7z x -y 压缩包";

struct CommandLine {
  std::string archivePath;
};

int Refused(std::string* errors) {
  *errors += "没有改动任何文件\n";
  return kArchiverFatalError;
}

bool IsSwitch(const std::string& argument) { return !argument.empty() && argument[0] == '-'; }

// "x" and the archive, with "-y" anywhere; overwriting without asking is all this archiver does.
bool ParseCommandLine(const std::vector<std::string>& arguments, CommandLine* command, std::string* errors) {
  std::vector<std::string> words;
  for (const std::string& argument : arguments) {
    if (!IsSwitch(argument)) {
      words.push_back(argument);
    } else if (GbkUpperAscii(argument) != "-Y") {
      *errors += "未知的开关：" + argument + "\n";
      return false;
    }
  }
  if (words.size() != 2 || GbkUpperAscii(words[0]) != "X") return false;
  command->archivePath = words[1];
  return true;
}

bool HasControlCharacter(std::string_view name) {
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 0x20) return true;
  }
  return false;
}

// An entry's name for a message: control characters (a NUL would end the line there) as \xNN.
std::string PrintableName(std::string_view name) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string printable;
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20) {
      printable += c;
    } else {
      printable += "\\x";
      printable += kHex[byte >> 4];
      printable += kHex[byte & 15];
    }
  }
  return printable;
}

// What a robot package can plausibly hold, with room to grow: today's holds 10 entries and
// 6 MB. Beyond it an archive is refused before anything is written.
constexpr size_t kMostEntries = 1000;
constexpr uint64_t kMostUnpackedBytes = 256ull << 20;
// The fixed part of a local file header: no entry's data starts closer to the next one.
constexpr uint64_t kLocalHeaderBytes = 30;

// Where the entries are unpacked before anything of the folder is touched; left over only by a
// run that was killed, and then removed by the next one.
const char kStagingFolder[] = "7z.staging";

const char* EntryProblem(ZipStatus status) {
  return status == ZipStatus::kUnsupported ? "不支持的压缩方式、已加密或过大：" : "数据已损坏：";
}

const char* ArchiveProblem(ZipStatus status) {
  switch (status) {
    case ZipStatus::kNotAZip: return "不是 zip 压缩包：";
    case ZipStatus::kUnsupported: return "不支持的压缩包（分卷或 ZIP64）：";
    default: return "压缩包已损坏：";
  }
}

// One entry as it will be placed: its path below the folder.
struct PlannedEntry {
  const ZipEntry* entry;
  std::string relative;
};

// Every entry's name, the archive's size and shape, before one byte is written. Entries whose
// data overlap (one stream named by many entries, to unpack far more than the archive holds)
// are refused.
bool PlanEntries(const std::vector<ZipEntry>& entries, std::vector<PlannedEntry>* plan, uint64_t* total,
                 std::string* errors) {
  if (entries.size() > kMostEntries) {
    *errors += "条目过多（" + std::to_string(entries.size()) + " 个，最多 " + std::to_string(kMostEntries) + " 个）\n";
    return false;
  }
  bool ok = true;
  *total = 0;
  std::vector<std::pair<uint64_t, uint64_t>> spans;  // data of each entry, header included
  std::set<std::string> files;  // upper-cased: Windows takes "A.txt" and "a.txt" for one file
  for (const ZipEntry& entry : entries) {
    std::string relative;
    if (!SafeEntryPath(entry.name, &relative)) {
      *errors += "拒绝写到工作文件夹以外：" + PrintableName(entry.name) + "\n";
      ok = false;
    } else if (relative.empty() && !entry.isFolder) {
      *errors += "没有文件名：" + PrintableName(entry.name) + "\n";
      ok = false;
    } else if (!entry.isFolder && !files.insert(GbkUpperAscii(relative)).second) {
      // The second would replace the first, and the old file could no longer be put back.
      *errors += "同名的条目不止一个：" + PrintableName(entry.name) + "\n";
      ok = false;
    }
    *total += entry.size;
    spans.emplace_back(entry.localHeaderOffset, entry.localHeaderOffset + kLocalHeaderBytes + entry.packedSize);
    plan->push_back({&entry, relative});
  }
  if (*total > kMostUnpackedBytes) {
    *errors += "解压后过大（" + std::to_string(*total >> 20) + " MiB，最多 " + std::to_string(kMostUnpackedBytes >> 20) +
               " MiB）\n";
    ok = false;
  }
  std::sort(spans.begin(), spans.end());
  for (size_t i = 1; i < spans.size(); ++i) {
    if (spans[i].first < spans[i - 1].second) {
      *errors += "条目的数据相互重叠，压缩包已损坏\n";
      return false;
    }
  }
  return ok;
}

// Unpacks one entry into the staging folder, checked against its size and CRC.
bool StageEntry(std::string_view archive, const PlannedEntry& planned, const std::string& staging,
                std::string* errors) {
  const std::string target = staging + "/" + planned.relative;
  if (planned.entry->isFolder) {
    if (CreateFolderTree(target)) return true;
    *errors += "无法建立文件夹：" + PrintableName(planned.entry->name) + "\n";
    return false;
  }
  std::string data;
  const ZipStatus status = ReadZipEntryData(archive, *planned.entry, &data);
  if (status != ZipStatus::kOk) {
    *errors += EntryProblem(status) + PrintableName(planned.entry->name) + "\n";
    return false;
  }
  CreateFolderTree(ParentFolder(target));
  if (ReplaceWholeFile(target, data)) return true;
  *errors += "无法写入：" + PrintableName(planned.entry->name) + "\n";
  return false;
}

// The folder's changes while the staged files take their places, undone in reverse on failure.
class Swap {
 public:
  explicit Swap(const std::string& folder) : folder_(folder) {}

  // A staged file in its place; the file it replaces moves aside to NAME.old (a running
  // program, this one or the updater, cannot be overwritten but can be renamed).
  bool PlaceFile(const std::string& staged, const std::string& relative) {
    const std::string target = folder_ + "/" + relative;
    if (!MakeFolder(ParentFolder(target))) return false;
    std::string aside;
    if (PathExists(target)) {
      aside = target + ".old";
      RemoveFile(aside);  // left by an earlier update; stays while that program still runs
      if (!RenamePath(target, aside)) return false;
    }
    placed_.push_back({target, aside});
    return RenamePath(staged, target);
  }

  bool MakeFolder(const std::string& path) {
    if (path.empty() || path == folder_ || IsFolder(path)) return true;
    if (!MakeFolder(ParentFolder(path)) || !CreateFolder(path)) return false;
    createdFolders_.push_back(path);
    return true;
  }

  void Undo() {
    for (auto it = placed_.rbegin(); it != placed_.rend(); ++it) {
      RemoveFile(it->target);
      if (!it->aside.empty()) RenamePath(it->aside, it->target);
    }
    for (auto it = createdFolders_.rbegin(); it != createdFolders_.rend(); ++it) RemoveFolderTree(*it);
  }

  // What moved aside goes; a program still running keeps its NAME.old until the next update.
  void Finish() {
    for (const Placed& placed : placed_) {
      if (!placed.aside.empty()) RemoveFile(placed.aside);
    }
  }

 private:
  struct Placed {
    std::string target, aside;
  };
  std::string folder_;
  std::vector<Placed> placed_;
  std::vector<std::string> createdFolders_;
};

// Stages every entry, then swaps them in: the folder ends up with the whole package or exactly
// as it was.
int ExtractArchive(const std::string& archivePath, const std::string& folder, std::string* out, std::string* errors) {
  std::string archive;
  if (!ReadWholeFile(archivePath, &archive)) {
    *errors += "无法打开压缩包：" + archivePath + "\n";
    return kArchiverFatalError;
  }
  std::vector<ZipEntry> entries;
  const ZipStatus status = ReadZipDirectory(archive, &entries);
  if (status != ZipStatus::kOk) {
    *errors += ArchiveProblem(status) + archivePath + "\n";
    return kArchiverFatalError;
  }
  std::vector<PlannedEntry> plan;
  uint64_t total = 0;
  if (!PlanEntries(entries, &plan, &total, errors)) return Refused(errors);
  const int64_t free = FreeSpaceAt(folder);
  if (free >= 0 && uint64_t(free) < total) {  // the old files only move aside
    *errors += "磁盘空间不足：需要 " + std::to_string((total >> 20) + 1) + " MiB\n";
    return Refused(errors);
  }

  const std::string staging = folder + "/" + kStagingFolder;
  RemoveFolderTree(staging);
  bool staged = CreateFolder(staging);
  for (size_t i = 0; staged && i < plan.size(); ++i) staged = StageEntry(archive, plan[i], staging, errors);
  if (!staged) {
    RemoveFolderTree(staging);
    return Refused(errors);
  }

  Swap swap(folder);
  int files = 0, folders = 0;
  for (const PlannedEntry& planned : plan) {
    const bool placed = planned.entry->isFolder ? swap.MakeFolder(folder + "/" + planned.relative)
                                                : swap.PlaceFile(staging + "/" + planned.relative, planned.relative);
    if (!placed) {
      *errors += "无法写入：" + PrintableName(planned.entry->name) + "\n";
      swap.Undo();
      RemoveFolderTree(staging);
      return Refused(errors);
    }
    ++(planned.entry->isFolder ? folders : files);
  }
  swap.Finish();
  RemoveFolderTree(staging);
  *out += "解压完毕：" + std::to_string(files) + " 个文件，" + std::to_string(folders) + " 个文件夹\n";
  return kArchiverOk;
}

// "CON", "nul.txt", "Com1 .log": Windows opens the device of that name, wherever the folder.
bool IsDeviceName(std::string_view part) {
  std::string_view stem = part.substr(0, part.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  std::string upper(stem);
  for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
  if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL") return true;
  return upper.size() == 4 && (upper.compare(0, 3, "COM") == 0 || upper.compare(0, 3, "LPT") == 0) &&
         upper[3] >= '0' && upper[3] <= '9';
}

}  // namespace

bool SafeEntryPath(std::string_view entryName, std::string* relative) {
  relative->clear();
  // A NUL would cut the name short at the system's door, after this check.
  if (HasControlCharacter(entryName)) return false;
  std::string name(entryName);
  GbkReplaceAll(&name, "\\", "/");
  if (!name.empty() && name[0] == '/') return false;
  if (GbkFind(name, ":") != std::string::npos) return false;
  for (std::string_view part : GbkSplit(name, "/")) {
    if (part.empty() || part == ".") continue;
    // Windows drops trailing dots and spaces, so "..." or ".. " can mean "..".
    if (part.find_first_not_of(". ") == std::string_view::npos) return false;
    if (IsDeviceName(part)) return false;
    if (!relative->empty()) *relative += '/';
    *relative += part;
  }
  return true;
}

int RunArchiver(const std::vector<std::string>& arguments, const std::string& folder, std::string* out,
                std::string* errors) {
  CommandLine command;
  if (!ParseCommandLine(arguments, &command, errors)) {
    *errors += std::string(kUsage) + "\n";
    return kArchiverCommandLineError;
  }
  try {
    return ExtractArchive(command.archivePath, folder, out, errors);
  } catch (const std::bad_alloc&) {
    *errors += "内存不足：" + command.archivePath + "\n";
    return kArchiverOutOfMemory;
  }
}

int RunArchiverProgram(const std::vector<std::string>& arguments) {
  std::string out, errors;
  const int exitCode = RunArchiver(arguments, ".", &out, &errors);
  std::fputs(ToTerminalText(out).c_str(), stdout);
  std::fputs(ToTerminalText(errors).c_str(), stderr);
  return exitCode;
}
