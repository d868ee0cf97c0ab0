// The archive layer on real files in a scratch directory: the records it writes, the round trip,
// the refusals, hostile archives, the end-record search and the restore-on-failure path.
#include "compressor/zip_archive.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "compressor/deflate_codec.h"
#include "compressor/test_support.h"
#include "platform/fault_env.h"

namespace compressor {
namespace {

// The real host environment; tests that inject faults wrap it in a platform::FaultEnv and pass
// that wrapper to Compress and Extract instead.
platform::Env* Host() { return platform::Env::Default(); }

// Compresses the files matching mask into a new archive; returns the status.
ZipStatus Compress(platform::Env* env, const std::string& archive_name, const std::string& mask) {
  // The archive is built on env, so every file operation of the run goes through it, which lets a
  // FaultEnv stop it at a chosen step.
  ZipArchive archive(env);
  // kStripDrive joins the default kStripParentPrefix, so a listed absolute path loses its root "/"
  // before it is stored.
  archive.SetOption(kStripDrive);
  // Opening comes first so that an existing archive gets the new files added by a rewrite; only
  // when the open fails is a new archive created, and a failed create's status (kZipArchiveExists,
  // for one) is what comes back.
  if (archive.OpenZipArchive(archive_name) != kZipOk &&
      archive.CreateZipArchive(archive_name) != kZipOk) {
    return archive.status();
  }
  MaskList masks;
  ZipStatus status;
  // AddMask reports a rejected mask through its own status argument, not through the archive, so
  // that status is the one returned.
  if (!AddMask(&masks, mask, &status)) return status;
  return archive.AddFilesToArchive(masks);
}

// Deflated members up to this size are decoded whole, larger ones as a stream; tests that matter
// for both paths run with each.
constexpr uint64_t kDecodeWhole = 64ull << 20;
// With a limit of 0, every member that has data is larger than the limit, so deflated members go
// through the streaming decoder; kDecodeWhole equals the 64 MiB default, which is above any member
// these tests make.
constexpr uint64_t kDecodeStreamed = 0;

ZipStatus Extract(platform::Env* env, const std::string& archive_name,
                  uint64_t whole_limit = kDecodeWhole) {
  ZipArchive archive(env);
  // The limit is set before the open so that it holds for every member ExtractMembers decodes.
  archive.SetWholeFileLimit(whole_limit);
  if (archive.OpenZipArchive(archive_name) != kZipOk) return archive.status();
  // An empty MaskList selects every member.
  return archive.ExtractMembers(MaskList());
}

// One member as read back raw from the archive's bytes, so that what was written can be checked
// against what the directory says.
struct ParsedMember {
  LocalHeader local;
  CentralRecord central;
  std::string name;
};

// Reads an archive's end record and every member's records straight from the bytes.
std::vector<ParsedMember> ParseArchive(const std::vector<uint8_t>& bytes, EndRecord* end_out) {
  std::vector<ParsedMember> members;
  EndRecord end;
  // The end record is taken as the last kEndRecordSize bytes, which holds only when the archive
  // comment is empty; a caller with a comment cuts it off first, as the update test does.
  const size_t end_at = bytes.size() - kEndRecordSize;
  EXPECT_TRUE(DecodeEndRecord(
      std::span<const uint8_t, kEndRecordSize>(&bytes[end_at], kEndRecordSize), &end));
  // Central records are walked from the offset the end record gives, one for each counted entry.
  size_t at = end.directory_offset;
  for (int i = 0; i < end.total_entries; ++i) {
    ParsedMember m;
    EXPECT_TRUE(DecodeCentralRecord(
        std::span<const uint8_t, kCentralRecordSize>(&bytes[at], kCentralRecordSize), &m.central));
    m.name.assign(reinterpret_cast<const char*>(&bytes[at + kCentralRecordSize]),
                  m.central.name_length);
    // Each local header is found through its central record's local_header_offset, so a wrong
    // offset shows up as a mismatch wherever the two headers are compared.
    EXPECT_TRUE(DecodeLocalHeader(std::span<const uint8_t, kLocalHeaderSize>(
                                      &bytes[m.central.local_header_offset], kLocalHeaderSize),
                                  &m.local));
    // A central record's full length is the fixed part plus the name, extra field and comment that
    // it declares; skipping all three lands on the next record.
    at += kCentralRecordSize + m.central.name_length + m.central.extra_length +
          m.central.comment_length;
    members.push_back(m);
  }
  if (end_out != nullptr) *end_out = end;
  return members;
}

TEST(ZipArchiveTest, StoredNames) {
  const struct {
    const char* listed;
    uint16_t options;
    const char* stored;
  } kCases[] = {
      {"/home/me/IMAGES/disk1.rif", kStripParentPrefix | kStripDrive, "HOME/ME/IMAGES/DISK1.RIF"},
      {"C:\\IMAGES\\DISK1.RIF", kStripParentPrefix | kStripDrive, "IMAGES/DISK1.RIF"},
      {"C:\\IMAGES\\DISK1.RIF", kStripParentPrefix, "C:/IMAGES/DISK1.RIF"},
      {"..\\IMAGES\\DISK1.RIF", kStripParentPrefix | kStripDrive, "IMAGES/DISK1.RIF"},
      {"../../x/./y.rif", kStripParentPrefix | kStripDrive, "X/./Y.RIF"},
      {"./DISK1.RIF", kStripParentPrefix, "DISK1.RIF"},
      {"..\\DISK1.RIF", 0, "../DISK1.RIF"},
      {"C:\\IMAGES\\DISK1.RIF", kStripDrive | kStoreBareNames, "DISK1.RIF"},
      {"disk1.rif", kStripParentPrefix | kStripDrive, "DISK1.RIF"},
      {"....", kStripParentPrefix | kStripDrive, "...."},
      {"/dir/...", kStripParentPrefix | kStripDrive, "DIR/..."},
      {"...", kStripParentPrefix | kStripDrive, "..."},
  };
  // "../../x/./y.rif" loses only its leading ".." steps, so the inner "." stays; "..\\DISK1.RIF"
  // with no options keeps its ".." and only has its separator turned to "/"; "...." and "..." come
  // out as the file's own names.
  for (const auto& c : kCases) EXPECT_EQ(StoredName(c.listed, c.options), c.stored) << c.listed;

  // A name longer than 79 characters loses leading directories, then the end of its file name.
  const std::string deep = "/" + std::string(40, 'a') + "/" + std::string(40, 'b') + "/disk1.rif";
  EXPECT_EQ(StoredName(deep, kStripDrive), std::string(40, 'B') + "/DISK1.RIF");
  // Without its root this is "DIR/" plus a 104-character file name; dropping "DIR/" still leaves
  // 104, so the end is cut: the first 79 C's stay, and the last 21 C's and ".RIF" go.
  const std::string long_file = "/dir/" + std::string(100, 'c') + ".rif";
  EXPECT_EQ(StoredName(long_file, kStripDrive), std::string(79, 'C'));
}

TEST(ZipArchiveTest, BareOutputNames) {
  EXPECT_EQ(BareOutputName("IMAGES/DISK1.RIF"), "DISK1.RIF");
  // "\\" and ":" count as separators just as "/" does, so parent steps and a drive go along with
  // the directories before the last component.
  EXPECT_EQ(BareOutputName("..\\..\\EVIL.RIF"), "EVIL.RIF");
  EXPECT_EQ(BareOutputName("C:EVIL.RIF"), "EVIL.RIF");
  // "A/.." ends in ".." and "DIR/" ends in an empty component; both give "", a name that no member
  // is written under.
  EXPECT_EQ(BareOutputName("A/.."), "");
  EXPECT_EQ(BareOutputName("."), "");
  EXPECT_EQ(BareOutputName("DIR/"), "");
  // Of a longer name only the first 79 characters count.
  EXPECT_EQ(BareOutputName(std::string(70, 'D') + "/" + std::string(20, 'F')), std::string(8, 'F'));
  // The first 79 characters are all D's, so the "/" in position 80 and the NAME after it are never
  // seen.
  EXPECT_EQ(BareOutputName(std::string(79, 'D') + "/NAME"), std::string(79, 'D'));
  // 75 D's, "/" and "NAM" make up the 79 counted characters, so the restored path ends in "NAM".
  EXPECT_EQ(RestoredOutputPath(std::string(75, 'D') + "/NAME.RIF"), std::string(75, 'D') + "/NAM");
}

TEST(ZipArchiveTest, WritesTheRecordsOfADeflatedMember) {
  ScratchDirectory scratch;
  std::filesystem::create_directory(scratch.path() / "images");
  const std::vector<uint8_t> image = TextData(100000);
  WriteBytes(scratch.File("images/disk1.rif"), image);

  std::vector<std::pair<uint32_t, uint32_t>> progress;
  ZipArchive archive(Host());
  // No OUT.ZIP exists yet, so the open fails; the create then adds ".ZIP" to the name without an
  // extension, as name() shows.
  ASSERT_NE(archive.OpenZipArchive("OUT.ZIP"), kZipOk);
  ASSERT_EQ(archive.CreateZipArchive("OUT"), kZipOk);
  EXPECT_EQ(archive.name(), "OUT.ZIP");
  archive.SetOption(kStripDrive);
  archive.SetProgressCallback([&](uint32_t done, uint32_t total) {
    progress.emplace_back(done, total);
    return true;
  });
  MaskList masks;
  ZipStatus status;
  ASSERT_TRUE(AddMask(&masks, "images/DISK1.RIF", &status));
  ASSERT_EQ(archive.AddFilesToArchive(masks), kZipOk);
  EXPECT_TRUE(archive.is_open());
  archive.CloseZipArchive();

  ASSERT_FALSE(progress.empty());
  // Reports carry the bytes read so far and the file's size: the first comes at 4096 of 100000,
  // the last at the full 100000.
  EXPECT_EQ(progress.front(), (std::pair<uint32_t, uint32_t>{4096, 100000}));
  EXPECT_EQ(progress.back(), (std::pair<uint32_t, uint32_t>{100000, 100000}));

  EndRecord end;
  const std::vector<uint8_t> bytes = ReadBytes(scratch.File("OUT.ZIP"));
  const std::vector<ParsedMember> members = ParseArchive(bytes, &end);
  ASSERT_EQ(members.size(), 1u);
  const ParsedMember& m = members[0];
  // The lower-case directory and file name are stored in upper case, with "/" separators.
  EXPECT_EQ(m.name, "IMAGES/DISK1.RIF");
  EXPECT_EQ(m.central.version_made_by, 20);
  EXPECT_EQ(m.central.version_needed, 20);
  EXPECT_EQ(m.central.flags, 0);
  EXPECT_EQ(m.central.method, kMethodDeflated);
  EXPECT_EQ(m.central.crc32, Crc32(0, image.data(), image.size()));
  EXPECT_EQ(m.central.uncompressed_size, 100000u);
  EXPECT_LT(m.central.compressed_size, 100000u / 4);
  // Bit 0 of the internal attributes marks a text file; TextData gets it set, while the random
  // data in the next test gets 0.
  EXPECT_EQ(m.central.internal_attributes, 1);
  EXPECT_EQ(m.central.external_attributes, platform::kAttrArchive);
  // The only member starts at offset 0, and its local header must carry the same fields that
  // LocalHeaderFor derives from the central record.
  EXPECT_EQ(m.central.local_header_offset, 0u);
  EXPECT_EQ(LocalHeaderFor(m.central), m.local);
  EXPECT_EQ(end.total_entries, 1);
  // The directory follows the local header, the 16-byte name "IMAGES/DISK1.RIF" and the compressed
  // data, with no extra field and no data descriptor in between.
  EXPECT_EQ(end.directory_offset, kLocalHeaderSize + 16 + m.central.compressed_size);
  // The end record is the last thing in the file: there is no comment and nothing after it.
  EXPECT_EQ(bytes.size(), end.directory_offset + end.directory_size + kEndRecordSize);
  EXPECT_FALSE(std::filesystem::exists(scratch.File("OUT.!!!")));

  // Extraction writes the bare name into the current directory, with the member's date.
  std::filesystem::create_directory(scratch.path() / "out");
  // Extracting a copy in a directory of its own shows exactly what extraction makes there, apart
  // from the source tree.
  std::filesystem::copy_file(scratch.File("OUT.ZIP"), scratch.File("out/OUT.ZIP"));
  ASSERT_TRUE(Host()->SetCurrentDirectory(scratch.File("out")).ok());
  ASSERT_EQ(Extract(Host(), "OUT.ZIP"), kZipOk);
  EXPECT_EQ(ReadBytes(scratch.File("out/DISK1.RIF")), image);
  platform::DateTime when;
  ASSERT_TRUE(Host()->GetFileTime(scratch.File("out/DISK1.RIF"), &when).ok());
  // The extracted file's time, in DOS form, equals the member's recorded time and date, so
  // extraction sets it from the record.
  EXPECT_EQ(DosTime(when), m.central.mod_time);
  EXPECT_EQ(DosDate(when), m.central.mod_date);
}

TEST(ZipArchiveTest, EmptyAndIncompressibleFilesAreStored) {
  ScratchDirectory scratch;
  WriteBytes(scratch.File("EMPTY.RIF"), {});
  const std::vector<uint8_t> noise = RandomData(20000, 7);
  WriteBytes(scratch.File("NOISE.RIF"), noise);
  // "*.RIF" takes both files, and the assertions below expect EMPTY.RIF to be the first member.
  ASSERT_EQ(Compress(Host(), "A.ZIP", "*.RIF"), kZipOk);
  const std::vector<ParsedMember> members = ParseArchive(ReadBytes(scratch.File("A.ZIP")), nullptr);
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(members[0].name, "EMPTY.RIF");
  // An empty file is stored: there is nothing to compress, both sizes are 0, and the CRC-32 of no
  // bytes is 0.
  EXPECT_EQ(members[0].central.method, kMethodStored);
  EXPECT_EQ(members[0].central.compressed_size, 0u);
  EXPECT_EQ(members[0].central.uncompressed_size, 0u);
  EXPECT_EQ(members[0].central.crc32, 0u);
  EXPECT_EQ(members[1].name, "NOISE.RIF");
  // Random bytes do not shrink under deflate, so the member falls back to stored, with a
  // compressed size equal to its 20000 input bytes; the version needed is still 2.0.
  EXPECT_EQ(members[1].central.method, kMethodStored);
  EXPECT_EQ(members[1].central.version_needed, 20);
  EXPECT_EQ(members[1].central.flags, 0);
  EXPECT_EQ(members[1].central.compressed_size, 20000u);
  EXPECT_EQ(members[1].central.internal_attributes, 0);

  // The sources are removed first, so the files read afterwards can only be the ones extraction
  // wrote.
  std::filesystem::remove(scratch.File("EMPTY.RIF"));
  std::filesystem::remove(scratch.File("NOISE.RIF"));
  ASSERT_EQ(Extract(Host(), "A.ZIP"), kZipOk);
  EXPECT_EQ(ReadBytes(scratch.File("EMPTY.RIF")).size(), 0u);
  EXPECT_EQ(ReadBytes(scratch.File("NOISE.RIF")), noise);
}

TEST(ZipArchiveTest, StreamedCompressionAndDecodingRoundTrip) {
  ScratchDirectory scratch;
  const std::vector<uint8_t> image = TextData(300000);
  const std::vector<uint8_t> noise = RandomData(30000, 3);
  WriteBytes(scratch.File("IMAGE.RIF"), image);
  WriteBytes(scratch.File("NOISE.RIF"), noise);
  ZipArchive archive(Host());
  ASSERT_EQ(archive.CreateZipArchive("S.ZIP"), kZipOk);
  // A limit of 1000 sends both files (300000 and 30000 bytes) through the streaming compressor
  // instead of compressing them whole in memory.
  archive.SetWholeFileLimit(1000);
  MaskList masks;
  ZipStatus status;
  ASSERT_TRUE(AddMask(&masks, "*.RIF", &status));
  ASSERT_EQ(archive.AddFilesToArchive(masks), kZipOk);
  archive.CloseZipArchive();
  const std::vector<ParsedMember> members = ParseArchive(ReadBytes(scratch.File("S.ZIP")), nullptr);
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(members[0].central.method, kMethodDeflated);
  // Streamed compression still stores the random file rather than keeping a deflated copy that
  // would not be smaller.
  EXPECT_EQ(members[1].central.method, kMethodStored);
  std::filesystem::create_directory(scratch.path() / "x");
  // With the archive in its own directory, the files compared below can only be what extraction
  // wrote.
  std::filesystem::rename(scratch.File("S.ZIP"), scratch.File("x/S.ZIP"));
  ASSERT_TRUE(Host()->SetCurrentDirectory(scratch.File("x")).ok());
  ASSERT_EQ(Extract(Host(), "S.ZIP", kDecodeStreamed), kZipOk);
  EXPECT_EQ(ReadBytes(scratch.File("x/IMAGE.RIF")), image);
  EXPECT_EQ(ReadBytes(scratch.File("x/NOISE.RIF")), noise);
}

TEST(ZipArchiveTest, TwoMembersExtractInArchiveOrderWithProgress) {
  ScratchDirectory scratch;
  WriteBytes(scratch.File("A.RIF"), TextData(20000));
  WriteBytes(scratch.File("B.RIF"), TextData(10000));
  // "?" matches exactly one character, so both A.RIF and B.RIF are taken.
  ASSERT_EQ(Compress(Host(), "T.ZIP", "?.RIF"), kZipOk);
  std::filesystem::remove(scratch.File("A.RIF"));
  std::filesystem::remove(scratch.File("B.RIF"));

  ZipArchive archive(Host());
  ASSERT_EQ(archive.OpenZipArchive("T.ZIP"), kZipOk);
  std::vector<std::pair<uint32_t, uint32_t>> progress;
  archive.SetProgressCallback([&](uint32_t done, uint32_t total) {
    progress.emplace_back(done, total);
    return true;
  });
  ASSERT_EQ(archive.ExtractMembers(MaskList()), kZipOk);
  // Progress runs per member: done restarts with each member, and total is that member's size.
  // Steps of 8193 bytes give 8193 and 16386 before the last report at 20000, and the 10000-byte
  // member gets 8193 and then 10000. A comes before B, in the directory's order.
  const std::vector<std::pair<uint32_t, uint32_t>> expected = {
      {8193, 20000}, {16386, 20000}, {20000, 20000}, {8193, 10000}, {10000, 10000}};
  EXPECT_EQ(progress, expected);
  EXPECT_EQ(ReadBytes(scratch.File("A.RIF")), TextData(20000));
  EXPECT_EQ(ReadBytes(scratch.File("B.RIF")), TextData(10000));
}

// Builds an archive with one deflated member and returns its bytes and the central record's
// offset, for tests that patch fields.
std::vector<uint8_t> OneMemberArchive(const ScratchDirectory& scratch, size_t* central_at) {
  // 50000 bytes of text become one deflated member named M.RIF.
  WriteBytes(scratch.File("M.RIF"), TextData(50000));
  // EXPECT rather than ASSERT, since a fatal assertion cannot return from a function that returns
  // a value.
  EXPECT_EQ(Compress(Host(), "M.ZIP", "M.RIF"), kZipOk);
  // The source is removed, so a later extraction's result shows in whether M.RIF exists.
  std::filesystem::remove(scratch.File("M.RIF"));
  std::vector<uint8_t> bytes = ReadBytes(scratch.File("M.ZIP"));
  EndRecord end;
  ParseArchive(bytes, &end);
  *central_at = end.directory_offset;
  return bytes;
}

TEST(ZipArchiveTest, RefusesUnknownMethodsVersionsAndEncryptionWritingNothing) {
  // Offsets within a central record: 6 is the version needed, 8 the general-purpose flags and 10
  // the method. 0x0314 has a low byte of 0x14, which is 20, and a host byte of 3 above it; only
  // the low byte counts as the version, so that case is accepted.
  const struct {
    size_t offset;  // within the central record
    uint16_t value;
    ZipStatus status;
  } kCases[] = {
      {10, 7, kZipUnknownMethod},  // method 7
      {10, 9, kZipUnknownMethod},  // method 9
      {6, 45, kZipUnknownMethod},  // version needed 4.5
      {8, 0x0001, kZipEncrypted},  // flag bit 0
      {6, 0x0314, kZipOk},         // version 2.0 with a host byte is accepted
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << "offset " << c.offset << " value " << c.value);
    ScratchDirectory scratch;
    size_t central_at;
    std::vector<uint8_t> bytes = OneMemberArchive(scratch, &central_at);
    // Only the central record is patched and the local header keeps its good values, so the
    // refusal is decided from the directory's copy.
    StoreLe16(&bytes[central_at + c.offset], c.value);
    WriteBytes(scratch.File("M.ZIP"), bytes);
    EXPECT_EQ(Extract(Host(), "M.ZIP"), c.status);
    // M.RIF exists only in the accepted case; a refused member leaves nothing behind.
    EXPECT_EQ(std::filesystem::exists(scratch.File("M.RIF")), c.status == kZipOk);
  }
}

TEST(ZipArchiveTest, CorruptedDeflateDataWithAWrongCrcKeepsTheFile) {
  ScratchDirectory scratch;
  const std::vector<uint8_t> data = TextData(20000);
  HandMember member;
  member.name = "M.RIF";
  member.method = kMethodDeflated;
  // StoredBlockDeflate wraps the data in stored deflate blocks, whose bytes are copied through as
  // they are, so a flipped byte changes the output without breaking the stream.
  member.data = StoredBlockDeflate(data);
  member.crc32 = Crc32(0, data.data(), data.size());
  member.uncompressed_size = static_cast<uint32_t>(data.size());
  member.data[member.data.size() / 2] ^= 0x20;  // inside a stored block: still decodes
  WriteBytes(scratch.File("M.ZIP"), BuildArchive({member}));
  for (const uint64_t limit : {kDecodeWhole, kDecodeStreamed}) {
    // Both paths decode all 20000 bytes, find the CRC wrong and report kZipBadCrc; since no
    // earlier file had that name, the whole but wrong file is kept.
    EXPECT_EQ(Extract(Host(), "M.ZIP", limit), kZipBadCrc);
    const std::vector<uint8_t> got = ReadBytes(scratch.File("M.RIF"));
    ASSERT_EQ(got.size(), data.size());
    EXPECT_NE(got, data);
    // The file is removed so the run with the next limit starts with no file.
    std::filesystem::remove(scratch.File("M.RIF"));
  }
}

// A member read into memory: its bytes whole, nothing written beside the archive, and a damaged
// or oversized member refused with an empty result.
TEST(ZipArchiveTest, ReadMemberDecodesIntoMemoryOnly) {
  ScratchDirectory scratch;
  const std::vector<uint8_t> data = TextData(20000);
  HandMember good;
  good.name = "GOOD.RIF";
  good.method = kMethodDeflated;
  good.data = StoredBlockDeflate(data);
  good.crc32 = Crc32(0, data.data(), data.size());
  good.uncompressed_size = static_cast<uint32_t>(data.size());
  // BAD.RIF copies GOOD.RIF's CRC and size but has one data byte flipped, so it decodes to the
  // right length with the wrong CRC.
  HandMember bad = good;
  bad.name = "BAD.RIF";
  bad.data[bad.data.size() / 2] ^= 0x20;
  WriteBytes(scratch.File("M.ZIP"), BuildArchive({good, bad}));
  for (const uint64_t limit : {kDecodeWhole, kDecodeStreamed}) {
    ZipArchive archive(Host());
    archive.SetWholeFileLimit(limit);
    ASSERT_EQ(archive.OpenZipArchive("M.ZIP"), kZipOk);
    std::vector<ZipMember> members;
    ASSERT_EQ(archive.ListMembers(&members), kZipOk);
    ASSERT_EQ(members.size(), 2u);
    std::vector<uint8_t> got;
    // A max_size equal to the recorded size is allowed.
    EXPECT_EQ(archive.ReadMember(members[0], data.size(), &got), kZipOk);
    EXPECT_EQ(got, data);
    // got still holds GOOD.RIF's bytes at this point; the failure must empty it.
    EXPECT_EQ(archive.ReadMember(members[1], data.size(), &got), kZipBadCrc);
    EXPECT_TRUE(got.empty());
    // One byte under the recorded size refuses the member before decoding, with kZipBadArchive.
    EXPECT_EQ(archive.ReadMember(members[0], data.size() - 1, &got), kZipBadArchive);
    EXPECT_TRUE(got.empty());
  }
  // Only the archive remains: reading into memory made no file, neither temporary nor final.
  EXPECT_EQ(ListNames(scratch.path()), std::vector<std::string>{"M.ZIP"});
}

// Over an existing file, data that is corrupt in any way never replaces it: the old file stays
// byte for byte and no temporary file is left. (Where there was no file, a complete file with a
// wrong CRC stays, as above.)
TEST(ZipArchiveTest, CorruptMemberLeavesAnExistingFileAsItWas) {
  ScratchDirectory scratch;
  const std::vector<uint8_t> data = TextData(20000);
  HandMember bad_crc;
  bad_crc.name = "M.RIF";
  bad_crc.method = kMethodDeflated;
  bad_crc.data = StoredBlockDeflate(data);
  bad_crc.crc32 = Crc32(0, data.data(), data.size());
  bad_crc.uncompressed_size = static_cast<uint32_t>(data.size());
  bad_crc.data[bad_crc.data.size() / 2] ^= 0x20;
  HandMember undecodable = bad_crc;
  // The first deflate byte holds BFINAL in bit 0 and the block type in bits 1 and 2; setting both
  // type bits selects the reserved type, which a decoder rejects.
  undecodable.data[0] |= 0x06;  // block type 11
  HandMember truncated = bad_crc;
  // Half of the stream is gone, so decoding runs out of input before reaching the recorded size.
  truncated.data.resize(truncated.data.size() / 2);
  const struct {
    const char* what;
    HandMember member;
    ZipStatus status;
  } kCases[] = {
      {"bad CRC", bad_crc, kZipBadCrc},
      {"undecodable", undecodable, kZipBadArchive},
      {"truncated", truncated, kZipBadArchive},
  };
  const std::vector<uint8_t> old_file = RandomData(5000, 7);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    WriteBytes(scratch.File("M.ZIP"), BuildArchive({c.member}));
    // The old file is written again before each case, and it must stay the same through both
    // limits.
    WriteBytes(scratch.File("M.RIF"), old_file);
    for (const uint64_t limit : {kDecodeWhole, kDecodeStreamed}) {
      EXPECT_EQ(Extract(Host(), "M.ZIP", limit), c.status);
      EXPECT_EQ(ReadBytes(scratch.File("M.RIF")), old_file);
      // The listing shows that no temporary file is left beside the two.
      EXPECT_EQ(ListNames(scratch.path()), (std::vector<std::string>{"M.RIF", "M.ZIP"}));
    }
  }
}

