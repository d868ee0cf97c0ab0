// The legacy methods (shrink, reduce, implode) and the refusals, on third-party sample archives
// from the shared test data. Skipped when that folder is absent.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "compressor/deflate_codec.h"
#include "compressor/test_support.h"
#include "compressor/zip_archive.h"

namespace compressor {
namespace {

std::filesystem::path LegacyDir() {
  const char* shared = std::getenv("TARVOLIN_SHARED");
  if (shared == nullptr) return {};
  return std::filesystem::path(shared) / "testdata" / "zip-legacy";
}

#define REQUIRE_LEGACY_SAMPLES()                                                          \
  if (LegacyDir().empty() || !std::filesystem::is_directory(LegacyDir())) {               \
    GTEST_SKIP() << "legacy ZIP samples not found (TARVOLIN_SHARED/testdata/zip-legacy)"; \
  }

// Copies a sample into the scratch directory, extracts it there and returns its status.
ZipStatus ExtractSample(const ScratchDirectory& scratch, const std::string& sample) {
  std::filesystem::copy_file(LegacyDir() / sample, scratch.path() / "SAMPLE.ZIP");
  std::filesystem::permissions(scratch.path() / "SAMPLE.ZIP", std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add);
  ZipArchive archive(platform::Env::Default());
  if (archive.OpenZipArchive("SAMPLE.ZIP") != kZipOk) return archive.status();
  return archive.ExtractMembers(MaskList());
}

uint32_t FileCrc(const std::string& path) {
  const std::vector<uint8_t> data = ReadBytes(path);
  return Crc32(0, data.data(), data.size());
}

TEST(LegacyDecodersTest, DecodesEveryLegacySample) {
  REQUIRE_LEGACY_SAMPLES();
  const struct {
    const char* sample;
    std::map<std::string, std::pair<size_t, uint32_t>> files;  // name: size, CRC-32
  } kCases[] = {
      {"zip2-shrink.zip", {{"FIRST.TXT", {1092, 0x22957a6e}}}},
      {"zip2-reduce.zip", {{"first.txt", {1092, 0x22957a6e}}}},
      {"zip2-implode.zip", {{"first.txt", {1092, 0x22957a6e}}}},
      {"cc-SHRUNK.ZIP", {{"TEST1.XML", {76, 0x393a497a}}, {"TEST2.XML", {81, 0xd19abf92}}}},
      {"cc-imploding-4Kdict-2trees.zip", {{"HEADER.TXT", {818, 0x3222d8c7}}}},
      {"cc-imploding-8Kdict-3trees.zip", {{"LICENSE.TXT", {11560, 0x495fc599}}}},
      {"cc-lorem-ipsum-implode.zip", {{"LOREM.TXT", {144060, 0xb9034f7e}}}},
      {"sc-Zip.shrink.zip",
       {{"TECT.TXT", {15498, 0x9bd160fa}},
        {"TEST.EXE", {45056, 0xcfb109c8}},
        {"TEST.JPG", {40372, 0x088814e3}}}},
      {"sc-Zip.reduce1.zip",
       {{"TECT.TXT", {15498, 0x9bd160fa}},
        {"TEST.EXE", {45056, 0xcfb109c8}},
        {"TEST.JPG", {40372, 0x088814e3}}}},
      {"sc-Zip.reduce2.zip",
       {{"TECT.TXT", {15498, 0x9bd160fa}},
        {"TEST.EXE", {45056, 0xcfb109c8}},
        {"TEST.JPG", {40372, 0x088814e3}}}},
      {"sc-Zip.reduce3.zip",
       {{"TECT.TXT", {15498, 0x9bd160fa}},
        {"TEST.EXE", {45056, 0xcfb109c8}},
        {"TEST.JPG", {40372, 0x088814e3}}}},
      {"sc-Zip.reduce4.zip",
       {{"TECT.TXT", {15498, 0x9bd160fa}},
        {"TEST.EXE", {45056, 0xcfb109c8}},
        {"TEST.JPG", {40372, 0x088814e3}}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.sample);
    ScratchDirectory scratch;
    ASSERT_EQ(ExtractSample(scratch, c.sample), kZipOk);
    for (const auto& [name, expected] : c.files) {
      const std::string path = scratch.File(name);
      ASSERT_TRUE(std::filesystem::exists(path)) << name;
      EXPECT_EQ(std::filesystem::file_size(path), expected.first) << name;
      EXPECT_EQ(FileCrc(path), expected.second) << name;
    }
  }
}

TEST(LegacyDecodersTest, ImplodedMembersWithDirectoriesExtractUnderBareNames) {
  REQUIRE_LEGACY_SAMPLES();
  ScratchDirectory scratch;
  ASSERT_EQ(ExtractSample(scratch, "sc-Zip.implode.zip"), kZipOk);
  EXPECT_EQ(FileCrc(scratch.File("TEST.EXE")), 0xcfb109c8u);
  EXPECT_EQ(FileCrc(scratch.File("TEST.JPG")), 0x088814e3u);
  // The third member's name is "тест.txt" in an OEM code page; its bytes read as code page 437
  // and reach the host as UTF-8.
  const std::vector<std::string> names = ListNames(scratch.path());
  ASSERT_EQ(names.size(), 4u);
}

TEST(LegacyDecodersTest, RefusesWhatItMustNotDecode) {
  REQUIRE_LEGACY_SAMPLES();
  const struct {
    const char* sample;
    ZipStatus status;
  } kCases[] = {
      {"refuse-sc-Zip.deflate.pkware.zip", kZipEncrypted},
      {"refuse-cc-COMPRESS-380.zip", kZipUnknownMethod},
      {"refuse-zip2-xz.zip", kZipUnknownMethod},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.sample);
    ScratchDirectory scratch;
    EXPECT_EQ(ExtractSample(scratch, c.sample), c.status);
    // Only the archive itself (and, for the PKWARE sample, its stored directory entry, which has
    // no file name to write) may be there.
    for (const std::string& name : ListNames(scratch.path())) {
      if (name != "SAMPLE.ZIP") ADD_FAILURE() << "unexpected file " << name;
    }
  }
}

// Damaged legacy streams (random bytes) end with a status: either the stream runs dry before the
// recorded size (bad archive, no file), or it fills the size with wrong bytes (bad CRC, the file
// stays with exactly the recorded size). Needs no sample files.
TEST(LegacyDecodersTest, DamagedStreamsEndWithAStatus) {
  for (const uint16_t method : {1, 2, 3, 4, 5, 6}) {
    for (const uint16_t flags : {0, 2, 4, 6}) {
      for (const uint64_t seed : {1, 2, 3}) {
        SCOPED_TRACE(testing::Message()
                     << "method " << method << " flags " << flags << " seed " << seed);
        ScratchDirectory scratch;
        HandMember member{"OUT.BIN", method, flags, 10, RandomData(300, seed), 0x12345678, 5000};
        WriteBytes(scratch.File("J.ZIP"), BuildArchive({member}));
        ZipArchive archive(platform::Env::Default());
        ASSERT_EQ(archive.OpenZipArchive("J.ZIP"), kZipOk);
        const ZipStatus status = archive.ExtractMembers(MaskList());
        if (status == kZipBadCrc) {
          EXPECT_EQ(std::filesystem::file_size(scratch.File("OUT.BIN")), 5000u);
        } else {
          EXPECT_EQ(status, kZipBadArchive);
          EXPECT_FALSE(std::filesystem::exists(scratch.File("OUT.BIN")));
        }
      }
    }
  }
}

}  // namespace
}  // namespace compressor
