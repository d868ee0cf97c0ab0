// Golden bytes of the fileblock layouts and the rules derived from them.
#include "catalog/isam/format.h"

#include <gtest/gtest.h>

#include "catalog/isam/errors.h"

namespace isam {
namespace {

// Writes two lowercase hex digits per byte, high nibble first, so the golden strings below read in
// file order and each int32 shows little-endian (300 = 0x012c appears as "2c010000").
std::string Hex(const uint8_t* p, size_t n) {
  static const char kDigits[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += kDigits[p[i] >> 4];
    s += kDigits[p[i] & 15];
  }
  return s;
}

TEST(FormatTest, DataHeaderBytes) {
  // The fields follow the declaration order of DataHeader; 662 encodes as "96020000" and the open
  // flag takes the single byte at offset 20.
  DataHeader h{5, 2, 300, 662, 7, 1};
  uint8_t raw[kDataHeaderSize];
  EncodeDataHeader(h, raw);
  EXPECT_EQ(Hex(raw, sizeof raw), "05000000" "02000000" "2c010000" "96020000" "07000000" "01");
  EXPECT_EQ(DecodeDataHeader(raw), h);
  // An empty free chain is stored as kNoLink, so the first four bytes must be all ff.
  DataHeader empty{-1, 0, 0, 662, 7, 0};
  EncodeDataHeader(empty, raw);
  EXPECT_EQ(Hex(raw, 4), "ffffffff");
}

TEST(FormatTest, KeyHeaderBytes) {
  // 2424 is PageLength(30) and appears as "78090000"; EntryCount at offset 22 is 100 ("64000000")
  // and PageSize 62 ends the header as "3e00".
  KeyHeader h{-1, 0, 3, 2424, 2, 1, 0, 100, 62};
  uint8_t raw[kKeyHeaderSize];
  EncodeKeyHeader(h, raw);
  EXPECT_EQ(Hex(raw, sizeof raw),
            "ffffffff" "00000000" "03000000" "78090000" "02000000" "01" "00" "64000000" "3e00");
  EXPECT_EQ(DecodeKeyHeader(raw), h);
  raw[26] = raw[27] = 0;  // a stored PageSize 0 reads as 62
  EXPECT_EQ(DecodeKeyHeader(raw).page_size, 62);
}

TEST(FormatTest, PageLengthsAndKeyLenDerivation) {
  // 6 + 62 * 21 for a 12-byte key and 6 + 62 * 39 for a 30-byte key; the third line is the row
  // length of one 12-byte index beside six 30-byte ones.
  EXPECT_EQ(PageLength(12), 1308);
  EXPECT_EQ(PageLength(30), 2424);
  EXPECT_EQ(PageLength(12) + 6 * PageLength(30), 15852);
  struct Case {
    int32_t page_length;
    uint16_t page_size;
    int rc;
    int key_len;
  } cases[] = {
      {2424, 62, 0, 30},   {1308, 62, 0, 12},     {6 + 62 * 10, 62, 0, 1},
      {2424, 63, 10122, 0}, {2425, 62, 10120, 0},  {6 + 62 * 9, 62, 10121, 0},
      {6 + 62 * 40, 62, 10121, 0}, {6 + 31 * 39, 31, 0, 30}, {0, 62, 10120, 0},
  };
  // The checks run in order: PageSize 63 fails with 10122 even though 2424 fits key length 30.
  // 2425 and 0 leave no whole item length (0 - 6 is not a multiple of 62). An item length of 9
  // gives key length 0, and 49 gives 40, both outside 1-30. With a stored PageSize of 31, (1215 -
  // 6) / 31 = 39 gives key length 30, so the derivation divides by the stored size, not by 62.
  for (const Case& c : cases) {
    KeyHeader h;
    h.page_length = c.page_length;
    h.page_size = c.page_size;
    int key_len = 0;
    EXPECT_EQ(DeriveKeyLen(h, &key_len), c.rc) << c.page_length << "/" << c.page_size;
    if (c.rc == 0) {
      EXPECT_EQ(key_len, c.key_len) << c.page_length;
    }
  }
}

TEST(FormatTest, KeyOrder) {
  struct Case {
    const char* a;
    int32_t ra;
    const char* b;
    int32_t rb;
    int sign;
  } cases[] = {
      {"ABC", 1, "ABD", 1, -1}, {"AB", 9, "ABC", 1, -1},  {"", 5, "A", 1, -1},
      {"ABC", 2, "ABC", 3, -1}, {"ABC", 3, "ABC", 3, 0},  {"ABC", -1, "ABC", 1, -1},
      {"\x80", 1, "Z", 1, 1},   {"\xff", 1, "\x01", 1, 1},
  };
  // Only the sign is compared. An empty key sorts before "A" as its prefix, equal keys fall back
  // to the signed ref (so -1 precedes 1), and bytes compare unsigned, so a high-bit byte sorts
  // after any ASCII letter.
  for (const Case& c : cases) {
    int r = CompareEntries(Key::From(c.a), c.ra, Key::From(c.b), c.rb);
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << "/" << c.ra << " vs " << c.b << "/" << c.rb;
  }
}

TEST(FormatTest, PageRoundTripWritesOnlyUsedPart) {
  Page page;
  page.left_child = 7;
  page.items = {Item{3, 8, Key::From("AB")}, Item{4, 9, Key::From("ABCDEFGHIJKL")}};
  // The buffer is prefilled with 0xEE so that any byte the encoder touches beyond the used part
  // would show.
  std::vector<uint8_t> raw(PageLength(12), 0xEE);
  EncodePage(page, 12, raw.data());
  // ItemCount 2, LeftChild 7, then the first item: ref 3, right child 8, length byte 2, "AB" and
  // ten zero bytes. The unused key bytes up to key_len 12 are written as zeros, not left as they
  // were.
  EXPECT_EQ(Hex(raw.data(), 6 + 21), "0200" "07000000" "03000000" "08000000" "02" "4142" +
                                         std::string(20, '0'));
  // UsedPageBytes(12, 2) = 6 + 2 * 21 = 48, the first byte the encoder must leave alone.
  EXPECT_EQ(raw[UsedPageBytes(12, 2)], 0xEE);
  Page back;
  ASSERT_TRUE(DecodePage(raw.data(), raw.size(), 12, &back));
  ASSERT_EQ(back.items.size(), 2u);
  EXPECT_EQ(back.left_child, 7);
  EXPECT_EQ(back.items[1].key.str(), "ABCDEFGHIJKL");
  EXPECT_EQ(back.items[1].right_child, 9);
  raw[0] = 0;  // ItemCount 0 is no page
  EXPECT_FALSE(DecodePage(raw.data(), raw.size(), 12, &back));
  // One more than kPageSize is rejected like 0.
  raw[0] = 63;
  EXPECT_FALSE(DecodePage(raw.data(), raw.size(), 12, &back));
}

TEST(FormatTest, JournalRoundTripAndDamage) {
  std::vector<int> key_lens = {0, 12, 30};
  std::vector<uint8_t> j;
  JournalRecord h;
  h.kind = JournalRecord::Kind::kHeaderImage;
  h.part = 2;
  h.bytes.assign(28, 0xAB);
  h.number = kNoReturn;
  AppendJournalRecord(h, 0, &j);
  // kHeaderImageLength: tag, part, 28 header bytes and the return number.
  EXPECT_EQ(j.size(), 36u);
  // Tag 1000 (0x03e8) then part 2, both little-endian uint16.
  EXPECT_EQ(Hex(j.data(), 4), "e8030200");
  // The return field at offset 32 holds kNoReturn (-2).
  EXPECT_EQ(Hex(j.data() + 32, 4), "feffffff");
  JournalRecord p;
  p.kind = JournalRecord::Kind::kPageImage;
  p.part = 1;
  p.item_count = 2;
  p.number = 5;
  p.left_child = 9;
  p.bytes.assign(2 * 21, 0x11);
  AppendJournalRecord(p, 12, &j);
  // Page image: 4 bytes of tag and index, 2 * 21 item bytes, then 8 bytes of page number and
  // LeftChild.
  EXPECT_EQ(j.size(), 36u + 4 + 42 + 8);
  JournalRecord s;
  s.kind = JournalRecord::Kind::kSlotImage;
  s.part = 0;
  s.number = 3;
  s.bytes = {1, 2, 3};
  AppendJournalRecord(s, 0, &j);
  AppendJournalEnd(&j);
  // 2000 is 0x07d0.
  EXPECT_EQ(Hex(j.data() + j.size() - 2, 2), "d007");

  std::vector<JournalRecord> out;
  ASSERT_EQ(ParseJournal(j.data(), j.size(), key_lens, &out), 0);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].part, 2);
  EXPECT_EQ(out[1].number, 5);
  EXPECT_EQ(out[1].left_child, 9);
  EXPECT_EQ(out[1].bytes.size(), 42u);
  EXPECT_EQ(out[2].bytes, (std::vector<uint8_t>{1, 2, 3}));