// Extraction over an existing file killed at every write-side step, and failing with a full disk
// from every step on: the file is the old one or the whole new one, never anything else.
TEST(ZipArchiveTest, AKillOrFullDiskDuringExtractionLeavesTheOldFileOrTheNewOne) {
  ScratchDirectory scratch;
  const std::vector<uint8_t> fresh = TextData(40000);
  const std::vector<uint8_t> old_file = RandomData(30000, 3);
  WriteBytes(scratch.File("F.RIF"), fresh);
  ASSERT_EQ(Compress(Host(), "F.ZIP", "F.RIF"), kZipOk);
  for (const auto fault :
       {platform::FaultEnv::Fault::kCrash, platform::FaultEnv::Fault::kDiskFull}) {
    bool completed = false;
    int stops = 0;
    // Each pass arms the fault one write-side step later, until a pass completes without it
    // firing; 50 steps bound the search.
    for (uint64_t nth = 1; nth < 50 && !completed; ++nth) {
      SCOPED_TRACE(nth);
      // The old file is put back on every pass, so each run starts over the same target.
      WriteBytes(scratch.File("F.RIF"), old_file);
      platform::FaultEnv env(Host());
      env.Arm(fault, nth);
      const ZipStatus status = Extract(&env, "F.ZIP");
      // A fault that never fired means extraction needed fewer write-side steps than nth, so it
      // ran to the end.
      completed = !env.fired();
      if (completed) {
        EXPECT_EQ(status, kZipOk);
      } else {
        ++stops;
      }
      const std::vector<uint8_t> after = ReadBytes(scratch.File("F.RIF"));
      EXPECT_TRUE(after == old_file || after == fresh);
      // A full disk returns an error instead of stopping the run, and then the target must still
      // be the old file; a kill may stop at any step, so either file is allowed there.
      if (status != kZipOk && fault == platform::FaultEnv::Fault::kDiskFull) {
        EXPECT_EQ(after, old_file);
      }
      // A kill leaves its temporary file behind, hidden; a full disk leaves none.
      for (const std::string& name : ListNames(scratch.path())) {
        if (name == "F.RIF" || name == "F.ZIP") continue;
        EXPECT_EQ(fault, platform::FaultEnv::Fault::kCrash) << name;
        // Temporary files are named ".F.RIF." plus a suffix, hidden and in the same directory as
        // their target.
        EXPECT_EQ(name.rfind(".F.RIF.", 0), 0u) << name;
        std::filesystem::remove(scratch.File(name));
      }
    }
    EXPECT_TRUE(completed);
    // More than two stops show that the fault actually landed at several different steps.
    EXPECT_GT(stops, 2);
  }
}

