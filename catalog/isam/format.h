// On-disk layouts of a fileblock: the data file (DAT), the index file (IX) and the dialog file (DIA).
// Pure encode/decode over byte spans; nothing here touches a file. All integers little-endian.
//
// Data file: slots of RecordLength bytes; slot 0 is the header, slot n at n * RecordLength.
//   Data header (first 21 bytes of slot 0, the rest of slot 0 zero at creation)
//   OFFSET SIZE  MEANING
//   0      int32 FirstFree     first free slot, -1 when none
//   4      int32 FreeCount     free slots in the chain
//   8      int32 SlotCount     highest slot number ever allocated
//   12     int32 RecordLength  slot length
//   16     int32 KeyCount      number of indexes (readers take the low byte)
//   20     uint8 OpenFlag      1 from the first change until the headers are written back
//   A free slot holds the next free slot number (int32, -1 at the end) in its first four bytes; a
//   slot in use starts with four zero bytes.
//
// Index file: rows of RowLength = sum of PageLength(k) bytes; row 0 holds the key headers, page p of
// index k lies at p * RowLength + KeyOffset(k). PageLength = 6 + 62 * (KeyLen + 9).
//   Key header (28 bytes at KeyOffset(k) in row 0)
//   OFFSET SIZE   MEANING
//   0      int32  FirstFree        first free page, -1 when none
//   4      int32  FreeCount        free pages
//   8      int32  PageCount        highest page number allocated
//   12     int32  PageLength       page slot length
//   16     int32  RootPage         0 when the index is empty
//   20     uint8  AllowDuplicates  1 when equal keys may be stored
//   21     uint8  reserved
//   22     int32  EntryCount       keys stored
//   26     uint16 PageSize         entries per page (62; a stored 0 reads as 62)
//   Index page (only the used part is ever written)
//   OFFSET SIZE                    MEANING
//   0      uint16                  ItemCount (1 to 62)
//   2      int32                   LeftChild, 0 in a leaf
//   6      (KeyLen+9) * ItemCount  items
//   Item
//   OFFSET SIZE       MEANING
//   0      int32      Ref         data record number
//   4      int32      RightChild  0 in a leaf
//   8      1+KeyLen   key         length byte, then KeyLen bytes (only the counted ones significant)
//   A free page holds the next free page number in its first four bytes.
//
// Dialog file: byte 0 reserved. From offset 1 either nothing, a network area (uint16 2000 and the
// station slots) or a save-mode journal: records one after another, ending in uint16 2000.
//   Header image (36 bytes)
//   OFFSET SIZE   MEANING
//   0      uint16 tag 1000
//   2      uint16 part: 0 the data file, k index k
//   4      28     the header as it was (a data header in its first 21 bytes)
//   32     int32  slot or page to return to its free chain on replay, -2 none
//   Page image (12 + ItemCount * (KeyLen + 9) bytes)
//   OFFSET  SIZE                   MEANING
//   0       uint16                 ItemCount of the page as it was (1-62), doubling as the tag
//   2       uint16                 index number
//   4       ItemCount*(KeyLen+9)   the items
//   4+I     int32                  page number (I: the items' bytes)
//   8+I     int32                  LeftChild
//   Slot image (12 + n bytes)
//   OFFSET SIZE   MEANING
//   0      uint16 tag 3000
//   2      uint16 part: 0 a record slot of the data file, k a page slot of index k
//   4      int32  slot or page number
//   8      int32  n
//   12     n      the first n bytes of that slot as they were
//   Check (12 bytes), the first record of every journal this store writes
//   OFFSET SIZE   MEANING
//   0      uint16 tag 4000
//   2      uint16 0
//   4      int32  n: bytes of the records that follow, the end tag included
//   8      uint32 CRC-32 of those n bytes
//   End: uint16 2000.
//   When the dialog file also carries the network area (network and save mode at once) the journal
//   follows the area (51 slots) instead of starting at offset 1, and is emptied by cutting the file
//   back to the area.
//   The slot image and the check are this store's additions. The other records cannot bring back a
//   record that an operation overwrote in place, nor the chain link of a free page that it reused,
//   and without them an interrupted update or delete could not be undone whole. The check tells a
//   journal that reached the disk whole from what a power cut leaves of one: a journal whose write
//   the disk had not finished (it guards no change yet), or one being emptied, of which the disk may
//   keep the old length with zeros at its start (it guards no change any more). Neither is replayed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace isam {

