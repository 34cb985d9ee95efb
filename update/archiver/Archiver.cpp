#include "update/archiver/Archiver.h"

#include <cctype>
#include <cstdio>
#include <new>

#include "update/archiver/ZipArchive.h"
#include "zuvo/platform/File.h"
#include "zuvo/platform/Terminal.h"
#include "zuvo/platform/Text.h"

namespace {

const char kUsage[] = "用法：7z x -y 压缩包";

struct CommandLine {
  std::string archivePath;
};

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

// A running program, this one or the updater that started it, cannot be replaced but can
// be renamed: the old file moves aside and the new one takes its name.
bool WriteEntryFile(const std::string& target, std::string_view data) {
  if (ReplaceWholeFile(target, data)) return true;
  if (!PathExists(target) || IsFolder(target)) return false;
  const std::string aside = target + ".old";
  RemoveFile(aside);  // left by an earlier update; stays while that program still runs
  if (!RenamePath(target, aside)) return false;
  if (ReplaceWholeFile(target, data)) {
    RemoveFile(aside);
    return true;
  }
  RenamePath(aside, target);
  return false;
}

const char* EntryProblem(ZipStatus status) {
  return status == ZipStatus::kUnsupported ? "不支持的压缩方式、已加密或过大，未写入：" : "数据已损坏，未写入：";
}

const char* ArchiveProblem(ZipStatus status) {
  switch (status) {
    case ZipStatus::kNotAZip: return "不是 zip 压缩包：";
    case ZipStatus::kUnsupported: return "不支持的压缩包（分卷或 ZIP64）：";
    default: return "压缩包已损坏：";
  }
}

struct Tally {
  int files = 0;
  int folders = 0;
  int failures = 0;
};

void ExtractEntry(std::string_view archive, const ZipEntry& entry, const std::string& folder, Tally* tally,
                  std::string* errors) {
  auto fail = [&](const char* problem) {
    *errors += problem + entry.name + "\n";
    ++tally->failures;
  };
  std::string relative;
  if (!SafeEntryPath(entry.name, &relative)) return fail("拒绝写到工作文件夹以外：");
  const std::string target = relative.empty() ? folder : folder + "/" + relative;
  if (entry.isFolder) {
    if (!CreateFolderTree(target)) return fail("无法建立文件夹：");
    ++tally->folders;
    return;
  }
  if (relative.empty()) return fail("没有文件名：");
  std::string data;
  const ZipStatus status = ReadZipEntryData(archive, entry, &data);
  if (status != ZipStatus::kOk) return fail(EntryProblem(status));
  const std::string parent = ParentFolder(target);
  if (!parent.empty()) CreateFolderTree(parent);
  if (!WriteEntryFile(target, data)) return fail("无法写入：");
  ++tally->files;
}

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
  Tally tally;
  for (const ZipEntry& entry : entries) ExtractEntry(archive, entry, folder, &tally, errors);
  *out += "解压完毕：" + std::to_string(tally.files) + " 个文件，" + std::to_string(tally.folders) + " 个文件夹\n";
  return tally.failures ? kArchiverFatalError : kArchiverOk;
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
