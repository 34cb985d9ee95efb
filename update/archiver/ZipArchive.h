// Reading a zip archive held in memory: its central directory and the data of one entry,
// stored or deflated, checked against its size and CRC before anyone sees it. Multi-part,
// ZIP64 and encrypted archives are not read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ZipEntry {
  std::string name;  // GBK; "\" and "/" as the archive wrote them
  bool isFolder = false;
  bool isEncrypted = false;
  uint16_t method = 0;  // 0 stored, 8 deflated
  uint32_t crc = 0;
  uint64_t packedSize = 0;
  uint64_t size = 0;
  uint64_t localHeaderOffset = 0;
};

enum class ZipStatus {
  kOk,
  kNotAZip,      // no end-of-directory record
  kDamaged,      // a record out of bounds or a bad signature, data that does not inflate or check
  kUnsupported,  // multi-part, ZIP64, encrypted, over 256 MiB, or a method other than stored and deflated
};

// The entries of `archive` in directory order.
ZipStatus ReadZipDirectory(std::string_view archive, std::vector<ZipEntry>* entries);

// The entry's bytes in `*data`, only when they have the entry's size and CRC. Throws
// std::bad_alloc when the entry's stated size cannot be held after all.
ZipStatus ReadZipEntryData(std::string_view archive, const ZipEntry& entry, std::string* data);