  // Cut inside the second record: the first is still replayed.
  ASSERT_EQ(ParseJournal(j.data(), 50, key_lens, &out), 0);
  // Fifty bytes hold the 36-byte header image whole but only 14 of the 90-byte page image, so only
  // the first record comes back, with code 0.
  EXPECT_EQ(out.size(), 1u);
  // An unknown tag fails the replay.
  std::vector<uint8_t> bad = j;
  // Offset 36 is the page image's ItemCount, which doubles as its tag; 500 is neither 1-62 nor a
  // known tag.
  Put16(bad.data() + 36, 500);
  EXPECT_EQ(ParseJournal(bad.data(), bad.size(), key_lens, &out), kErrRepairFailed);
  // A page image for an index that does not exist.
  bad = j;
  // Offset 38 is the page image's index number; 3 exceeds the two indexes that key_lens describes.
  Put16(bad.data() + 38, 3);
  EXPECT_EQ(ParseJournal(bad.data(), bad.size(), key_lens, &out), kErrRepairFailed);
}

TEST(FormatTest, ReadJournalTellsWholeJournalsFromWhatAPowerCutLeaves) {
  std::vector<int> key_lens = {0, 12};
  std::vector<uint8_t> sealed(kCheckRecordLength, 0);
  JournalRecord h;
  h.kind = JournalRecord::Kind::kHeaderImage;
  h.bytes.assign(28, 0x5A);
  AppendJournalRecord(h, 0, &sealed);
  AppendJournalEnd(&sealed);
  SealJournal(&sealed);
  // The check's tag 4000 (0x0fa0), the zero word, and n = 38: the 36-byte header image plus the
  // 2-byte end tag.
  EXPECT_EQ(Hex(sealed.data(), 8), "a00f000026000000");  // tag 4000, 0, n = 36 + 2

  // Drops the 12 check bytes, leaving the records as a writer without the check would leave them.
  std::vector<uint8_t> unchecked(sealed.begin() + kCheckRecordLength, sealed.end());
  std::vector<uint8_t> torn = sealed;
  // Byte 20 lies inside the header image's body, so the CRC no longer matches.
  torn[20] ^= 0xFF;                                // one byte of the body never reached the disk
  // The end tag loses a byte, so fewer than the n bytes the check counts remain.
  std::vector<uint8_t> short_of_end(sealed.begin(), sealed.end() - 1);
  std::vector<uint8_t> zeroed = sealed;            // emptied: the start zeroed, the length kept
  // Sixteen zero bytes cover the check and the first tag, so a zero sits where the first tag
  // belongs.
  std::fill(zeroed.begin(), zeroed.begin() + 16, 0);
  std::vector<uint8_t> foreign = {0x01, 0x02, 0, 0};  // tag 513
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int code;
    bool pending;
  } cases[] = {
      {"nothing", {}, 0, false},
      {"a whole checked journal", sealed, 0, true},
      {"a journal without a check", unchecked, 0, true},
      {"a byte of the body lost", torn, 0, false},
      {"cut before its end", short_of_end, 0, false},
      {"zeros where the first tag belongs", zeroed, 0, false},
      {"the end tag alone", {0xD0, 0x07}, 0, false},
      {"an unknown tag without a check", foreign, kErrRepairFailed, false},
  };
  for (const Case& c : cases) {
    std::vector<JournalRecord> records;
    // Starts true so that each case proves ReadJournal clears it.
    bool pending = true;
    EXPECT_EQ(ReadJournal(c.bytes.data(), c.bytes.size(), key_lens, &records, &pending), c.code)
        << c.what;
    EXPECT_EQ(pending, c.pending) << c.what;
    if (c.pending) {
      ASSERT_EQ(records.size(), 1u) << c.what;
      EXPECT_EQ(records[0].bytes, h.bytes) << c.what;
    }
  }
}

