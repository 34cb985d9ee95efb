/*
 * Reads a zip archive already held in memory. ReadZipDirectory finds the end record by scanning
 * back over a possible comment, then walks the central directory records that record names into
 * ZipEntry values with GBK names. ReadZipEntryData takes one of those entries back to the same
 * buffer, finds its local header, copies or inflates its data and keeps the result only if size
 * and CRC match. No state is kept between calls, and offsets taken from the archive are checked
 * against the buffer before their records are read.
 */
#include "update/archiver/ZipArchive.h"

#include <zlib.h>

#include <algorithm>

#include "zuvo/platform/Text.h"

namespace {

const uint32_t kEndRecordSignature = 0x06054b50;
const uint32_t kDirectoryRecordSignature = 0x02014b50;
const uint32_t kLocalHeaderSignature = 0x04034b50;
const uint32_t kZip64LocatorSignature = 0x07064b50;
const size_t kEndRecordSize = 22;
const size_t kDirectoryRecordSize = 46;
const size_t kLocalHeaderSize = 30;
const size_t kZip64LocatorSize = 20;
// A comment's length is a 16-bit field, so the end record starts at most this far before its last
// possible place.
const size_t kLongestComment = 0xFFFF;

const uint16_t kFlagEncrypted = 1 << 0;
const uint16_t kFlagUtf8Name = 1 << 11;

// Entries are held whole in memory before they are written: far more than any package of ours.
const uint64_t kLargestEntry = 256 << 20;

const uint16_t kMethodStored = 0;
const uint16_t kMethodDeflated = 8;

// Little-endian fields at fixed offsets of a record whose bounds the caller has checked.
uint16_t Read16(std::string_view bytes, size_t at) {
  // Bytes 0x50 0x4b read as 0x4b50.
  return uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8);
}
uint32_t Read32(std::string_view bytes, size_t at) { return uint32_t(Read16(bytes, at)) | uint32_t(Read16(bytes, at + 2)) << 16; }

bool HasRecord(std::string_view archive, uint64_t at, uint64_t size, uint32_t signature) {
  // `size <= size() - at` is tested only after `at <= size()`, so the sum cannot overflow; `size`
  // must cover the four signature bytes read here.
  return at <= archive.size() && size <= archive.size() - at && Read32(archive, size_t(at)) == signature;
}

// The last end-of-directory record whose comment reaches exactly to the end of the archive.
size_t FindEndRecord(std::string_view archive) {
  if (archive.size() < kEndRecordSize) return std::string_view::npos;
  // For a 100-byte archive the last possible record is at 78 and lowest is 0, so offsets 78 down
  // to 0 are tried. For a large archive the search stops 65,535 bytes before that last place.
  const size_t lowest = archive.size() - kEndRecordSize - std::min(archive.size() - kEndRecordSize, kLongestComment);
  // Starts at size - 22 and goes down to lowest inclusive, so the match nearest the end wins.
  for (size_t at = archive.size() - kEndRecordSize + 1; at-- > lowest;) {
    // The comment length at byte 20 must bring the record exactly to the end, so signature bytes
    // inside a comment or inside data are passed over unless they line up.
    if (Read32(archive, at) == kEndRecordSignature && at + kEndRecordSize + Read16(archive, at + 20) == archive.size()) {
      return at;
    }
  }
  return std::string_view::npos;
}

std::string EntryName(std::string_view raw, uint16_t flags) {
  // Without the UTF-8 flag the name is in the writer's code page, GBK for this program's users.
  return (flags & kFlagUtf8Name) ? Utf8ToGbk(raw) : std::string(raw);
}

bool EndsWithSeparator(std::string_view name) {
  if (name.empty()) return false;
  size_t last = 0;
  // Steps by whole GBK characters, so a double-byte character whose second byte is "\" is not
  // taken for a separator; only the first byte of the last character is tested.
  for (size_t i = 0; i < name.size(); i += GbkCharLength(name, i)) last = i;
  return name[last] == '/' || name[last] == '\\';
}

ZipStatus Inflate(std::string_view packed, std::string* data) {
  z_stream stream = {};
  // Negative window bits read raw deflate with no zlib header, as zip stores it.
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return ZipStatus::kDamaged;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  stream.avail_in = uInt(packed.size());
  stream.next_out = reinterpret_cast<Bytef*>(&(*data)[0]);
  stream.avail_out = uInt(data->size());
  // The output buffer has the stated size: a stream that wants more, or ends short, is damaged.
  int result = inflate(&stream, Z_FINISH);
  // Z_STREAM_END comes only when the stream ended within the buffer, and the total_out test
  // catches a stream that ended early.
  bool complete = result == Z_STREAM_END && stream.total_out == data->size();
  inflateEnd(&stream);
  return complete ? ZipStatus::kOk : ZipStatus::kDamaged;
}

}  // namespace