// A symbolic link planted in the target directory under a member's name is replaced itself; the
// file it leads to, outside the directory, is never written.
TEST(ZipArchiveTest, ALinkAtTheTargetIsReplacedNeverFollowed) {
  ScratchDirectory scratch;
  const std::filesystem::path outside = scratch.path() / "outside";
  std::filesystem::create_directory(outside);
  WriteBytes((outside / "VICTIM").string(), {1, 2, 3});
  const std::filesystem::path inside = scratch.path() / "inside";
  std::filesystem::create_directory(inside);
  WriteBytes((inside / "L.RIF").string(), TextData(1000));
  ASSERT_TRUE(Host()->SetCurrentDirectory(inside.string()).ok());
  ASSERT_EQ(Compress(Host(), "L.ZIP", "L.RIF"), kZipOk);
  std::filesystem::remove(inside / "L.RIF");
  // L.RIF becomes a link to VICTIM, outside the target directory.
  std::filesystem::create_symlink(outside / "VICTIM", inside / "L.RIF");

  EXPECT_EQ(Extract(Host(), "L.ZIP"), kZipOk);
  EXPECT_EQ(ReadBytes((outside / "VICTIM").string()), (std::vector<uint8_t>{1, 2, 3}));
  // The link itself was replaced by a regular file, and VICTIM still holds its three bytes.
  EXPECT_FALSE(std::filesystem::is_symlink(inside / "L.RIF"));
  EXPECT_EQ(ReadBytes((inside / "L.RIF").string()), TextData(1000));
  // The current directory goes back to the scratch directory, out of "inside".
  ASSERT_TRUE(Host()->SetCurrentDirectory(scratch.path().string()).ok());
}

