// The archiver the updater calls as "7z.exe": `x -y ARCHIVE` extracts a zip archive into the
// working folder, overwriting files without asking. Its exit codes are those its callers
// know from the archiver it stands in for.
#pragma once

#include <string>
#include <string_view>
#include <vector>

enum ArchiverExitCode {
  kArchiverOk = 0,
  kArchiverFatalError = 2,   // the archive could not be read, or an entry was not written
  kArchiverCommandLineError = 7,
  kArchiverOutOfMemory = 8,
};

// The entry's path below the extraction folder, parts joined by "/", in `*relative` ("" for
// the folder itself). False when the name would leave that folder: an absolute path, a drive
// or device prefix (any ":"), a part of only dots and spaces other than ".", or a part that
// Windows takes for a device ("CON", "nul.txt", "COM1").
bool SafeEntryPath(std::string_view entryName, std::string* relative);

// Runs the command line `arguments` (GBK, without the program name) against `folder`.
// Progress goes to `*out` and every problem, naming its entry, to `*errors`, one line each.
// All or nothing: every name, the entry count (1,000 at most), the unpacked size (256 MiB at
// most), overlapping entries and the free space are checked first; every entry is unpacked and
// checked against its size and CRC into a staging folder; only then do the files take their
// places, and on any failure the folder is put back exactly as it was (exit code 2).
int RunArchiver(const std::vector<std::string>& arguments, const std::string& folder, std::string* out,
                std::string* errors);

// The program: RunArchiver in the working folder, its lines written to standard output and
// standard error in the terminal's encoding.
int RunArchiverProgram(const std::vector<std::string>& arguments);