ZipStatus ReadZipDirectory(std::string_view archive, std::vector<ZipEntry>* entries) {
  entries->clear();
  const size_t end = FindEndRecord(archive);
  if (end == std::string_view::npos) return ZipStatus::kNotAZip;
  const uint16_t disk = Read16(archive, end + 4);
  const uint16_t directoryDisk = Read16(archive, end + 6);
  const uint16_t entriesHere = Read16(archive, end + 8);
  const uint16_t entryCount = Read16(archive, end + 10);
  const uint32_t directorySize = Read32(archive, end + 12);
  const uint32_t directoryOffset = Read32(archive, end + 16);
  // The ZIP64 locator, when present, sits right before the end record.
  if (end >= kZip64LocatorSize && Read32(archive, end - kZip64LocatorSize) == kZip64LocatorSignature) {
    return ZipStatus::kUnsupported;
  }
  // An archive spread over disks, or one whose two entry counts differ, is not read.
  if (disk != 0 || directoryDisk != 0 || entriesHere != entryCount) return ZipStatus::kUnsupported;
  // Summed in 64 bits so a huge offset cannot wrap; the directory must end at or before the end
  // record.
  if (uint64_t(directoryOffset) + directorySize > end) return ZipStatus::kDamaged;

  size_t at = directoryOffset;
  const size_t directoryEnd = size_t(directoryOffset) + directorySize;
  for (uint32_t i = 0; i < entryCount; ++i) {
    // The view is cut at the directory's end, so no record can reach into the end record.
    if (!HasRecord(archive.substr(0, directoryEnd), at, kDirectoryRecordSize, kDirectoryRecordSignature)) {
      return ZipStatus::kDamaged;
    }
    const uint16_t flags = Read16(archive, at + 8);
    const size_t nameLength = Read16(archive, at + 28);
    // Name, extra field and comment follow the fixed 46 bytes; only the name is kept, and the rest
    // is skipped.
    const size_t variableLength = nameLength + Read16(archive, at + 30) + Read16(archive, at + 32);
    if (variableLength > directoryEnd - at - kDirectoryRecordSize) return ZipStatus::kDamaged;
    ZipEntry entry;
    entry.name = EntryName(archive.substr(at + kDirectoryRecordSize, nameLength), flags);
    entry.isFolder = EndsWithSeparator(entry.name);
    entry.isEncrypted = (flags & kFlagEncrypted) != 0;
    entry.method = Read16(archive, at + 10);
    entry.crc = Read32(archive, at + 16);
    entry.packedSize = Read32(archive, at + 20);
    entry.size = Read32(archive, at + 24);
    entry.localHeaderOffset = Read32(archive, at + 42);
    entries->push_back(std::move(entry));
    at += kDirectoryRecordSize + variableLength;
  }
  return ZipStatus::kOk;
}

ZipStatus ReadZipEntryData(std::string_view archive, const ZipEntry& entry, std::string* data) {
  data->clear();
  if (entry.isEncrypted) return ZipStatus::kUnsupported;
  if (entry.method != kMethodStored && entry.method != kMethodDeflated) return ZipStatus::kUnsupported;
  // Checked before the resize below, so a false size can ask for at most 256 MiB.
  if (entry.size > kLargestEntry) return ZipStatus::kUnsupported;
  const uint64_t header = entry.localHeaderOffset;
  if (!HasRecord(archive, header, kLocalHeaderSize, kLocalHeaderSignature)) return ZipStatus::kDamaged;
  // Sizes and CRC come from the directory: with a data descriptor the local header has none.
  const uint64_t start = header + kLocalHeaderSize + Read16(archive, size_t(header) + 26) + Read16(archive, size_t(header) + 28);
  // Written as a subtraction so a huge packed size cannot overflow the bound.
  if (start > archive.size() || entry.packedSize > archive.size() - start) return ZipStatus::kDamaged;
  const std::string_view packed = archive.substr(size_t(start), size_t(entry.packedSize));

  if (entry.method == kMethodStored) {
    // Stored data is not packed, so differing sizes mean a broken record.
    if (entry.packedSize != entry.size) return ZipStatus::kDamaged;
    data->assign(packed);
  } else {
    data->resize(size_t(entry.size));
    if (Inflate(packed, data) != ZipStatus::kOk) {
      data->clear();
      return ZipStatus::kDamaged;
    }
  }
  // Both stored and inflated data must match the directory's CRC; on a mismatch `*data` is left
  // empty.
  if (crc32(0, reinterpret_cast<const Bytef*>(data->data()), uInt(data->size())) != entry.crc) {
    data->clear();
    return ZipStatus::kDamaged;
  }
  return ZipStatus::kOk;
}