TEST(ZipArchiveTest, CorruptedDeflateDataIsDeletedOrKeptByWhatWentWrong) {
  ScratchDirectory scratch;
  size_t central_at;
  std::vector<uint8_t> bytes = OneMemberArchive(scratch, &central_at);
  // The local header is followed directly by the name and no extra field, so the deflate stream
  // starts at this offset.
  const size_t data_at = kLocalHeaderSize + 5;  // after "M.RIF"
  // Corrupting the first block header (BTYPE 11) makes an invalid stream: status 9964 and no file.
  std::vector<uint8_t> broken = bytes;
  broken[data_at] |= 0x06;
  WriteBytes(scratch.File("M.ZIP"), broken);
  for (const uint64_t limit : {kDecodeWhole, kDecodeStreamed}) {
    EXPECT_EQ(Extract(Host(), "M.ZIP", limit), kZipBadArchive);
    // An invalid stream removes its temporary file, so no M.RIF appears under either limit.
    EXPECT_FALSE(std::filesystem::exists(scratch.File("M.RIF")));
  }
}

TEST(ZipArchiveTest, HostileArchivesGiveAStatus) {
  ScratchDirectory scratch;
  size_t central_at;
  const std::vector<uint8_t> good = OneMemberArchive(scratch, &central_at);
  // Central record layout: 20 is the compressed size, 24 the uncompressed size, 28 the name
  // length, 30 the extra length, 42 the local header offset and 46 the start of the name. The end
  // record's directory offset sits 6 bytes before the end of the file.
  const size_t size_field = central_at + 24;
  const struct {
    const char* what;
    std::function<void(std::vector<uint8_t>*)> damage;
    ZipStatus status;
  } kCases[] = {
      {"uncompressed size smaller than the data",
       [&](std::vector<uint8_t>* b) { StoreLe32(&(*b)[size_field], 1000); }, kZipBadArchive},
      {"uncompressed size larger than the data",
       [&](std::vector<uint8_t>* b) { StoreLe32(&(*b)[size_field], 60000); }, kZipBadArchive},
      {"compressed size shorter than the stream",
       [&](std::vector<uint8_t>* b) { StoreLe32(&(*b)[central_at + 20], 10); }, kZipBadArchive},
      {"directory offset past the end record",
       [&](std::vector<uint8_t>* b) { StoreLe32(&(*b)[b->size() - 6], 0x7FFFFFF0); },
       kZipBadArchive},
      {"central record cut short",
       [&](std::vector<uint8_t>* b) { StoreLe16(&(*b)[central_at + 28], 0xFFFF); }, kZipBadArchive},
      {"local header offset past the end",
       [&](std::vector<uint8_t>* b) { StoreLe32(&(*b)[central_at + 42], 0x00FFFFFF); },
       kZipReadBeyondEnd},
      {"member named ..",
       [&](std::vector<uint8_t>* b) {
         (*b)[central_at + 46] = '.';
         (*b)[central_at + 47] = '.';
         // The record's total length is unchanged (2 + 3 bytes in place of the 5 of "M.RIF"), so
         // the directory after it still parses and only the name is hostile.
         StoreLe16(&(*b)[central_at + 28], 2);
         StoreLe16(&(*b)[central_at + 30], 3);  // the rest of the old name as an extra field
       },
       kZipBadArchive},
      {"garbage where the directory should be",
       [&](std::vector<uint8_t>* b) { (*b)[central_at] = 'X'; }, kZipBadArchive},
  };
  for (const auto& c : kCases) {
    for (const uint64_t limit : {kDecodeWhole, kDecodeStreamed}) {
      SCOPED_TRACE(testing::Message() << c.what << ", whole-decode limit " << limit);
      // M.RIF is removed before each run, so the check below sees only what this run left.
      std::filesystem::remove(scratch.File("M.RIF"));
      std::vector<uint8_t> bytes = good;
      c.damage(&bytes);
      WriteBytes(scratch.File("M.ZIP"), bytes);
      EXPECT_EQ(Extract(Host(), "M.ZIP", limit), c.status);
      // Every case fails with nothing made beside the archive, neither a file nor a temporary one.
      EXPECT_EQ(ListNames(scratch.path()), std::vector<std::string>{"M.ZIP"});
    }
  }
}

