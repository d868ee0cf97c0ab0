// The records of a ZIP archive, encoded and decoded field by field (all numbers little-endian).
//
// Local file header, in front of each member's data (30 bytes, then the name and extra field):
//   OFFSET SIZE MEANING
//        0    4 signature 04034B50h ("PK", 3, 4)
//        4    2 version needed to extract (low byte: version x 10; high byte: host system)
//        6    2 general purpose flags (bit 0 encrypted, bit 3 sizes in a data descriptor)
//        8    2 compression method (0 stored, 1 shrunk, 2-5 reduced, 6 imploded, 8 deflated)
//       10    2 last modification time, DOS format
//       12    2 last modification date, DOS format
//       14    4 CRC-32 of the uncompressed data
//       18    4 compressed size
//       22    4 uncompressed size
//       26    2 file name length n
//       28    2 extra field length e
//       30    n file name;  30+n  e extra field
//
// Central directory record, one per member (46 bytes, then name, extra field and comment):
//   OFFSET SIZE MEANING
//        0    4 signature 02014B50h ("PK", 1, 2)
//        4    2 version made by
//        6    2 version needed to extract
//        8    2 general purpose flags
//       10    2 compression method
//       12    2 last modification time
//       14    2 last modification date
//       16    4 CRC-32
//       20    4 compressed size
//       24    4 uncompressed size
//       28    2 file name length n
//       30    2 extra field length e
//       32    2 file comment length c
//       34    2 disk number where the member starts
//       36    2 internal attributes (bit 0: text)
//       38    4 external attributes (DOS attribute byte in the low byte)
//       42    4 offset of the local header from the start of the archive
//       46    n file name;  46+n  e extra field;  46+n+e  c comment
//
// End of central directory record (22 bytes, then the archive comment):
//   OFFSET SIZE MEANING
//        0    4 signature 06054B50h ("PK", 5, 6)
//        4    2 number of this disk
//        6    2 disk where the central directory starts
//        8    2 central directory entries on this disk
//       10    2 central directory entries in total
//       12    4 size of the central directory in bytes
//       16    4 offset of the central directory from the start of the archive
//       20    2 archive comment length c
//       22    c comment
//
// DOS time: bits 15-11 hour, 10-5 minute, 4-0 seconds / 2. DOS date: bits 15-9 year - 1980,
// 8-5 month, 4-0 day.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/env.h"

namespace compressor {

inline constexpr uint32_t kLocalHeaderSignature = 0x04034B50;
inline constexpr uint32_t kCentralRecordSignature = 0x02014B50;
inline constexpr uint32_t kEndRecordSignature = 0x06054B50;
inline constexpr uint32_t kDataDescriptorSignature = 0x08074B50;

inline constexpr size_t kLocalHeaderSize = 30;
inline constexpr size_t kCentralRecordSize = 46;
inline constexpr size_t kEndRecordSize = 22;

inline constexpr uint16_t kMethodStored = 0;
inline constexpr uint16_t kMethodShrunk = 1;
inline constexpr uint16_t kMethodImploded = 6;
inline constexpr uint16_t kMethodDeflated = 8;

inline constexpr uint16_t kFlagEncrypted = 0x0001;
inline constexpr uint16_t kFlagDataDescriptor = 0x0008;

struct LocalHeader {
  uint16_t version_needed = 0;
  uint16_t flags = 0;
  uint16_t method = 0;
  uint16_t mod_time = 0;
  uint16_t mod_date = 0;
  uint32_t crc32 = 0;
  uint32_t compressed_size = 0;
  uint32_t uncompressed_size = 0;
  uint16_t name_length = 0;
  uint16_t extra_length = 0;
  bool operator==(const LocalHeader&) const = default;
};

struct CentralRecord {
  uint16_t version_made_by = 0;
  uint16_t version_needed = 0;
  uint16_t flags = 0;
  uint16_t method = 0;
  uint16_t mod_time = 0;
  uint16_t mod_date = 0;
  uint32_t crc32 = 0;
  uint32_t compressed_size = 0;
  uint32_t uncompressed_size = 0;
  uint16_t name_length = 0;
  uint16_t extra_length = 0;
  uint16_t comment_length = 0;
  uint16_t disk_start = 0;
  uint16_t internal_attributes = 0;
  uint32_t external_attributes = 0;
  uint32_t local_header_offset = 0;
  bool operator==(const CentralRecord&) const = default;
};

struct EndRecord {
  uint16_t disk_number = 0;
  uint16_t directory_disk = 0;
  uint16_t entries_on_disk = 0;
  uint16_t total_entries = 0;
  uint32_t directory_size = 0;
  uint32_t directory_offset = 0;
  uint16_t comment_length = 0;
  bool operator==(const EndRecord&) const = default;
};

uint16_t LoadLe16(const uint8_t* p);
uint32_t LoadLe32(const uint8_t* p);
void StoreLe16(uint8_t* p, uint16_t v);
void StoreLe32(uint8_t* p, uint32_t v);

// Each Encode writes exactly the record's fixed size (signature included) into out.
void EncodeLocalHeader(const LocalHeader& header, std::span<uint8_t, kLocalHeaderSize> out);
void EncodeCentralRecord(const CentralRecord& record, std::span<uint8_t, kCentralRecordSize> out);
void EncodeEndRecord(const EndRecord& record, std::span<uint8_t, kEndRecordSize> out);

// Each Decode reads the fixed part of a record (signature included); false when the signature is
// not the record's.
bool DecodeLocalHeader(std::span<const uint8_t, kLocalHeaderSize> in, LocalHeader* header);
bool DecodeCentralRecord(std::span<const uint8_t, kCentralRecordSize> in, CentralRecord* record);
bool DecodeEndRecord(std::span<const uint8_t, kEndRecordSize> in, EndRecord* record);

// The local header that goes with a central record (same shared fields).
LocalHeader LocalHeaderFor(const CentralRecord& record);

// DOS time and date of a local date and time. Years before 1980 give 1 January 1980 00:00:00,
// years after 2107 give 31 December 2107 23:59:58.
uint16_t DosTime(const platform::DateTime& t);
uint16_t DosDate(const platform::DateTime& t);
// The date and time a DOS time and date stand for (seconds even, hundredths 0).
platform::DateTime FromDosTimeDate(uint16_t time, uint16_t date);

}  // namespace compressor