inline constexpr int kPageSize = 62;
inline constexpr int kMaxKeyLen = 30;
inline constexpr int kMaxKeys = 100;
inline constexpr int kMinRecordLength = 21;
inline constexpr size_t kDataHeaderSize = 21;
inline constexpr size_t kKeyHeaderSize = 28;
inline constexpr size_t kOpenFlagOffset = 20;  // in the data header
inline constexpr size_t kPageLeftChildOffset = 2;  // after ItemCount
inline constexpr size_t kPageItemsOffset = 6;
inline constexpr int32_t kNoLink = -1;
inline constexpr int32_t kNoReturn = -2;
inline constexpr uint16_t kTagHeaderImage = 1000;
inline constexpr uint16_t kTagEnd = 2000;
inline constexpr uint16_t kTagSlotImage = 3000;
inline constexpr uint16_t kTagCheck = 4000;
inline constexpr size_t kCheckRecordLength = 12;
inline constexpr size_t kJournalTagLength = 2;
inline constexpr size_t kHeaderImageLength = 4 + kKeyHeaderSize + 4;
inline constexpr size_t kPageImageOverhead = 12;   // the record's bytes besides the items
inline constexpr size_t kSlotImageHeadLength = 12;  // the record's bytes before the slot's
inline constexpr int kStationSlots = 51;

inline void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void Put32(uint8_t* p, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}
inline uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline int32_t Get32(const uint8_t* p) {
  return static_cast<int32_t>(uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) |
                              (uint32_t{p[3]} << 24));
}

struct DataHeader {
  int32_t first_free = kNoLink;
  int32_t free_count = 0;
  int32_t slot_count = 0;
  int32_t record_length = 0;
  int32_t key_count = 0;
  uint8_t open_flag = 0;
  bool operator==(const DataHeader&) const = default;
};

// Writes the 21 header bytes to out.
void EncodeDataHeader(const DataHeader& h, uint8_t* out);
DataHeader DecodeDataHeader(const uint8_t* in);

struct KeyHeader {
  int32_t first_free = kNoLink;
  int32_t free_count = 0;
  int32_t page_count = 0;
  int32_t page_length = 0;
  int32_t root_page = 0;
  uint8_t allow_duplicates = 0;
  uint8_t reserved = 0;
  int32_t entry_count = 0;
  uint16_t page_size = kPageSize;
  bool operator==(const KeyHeader&) const = default;
};

// Writes the 28 header bytes to out.
void EncodeKeyHeader(const KeyHeader& h, uint8_t* out);
// Decodes 28 bytes; a stored PageSize of 0 reads as 62.
KeyHeader DecodeKeyHeader(const uint8_t* in);

inline constexpr int ItemLength(int key_len) { return key_len + 9; }
inline constexpr int PageLength(int key_len) {
  return static_cast<int>(kPageItemsOffset) + kPageSize * ItemLength(key_len);
}

// The key length a stored key header implies, with the opening checks in their order: 0 and
// *key_len set, or 10122 (PageSize above 62), 10120 (not a whole number), 10121 (outside 1-30).
int DeriveKeyLen(const KeyHeader& h, int* key_len);

// A key: up to 30 significant bytes.
struct Key {
  uint8_t len = 0;
  uint8_t bytes[kMaxKeyLen] = {};

  // The first min(size, 30) bytes of text.
  static Key From(const std::string& text);
  std::string str() const { return std::string(reinterpret_cast<const char*>(bytes), len); }
  bool operator==(const Key& o) const { return len == o.len && std::memcmp(bytes, o.bytes, len) == 0; }
};

// Unsigned bytes over the shorter length; a prefix sorts first. <0, 0, >0.
int CompareKeys(const Key& a, const Key& b);
// Key order, then Ref as signed int32 for equal keys.
int CompareEntries(const Key& a, int32_t ref_a, const Key& b, int32_t ref_b);

struct Item {
  int32_t ref = 0;
  int32_t right_child = 0;
  Key key;
};

struct Page {
  int32_t left_child = 0;
  std::vector<Item> items;
  bool leaf() const { return left_child == 0; }
};