TEST(ZipArchiveTest, MemberPathsNeverLeaveTheCurrentDirectory) {
  ScratchDirectory scratch;
  std::filesystem::create_directory(scratch.path() / "in");
  WriteBytes(scratch.File("in/EVIL.RIF"), TextData(100));
  ASSERT_TRUE(Host()->SetCurrentDirectory(scratch.File("in")).ok());
  ASSERT_EQ(Compress(Host(), "E.ZIP", "EVIL.RIF"), kZipOk);
  std::vector<uint8_t> bytes = ReadBytes(scratch.File("in/E.ZIP"));
  // Rename the member (same length) to "../../EVIL" in both headers.
  EndRecord end;
  ParseArchive(bytes, &end);
  // "../EVIL." has the same 8 characters as "EVIL.RIF", so it fits both headers without changing
  // any length field.
  const std::string hostile = "../EVIL.";
  // The local header's name starts right after its fixed part at offset 0, and the central one
  // right after its fixed part at the directory offset.
  std::copy(hostile.begin(), hostile.end(), bytes.begin() + kLocalHeaderSize);
  std::copy(hostile.begin(), hostile.end(),
            bytes.begin() + end.directory_offset + kCentralRecordSize);
  std::filesystem::create_directory(scratch.path() / "in" / "deep");
  WriteBytes(scratch.File("in/deep/E.ZIP"), bytes);
  ASSERT_TRUE(Host()->SetCurrentDirectory(scratch.File("in/deep")).ok());
  // Extraction keeps only the last component, so the member becomes "EVIL." in the current
  // directory.
  ASSERT_EQ(Extract(Host(), "E.ZIP"), kZipOk);
  EXPECT_EQ(ListNames(scratch.path() / "in" / "deep"),
            (std::vector<std::string>{"E.ZIP", "EVIL."}));
  // The written file is in deep, and the scratch root still holds nothing but "in".
  EXPECT_EQ(ListNames(scratch.path()), std::vector<std::string>{"in"});
}

