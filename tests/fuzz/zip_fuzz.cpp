// The archiver's zip reading on arbitrary bytes, taken as a whole archive: every entry is
// read, and only data that checks out comes back; no name that passes the path check can
// leave the extraction folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "update/archiver/Archiver.h"
#include "update/archiver/ZipArchive.h"

namespace {

bool StaysInside(const std::string& relative) {
  if (relative.empty()) return true;
  // "/" and ":" are never the second byte of a GBK character; a backslash may be.
  if (relative[0] == '/' || relative.find(':') != std::string::npos) return false;
  size_t start = 0;
  for (;;) {
    const size_t end = relative.find('/', start);
    const std::string part = relative.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part.empty() || part.find_first_not_of(". ") == std::string::npos) return false;
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string archive(reinterpret_cast<const char*>(data), size);
  std::vector<ZipEntry> entries;
  if (ReadZipDirectory(archive, &entries) != ZipStatus::kOk) return 0;
  for (const ZipEntry& entry : entries) {
    std::string relative;
    if (SafeEntryPath(entry.name, &relative) && !StaysInside(relative)) abort();
    std::string bytes;
    const ZipStatus status = ReadZipEntryData(archive, entry, &bytes);
    if (status == ZipStatus::kOk && bytes.size() != entry.size) abort();
    if (status != ZipStatus::kOk && !bytes.empty()) abort();
  }
  return 0;
}
