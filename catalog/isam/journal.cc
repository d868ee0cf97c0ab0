// The save-mode journal: what an operation records before it changes the files, and the recovery
// that puts it back after a crash.
#include <algorithm>

#include "catalog/isam/errors.h"
#include "catalog/isam/pager.h"

namespace isam {
namespace {

// Writes the journal's images back into the data and index files, then empties the journal.
int ReplayJournal(platform::File* dat, platform::File* ix, platform::File* dia,
                  const std::vector<uint8_t>& journal, int32_t record_length,
                  const std::vector<int>& key_lens, const std::vector<uint64_t>& offsets) {
  std::vector<JournalRecord> records;
  int rc = ParseJournal(journal.data() + 1, journal.size() - 1, key_lens, &records);
  if (rc != 0) return rc;
  const int key_count = static_cast<int>(key_lens.size()) - 1;
  uint64_t row_length = 0;
  for (int k = 1; k <= key_count; ++k) row_length += PageLength(key_lens[k]);
  auto page_offset = [&](int k, int32_t p) { return uint64_t(p) * row_length + offsets[k]; };
  auto write = [](platform::File* f, uint64_t at, const uint8_t* data, size_t n) {
    return f->Write(at, data, n).ok();
  };
  for (const JournalRecord& r : records) {
    switch (r.kind) {
      case JournalRecord::Kind::kHeaderImage: {
        std::vector<uint8_t> header = r.bytes;
        if (r.part == 0) {
          DataHeader h = DecodeDataHeader(header.data());
          if (r.number != kNoReturn && r.number > 0) {
            uint8_t link[4];
            Put32(link, h.first_free);
            if (!write(dat, uint64_t(r.number) * record_length, link, 4)) return kErrRepairFailed;
            h.first_free = r.number;
            ++h.free_count;
          }
          EncodeDataHeader(h, header.data());
          if (!write(dat, 0, header.data(), kDataHeaderSize)) return kErrRepairFailed;
        } else {
          KeyHeader h = DecodeKeyHeader(header.data());
          if (r.number != kNoReturn && r.number > 0) {
            uint8_t link[4];
            Put32(link, h.first_free);
            if (!write(ix, page_offset(r.part, r.number), link, 4)) return kErrRepairFailed;
            h.first_free = r.number;
            ++h.free_count;
          }
          EncodeKeyHeader(h, header.data());
          if (!write(ix, offsets[r.part], header.data(), kKeyHeaderSize)) return kErrRepairFailed;
        }
        break;
      }
      case JournalRecord::Kind::kPageImage: {
        std::vector<uint8_t> page(kPageItemsOffset + r.bytes.size());
        Put16(page.data(), r.item_count);
        Put32(page.data() + kPageLeftChildOffset, r.left_child);
        std::copy(r.bytes.begin(), r.bytes.end(), page.begin() + kPageItemsOffset);
        if (r.number < 1 || !write(ix, page_offset(r.part, r.number), page.data(), page.size())) {
          return kErrRepairFailed;
        }
        break;
      }
      case JournalRecord::Kind::kSlotImage: {
        if (r.number < 1) return kErrRepairFailed;
        uint64_t at = r.part == 0 ? uint64_t(r.number) * record_length : page_offset(r.part, r.number);
        if (!write(r.part == 0 ? dat : ix, at, r.bytes.data(), r.bytes.size())) {
          return kErrRepairFailed;
        }
        break;
      }
    }
  }
  if (!dat->Sync().ok() || !ix->Sync().ok()) return kErrRepairFailed;
  if (!dia->Truncate(1).ok() || !dia->Sync().ok()) return kErrRepairFailed;
  return 0;
}

}  // namespace

int RecoverJournal(platform::File* dat, platform::File* ix, platform::File* dia,
                   const std::vector<uint8_t>& content, FileHeaders* h) {
  int rc = ReplayJournal(dat, ix, dia, content, h->data.record_length, h->key_lens, h->offsets);
  if (rc != 0) return rc;
  if ((rc = ReadFileHeaders(dat, ix, h)) != 0) return rc;
  uint64_t row_length = 0;
  int32_t rows = 1;
  for (int k = 1; k <= h->data.key_count; ++k) {
    row_length += PageLength(h->key_lens[k]);
    rows = std::max(rows, h->keys[k].page_count + 1);
  }
  if (!dat->Truncate((uint64_t(h->data.slot_count) + 1) * h->data.record_length).ok() ||
      !ix->Truncate(uint64_t(rows) * row_length).ok() || !dat->Sync().ok() || !ix->Sync().ok()) {
    return kErrRepairFailed;
  }
  return 0;
}

std::vector<uint8_t> Pager::EncodeJournal() const {
  std::vector<uint8_t> out;
  JournalRecord r;
  if (data_header_saved_) {
    r.kind = JournalRecord::Kind::kHeaderImage;
    r.part = 0;
    r.number = kNoReturn;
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
  for (const PreImage& img : slot_images_) {
    if (img.state != PreImage::State::kSlot) continue;
    r.kind = JournalRecord::Kind::kSlotImage;
    r.part = 0;
    r.number = img.number;
    r.bytes = img.bytes;
    AppendJournalRecord(r, 0, &out);
  }
  AppendJournalEnd(&out);
  return out;
}

}  // namespace isam