TEST(ZipArchiveTest, RestoredPathsStayBelowTheCurrentDirectory) {
  EXPECT_EQ(RestoredOutputPath("SUB/DIR/X.RIF"), "SUB/DIR/X.RIF");
  // The drive "C:" and the "." component are dropped, and "\\" counts as a separator.
  EXPECT_EQ(RestoredOutputPath("C:\\A\\.\\X.RIF"), "A/X.RIF");
  // The leading empty component and the empty one between "//" both drop out.
  EXPECT_EQ(RestoredOutputPath("/ABS//X.RIF"), "ABS/X.RIF");
  // Any ".." empties the path, and a member with such a name is refused.
  EXPECT_EQ(RestoredOutputPath("A/../../X.RIF"), "");

  ScratchDirectory scratch;
  HandMember directory{"SUB/", 0, 0, 20, {}, 0, 0};
  const std::vector<uint8_t> text = TextData(100);
  // The file sits two levels deep, under DEEP, which no entry names, so extraction must make DEEP
  // on the way.
  HandMember file{"SUB/DEEP/X.RIF", 0, 0, 20, text, Crc32(0, text.data(), text.size()), 100};
  WriteBytes(scratch.File("R.ZIP"), BuildArchive({directory, file}));
  ZipArchive archive(Host());
  // kRestorePaths keeps the stored directories below the current directory instead of writing bare
  // names.
  archive.SetOption(kRestorePaths);
  ASSERT_EQ(archive.OpenZipArchive("R.ZIP"), kZipOk);
  ASSERT_EQ(archive.ExtractMembers(MaskList()), kZipOk);
  EXPECT_EQ(ReadBytes(scratch.File("SUB/DEEP/X.RIF")), text);

  HandMember climbing = file;
  climbing.name = "SUB/../../X.RIF";
  WriteBytes(scratch.File("R.ZIP"), BuildArchive({climbing}));
  ASSERT_EQ(archive.OpenZipArchive("R.ZIP"), kZipOk);
  // The climbing name is refused outright, and the listing below shows that nothing new was made.
  EXPECT_EQ(archive.ExtractMembers(MaskList()), kZipBadArchive);
  EXPECT_EQ(ListNames(scratch.path()), (std::vector<std::string>{"R.ZIP", "SUB"}));
}

TEST(ZipArchiveTest, ArchiveWithoutMembersGives19906) {
  ScratchDirectory scratch;
  std::vector<uint8_t> bytes(kEndRecordSize);
  // A default EndRecord counts no entries, so the archive opens but names nothing to extract.
  EncodeEndRecord(EndRecord{}, std::span<uint8_t, kEndRecordSize>(bytes.data(), kEndRecordSize));
  WriteBytes(scratch.File("E.ZIP"), bytes);
  EXPECT_EQ(Extract(Host(), "E.ZIP"), kZipNoMatchingFiles);
}

TEST(ZipArchiveTest, NotAZipFile) {
  ScratchDirectory scratch;
  // 5000 bytes of text hold no end record, and the empty file next to it holds none either.
  WriteBytes(scratch.File("N.ZIP"), TextData(5000));
  WriteBytes(scratch.File("Z.ZIP"), {});
  ZipArchive archive(Host());
  EXPECT_EQ(archive.OpenZipArchive("N.ZIP"), kZipNotZipFile);
  EXPECT_FALSE(archive.is_open());
  EXPECT_EQ(archive.OpenZipArchive("Z.ZIP"), kZipNotZipFile);
  EXPECT_EQ(archive.OpenZipArchive("MISSING.ZIP"), kZipFileNotFound);
  EXPECT_EQ(archive.CreateZipArchive("N.ZIP"), kZipArchiveExists);
  std::filesystem::create_directory(scratch.path() / "D.ZIP");
  // A directory with that name counts as an existing file too.
  EXPECT_EQ(archive.CreateZipArchive("D.ZIP"), kZipArchiveExists);
}

