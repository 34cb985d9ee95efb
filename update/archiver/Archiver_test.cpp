// The archiver's command against archives made here, entry by entry, with the faults real
// archives carry: escaping names, damaged data, a truncated file, no zip at all.
#include "update/archiver/Archiver.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "zuvo/platform/Clock.h"
#include "zuvo/platform/File.h"
#include "zuvo/platform/Process.h"

namespace {

// One entry for MakeZip. Method 8 makes Deflate pack the data, and any other method stores the
// bytes unchanged under that number, so method 12 gives plain text that claims an unknown method.
// Flag bit 0 (encrypted) and bit 11 (UTF-8 name) are written as they are and never change the
// bytes.
struct TestEntry {
  std::string name;  // as stored
  std::string data;
  uint16_t method = 8;  // 0 stored, 8 deflated, anything else as it is
  uint16_t flags = 0;   // 1 << 3: sizes in a data descriptor after the data, zero in the local header
};

// Little-endian, low byte first: Put16(0x4b50) appends 0x50 then 0x4b, so the signature 0x04034b50
// comes out as "PK\x03\x04".
void Put16(std::string* out, uint32_t value) {
  out->push_back(char(value & 0xFF));
  out->push_back(char(value >> 8 & 0xFF));
}
void Put32(std::string* out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// A raw deflate stream with no zlib header or trailer (negative window bits), as zip method 8
// stores it. The buffer is deflateBound long, so one Z_FINISH call ends the stream, and it is then
// cut to total_out.
std::string Deflate(const std::string& data) {
  z_stream stream = {};
  EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::string out(deflateBound(&stream, uLong(data.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = uInt(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
  stream.avail_out = uInt(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// A zip archive as a plain writer makes it: local headers with the data, then the directory.
std::string MakeZip(const std::vector<TestEntry>& entries) {
  std::string zip, directory;
  for (const TestEntry& entry : entries) {
    const std::string packed = entry.method == 8 ? Deflate(entry.data) : entry.data;
    // The CRC covers the unpacked bytes, because the reader checks it after inflating.
    const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(entry.data.data()), uInt(entry.data.size())));
    // With bit 3 the local header carries zeros and the real CRC and sizes follow the data, while
    // the directory record below carries them either way.
    const bool descriptor = entry.flags & (1 << 3);
    // Taken before the local header is written; the directory record stores it at byte 42, where
    // DirectoryRecord callers rewrite it.
    const uint32_t offset = uint32_t(zip.size());
    Put32(&zip, 0x04034b50);
    Put16(&zip, 20);
    Put16(&zip, entry.flags);
    Put16(&zip, entry.method);
    Put32(&zip, 0);  // time and date
    Put32(&zip, descriptor ? 0 : crc);
    Put32(&zip, descriptor ? 0 : uint32_t(packed.size()));
    Put32(&zip, descriptor ? 0 : uint32_t(entry.data.size()));
    Put16(&zip, uint16_t(entry.name.size()));
    Put16(&zip, 0);
    zip += entry.name + packed;
    if (descriptor) {
      Put32(&zip, 0x08074b50);
      Put32(&zip, crc);
      Put32(&zip, uint32_t(packed.size()));
      Put32(&zip, uint32_t(entry.data.size()));
    }
    // Directory record layout: versions at 4 and 6, flags at 8, method at 10, time at 12, CRC at
    // 16, packed size at 20, size at 24, name length at 28, offset at 42, name from 46.
    Put32(&directory, 0x02014b50);
    Put16(&directory, 20);
    Put16(&directory, 20);
    Put16(&directory, entry.flags);
    Put16(&directory, entry.method);
    Put32(&directory, 0);
    Put32(&directory, crc);
    Put32(&directory, uint32_t(packed.size()));
    Put32(&directory, uint32_t(entry.data.size()));
    Put16(&directory, uint16_t(entry.name.size()));
    // Extra length at 30 and comment length at 32, both zero, in one write.
    Put32(&directory, 0);  // extra and comment lengths
    // Disk number at 34 and internal attributes at 36.
    Put32(&directory, 0);  // disk, internal attributes
    Put32(&directory, 0);  // external attributes
    Put32(&directory, offset);
    directory += entry.name;
  }
  // The directory starts right after the last entry's data.
  const uint32_t directoryOffset = uint32_t(zip.size());
  zip += directory;
  // End record: both disk numbers zero, the entry count twice, the directory size and offset, and
  // a zero comment length, so the record is the archive's last 22 bytes.
  Put32(&zip, 0x06054b50);
  Put32(&zip, 0);
  Put16(&zip, uint16_t(entries.size()));
  Put16(&zip, uint16_t(entries.size()));
  Put32(&zip, uint32_t(directory.size()));
  Put32(&zip, directoryOffset);
  Put16(&zip, 0);
  return zip;
}

// A file that cannot be read comes back as "<missing>", so a comparison fails with a visible value
// instead of an empty one.
std::string ReadFileText(const std::string& path) {
  std::string bytes;
  return ReadWholeFile(path, &bytes) ? bytes : "<missing>";
}

// Names only, in the order ListFolder gives them; every expected list compared with this must
// follow that order.
std::vector<std::string> FolderNames(const std::string& path) {
  std::vector<FolderEntry> entries;
  ListFolder(path, &entries);
  std::vector<std::string> names;
  for (const FolderEntry& entry : entries) names.push_back(entry.name);
  return names;
}

class ArchiverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Room around the working folder, to see that nothing lands beside it.
    root_ = RunDirectory() + "/archiver" + std::to_string(RandomBetween(0, 1 << 30));
    // The random number keeps two runs from sharing one folder.
    work_ = root_ + "/work";
    ASSERT_TRUE(CreateFolderTree(work_));
  }
  // Removes the archive together with the working folder.
  void TearDown() override { RemoveFolderTree(root_); }

  // Writes the archive beside the working folder and extracts it there.
  int Extract(const std::string& zip) {
    // Beside the working folder, not in it, so FolderNames(work_) sees only what extraction put
    // there.
    const std::string archive = root_ + "/package.zip";
    EXPECT_TRUE(ReplaceWholeFile(archive, zip));
    // Cleared on each call, so every case's messages are checked on their own.
    out_.clear();
    errors_.clear();
    // The command exactly as the updater passes it.
    return RunArchiver({"x", "-y", archive}, work_, &out_, &errors_);
  }
  std::string Work(const std::string& relative) { return ReadFileText(work_ + "/" + relative); }

  std::string root_, work_, out_, errors_;
};

TEST_F(ArchiverTest, ExtractsStoredAndDeflatedFilesAndFoldersAndOverwrites) {
  const std::string big(100000, 'z');
  // The old text is longer than "new", so a file written over in place would keep an old tail;
  // equality shows it was replaced whole.
  ASSERT_TRUE(ReplaceWholeFile(work_ + "/readme.txt", "the old text, longer than the new one"));
  const std::vector<TestEntry> entries = {
      {"readme.txt", "new", 0},
      {"bin/", "", 0},
      {"bin/data.bin", big, 8},
      {"lib\\deep\\plugin.zpl", "plugin bytes", 8},  // a writer that used the system's separator
      {"empty/", "", 0},
      {"nothing.txt", "", 8},
      {"streamed.txt", "sizes after the data", 8, 1 << 3},
      {"词库/说明.txt", "GBK name", 0},                // no UTF-8 flag: the system's code page
      {"\xe8\xaf\x8d\xe5\xba\x93/utf8.txt", "UTF-8 name", 8, 1 << 11},  // 「词库」 in UTF-8
  };
  // On failure the archiver's error text is printed with the assertion.
  ASSERT_EQ(Extract(MakeZip(entries)), kArchiverOk) << errors_;
  EXPECT_EQ(errors_, "");
  EXPECT_EQ(Work("readme.txt"), "new");
  EXPECT_EQ(Work("bin/data.bin"), big);
  EXPECT_EQ(Work("lib/deep/plugin.zpl"), "plugin bytes");
  EXPECT_TRUE(IsFolder(work_ + "/empty"));
  EXPECT_EQ(Work("nothing.txt"), "");
  EXPECT_EQ(Work("streamed.txt"), "sizes after the data");
  EXPECT_EQ(Work("词库/说明.txt"), "GBK name");
  EXPECT_EQ(Work("词库/utf8.txt"), "UTF-8 name");
  // Nothing was created beside the working folder, and neither the staging folder nor a backup of
  // the replaced readme.txt is left inside it.
  EXPECT_EQ(FolderNames(root_), (std::vector<std::string>{"package.zip", "work"}));
  EXPECT_FALSE(PathExists(work_ + "/7z.staging"));
  EXPECT_FALSE(PathExists(work_ + "/readme.txt.old"));
}

TEST(ArchiverPaths, NamesThatWouldLeaveTheFolderAreRefused) {
  struct Case {
    const char* name;
    bool safe;
    const char* relative;
  };
  const Case cases[] = {
      {"a.txt", true, "a.txt"},
      {"./a/./b/", true, "a/b"},
      {"a//b\\c", true, "a/b/c"},
      {"..a/b..", true, "..a/b.."},
      {"嘰\\x", true, "嘰/x"},  // 「嘰」 ends in the byte "\": one character, not a separator
      {"", true, ""},
      {"../a.txt", false, ""},
      {"a/../../b", false, ""},
      {"a/..", false, ""},
      {"..\\a.txt", false, ""},
      {"/etc/a", false, ""},
      {"\\a.txt", false, ""},
      {"\\\\server\\share\\a", false, ""},
      {"C:a.txt", false, ""},
      {"c:\\a.txt", false, ""},
      {"a.txt:stream", false, ""},
      {"a/.../b", false, ""},
      {"a/.. /b", false, ""},
      {"../\xb1\xed", false, ""},
      {"a\tb", false, ""},
      {"CON", false, ""},
      {"a/nul.txt", false, ""},
      {"Com1 .log/b", false, ""},
      {"lpt9", false, ""},
      {"console.txt", true, "console.txt"},
      {"COM10/aux_x", true, "COM10/aux_x"},
  };
  for (const Case& c : cases) {
    // Preset, so a safe result must overwrite it; for refused names the value is not checked.
    std::string relative = "stale";
    EXPECT_EQ(SafeEntryPath(c.name, &relative), c.safe) << c.name;
    if (c.safe) {
      EXPECT_EQ(relative, c.relative) << c.name;
    }
  }
  std::string relative;
  // With an explicit length of 5, the string keeps the NUL that a C string would stop at.
  EXPECT_FALSE(SafeEntryPath(std::string("..\0/x", 5), &relative)) << "a NUL inside the name";
}

TEST_F(ArchiverTest, EscapingEntriesAreNamedAndNothingIsWritten) {
  const std::vector<TestEntry> entries = {
      {"../outside.txt", "escaped", 0},
      {"good.txt", "good", 8},
      {"sub/../../outside2.txt", "escaped", 8},
  };
  // Both escaping entries must be named, not just the first, and even the harmless good.txt must
  // not be written.
  EXPECT_EQ(Extract(MakeZip(entries)), kArchiverFatalError);
  EXPECT_NE(errors_.find("../outside.txt"), std::string::npos) << errors_;
  EXPECT_NE(errors_.find("sub/../../outside2.txt"), std::string::npos) << errors_;
  EXPECT_EQ(FolderNames(root_), (std::vector<std::string>{"package.zip", "work"}));
  EXPECT_EQ(FolderNames(work_), std::vector<std::string>());
}

// The folder before and after a refused package: every file as it was, nothing added.
void ExpectUntouched(const std::string& work, const std::vector<std::pair<std::string, std::string>>& files) {
  std::vector<std::string> names;
  for (const auto& file : files) {
    EXPECT_EQ(ReadFileText(work + "/" + file.first), file.second) << file.first;
    names.push_back(file.first);
  }
  // The folder must hold exactly these names, so any file left by the failed run shows up here.
  EXPECT_EQ(FolderNames(work), names);
}

TEST_F(ArchiverTest, DamagedEntryLeavesEveryOldFileAndNoPartBehind) {
  const std::string text(5000, 'q');
  // good.txt comes first and is sound, yet it is absent from the expected folder, so placing a
  // sound entry before the damage is found counts as a failure.
  const std::string zip = MakeZip({{"good.txt", "good", 8}, {"bad.txt", text, 8}, {"stored.txt", "stored data", 0}});
  struct Case {
    const char* broken;  // the entry whose data is changed
    size_t at;           // where in the archive
  };
  // Inside the deflated data of bad.txt, right after its local header's name; the stored text.
  const Case cases[] = {{"bad.txt", zip.find("bad.txt") + 9}, {"stored.txt", zip.find("stored data")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.broken);
    // The folder is rebuilt for each case, so the second case starts from the same old files.
    RemoveFolderTree(work_);
    ASSERT_TRUE(CreateFolderTree(work_));
    ASSERT_TRUE(ReplaceWholeFile(work_ + "/bad.txt", "old bad"));
    ASSERT_TRUE(ReplaceWholeFile(work_ + "/stored.txt", "old stored"));
    std::string damaged = zip;
    // XOR with 0x55 changes the byte. Damaged deflated data then fails to inflate or fails its
    // CRC, and damaged stored data can only be caught by the CRC.
    damaged[c.at] = char(damaged[c.at] ^ 0x55);
    EXPECT_EQ(Extract(damaged), kArchiverFatalError);
    EXPECT_NE(errors_.find(c.broken), std::string::npos) << errors_;
    ExpectUntouched(work_, {{"bad.txt", "old bad"}, {"stored.txt", "old stored"}});
  }
}

// The central directory's record of entry `index`: its sizes and offset can be made to lie.
size_t DirectoryRecord(const std::string& zip, int index) {
  // The first match from the start, then each next one searched from 4 bytes past the previous
  // one.
  size_t at = zip.find("PK\x01\x02");
  for (int i = 0; i < index; ++i) at = zip.find("PK\x01\x02", at + 4);
  return at;
}

// Overwrites four bytes at `at` with `value`, little-endian, so the archive keeps its length.
void Set32(std::string* zip, size_t at, uint32_t value) {
  std::string bytes;
  Put32(&bytes, value);
  zip->replace(at, 4, bytes);
}

TEST_F(ArchiverTest, ArchivesBeyondWhatAPackageHoldsAreRefusedBeforeAnyWrite) {
  // Many entries naming one deflate stream: a few KB that would unpack to far more.
  std::vector<TestEntry> bombEntries;
  for (int i = 0; i < 8; ++i) bombEntries.push_back({"copy" + std::to_string(i) + ".txt", std::string(100000, 'z'), 8});
  std::string bomb = MakeZip(bombEntries);
  // The first entry's local header offset, field 42 of its directory record.
  const std::string firstOffset = bomb.substr(DirectoryRecord(bomb, 0) + 42, 4);
  // Every other record now points at that header, so eight entries of 100,000 bytes each share one
  // small stream.
  for (int i = 1; i < 8; ++i) bomb.replace(DirectoryRecord(bomb, i) + 42, 4, firstOffset);

  std::vector<TestEntry> many;
  // One more than the 1,000 entries the archiver accepts.
  for (int i = 0; i < 1001; ++i) many.push_back({"f" + std::to_string(i), "x", 0});

  std::string huge = MakeZip({{"a.bin", "aaaa", 0}, {"b.bin", "bbbb", 0}});
  // Each entry now claims 200 MiB, under the 256 MiB allowed for one entry, so only the 400 MiB
  // total can cause the refusal; the local headers still say 4.
  for (int i = 0; i < 2; ++i) Set32(&huge, DirectoryRecord(huge, i) + 24, 200u << 20);  // unpacked size

  // `said` is a fragment the error text must contain. A NUL in a name is reported as "\x00", and
  // "keep.txt" and "KEEP.TXT", which differ only in case, count as one name.
  struct Case {
    const char* what;
    std::string zip;
    const char* said;
  } cases[] = {
      {"overlapping entries", bomb, "重叠"},
      {"1,001 entries", MakeZip(many), "条目过多"},
      {"400 MiB unpacked", huge, "过大"},
      {"a NUL in a name", MakeZip({{std::string("a\0b.txt", 7), "x", 0}}), "a\\x00b.txt"},
      {"one name twice", MakeZip({{"keep.txt", "one", 0}, {"KEEP.TXT", "two", 0}}), "同名"},
  };
  // Present through every case, so each refusal must leave this file as it was and add nothing
  // beside it.
  ASSERT_TRUE(ReplaceWholeFile(work_ + "/keep.txt", "kept"));
  for (const Case& c : cases) {
    EXPECT_EQ(Extract(c.zip), kArchiverFatalError) << c.what;
    EXPECT_NE(errors_.find(c.said), std::string::npos) << c.what << ": " << errors_;
    ExpectUntouched(work_, {{"keep.txt", "kept"}});
  }
}

// A file that cannot move aside, met after others took their places: all of them go back.
TEST_F(ArchiverTest, AFailedPlacementPutsBackWhatWasReplaced) {
  ASSERT_TRUE(ReplaceWholeFile(work_ + "/a.txt", "old a"));
  ASSERT_TRUE(ReplaceWholeFile(work_ + "/b.txt", "old b"));
  // A folder with something in it now holds the name b.txt.old, so b.txt cannot be moved aside.
  // That happens only after new/sub/c.txt and a.txt are already in place.
  ASSERT_TRUE(CreateFolderTree(work_ + "/b.txt.old/in use"));
  const std::string zip = MakeZip({{"new/sub/c.txt", "c", 8}, {"a.txt", "new a", 8}, {"b.txt", "new b", 8}});
  EXPECT_EQ(Extract(zip), kArchiverFatalError);
  EXPECT_NE(errors_.find("b.txt"), std::string::npos) << errors_;
  EXPECT_EQ(ReadFileText(work_ + "/a.txt"), "old a");
  EXPECT_EQ(ReadFileText(work_ + "/b.txt"), "old b");
  // The folder new, created for c.txt, is gone again; the b.txt.old folder that was there before
  // is kept.
  EXPECT_EQ(FolderNames(work_), (std::vector<std::string>{"a.txt", "b.txt", "b.txt.old"}));
}

TEST_F(ArchiverTest, ArchivesThatCannotBeReadAreFatal) {
  const std::string zip = MakeZip({{"a.txt", "text", 8}});
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::string badOffset = zip;
  // size - 3 is the top byte of the end record's directory offset, so the offset becomes at least
  // 0x7F000000, far past the archive.
  badOffset[badOffset.size() - 3] = char(0x7F);  // the directory's offset points past the end
  std::string method = MakeZip({{"a.txt", "text", 12}});
  // Flag bit 0 marks the entry encrypted, although its bytes are plain.
  std::string encrypted = MakeZip({{"a.txt", "text", 0, 1}});
  // An empty file is too short to hold an end record, and half an archive has lost its end record.
  const Case cases[] = {
      {"empty file", ""},
      {"not a zip", "MZ this is a program, not an archive"},
      {"cut short", zip.substr(0, zip.size() / 2)},
      {"directory out of bounds", badOffset},
      {"unknown method", method},
      {"encrypted", encrypted},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Extract(c.bytes), kArchiverFatalError) << c.what;
    EXPECT_NE(errors_, "") << c.what;
    EXPECT_EQ(FolderNames(work_), std::vector<std::string>()) << c.what;
  }
  out_.clear();
  errors_.clear();
  // A missing archive is fatal too, and its name appears in the message.
  EXPECT_EQ(RunArchiver({"x", "-y", root_ + "/missing.zip"}, work_, &out_, &errors_), kArchiverFatalError);
  EXPECT_NE(errors_.find("missing.zip"), std::string::npos) << errors_;
}

TEST_F(ArchiverTest, CommandLineErrors) {
  ASSERT_TRUE(ReplaceWholeFile(root_ + "/a.zip", MakeZip({{"a.txt", "text", 8}})));
  const std::string archive = root_ + "/a.zip";
  // No arguments, no archive, a command other than x, a file list after the archive, and a switch
  // other than -y.
  const std::vector<std::vector<std::string>> wrong = {
      {}, {"x"}, {"x", "-y"}, {"e", "-y", archive}, {"x", "-y", archive, "a.txt"}, {"x", "-p", archive},
  };
  for (const auto& arguments : wrong) {
    std::string out, errors;
    // The vector's size is printed to tell the cases apart.
    EXPECT_EQ(RunArchiver(arguments, work_, &out, &errors), kArchiverCommandLineError) << arguments.size();
    EXPECT_NE(errors, "");
  }
  // None of the refused commands extracted anything.
  EXPECT_EQ(FolderNames(work_), std::vector<std::string>());
  std::string out, errors;
  EXPECT_EQ(RunArchiver({"-Y", "X", archive}, work_, &out, &errors), kArchiverOk)
      << "switches anywhere, in either case";
}

}  // namespace
