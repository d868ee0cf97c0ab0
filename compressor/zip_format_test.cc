// Golden bytes of the ZIP records, DOS time packing and the status texts.
#include "compressor/zip_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compressor/zip_status.h"

namespace compressor {
namespace {

// Expected bytes written field by field, blanks between the fields.
std::string Fields(const std::string& spaced) {
  std::string out;
  for (char c : spaced) {
    if (c != ' ') out += c;
  }
  return out;
}

std::string Hex(const uint8_t* p, size_t n) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    out += kDigits[p[i] >> 4];
    out += kDigits[p[i] & 15];
  }
  return out;
}

TEST(ZipFormatTest, LocalHeaderGoldenBytes) {
  LocalHeader h;
  h.version_needed = 20;
  h.flags = 0;
  h.method = 8;
  h.mod_time = 0x6B2A;
  h.mod_date = 0x5A8C;
  h.crc32 = 0x12345678;
  h.compressed_size = 0x0102;
  h.uncompressed_size = 0x00168000;
  h.name_length = 9;
  h.extra_length = 0;
  uint8_t out[kLocalHeaderSize];
  EncodeLocalHeader(h, std::span<uint8_t, kLocalHeaderSize>(out));
  EXPECT_EQ(Hex(out, sizeof out),
            Fields("504b0304 1400 0000 0800 2a6b 8c5a 78563412 02010000 00801600 0900 0000"));
  LocalHeader back;
  ASSERT_TRUE(DecodeLocalHeader(std::span<const uint8_t, kLocalHeaderSize>(out), &back));
  EXPECT_EQ(back, h);
  out[3] = 0x05;
  EXPECT_FALSE(DecodeLocalHeader(std::span<const uint8_t, kLocalHeaderSize>(out), &back));
}

TEST(ZipFormatTest, CentralRecordGoldenBytes) {
  CentralRecord r;
  r.version_made_by = 20;
  r.version_needed = 0x0314;
  r.flags = 0x0008;
  r.method = 0;
  r.mod_time = 0x0001;
  r.mod_date = 0x0021;
  r.crc32 = 0xCAFEBABE;
  r.compressed_size = 5;
  r.uncompressed_size = 5;
  r.name_length = 1;
  r.extra_length = 2;
  r.comment_length = 3;
  r.disk_start = 0;
  r.internal_attributes = 1;
  r.external_attributes = 0x20;
  r.local_header_offset = 0x01020304;
  uint8_t out[kCentralRecordSize];
  EncodeCentralRecord(r, std::span<uint8_t, kCentralRecordSize>(out));
  EXPECT_EQ(Hex(out, sizeof out), Fields("504b0102 1400 1403 0800 0000 0100 2100 bebafeca 05000000 "
                                         "05000000 0100 0200 0300 0000 0100 20000000 04030201"));
  CentralRecord back;
  ASSERT_TRUE(DecodeCentralRecord(std::span<const uint8_t, kCentralRecordSize>(out), &back));
  EXPECT_EQ(back, r);
  EXPECT_EQ(LocalHeaderFor(r).version_needed, 0x0314);
  EXPECT_EQ(LocalHeaderFor(r).extra_length, 2);
}

TEST(ZipFormatTest, EndRecordGoldenBytes) {
  EndRecord e;
  e.entries_on_disk = 2;
  e.total_entries = 2;
  e.directory_size = 0x5C;
  e.directory_offset = 0x1000;
  e.comment_length = 4;
  uint8_t out[kEndRecordSize];
  EncodeEndRecord(e, std::span<uint8_t, kEndRecordSize>(out));
  EXPECT_EQ(Hex(out, sizeof out), Fields("504b0506 0000 0000 0200 0200 5c000000 00100000 0400"));
  EndRecord back;
  ASSERT_TRUE(DecodeEndRecord(std::span<const uint8_t, kEndRecordSize>(out), &back));
  EXPECT_EQ(back, e);
}

TEST(ZipFormatTest, DosTimeAndDate) {
  const platform::DateTime t{2024, 12, 12, 13, 25, 21, 50};
  EXPECT_EQ(DosTime(t), (13 << 11) | (25 << 5) | 10);
  EXPECT_EQ(DosDate(t), (44 << 9) | (12 << 5) | 12);
  const platform::DateTime back = FromDosTimeDate(DosTime(t), DosDate(t));
  EXPECT_EQ(back, (platform::DateTime{2024, 12, 12, 13, 25, 20, 0}));
  // Outside the DOS range the date is held at its ends.
  EXPECT_EQ(DosDate(platform::DateTime{1970, 6, 1, 0, 0, 0, 0}), (0 << 9) | (1 << 5) | 1);
  EXPECT_EQ(DosTime(platform::DateTime{1970, 6, 1, 5, 0, 0, 0}), 0);
  EXPECT_EQ(DosDate(platform::DateTime{2200, 1, 1, 0, 0, 0, 0}), (127 << 9) | (12 << 5) | 31);
}

TEST(ZipStatusTest, Texts) {
  const struct {
    unsigned code;
    const char* text;
  } kCases[] = {
      {0, "Ok"},
      {2, "File not found"},
      {8, "Insufficient memory"},
      {101, "Disk is full"},
      {102, "File not Assigned"},
      {162, "General failure"},
      {2926, "User aborted while waiting"},
      {19906, "No matching files in protocol transmit"},
      {19960, "Unknown compression method"},
      {9960, "Unknown compression method"},
      {19961, "Cannot extract, file is encrypted"},
      {19962, "Bad CRC, file is probably corrupted"},
      {19963, "Unable to create output file"},
      {9963, "Unable to create output file"},
      {9964, "Bad archive file format"},
      {19964, "Bad archive file format"},
      {9966, "Not a ZIP file"},
      {7, "Unknown error code 7"},
      {10002, "File not found"},
      {12345, "Unknown error code 12345"},
  };
  for (const auto& c : kCases) EXPECT_EQ(ZipStatusText(c.code), c.text) << c.code;
}

TEST(ZipStatusTest, HostCodes) {
  EXPECT_EQ(ZipStatusFromHost(platform::Status::Ok()), 0);
  EXPECT_EQ(ZipStatusFromHost(platform::Status(platform::kErrFileNotFound, "")), 2);
  EXPECT_EQ(ZipStatusFromHost(platform::Status(platform::kErrDiskFull, "")), 101);
  EXPECT_EQ(ZipStatusFromHost(platform::Status(platform::kErrWriteProtected, "")), 150);
  EXPECT_EQ(ZipStatusFromHost(platform::Status(platform::kErrDriveNotReady, "")), 152);
  EXPECT_EQ(ZipStatusFromHost(platform::Status(platform::kErrGeneralFailure, "")), 162);
}

}  // namespace
}  // namespace compressor