TEST(FormatTest, NetworkAreaAndLockRanges) {
  // (7 + 1) / 8 + 1 = 2 bytes per slot; the area is 3 + 51 * 2 = 105 bytes.
  EXPECT_EQ(StationSlotLength(7), 2);
  EXPECT_EQ(NetworkAreaLength(7), 105u);
  EXPECT_EQ(StationClaimOffset(1), 0x7FFFull * 65536 + 65534);
  // 3 + 3 * 2: slot n starts after the three leading bytes and n earlier slots.
  EXPECT_EQ(StationSlotOffset(7, 3), 9u);
  std::vector<uint8_t> slot(2, 0);
  SetPartBit(&slot, 0);
  SetPartBit(&slot, 8);
  // Part 0 is bit 0 of byte 0 and part 8 is bit 0 of byte 1. With 7 indexes, 8 is the summary bit.
  EXPECT_EQ(slot, (std::vector<uint8_t>{0x01, 0x01}));
  EXPECT_TRUE(PartBit(slot, 8));
  EXPECT_FALSE(PartBit(slot, 3));
}

TEST(ErrorsTest, ClassesAndTexts) {
  struct Case {
    int code;
    int cls;
    const char* text;
  } cases[] = {
      {0, 0, ""},
      {9903, 1, "File not found"},
      {10250, 1, "No larger key found"},
      {10410, 1, "Data file not found"},
      {10355, 2, "A lock prevents the operation"},
      {10005, 3, "Serious I/O error occurred while in save mode"},
      {10010, 4, "File defect, that can be corrected by reindexing"},
      {9502, 4, "DOS error code <2>"},
      {10360, 2, "No repair during open, because theFileblock is not exclusively used"},
      {12345, 4, ""},
  };
  for (const Case& c : cases) {
    // A code without a table entry, such as 12345, gets class 4 and an empty text; 0 gets class 0.
    EXPECT_EQ(ErrorClass(c.code), c.cls) << c.code;
    EXPECT_EQ(ErrorMessage(c.code), c.text) << c.code;
  }
}

}  // namespace
}  // namespace isam
