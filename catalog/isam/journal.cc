// The save-mode journal: what an operation records before it changes the files, and the recovery
// that puts it back after a crash.
#include <algorithm>

#include "catalog/isam/errors.h"
#include "catalog/isam/pager.h"

namespace isam {
namespace {

// Writes the journal's images back into the data and index files (not yet synced).
int ReplayJournal(platform::File* dat, platform::File* ix, const std::vector<JournalRecord>& records,
                  const FileHeaders& h) {
  // Offsets use the headers read at open, so the key lengths and row length must match the ones
  // the journal was written with.
  const int32_t record_length = h.data.record_length;
  const std::vector<uint64_t>& offsets = h.offsets;
  uint64_t row_length = 0;
  for (int k = 1; k <= h.data.key_count; ++k) row_length += PageLength(h.key_lens[k]);
  // Page p of index k sits in row p at that index's offset within the row, as in the index file
  // layout.
  auto page_offset = [&](int k, int32_t p) { return uint64_t(p) * row_length + offsets[k]; };
  auto write = [](platform::File* f, uint64_t at, const uint8_t* data, size_t n) {
    return f->Write(at, data, n).ok();
  };
  for (const JournalRecord& r : records) {
    switch (r.kind) {
      case JournalRecord::Kind::kHeaderImage: {
        std::vector<uint8_t> header = r.bytes;
        // Bytes 21-27 of a data header image are padding; only the first 21 go back to the file.
        if (r.part == 0) {
          DataHeader dh = DecodeDataHeader(header.data());
          // A positive return number puts that slot back on the free chain. The old FirstFree goes
          // into its first four bytes, the head moves to it and FreeCount rises by one; for
          // example, FirstFree 4 with number 9 writes 4 into slot 9 and leaves FirstFree 9.
          if (r.number != kNoReturn && r.number > 0) {
            uint8_t link[4];
            Put32(link, dh.first_free);
            if (!write(dat, uint64_t(r.number) * record_length, link, 4)) return kErrRepairFailed;
            dh.first_free = r.number;
            ++dh.free_count;
          }
          EncodeDataHeader(dh, header.data());
          if (!write(dat, 0, header.data(), kDataHeaderSize)) return kErrRepairFailed;
        } else {
          KeyHeader kh = DecodeKeyHeader(header.data());
          if (r.number != kNoReturn && r.number > 0) {
            uint8_t link[4];
            Put32(link, kh.first_free);
            if (!write(ix, page_offset(r.part, r.number), link, 4)) return kErrRepairFailed;
            kh.first_free = r.number;
            ++kh.free_count;
          }
          EncodeKeyHeader(kh, header.data());
          if (!write(ix, offsets[r.part], header.data(), kKeyHeaderSize)) return kErrRepairFailed;
        }
        break;
      }
      case JournalRecord::Kind::kPageImage: {
        // Rebuilds only the used part of the page (6 + item bytes); the bytes after it on disk are
        // left alone.
        std::vector<uint8_t> page(kPageItemsOffset + r.bytes.size());
        Put16(page.data(), r.item_count);
        Put32(page.data() + kPageLeftChildOffset, r.left_child);
        std::copy(r.bytes.begin(), r.bytes.end(), page.begin() + kPageItemsOffset);
        // Page 0 is row 0, which holds the key headers, so a page image with a number below 1
        // fails the repair.
        if (r.number < 1 || !write(ix, page_offset(r.part, r.number), page.data(), page.size())) {
          return kErrRepairFailed;
        }
        break;
      }
      case JournalRecord::Kind::kSlotImage: {
        if (r.number < 1) return kErrRepairFailed;
        // Part 0 addresses a data slot; any other part addresses a page slot of that index, as
        // with a free page's chain link.
        uint64_t at = r.part == 0 ? uint64_t(r.number) * record_length : page_offset(r.part, r.number);
        if (!write(r.part == 0 ? dat : ix, at, r.bytes.data(), r.bytes.size())) {
          return kErrRepairFailed;
        }
        break;
      }
    }
  }
  return 0;
}

}  // namespace

bool JournalPending(const std::vector<uint8_t>& content, const FileHeaders& h) {
  std::vector<JournalRecord> records;
  bool pending = false;
  // A dialog file of one byte or less has nothing after the reserved byte 0.
  if (content.size() <= 1) return false;
  // A journal that cannot be read also counts as pending, so the caller goes on to recovery.
  return ReadJournal(content.data() + 1, content.size() - 1, h.key_lens, &records, &pending) != 0 ||
         pending;
}

int RecoverJournal(platform::File* dat, platform::File* ix, platform::File* dia,
                   const std::vector<uint8_t>& content, FileHeaders* h, uint64_t journal_offset) {
  std::vector<JournalRecord> records;
  bool pending = false;
  // The journal is read from offset 1, past the reserved byte.
  if (content.size() > 1 &&
      ReadJournal(content.data() + 1, content.size() - 1, h->key_lens, &records, &pending) != 0) {
    // The journal cannot be read, but the data file holds every record: the index is rebuilt.
    return kErrNeedsReindex;
  }
  if (pending) {
    int rc = ReplayJournal(dat, ix, records, *h);
    // The headers are read again after the replay so that the truncation below uses the restored
    // counts, not the ones held before the crash.
    if (rc == 0) rc = ReadFileHeaders(dat, ix, h);
    // Any failure from replay or re-reading is reported as kErrRepairFailed.
    if (rc != 0) return rc == kErrRepairFailed ? rc : kErrRepairFailed;
    uint64_t row_length = 0;
    int32_t rows = 1;
    for (int k = 1; k <= h->data.key_count; ++k) {
      row_length += PageLength(h->key_lens[k]);
      // At least one row, the header row; otherwise the highest PageCount of any index plus one.
      rows = std::max(rows, h->keys[k].page_count + 1);
    }
    // Cuts off the slots and rows allocated after the journal was written and syncs both files
    // before the journal is emptied.
    if (!dat->Truncate((uint64_t(h->data.slot_count) + 1) * h->data.record_length).ok() ||
        !ix->Truncate(uint64_t(rows) * row_length).ok() || !dat->Sync().ok() || !ix->Sync().ok()) {
      return kErrRepairFailed;
    }
  }
  // Emptied only once the files are whole again: a crash before this point leaves the journal for
  // the next open, and replaying it a second time gives the same files.
  if (!dia->Truncate(journal_offset).ok() || !dia->Sync().ok()) return kErrRepairFailed;
  return 0;
}

std::vector<uint8_t> Pager::EncodeJournal() const {
  // The first 12 zero bytes are kept for the check that SealJournal fills in at the end.
  std::vector<uint8_t> out(kCheckRecordLength, 0);
  JournalRecord r;
  if (data_header_saved_) {
    r.kind = JournalRecord::Kind::kHeaderImage;
    r.part = 0;
    r.number = kNoReturn;
    // A data header image still carries 28 bytes; the data header fills the first 21 and the rest
    // stay zero.
    r.bytes.assign(kKeyHeaderSize, 0);
    EncodeDataHeader(data_header_before_, r.bytes.data());
    AppendJournalRecord(r, 0, &out);
  }
  for (int k = 1; k <= key_count(); ++k) {
    if (!key_header_saved_[k]) continue;
    r.kind = JournalRecord::Kind::kHeaderImage;
    r.part = k;
    r.number = kNoReturn;
    r.bytes.assign(kKeyHeaderSize, 0);
    EncodeKeyHeader(key_headers_before_[k], r.bytes.data());
    AppendJournalRecord(r, 0, &out);
  }
  for (const PreImage& img : PageImages()) {
    const int kl = key_lens_[img.k];
    if (img.state == PreImage::State::kPage) {
      r.kind = JournalRecord::Kind::kPageImage;
      r.part = img.k;
      r.item_count = static_cast<uint16_t>(img.page.items.size());
      r.number = img.number;
      r.left_child = img.page.left_child;
      r.bytes.assign(static_cast<size_t>(r.item_count) * ItemLength(kl), 0);
      EncodeItems(img.page.items, kl, r.bytes.data());
      AppendJournalRecord(r, kl, &out);
    } else if (img.state == PreImage::State::kFree) {
      r.kind = JournalRecord::Kind::kSlotImage;
      r.part = img.k;
      r.number = img.number;
      r.bytes.assign(4, 0);
      Put32(r.bytes.data(), img.link);
      AppendJournalRecord(r, kl, &out);
    }
  }
  // Each data slot overwritten in place contributes the bytes it held before the change.
  for (const PreImage& img : slot_images_) {
    if (img.state != PreImage::State::kSlot) continue;
    r.kind = JournalRecord::Kind::kSlotImage;
    r.part = 0;
    r.number = img.number;
    r.bytes = img.bytes;
    AppendJournalRecord(r, 0, &out);
  }
  AppendJournalEnd(&out);
  // Sealing comes last: the CRC covers every record and the end tag, so a journal cut during its
  // write fails the check and is not replayed.
  SealJournal(&out);
  return out;
}

}  // namespace isam