TEST(ZipArchiveTest, FindsTheEndRecordAcrossSearchSteps) {
  // With a comment of c bytes the signature starts 22 + c bytes before the end; 40..46 put it
  // inside the last window, across the 4-byte overlap, and wholly in the second window; 200
  // needs several steps.
  for (const size_t comment : {0, 38, 40, 41, 42, 43, 44, 45, 46, 100, 200}) {
    SCOPED_TRACE(comment);
    ScratchDirectory scratch;
    size_t central_at;
    std::vector<uint8_t> bytes = OneMemberArchive(scratch, &central_at);
    // The last two bytes of the end record are its comment length, and the comment follows them.
    StoreLe16(&bytes[bytes.size() - 2], static_cast<uint16_t>(comment));
    bytes.resize(bytes.size() + comment, 'c');
    WriteBytes(scratch.File("M.ZIP"), bytes);
    EXPECT_EQ(Extract(Host(), "M.ZIP"), kZipOk);
  }
}

TEST(ZipArchiveTest, AddingToAnExistingArchiveKeepsItsMembersAndComment) {
  ScratchDirectory scratch;
  WriteBytes(scratch.File("A.RIF"), TextData(3000));
  ASSERT_EQ(Compress(Host(), "K.ZIP", "A.RIF"), kZipOk);
  std::vector<uint8_t> bytes = ReadBytes(scratch.File("K.ZIP"));
  const std::string comment = "kept comment";
  // The comment length is patched and the comment appended, so the archive now ends in a comment.
  StoreLe16(&bytes[bytes.size() - 2], static_cast<uint16_t>(comment.size()));
  bytes.insert(bytes.end(), comment.begin(), comment.end());
  WriteBytes(scratch.File("K.ZIP"), bytes);

  WriteBytes(scratch.File("B.RIF"), RandomData(500, 1));
  // A.RIF, named alone, is already in: refused, and the archive is as it was.
  EXPECT_EQ(Compress(Host(), "K.ZIP", "A.RIF"), kZipCannotCreateOutput);
  EXPECT_EQ(ReadBytes(scratch.File("K.ZIP")), bytes);
  ASSERT_EQ(Compress(Host(), "K.ZIP", "*.RIF"), kZipOk);  // A.RIF is already in: passed over
  const std::vector<uint8_t> after = ReadBytes(scratch.File("K.ZIP"));
  EndRecord end;
  const std::vector<ParsedMember> members = ParseArchive(
      std::vector<uint8_t>(after.begin(), after.end() - static_cast<long>(comment.size())), &end);
  ASSERT_EQ(members.size(), 2u);
  // Old members come first, in their old order, then the newly added file.
  EXPECT_EQ(members[0].name, "A.RIF");
  EXPECT_EQ(members[1].name, "B.RIF");
  // The rewrite carried the old comment over to the end of the new archive.
  EXPECT_EQ(std::string(after.end() - static_cast<long>(comment.size()), after.end()), comment);

  std::filesystem::remove(scratch.File("A.RIF"));
  std::filesystem::remove(scratch.File("B.RIF"));
  ASSERT_EQ(Extract(Host(), "K.ZIP"), kZipOk);
  EXPECT_EQ(ReadBytes(scratch.File("A.RIF")), TextData(3000));
  EXPECT_EQ(ReadBytes(scratch.File("B.RIF")), RandomData(500, 1));
}

TEST(ZipArchiveTest, CopiedMembersKeepTheirDataDescriptors) {
  ScratchDirectory scratch;
  const std::vector<uint8_t> text = TextData(5000);
  // The last field, true, gives this member a data descriptor after its data, which the offset
  // check below relies on.
  HandMember streamed{"S.TXT",
                      kMethodDeflated,
                      0,
                      20,
                      StoredBlockDeflate(text),
                      Crc32(0, text.data(), text.size()),
                      5000,
                      true};
  WriteBytes(scratch.File("D.ZIP"), BuildArchive({streamed}));
  WriteBytes(scratch.File("B.RIF"), TextData(700));
  // B.RIF is added to the hand-built archive, so S.TXT goes through the copy of existing members.
  ASSERT_EQ(Compress(Host(), "D.ZIP", "B.RIF"), kZipOk);
  std::filesystem::remove(scratch.File("B.RIF"));
  ASSERT_EQ(Extract(Host(), "D.ZIP"), kZipOk);
  EXPECT_EQ(ReadBytes(scratch.File("S.TXT")), text);
  EXPECT_EQ(ReadBytes(scratch.File("B.RIF")), TextData(700));
  // The second member starts right after the first one's descriptor.
  const std::vector<ParsedMember> members = ParseArchive(ReadBytes(scratch.File("D.ZIP")), nullptr);
  ASSERT_EQ(members.size(), 2u);
  // The first member's local header, its 5-byte name "S.TXT", its data and a 16-byte descriptor
  // (signature, CRC and two sizes, 4 bytes each) all come before the second member.
  EXPECT_EQ(members[1].central.local_header_offset,
            kLocalHeaderSize + 5 + members[0].central.compressed_size + 16);
}

TEST(ZipArchiveTest, CancelDuringCompressionOfANewArchiveLeavesAnEmptyFile) {
  ScratchDirectory scratch;
  WriteBytes(scratch.File("IMAGE.RIF"), TextData(50000));
  ZipArchive archive(Host());
  ASSERT_EQ(archive.CreateZipArchive("C.ZIP"), kZipOk);
  int calls = 0;
  // The callback allows two reports and returns false on the third, cancelling partway through the
  // 50000-byte file.
  archive.SetProgressCallback([&](uint32_t, uint32_t) { return ++calls < 3; });
  MaskList masks;
  ZipStatus status;
  ASSERT_TRUE(AddMask(&masks, "IMAGE.RIF", &status));
  EXPECT_EQ(archive.AddFilesToArchive(masks), kZipUserAbort);
  EXPECT_EQ(archive.status(), kZipUserAbort);
  EXPECT_EQ(ListNames(scratch.path()), (std::vector<std::string>{"C.ZIP", "IMAGE.RIF"}));
  // The new archive stays as CreateZipArchive left it, empty, with no temporary file beside it.
  EXPECT_EQ(std::filesystem::file_size(scratch.File("C.ZIP")), 0u);
}

TEST(ZipArchiveTest, MaskWithoutMatchingFileGivesStatus2) {
  ScratchDirectory scratch;
  // Compress creates C.ZIP before the mask finds nothing, so an empty file remains.
  EXPECT_EQ(Compress(Host(), "C.ZIP", "NONE.RIF"), kZipFileNotFound);
  EXPECT_EQ(std::filesystem::file_size(scratch.File("C.ZIP")), 0u);
  // A missing directory in the mask gives a status of its own, different from a missing file.
  EXPECT_EQ(Compress(Host(), "D.ZIP", "NODIR/NONE.RIF"), kZipPathNotFound);
}

