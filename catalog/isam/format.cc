// Encoding and decoding of the fileblock layouts described in format.h.
#include "catalog/isam/format.h"

#include <algorithm>

#include <zlib.h>

#include "catalog/isam/errors.h"

namespace isam {

void EncodeDataHeader(const DataHeader& h, uint8_t* out) {
  Put32(out + 0, h.first_free);
  Put32(out + 4, h.free_count);
  Put32(out + 8, h.slot_count);
  Put32(out + 12, h.record_length);
  Put32(out + 16, h.key_count);
  out[kOpenFlagOffset] = h.open_flag;
}

DataHeader DecodeDataHeader(const uint8_t* in) {
  DataHeader h;
  h.first_free = Get32(in + 0);
  h.free_count = Get32(in + 4);
  h.slot_count = Get32(in + 8);
  h.record_length = Get32(in + 12);
  h.key_count = Get32(in + 16);
  h.open_flag = in[kOpenFlagOffset];
  return h;
}

void EncodeKeyHeader(const KeyHeader& h, uint8_t* out) {
  Put32(out + 0, h.first_free);
  Put32(out + 4, h.free_count);
  Put32(out + 8, h.page_count);
  Put32(out + 12, h.page_length);
  Put32(out + 16, h.root_page);
  out[20] = h.allow_duplicates;
  out[21] = h.reserved;
  Put32(out + 22, h.entry_count);
  Put16(out + 26, h.page_size);
}

KeyHeader DecodeKeyHeader(const uint8_t* in) {
  KeyHeader h;
  h.first_free = Get32(in + 0);
  h.free_count = Get32(in + 4);
  h.page_count = Get32(in + 8);
  h.page_length = Get32(in + 12);
  h.root_page = Get32(in + 16);
  h.allow_duplicates = in[20];
  h.reserved = in[21];
  h.entry_count = Get32(in + 22);
  h.page_size = Get16(in + 26);
  // A stored page size of zero decodes as kPageSize, so headers without the field read as
  // full-size pages.
  if (h.page_size == 0) h.page_size = kPageSize;
  return h;
}

int DeriveKeyLen(const KeyHeader& h, int* key_len) {
  if (h.page_size > kPageSize) return kErrMaxPageSize;
  // Works in 64 bits so that a page_length below 6 gives a negative body, which the next check
  // rejects. A page holds page_size items of key_len + 9 bytes after 6 bytes of page header. For
  // example, with page_size 10 and page_length 216, the body is 210 and 210 / 10 - 9 gives a key
  // length of 12. On any error code, key_len is left unwritten.
  int64_t body = int64_t{h.page_length} - 6;
  if (body < 0 || body % h.page_size != 0) return kErrPageSizeIncompatible;
  int64_t len = body / h.page_size - 9;
  if (len < 1 || len > kMaxKeyLen) return kErrMaxKeyLen;
  *key_len = static_cast<int>(len);
  return 0;
}

Key Key::From(const std::string& text) {
  Key k;
  // Text longer than kMaxKeyLen is cut to its first kMaxKeyLen bytes.
  k.len = static_cast<uint8_t>(std::min<size_t>(text.size(), kMaxKeyLen));
  std::memcpy(k.bytes, text.data(), k.len);
  return k;
}

// Compares bytes over the shared prefix, and then the shorter key sorts first. "ab" against "abc"
// has an equal prefix and returns 2 - 3 = -1.
int CompareKeys(const Key& a, const Key& b) {
  int n = std::min(a.len, b.len);
  int c = std::memcmp(a.bytes, b.bytes, n);
  if (c != 0) return c;
  return int{a.len} - int{b.len};
}

// When keys tie, the record reference decides the order, so duplicate keys still sort in one total
// order.
int CompareEntries(const Key& a, int32_t ref_a, const Key& b, int32_t ref_b) {
  int c = CompareKeys(a, b);
  if (c != 0) return c;
  return ref_a < ref_b ? -1 : (ref_a > ref_b ? 1 : 0);
}

namespace {

// Item coding with the key length as a compile-time constant where it is one of the common
// lengths, so the key copies are fixed-size moves.
template <int kKeyLen>
void EncodeItemsOf(const std::vector<Item>& items, int key_len, uint8_t* out) {
  // kKeyLen 0 selects the generic path, which takes the width from the runtime key_len.
  const int kl = kKeyLen > 0 ? kKeyLen : key_len;
  for (const Item& it : items) {
    Put32(out, it.ref);
    Put32(out + 4, it.right_child);
    // The stored length byte is clamped to the key width, so decoding never sees a length above kl
    // from this encoder.
    out[8] = it.key.len < kl ? it.key.len : static_cast<uint8_t>(kl);
    // Bytes past the counted length are not significant; a key holds zeros or earlier text there.
    std::memcpy(out + 9, it.key.bytes, kl);
    // Each item takes kl + 9 bytes: a 4-byte ref, a 4-byte right child, a 1-byte length and kl key
    // bytes. With key_len 12 that is 21 bytes per item.
    out += kl + 9;
  }
}

template <int kKeyLen>
bool DecodeItemsOf(const uint8_t* in, size_t n, int key_len, std::vector<Item>* items) {
  const int kl = kKeyLen > 0 ? kKeyLen : key_len;
  items->resize(n);
  for (size_t i = 0; i < n; ++i, in += kl + 9) {
    Item& it = (*items)[i];
    it.ref = Get32(in);
    it.right_child = Get32(in + 4);
    // A length byte wider than the key width is rejected. Items already decoded stay in the
    // vector, which was resized to n.
    if (in[8] > kl) return false;
    it.key.len = in[8];
    std::memcpy(it.key.bytes, in + 9, kl);
  }
  return true;
}

}  // namespace

// Widths 12 and 30 get fixed-size specializations, and every other width uses the generic one. The
// bytes written are the same either way.
void EncodeItems(const std::vector<Item>& items, int key_len, uint8_t* out) {
  switch (key_len) {
    case 12: return EncodeItemsOf<12>(items, key_len, out);
    case 30: return EncodeItemsOf<30>(items, key_len, out);
    default: return EncodeItemsOf<0>(items, key_len, out);
  }
}

bool DecodeItems(const uint8_t* in, size_t n, int key_len, std::vector<Item>* items) {
  switch (key_len) {
    case 12: return DecodeItemsOf<12>(in, n, key_len, items);
    case 30: return DecodeItemsOf<30>(in, n, key_len, items);
    default: return DecodeItemsOf<0>(in, n, key_len, items);
  }
}

// out must have room for the 2-byte item count, the left child and every item at kPageItemsOffset.
void EncodePage(const Page& page, int key_len, uint8_t* out) {
  Put16(out, static_cast<uint16_t>(page.items.size()));
  Put32(out + kPageLeftChildOffset, page.left_child);
  EncodeItems(page.items, key_len, out + kPageItemsOffset);
}

bool DecodePage(const uint8_t* in, size_t size, int key_len, Page* page) {
  if (size < kPageItemsOffset) return false;
  uint16_t n = Get16(in);
  // Rejects pages with no items, counts above kPageSize, and buffers shorter than n items need.
  if (n < 1 || n > kPageSize || size < UsedPageBytes(key_len, n)) return false;
  page->left_child = Get32(in + kPageLeftChildOffset);
  return DecodeItems(in + kPageItemsOffset, n, key_len, &page->items);
}

// A header image and a slot image each start with their own tag. A page image has no tag and
// starts with its item count instead, which ParseJournal relies on to tell the kinds apart.
void AppendJournalRecord(const JournalRecord& r, int key_len, std::vector<uint8_t>* out) {
  size_t at = out->size();
  switch (r.kind) {
    case JournalRecord::Kind::kHeaderImage: {
      out->resize(at + kHeaderImageLength, 0);
      uint8_t* p = out->data() + at;
      Put16(p, kTagHeaderImage);
      Put16(p + 2, static_cast<uint16_t>(r.part));
      // Header bytes shorter than kKeyHeaderSize keep the zero fill from resize, and longer ones
      // are cut off.
      std::memcpy(p + 4, r.bytes.data(), std::min(r.bytes.size(), kKeyHeaderSize));
      Put32(p + 4 + kKeyHeaderSize, r.number);
      break;
    }
    case JournalRecord::Kind::kPageImage: {
      // The layout is count, part, items, number and left child. Page bytes shorter than the item
      // area stay zero-filled.
      size_t items = static_cast<size_t>(r.item_count) * ItemLength(key_len);
      out->resize(at + kPageImageOverhead + items, 0);
      uint8_t* p = out->data() + at;
      Put16(p, r.item_count);
      Put16(p + 2, static_cast<uint16_t>(r.part));
      std::memcpy(p + 4, r.bytes.data(), std::min(items, r.bytes.size()));
      Put32(p + 4 + items, r.number);
      Put32(p + 8 + items, r.left_child);
      break;
    }
    case JournalRecord::Kind::kSlotImage: {
      // The slot length is stored at offset 8, which lets the parser skip a variable-length body.
      out->resize(at + kSlotImageHeadLength + r.bytes.size());
      uint8_t* p = out->data() + at;
      Put16(p, kTagSlotImage);
      Put16(p + 2, static_cast<uint16_t>(r.part));
      Put32(p + 4, r.number);
      Put32(p + 8, static_cast<int32_t>(r.bytes.size()));
      if (!r.bytes.empty()) std::memcpy(p + kSlotImageHeadLength, r.bytes.data(), r.bytes.size());
      break;
    }
  }
}

// kTagEnd stops ParseJournal before any trailing bytes.
void AppendJournalEnd(std::vector<uint8_t>* out) {
  size_t at = out->size();
  out->resize(at + kJournalTagLength);
  Put16(out->data() + at, kTagEnd);
}

// key_len is indexed by part, so its size minus one is the number of keys. A record cut short at
// the end ends the parse with 0 and keeps the records read so far. A bad tag, part or length
// returns kErrRepairFailed, and the records parsed before it remain in the vector.
int ParseJournal(const uint8_t* data, size_t size, const std::vector<int>& key_len,
                 std::vector<JournalRecord>* records) {
  const int key_count = static_cast<int>(key_len.size()) - 1;
  size_t pos = 0;
  records->clear();
  while (true) {
    if (pos + kJournalTagLength > size) return 0;
    const uint8_t* p = data + pos;
    uint16_t tag = Get16(p);
    if (tag == kTagEnd) return 0;
    // The header and slot tags are tested first, so any other tag in 1..kPageSize is read as a
    // page item count.
    if (tag != kTagHeaderImage && tag != kTagSlotImage && (tag < 1 || tag > kPageSize)) {
      return kErrRepairFailed;
    }
    if (pos + 4 > size) return 0;
    int part = Get16(p + 2);
    JournalRecord r;
    r.part = part;
    if (tag == kTagHeaderImage) {
      // Header and slot images accept part 0, while page images below need a part from 1 to
      // key_count, since key_len[0] has no key width.
      if (part > key_count) return kErrRepairFailed;
      if (pos + kHeaderImageLength > size) return 0;
      r.kind = JournalRecord::Kind::kHeaderImage;
      r.bytes.assign(p + 4, p + 4 + kKeyHeaderSize);
      r.number = Get32(p + 4 + kKeyHeaderSize);
      pos += kHeaderImageLength;
    } else if (tag == kTagSlotImage) {
      if (part > key_count) return kErrRepairFailed;
      if (pos + kSlotImageHeadLength > size) return 0;
      int32_t n = Get32(p + 8);
      // A negative length is treated as corruption, not as truncation.
      if (n < 0) return kErrRepairFailed;
      if (pos + kSlotImageHeadLength + static_cast<size_t>(n) > size) return 0;
      r.kind = JournalRecord::Kind::kSlotImage;
      r.number = Get32(p + 4);
      r.bytes.assign(p + kSlotImageHeadLength, p + kSlotImageHeadLength + n);
      pos += kSlotImageHeadLength + static_cast<size_t>(n);
    } else {
      if (part < 1 || part > key_count) return kErrRepairFailed;
      size_t items = static_cast<size_t>(tag) * ItemLength(key_len[part]);
      if (pos + kPageImageOverhead + items > size) return 0;
      r.kind = JournalRecord::Kind::kPageImage;
      r.item_count = tag;
      r.bytes.assign(p + 4, p + 4 + items);
      r.number = Get32(p + 4 + items);
      r.left_child = Get32(p + 8 + items);
      pos += kPageImageOverhead + items;
    }
    records->push_back(std::move(r));
  }
}

namespace {

uint32_t Crc32(const uint8_t* data, size_t n) {
  uLong crc = crc32(0L, Z_NULL, 0);
  while (n > 0) {
    // zlib's crc32 takes a uInt length, so larger buffers are fed in pieces of 2^30 bytes.
    const uInt chunk = static_cast<uInt>(std::min<size_t>(n, 1u << 30));
    crc = crc32(crc, data, chunk);
    data += chunk;
    n -= chunk;
  }
  return static_cast<uint32_t>(crc);
}

}  // namespace

// out must already start with kCheckRecordLength reserved bytes, followed by the records and the
// end tag. The check record stores the body length and the CRC of every byte after it, so sealing
// must come last.
void SealJournal(std::vector<uint8_t>* out) {
  uint8_t* p = out->data();
  const size_t n = out->size() - kCheckRecordLength;
  Put16(p, kTagCheck);
  Put16(p + 2, 0);
  Put32(p + 4, static_cast<int32_t>(n));
  Put32(p + 8, static_cast<int32_t>(Crc32(p + kCheckRecordLength, n)));
}

int ReadJournal(const uint8_t* data, size_t size, const std::vector<int>& key_len,
                std::vector<JournalRecord>* records, bool* pending) {
  records->clear();
  *pending = false;
  if (size < kJournalTagLength) return 0;
  const uint16_t tag = Get16(data);
  // A zero first tag means there is no journal.
  if (tag == 0) return 0;
  if (tag == kTagCheck) {
    if (size < kCheckRecordLength) return 0;
    const uint32_t n = static_cast<uint32_t>(Get32(data + 4));
    const uint32_t crc = static_cast<uint32_t>(Get32(data + 8));
    // The check is written as n > size - header rather than by adding, so it cannot overflow. A
    // failed length or CRC check is treated as no journal (0, nothing pending), not as an error.
    if (n > size - kCheckRecordLength || Crc32(data + kCheckRecordLength, n) != crc) return 0;
    data += kCheckRecordLength;
    size = n;
  }
  // A journal that does not start with a check record is parsed without any CRC check.
  int rc = ParseJournal(data, size, key_len, records);
  if (rc != 0) return rc;
  *pending = !records->empty();
  return 0;
}

// Part 9 sets bit 1 of byte 1. Parts beyond the slot are ignored here, and PartBit reports them as
// false.
void SetPartBit(std::vector<uint8_t>* slot, int part) {
  size_t byte = static_cast<size_t>(part) / 8;
  if (byte < slot->size()) (*slot)[byte] |= static_cast<uint8_t>(1u << (part % 8));
}

bool PartBit(const std::vector<uint8_t>& slot, int part) {
  size_t byte = static_cast<size_t>(part) / 8;
  return byte < slot.size() && ((slot[byte] >> (part % 8)) & 1) != 0;
}

}  // namespace isam