// Bytes of the used part of a page with n items.
inline size_t UsedPageBytes(int key_len, size_t n) { return kPageItemsOffset + n * ItemLength(key_len); }
// Writes the used part of page to out (UsedPageBytes bytes). A key longer than key_len is cut.
void EncodePage(const Page& page, int key_len, uint8_t* out);
// Decodes a page slot of at least UsedPageBytes bytes; false when ItemCount is outside 1-62 or a
// key length byte exceeds key_len.
bool DecodePage(const uint8_t* in, size_t size, int key_len, Page* page);
// Items alone (the body of a page image), n of them.
void EncodeItems(const std::vector<Item>& items, int key_len, uint8_t* out);
bool DecodeItems(const uint8_t* in, size_t n, int key_len, std::vector<Item>* items);

// --- save-mode journal ---------------------------------------------------------------------------

struct JournalRecord {
  enum class Kind { kHeaderImage, kPageImage, kSlotImage };
  Kind kind = Kind::kHeaderImage;
  int part = 0;                  // 0 data file, k index k
  int32_t number = kNoReturn;    // header image: slot/page to return; page/slot image: its number
  int32_t left_child = 0;        // page image
  std::vector<uint8_t> bytes;    // header: 28 bytes; page: item bytes; slot: the slot's bytes
  uint16_t item_count = 0;       // page image
};

// Appends the encoding of one record to out.
void AppendJournalRecord(const JournalRecord& r, int key_len, std::vector<uint8_t>* out);
void AppendJournalEnd(std::vector<uint8_t>* out);

// Parses a journal that starts at offset 1 of the dialog file (data points at offset 1). key_len
// gives the key length of index k (1-based; index 0 unused). Stops at the end tag; a tag other than
// 1-62, 1000, 2000 or 3000, or an index outside 1..key_count, is 10180. A journal that stops
// before its end tag (its writer died while appending) yields the whole records before the cut:
// each record is written before the change it guards, so the cut record's change never happened.
// 0 on success.
int ParseJournal(const uint8_t* data, size_t size, const std::vector<int>& key_len,
                 std::vector<JournalRecord>* records);

// A journal as this store writes it: out starts with kCheckRecordLength bytes kept for the check,
// followed by the records and the end tag; the check is filled in over them.
void SealJournal(std::vector<uint8_t>* out);

// What a dialog file holds from where its journal starts (data, size bytes): *pending is true when
// there are records to replay, in *records. Nothing at all, a zero where the first tag belongs,
// and a checked journal whose check fails all hold nothing pending. A journal without a check (an
// older writer's) is parsed as ParseJournal does. 0, or 10180 for a journal that cannot be read.
int ReadJournal(const uint8_t* data, size_t size, const std::vector<int>& key_len,
                std::vector<JournalRecord>* records, bool* pending);

// --- network area and locks ----------------------------------------------------------------------

// Bytes of one station slot for a fileblock of key_count indexes.
inline constexpr int StationSlotLength(int key_count) { return (key_count + 1) / 8 + 1; }
// Length of a dialog file holding the network area with the given number of slots.
inline constexpr uint64_t NetworkAreaLength(int key_count, int slots = kStationSlots) {
  return 3 + static_cast<uint64_t>(slots) * StationSlotLength(key_count);
}
inline constexpr uint64_t kLockBase = uint64_t{0x7FFF} * 65536;
// Byte claimed by station n (1-50) while it has the fileblock open.
inline constexpr uint64_t StationClaimOffset(int n) { return kLockBase + (65535 - n); }
// The range whose lock shows that no other station has the fileblock open.
inline constexpr uint64_t kExclusiveTestOffset = kLockBase + 1;
inline constexpr uint64_t kExclusiveTestLength = 65535;
// Read lock of station n: its own slot. Write lock: all slots.
inline constexpr uint64_t StationSlotOffset(int key_count, int n) {
  return 3 + static_cast<uint64_t>(n) * StationSlotLength(key_count);
}
inline constexpr uint64_t kOpenSerialOffset = 3;
// Bit of part p (0 data header, k index k) in a station slot; the summary bit is key_count + 1.
void SetPartBit(std::vector<uint8_t>* slot, int part);
bool PartBit(const std::vector<uint8_t>& slot, int part);

}  // namespace isam