// After an update that was stopped: the archive is the old one byte for byte, or the whole new
// one holding both images (checked by extracting it in a directory of its own).
void ExpectOldOrWholeNew(const ScratchDirectory& scratch, const std::vector<uint8_t>& before) {
  const std::vector<uint8_t> after = ReadBytes(scratch.File("U.ZIP"));
  // Byte for byte the old archive: there is nothing more to check.
  if (after == before) return;
  const std::filesystem::path check = scratch.path() / "check";
  std::filesystem::create_directory(check);
  WriteBytes((check / "U.ZIP").string(), after);
  // The current directory is saved and restored, so the caller's loop goes on where it was.
  const std::string previous = Host()->GetCurrentDirectory();
  ASSERT_TRUE(Host()->SetCurrentDirectory(check.string()).ok());
  EXPECT_EQ(Extract(Host(), "U.ZIP"), kZipOk);
  ASSERT_TRUE(Host()->SetCurrentDirectory(previous).ok());
  // A whole new archive must hold both images: A from before and B from the update.
  EXPECT_EQ(ReadBytes((check / "A.RIF").string()), TextData(30000));
  EXPECT_EQ(ReadBytes((check / "B.RIF").string()), TextData(40000));
  std::filesystem::remove_all(check);
}

// An update is cut at every write-side step in turn: by a kill (every later write-side call fails,
// what was written stays), by a power cut (what was not synced is lost) and by power cuts keeping
// a random part of it, as disks do. Each time the archive is either exactly the old one or the
// whole new one, never anything else.
TEST(ZipArchiveTest, ACutAtAnyStepOfAnUpdateLeavesTheOldArchiveOrTheNewOne) {
  ScratchDirectory scratch;
  WriteBytes(scratch.File("A.RIF"), TextData(30000));
  ASSERT_EQ(Compress(Host(), "U.ZIP", "A.RIF"), kZipOk);
  const std::vector<uint8_t> before = ReadBytes(scratch.File("U.ZIP"));
  WriteBytes(scratch.File("B.RIF"), TextData(40000));
  const std::vector<std::string> names = ListNames(scratch.path());
  // The starting state is synced, so a power cut cannot take it back.
  ASSERT_TRUE(Host()->SyncDirectory(scratch.path().string()).ok());

  struct Cut {
    bool power;
    std::optional<uint32_t> keep;
  };
  // A plain kill, a power cut losing everything unsynced, and then 20 power cuts that each keep a
  // seeded part.
  std::vector<Cut> cuts = {{false, std::nullopt}, {true, std::nullopt}};
  for (uint32_t seed = 1; seed <= 20; ++seed) cuts.push_back({true, seed});
  int points = 0;
  for (const Cut& cut : cuts) {
    bool completed = false;
    for (uint64_t nth = 1; nth < 100 && !completed; ++nth) {
      SCOPED_TRACE("power " + std::to_string(cut.power) + ", keep " +
                   std::to_string(cut.keep.value_or(0)) + ", cut at " + std::to_string(nth));
      platform::FaultEnv env(Host());
      if (cut.power) env.TrackPowerCut();
      // The crash is armed at write-side step nth, and every later write-side call fails.
      env.Arm(platform::FaultEnv::Fault::kCrash, nth);
      const ZipStatus status = Compress(&env, "U.ZIP", "B.RIF");
      // When the fault never fired, the update needed fewer steps than nth and must have
      // succeeded.
      if (!env.fired()) {
        ASSERT_EQ(status, kZipOk);
        completed = true;
      } else {
        ++points;
      }
      // Power is cut after each pass; a seeded cut uses its seed times 7919 plus nth, so each step
      // draws its own part of what was unsynced.
      ASSERT_TRUE(env.PowerCut(cut.keep ? std::optional<uint32_t>(*cut.keep * 7919u +
                                                                  static_cast<uint32_t>(nth))
                                        : std::nullopt)
                      .ok());
      ExpectOldOrWholeNew(scratch, before);
      // A cut may leave the temporary file; the next run must not trip over it, and the test
      // clears it the way the user would.
      for (const std::string& name : ListNames(scratch.path())) {
        if (std::find(names.begin(), names.end(), name) == names.end()) {
          EXPECT_EQ(name.rfind(".U.ZIP.", 0), 0u) << name;
          std::filesystem::remove(scratch.File(name));
        }
      }
      // The old archive is written back, so the next step starts from it.
      WriteBytes(scratch.File("U.ZIP"), before);
    }
    EXPECT_TRUE(completed);
  }
  // Across all 22 kinds of cut, more than 100 cuts must have landed.
  EXPECT_GT(points, 100);
}

// Every write-side step of an update failing once, and the full disk from each step on: the
// update is reported as failed, the archive is as it was, and no temporary file is left. (Only a
// failed sync of the directory after the new archive took its place leaves the new one, and says
// the update failed all the same.)
TEST(ZipArchiveTest, AFailedOrFullUpdateLeavesTheArchiveAsItWas) {
  ScratchDirectory scratch;
  WriteBytes(scratch.File("A.RIF"), TextData(30000));
  ASSERT_EQ(Compress(Host(), "U.ZIP", "A.RIF"), kZipOk);
  const std::vector<uint8_t> before = ReadBytes(scratch.File("U.ZIP"));
  WriteBytes(scratch.File("B.RIF"), TextData(40000));
  const std::vector<std::string> names = ListNames(scratch.path());

  for (const auto fault :
       {platform::FaultEnv::Fault::kFailOnce, platform::FaultEnv::Fault::kDiskFull}) {
    bool completed = false;
    int failures = 0;
    for (uint64_t nth = 1; nth < 100 && !completed; ++nth) {
      SCOPED_TRACE(nth);
      platform::FaultEnv env(Host());
      // kFailOnce fails only the nth write-side call; kDiskFull fails that one and every call
      // after it.
      env.Arm(fault, nth);
      const ZipStatus status = Compress(&env, "U.ZIP", "B.RIF");
      if (!env.fired()) {
        ASSERT_EQ(status, kZipOk);
        completed = true;
        break;
      }
      ++failures;
      // Any fault that fired must show up as a failed update.
      EXPECT_NE(status, kZipOk);
      ExpectOldOrWholeNew(scratch, before);
      // The listing is unchanged: no temporary file is left after any failure.
      EXPECT_EQ(ListNames(scratch.path()), names);
      WriteBytes(scratch.File("U.ZIP"), before);
    }
    EXPECT_TRUE(completed);
    EXPECT_GT(failures, 3);
  }
}

TEST(ZipArchiveTest, AFullDiskDuringExtractionDeletesThePartialFile) {
  ScratchDirectory scratch;
  WriteBytes(scratch.File("F.RIF"), TextData(40000));
  ASSERT_EQ(Compress(Host(), "F.ZIP", "F.RIF"), kZipOk);
  std::filesystem::remove(scratch.File("F.RIF"));
  platform::FaultEnv env(Host());
  env.Arm(platform::FaultEnv::Fault::kDiskFull, 3);  // the create, one block, then full
  // The disk fills after the first block of data, so extraction reports kZipDiskFull.
  EXPECT_EQ(Extract(&env, "F.ZIP"), kZipDiskFull);
  EXPECT_TRUE(env.fired());
  // The partly written file was removed, leaving only the archive.
  EXPECT_EQ(ListNames(scratch.path()), std::vector<std::string>{"F.ZIP"});
}

}  // namespace
}  // namespace compressor
