// The catalog's record: one per image file, with where it lives and ten lines describing the
// diskette it came from; its 662-byte image (and the 658-byte image of versions 1.00 and 1.01),
// the seven indexes over it and their keys, and day numbers.
//
// Record image (662 bytes; counted strings are a length byte and the capacity in bytes)
//   OFFSET          SIZE  MEANING
//   0               int32 reserved: 0 in a stored record (the store chains free slots here)
//   4               13    filename, capacity 12 (name with .RIF or .ZIP, no directory)
//   17              129   location, capacity 128 (directory, ending in a separator)
//   146+51*(n-1)    51    description n (n = 1..10), capacity 50
//   656             uint8 DiskType: 0 360K, 1 720K, 2 1.2M, 3 1.44M
//   657             uint8 Compressed: 1 when the image is a ZIP archive
//   658             int32 DateAdded: day number (days since 1 January 1600)
// The old image is the first 658 bytes of this layout.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "catalog/isam/fileblock.h"
#include "platform/env.h"

namespace catalog {

inline constexpr int32_t kRecordLength = 662;
inline constexpr int32_t kOldRecordLength = 658;
inline constexpr size_t kFilenameCapacity = 12;
inline constexpr size_t kLocationCapacity = 128;
inline constexpr size_t kDescriptionCapacity = 50;
inline constexpr int kDescriptionLines = 10;
inline constexpr int kIndexCount = 7;
inline constexpr size_t kMaxKeyLength = 30;

struct CatalogRecord {
  int32_t reserved = 0;
  std::string filename;
  std::string location;
  std::array<std::string, kDescriptionLines> descriptions;
  uint8_t disk_type = 0;
  uint8_t compressed = 0;
  int32_t date_added = 0;
  bool operator==(const CatalogRecord&) const = default;
};

// The 662-byte image; texts longer than their capacity are cut, unused string bytes are zero.
isam::Record EncodeRecord(const CatalogRecord& record);
// Reads a 662-byte image (a shorter one reads as if padded with zeros). A length byte above its
// field's capacity is read as the capacity.
CatalogRecord DecodeRecord(const isam::Record& image);
// Writes record's fields into a 662-byte image field by field, leaving every field whose value is
// unchanged byte for byte as it was (bytes after a counted string's text included), so that an
// image edited through CatalogRecord still equals the stored one where the user changed nothing.
void ApplyRecord(const CatalogRecord& record, isam::Record* image);
// The 658-byte image of versions 1.00 and 1.01, and back (DateAdded is not part of it).
isam::Record EncodeOldRecord(const CatalogRecord& record);
CatalogRecord DecodeOldRecord(const isam::Record& image);

// One index over the record.
struct IndexDescriptor {
  int number;           // 1-7
  int key_length;       // 12 or 30
  const char* caption;  // browse title and search field caption
};
inline constexpr std::array<IndexDescriptor, kIndexCount> kIndexes = {{
    {1, 12, "Filename"},
    {2, 30, "Original Location"},
    {3, 30, "Description #1"},
    {4, 30, "Description #2"},
    {5, 30, "Description #3"},
    {6, 30, "Description #4"},
    {7, 30, "Description #5"},
}};
// The fileblock layout: 662-byte records, seven indexes, duplicates allowed in all.
isam::FileblockSpec CatalogSpec();

// The key of a record image for index 1-7: the field upper-cased as the toolkit does it, cut to
// 30 characters (the filename, at most 12, whole). "" for another index number.
std::string BuildKey(const isam::Record& image, int index);
// The key a typed search text gives for an index: upper-cased and cut alike.
std::string SearchKeyFor(const std::string& text, int index);
// What is wrong with a stored image's layout, "" when nothing: a counted string whose length byte
// exceeds its field's capacity.
std::string RecordLayoutProblem(const isam::Record& image);
// Byte-for-byte equality of two record images over all 662 bytes.
bool EqualRecords(const isam::Record& a, const isam::Record& b);
// What a location the user typed is stored as: the host's own spelling of the directory, ending
// in a separator, as Copy Disk To File stores it, so one directory has one spelling in the catalog
// and the path works as it stands. A spelling the field cannot hold (characters outside code page
// 437, or more than its capacity) leaves the location as typed, with the separator; "" stays "".
std::string LocationToStore(platform::Env& env, const std::string& typed);

// ConvertRec: an old 658-byte image to a 662-byte one dated today. False for a free slot (first
// four bytes not zero), which is dropped.
bool ConvertRecord(const isam::Record& old_image, int32_t today, isam::Record* image);

// Days since 1 January 1600 (day 0) in the Gregorian calendar; 1 March 1600 is 60.
int32_t DayNumber(int year, int month, int day);
// The date of a day number.
void DateOfDayNumber(int32_t day_number, int* year, int* month, int* day);

}  // namespace catalog
