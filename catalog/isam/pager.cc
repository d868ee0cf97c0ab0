// The pager: cached index pages, record slots and the all-or-nothing operation bracket.
#include "catalog/isam/pager.h"

#include <algorithm>

#include "catalog/isam/errors.h"

namespace isam {
namespace {

// True whenever the read call itself succeeds, even on a short read, so callers compare *got with
// the size they asked for.
bool ReadExact(platform::File* f, uint64_t offset, uint8_t* buf, size_t n, size_t* got) {
  return f->Read(offset, buf, n, got).ok();
}

}  // namespace

// Reads the data header from offset 0 of the data file, then walks the key headers packed back to
// back from offset 0 of the index file. Header k sits at the sum of page_length over headers
// 1..k-1, and that offset is kept in offsets[k]. Element 0 of each per-index vector stays default.
// The first failing code is returned, with *h left partly filled.
int ReadFileHeaders(platform::File* dat, platform::File* ix, FileHeaders* h) {
  uint8_t raw[kDataHeaderSize];
  size_t got = 0;
  // A short header read fails just like an I/O error.
  if (!dat->Read(0, raw, sizeof raw, &got).ok() || got != sizeof raw) return kErrReadFile;
  h->data = DecodeDataHeader(raw);
  // Only the low eight bits count as the key count: a stored 300 reads as 44.
  h->data.key_count &= 0xFF;
  if (h->data.key_count > kMaxKeys) return kErrTooManyKeys;
  if (h->data.record_length < kMinRecordLength) return kErrNeedsReindex;
  const int key_count = h->data.key_count;
  // Sized key_count + 1 so that index k addresses key k directly and element 0 goes unused.
  h->keys.assign(key_count + 1, KeyHeader{});
  h->key_lens.assign(key_count + 1, 0);
  h->offsets.assign(key_count + 1, 0);
  uint64_t offset = 0;
  for (int k = 1; k <= key_count; ++k) {
    uint8_t kraw[kKeyHeaderSize];
    if (!ix->Read(offset, kraw, sizeof kraw, &got).ok() || got != sizeof kraw) {
      return kErrNeedsReindex;
    }
    KeyHeader kh = DecodeKeyHeader(kraw);
    // DeriveKeyLen's nonzero code is passed up unchanged, and key k's header is not stored.
    int rc = DeriveKeyLen(kh, &h->key_lens[k]);
    if (rc != 0) return rc;
    h->keys[k] = kh;
    h->offsets[k] = offset;
    // With page lengths 100 and 200, key 1's header is read at 0, key 2's at 100 and a third at
    // 300.
    offset += static_cast<uint64_t>(kh.page_length);
  }
  return 0;
}

Pager::Pager(std::unique_ptr<platform::File> dat, std::unique_ptr<platform::File> ix,
             std::unique_ptr<platform::File> dia, const DataHeader& data_header,
             std::vector<KeyHeader> key_headers, std::vector<int> key_lens, PagerOptions options)
    : dat_(std::move(dat)),
      ix_(std::move(ix)),
      dia_(std::move(dia)),
      data_header_(data_header),
      key_headers_(std::move(key_headers)),
      key_lens_(std::move(key_lens)),
      options_(options) {
  // Lays out one index-file row as the page columns of keys 1..n side by side. key_offsets_[k] is
  // index k's offset inside a row and row_length_ is the row's size, so page p of index k lives at
  // p * row_length_ + key_offsets_[k]. Row 0 holds the key headers.
  const int n = data_header_.key_count;
  key_offsets_.assign(n + 1, 0);
  versions_.assign(n + 1, 0);
  for (int k = 1; k <= n; ++k) {
    // With page lengths 100 and 200, key 1 starts at 0, key 2 at 100, and row_length_ ends at 300.
    key_offsets_[k] = row_length_;
    row_length_ += PageLength(key_lens_[k]);
  }
  // Rows on disk start at one more than the largest page_count (row 0 holds the headers), or the
  // whole rows the file already holds if more: a 1000-byte file with 300-byte rows counts 3.
  int32_t rows = 1;
  for (int k = 1; k <= n; ++k) rows = std::max(rows, key_headers_[k].page_count + 1);
  uint64_t ix_size = 0;
  if (ix_->Size(&ix_size).ok() && row_length_ > 0) {
    rows = std::max<int32_t>(rows, static_cast<int32_t>(ix_size / row_length_));
  }
  rows_on_disk_ = rows;
  key_header_saved_.assign(n + 1, false);
  // Reserves as many map nodes as the byte budget could hold if every cached page were empty.
  cache_.reserve(options_.cache_bytes / kEntryOverhead + 1);
}

Pager::~Pager() = default;

// Moves the node to the front without reallocating it, so the iterator stored in the entry stays
// valid.
void Pager::Touch(Entry* e) { lru_.splice(lru_.begin(), lru_, e->lru); }

void Pager::Charge(Entry* e) {
  // Counts reserved capacity rather than size, since reserved storage is what the memory costs.
  const size_t bytes = kEntryOverhead + e->page.items.capacity() * sizeof(Item);
  // Subtracting the old charge first keeps cache_used_ equal to the sum of every entry's charged.
  cache_used_ = cache_used_ - e->charged + bytes;
  e->charged = bytes;
}

void Pager::Drop(std::unordered_map<uint64_t, Entry>::iterator it) {
  // Unlinks the entry from the LRU list and the map together. evictions_ counts every drop,
  // including those made by Refresh, AllocatePage and undo, so holders of page pointers can tell.
  lru_.erase(it->second.lru);
  cache_used_ -= it->second.charged;
  cache_.erase(it);
  ++evictions_;
}

void Pager::MakeRoomForItems(Page* page) {
  page->left_child = 0;
  page->items.clear();
  page->items.reserve(kPageSize + 1);
}

int Pager::LoadEntry(int k, int32_t p, bool expect_free, Entry** entry) {
  // Page p must lie in 1..page_count of the in-memory key header; a page beyond it fails even if
  // the file is longer.
  if (k < 1 || k > key_count()) return kErrInvalidKeyNumber;
  if (p < 1 || p > key_headers_[k].page_count) return kErrConsistency;
  uint64_t key = CacheKey(k, p);
  auto it = cache_.find(key);
  // A cached entry is returned whatever expect_free says, so callers check e->free themselves.
  if (it != cache_.end()) {
    Touch(&it->second);
    *entry = &it->second;
    return 0;
  }
  Entry e;
  const int kl = key_lens_[k];
  // A free slot holds only its 4-byte chain link, so only that is read, not a whole page.
  if (expect_free) {
    uint8_t raw[4];
    size_t got = 0;
    if (!ReadExact(ix_.get(), PageOffset(k, p), raw, 4, &got)) return kErrReadFile;
    // A short read of the link means the file ends inside the slot.
    if (got < 4) return kErrConsistency;
    e.free = true;
    e.link = Get32(raw);
  } else {
    // scratch_ is shared by every page read and write, so its bytes mean something only until the
    // next such call.
    scratch_.resize(PageLength(kl));
    e.page.items.reserve(kPageSize + 1);
    size_t got = 0;
    if (!ReadExact(ix_.get(), PageOffset(k, p), scratch_.data(), scratch_.size(), &got)) {
      return kErrReadFile;
    }
    // DecodePage receives the byte count actually read and judges a short slot at the file's end
    // by it.
    if (!DecodePage(scratch_.data(), got, kl, &e.page)) return kErrConsistency;
  }
  // The lookup above missed, so this emplace adds a new node. Nothing is trimmed here; the cache
  // may exceed its budget until Trim runs.
  auto [pos, inserted] = cache_.emplace(key, std::move(e));
  lru_.push_front(key);
  // The stored list iterator lets Touch and Drop reach the list node in constant time.
  pos->second.lru = lru_.begin();
  Charge(&pos->second);
  *entry = &pos->second;
  return 0;
}

bool Pager::ReadFreeLink(int k, int32_t p, int32_t* link) {
  // A cached entry is preferred, since its link may be newer than the file. An uncached slot's
  // first four bytes are reported as its link, and the entry is not added to the cache.
  auto it = cache_.find(CacheKey(k, p));
  if (it != cache_.end()) {
    *link = it->second.link;
    return it->second.free;
  }
  uint8_t raw[4];
  size_t got = 0;
  if (!ReadExact(ix_.get(), PageOffset(k, p), raw, 4, &got) || got != 4) return false;
  *link = Get32(raw);
  return true;
}

int Pager::GetPage(int k, int32_t p, const Page** page) {
  Entry* e = nullptr;
  int rc = LoadEntry(k, p, false, &e);
  if (rc != 0) return rc;
  // A free page slot holds no page to hand out.
  if (e->free) return kErrConsistency;
  *page = &e->page;
  return 0;
}

void Pager::Trim() {
  // Evicts from the least recent end until within budget. A dirty entry is first written, after
  // the index file has been grown so its offset exists. On a failed write the pager is marked
  // broken and stops, leaving the cache over budget.
  while (cache_used_ > options_.cache_bytes && !lru_.empty()) {
    uint64_t key = lru_.back();
    auto it = cache_.find(key);
    // Inverse of CacheKey: the high 32 bits are k and the low 32 bits are p.
    int k = static_cast<int>(key >> 32);
    int32_t p = static_cast<int32_t>(key & 0xFFFFFFFFu);
    if (it->second.dirty) {
      if (EnsureRows(rows_needed()) != 0 || WritePageEntry(k, p, it->second) != 0) {
        broken_ = true;
        return;
      }
    }
    Drop(it);
  }
}

int32_t Pager::rows_needed() const {
  // Row 0 plus rows up to the largest page number: page counts 5 and 9 need 10 rows.
  int32_t rows = 1;
  for (int k = 1; k <= key_count(); ++k) rows = std::max(rows, key_headers_[k].page_count + 1);
  return rows;
}

int Pager::EnsureRows(int32_t rows) {
  // Only grows. With 10 rows and row_length_ 300, the file is extended to 3000 bytes only if it is
  // shorter, and rows_on_disk_ records 10 either way.
  if (rows <= rows_on_disk_) return 0;
  // Another station may have grown the file meanwhile: never cut it.
  uint64_t size = 0;
  if (!ix_->Size(&size).ok()) return kErrReadFile;
  if (size < uint64_t(rows) * row_length_ &&
      !ix_->Truncate(uint64_t(rows) * row_length_).ok()) {
    return kErrWriteFile;
  }
  rows_on_disk_ = rows;
  return 0;
}

int Pager::WritePageEntry(int k, int32_t p, const Entry& e) {
  const int kl = key_lens_[k];
  // A free slot writes only its 4-byte link; the rest of the slot on disk is left as it was.
  if (e.free) {
    uint8_t raw[4];
    Put32(raw, e.link);
    return ix_->Write(PageOffset(k, p), raw, 4).ok() ? 0 : kErrWriteFile;
  }
  // Writes only the bytes the page's items use, not the full slot length.
  scratch_.resize(UsedPageBytes(kl, e.page.items.size()));
  EncodePage(e.page, kl, scratch_.data());
  return ix_->Write(PageOffset(k, p), scratch_.data(), scratch_.size()).ok() ? 0 : kErrWriteFile;
}

int Pager::ReadRawSlot(int32_t n, std::vector<uint8_t>* out) {
  // Reads the file directly, ignoring pending writes; WriteSlot relies on this for the old image
  // of a slot.
  out->assign(record_length(), 0);
  size_t got = 0;
  if (!ReadExact(dat_.get(), uint64_t(n) * record_length(), out->data(), out->size(), &got)) {
    return kErrReadFile;
  }
  return got == out->size() ? 0 : kErrReadFile;
}

int Pager::ReadSlot(int32_t n, std::vector<uint8_t>* out) {
  if (n <= 0) return kErrRecordZero;
  // Slots above the in-memory slot_count, which AllocateSlot may already have raised, count as
  // read failures.
  if (n > data_header_.slot_count) return kErrReadFile;
  auto it = pending_slots_.find(n);
  // Bytes written earlier in this operation win over the file.
  if (it != pending_slots_.end()) {
    *out = it->second;
    return 0;
  }
  return ReadRawSlot(n, out);
}

int Pager::WriteDataHeader(const DataHeader& h) {
  uint8_t raw[kDataHeaderSize];
  EncodeDataHeader(h, raw);
  return dat_->Write(0, raw, sizeof raw).ok() ? 0 : kErrWriteFile;
}

int Pager::WriteKeyHeader(int k, const KeyHeader& h) {
  uint8_t raw[kKeyHeaderSize];
  EncodeKeyHeader(h, raw);
  // Key headers sit in row 0, at each index's column offset.
  return ix_->Write(key_offsets_[k], raw, sizeof raw).ok() ? 0 : kErrWriteFile;
}

// --- operations -----------------------------------------------------------------------------------

void Pager::BeginOp() {
  // Snapshots the headers so RestoreInMemory can put them back. Page and slot images are taken
  // lazily on the first change to each.
  in_op_ = true;
  data_header_saved_ = false;
  data_header_before_ = data_header_;
  key_headers_before_ = key_headers_;
  std::fill(key_header_saved_.begin(), key_header_saved_.end(), false);
  files_touched_ = false;
  journal_written_ = false;
}

// Clears the per-operation records and only then trims, so eviction happens between operations and
// page pointers handed out during one stay valid.
void Pager::EndOp() {
  // The pages changed may hold more items, or fewer, than when they were charged.
  for (const PreImage& img : PageImages()) {
    auto it = cache_.find(CacheKey(img.k, img.number));
    if (it != cache_.end()) Charge(&it->second);
  }
  in_op_ = false;
  page_image_count_ = 0;  // the images keep their storage for the next operation
  slot_images_.clear();
  slot_image_index_.clear();
  pending_slots_.clear();
  pending_order_.clear();
  Trim();
}

DataHeader* Pager::MutableDataHeader() {
  // The before copy was taken in BeginOp; this only marks the header to be written at commit.
  data_header_saved_ = true;
  return &data_header_;
}

KeyHeader* Pager::MutableKeyHeader(int k) {
  key_header_saved_[k] = true;
  // Each call bumps index k's version, even repeated calls in one operation, so cursors over k
  // re-check their path.
  ++versions_[k];
  return &key_headers_[k];
}

Pager::PreImage* Pager::FindPageImage(int k, int32_t p) {
  // An operation changes a few dozen pages at most: a scan beats hashing.
  for (PreImage& img : PageImages()) {
    if (img.number == p && img.k == k) return &img;
  }
  return nullptr;
}

Pager::PreImage& Pager::NewPageImage(int k, int32_t p) {
  // Reuses image slots past page_image_count_. Only the fields set here are reset; page and bytes
  // keep stale content until a caller overwrites them.
  if (page_image_count_ == page_images_.size()) page_images_.emplace_back();
  PreImage& img = page_images_[page_image_count_++];
  img.k = k;
  img.number = p;
  img.was_dirty = false;
  img.link = kNoLink;
  return img;
}

void Pager::NotePageChange(int k, int32_t p, Entry* e) {
  ++versions_[k];
  // Only the first change in an operation records an image, so the image is the page as it stood
  // before the operation. Every change still bumps the version and marks the entry dirty.
  if (FindPageImage(k, p) == nullptr) {
    PreImage& img = NewPageImage(k, p);
    img.was_dirty = e->dirty;
    if (e->free) {
      img.state = PreImage::State::kFree;
      img.link = e->link;
    } else {
      img.state = PreImage::State::kPage;
      img.page = e->page;
    }
  }
  e->dirty = true;
}

int Pager::MutablePage(int k, int32_t p, Page** page) {
  Entry* e = nullptr;
  int rc = LoadEntry(k, p, false, &e);
  if (rc != 0) return rc;
  if (e->free) return kErrConsistency;
  NotePageChange(k, p, e);
  *page = &e->page;
  return 0;
}

int Pager::AllocatePage(int k, int32_t* p, Page** page) {
  KeyHeader* h = MutableKeyHeader(k);
  // An empty free chain grows the index by one page. The new page is recorded as kNew so that undo
  // drops it instead of restoring anything.
  if (h->first_free == kNoLink) {
    int32_t n = ++h->page_count;
    uint64_t key = CacheKey(k, n);
    // A page slot beyond the old end may still sit in the cache from an undone operation.
    auto old = cache_.find(key);
    // Drop also uncounts the stale entry before the fresh one is charged.
    if (old != cache_.end()) Drop(old);
    auto [pos, inserted] = cache_.emplace(key, Entry{});
    lru_.push_front(key);
    pos->second.lru = lru_.begin();
    MakeRoomForItems(&pos->second.page);
    Charge(&pos->second);
    NewPageImage(k, n).state = PreImage::State::kNew;
    pos->second.dirty = true;
    *p = n;
    *page = &pos->second.page;
    return 0;
  }
  // Otherwise the head of the free chain is popped. With first_free 7 whose link is 3, page 7 is
  // returned, first_free becomes 3 and free_count falls by one.
  int32_t n = h->first_free;
  Entry* e = nullptr;
  int rc = LoadEntry(k, n, true, &e);
  if (rc != 0) return rc;
  // The link must be kNoLink or a page number within page_count.
  if (!e->free || e->link < kNoLink || e->link > h->page_count) return kErrConsistency;
  NotePageChange(k, n, e);
  h->first_free = e->link;
  --h->free_count;
  e->free = false;
  // The recycled page is emptied and given full capacity, then recharged for that capacity.
  MakeRoomForItems(&e->page);
  Charge(e);
  *p = n;
  *page = &e->page;
  return 0;
}

int Pager::FreePage(int k, int32_t p) {
  Entry* e = nullptr;
  // The page is loaded as an in-use page, and its image is taken before the change.
  int rc = LoadEntry(k, p, false, &e);
  if (rc != 0) return rc;
  NotePageChange(k, p, e);
  KeyHeader* h = MutableKeyHeader(k);
  e->free = true;
  // Pushes onto the chain head: freeing 8 while first_free is 3 makes slot 8 link to 3 and
  // first_free 8.
  e->link = h->first_free;
  e->page = Page{};
  Charge(e);
  h->first_free = p;
  ++h->free_count;
  return 0;
}

int Pager::AllocateSlot(int32_t* n) {
  DataHeader* h = MutableDataHeader();
  // Growth only raises slot_count; the slot's bytes reach the file only through WriteSlot.
  if (h->first_free == kNoLink) {
    *n = ++h->slot_count;
    return 0;
  }
  int32_t slot = h->first_free;
  std::vector<uint8_t> bytes;
  // ReadSlot sees pending bytes, so a chain changed earlier in this operation is followed
  // correctly.
  int rc = ReadSlot(slot, &bytes);
  if (rc != 0) return rc;
  int32_t link = Get32(bytes.data());
  // Slot 0 is never a record, so a link of 0 is rejected with the out-of-range ones.
  if (link < kNoLink || link > h->slot_count || link == 0) return kErrConsistency;
  h->first_free = link;
  --h->free_count;
  *n = slot;
  return 0;
}

int Pager::WriteSlot(int32_t n, const std::vector<uint8_t>& bytes) {
  // The first write to slot n records its image. Slots above the slot_count at BeginOp are kNew,
  // with nothing to restore; the others keep the raw file bytes.
  if (slot_image_index_.count(n) == 0) {
    PreImage img;
    img.number = n;
    if (n > data_header_before_.slot_count) {
      img.state = PreImage::State::kNew;
    } else {
      img.state = PreImage::State::kSlot;
      int rc = ReadRawSlot(n, &img.bytes);
      if (rc != 0) return rc;
    }
    slot_image_index_[n] = slot_images_.size();
    slot_images_.push_back(std::move(img));
    // pending_order_ keeps the order of first writes, which is the order the slots are written to
    // the file.
    pending_order_.push_back(n);
  }
  pending_slots_[n] = bytes;
  // Pads with zeros or cuts so the pending bytes are exactly record_length long.
  pending_slots_[n].resize(record_length(), 0);
  return 0;
}

int Pager::FreeSlot(int32_t n) {
  std::vector<uint8_t> bytes;
  int rc = ReadSlot(n, &bytes);
  if (rc != 0) return rc;
  DataHeader* h = MutableDataHeader();
  // The slot's first four bytes take the old chain head, making n the new head once written.
  Put32(bytes.data(), h->first_free);
  rc = WriteSlot(n, bytes);
  if (rc != 0) return rc;
  h->first_free = n;
  ++h->free_count;
  return 0;
}

int Pager::WriteOpToFiles() {
  // Set before any write, so a failure part way makes AbortOp restore the disk as well.
  files_touched_ = true;
  int rc = EnsureRows(rows_needed());
  if (rc != 0) return rc;
  for (int32_t n : pending_order_) {
    const std::vector<uint8_t>& bytes = pending_slots_[n];
    if (!dat_->Write(uint64_t(n) * record_length(), bytes.data(), bytes.size()).ok()) {
      return kErrWriteFile;
    }
  }
  // Writes each changed page still cached; a page that is no longer cached is skipped.
  for (const PreImage& img : PageImages()) {
    auto it = cache_.find(CacheKey(img.k, img.number));
    if (it == cache_.end()) continue;
    rc = WritePageEntry(img.k, img.number, it->second);
    if (rc != 0) return rc;
    it->second.dirty = false;
  }
  if (data_header_saved_ && (rc = WriteDataHeader(data_header_)) != 0) return rc;
  for (int k = 1; k <= key_count(); ++k) {
    if (key_header_saved_[k] && (rc = WriteKeyHeader(k, key_headers_[k])) != 0) return rc;
  }
  if (!dat_->Sync().ok() || !ix_->Sync().ok()) return kErrWriteFile;
  return 0;
}

void Pager::RestoreInMemory() {
  // Walks the images newest first. Each cached page gets back its before state and dirty flag, so
  // a page left dirty by an earlier committed operation is still written later. A kNew page is
  // dropped, and an uncached page is skipped.
  for (size_t i = page_image_count_; i-- > 0;) {
    const PreImage& img = page_images_[i];
    ++versions_[img.k];
    auto ce = cache_.find(CacheKey(img.k, img.number));
    if (ce == cache_.end()) continue;
    Entry& e = ce->second;
    switch (img.state) {
      case PreImage::State::kNew:
        Drop(ce);
        continue;
      case PreImage::State::kFree:
        e.free = true;
        e.link = img.link;
        e.page = Page{};
        break;
      case PreImage::State::kPage:
      case PreImage::State::kSlot:
        e.free = false;
        e.page = img.page;
        break;
    }
    e.dirty = img.was_dirty;
    Charge(&e);
  }
  data_header_ = data_header_before_;
  for (int k = 1; k <= key_count(); ++k) {
    // Restoring a changed key header changes it again, so its version is bumped once more.
    if (key_header_saved_[k]) ++versions_[k];
  }
  key_headers_ = key_headers_before_;
  // Slot writes were only pending, so discarding them undoes them in memory; the slot images stay
  // for AbortOp.
  pending_slots_.clear();
}

int Pager::RestoreOnDisk() {
  // Runs after RestoreInMemory, so the headers written here are the before copies. The data file
  // is cut to slot_count + 1 records, removing appended slots: slot_count 4 and record length 50
  // leave 250 bytes. The index file is not cut.
  const uint64_t rl = record_length();
  for (const PreImage& img : slot_images_) {
    if (img.state == PreImage::State::kSlot &&
        !dat_->Write(uint64_t(img.number) * rl, img.bytes.data(), img.bytes.size()).ok()) {
      return kErrWriteFile;
    }
  }
  for (const PreImage& img : PageImages()) {
    if (img.state == PreImage::State::kNew) continue;
    Entry e;
    e.free = img.state == PreImage::State::kFree;
    e.link = img.link;
    e.page = img.page;
    if (WritePageEntry(img.k, img.number, e) != 0) return kErrWriteFile;
  }
  if (WriteDataHeader(data_header_) != 0) return kErrWriteFile;
  for (int k = 1; k <= key_count(); ++k) {
    if (WriteKeyHeader(k, key_headers_[k]) != 0) return kErrWriteFile;
  }
  if (!dat_->Truncate((uint64_t(data_header_.slot_count) + 1) * rl).ok()) return kErrWriteFile;
  if (!dat_->Sync().ok() || !ix_->Sync().ok()) return kErrWriteFile;
  return 0;
}

int Pager::CommitOp() {
  if (broken_) return kErrRepairFailed;
  // Part 0 is marked when the data header or any slot changed, and part k when key header k or any
  // page of index k changed.
  last_changed_.assign(key_count() + 1, false);
  last_changed_[0] = data_header_saved_ || !slot_images_.empty();
  for (int k = 1; k <= key_count(); ++k) last_changed_[k] = key_header_saved_[k];
  for (const PreImage& img : PageImages()) last_changed_[img.k] = true;
  // An operation that changed nothing ends with no file I/O.
  if (std::find(last_changed_.begin(), last_changed_.end(), true) == last_changed_.end()) {
    EndOp();
    return 0;
  }
  if (options_.save_mode) {
    std::vector<uint8_t> journal = EncodeJournal();
    // Set before the write, so an abort after a partial write still empties the journal.
    journal_written_ = true;
    const uint64_t at = options_.journal_offset;
    if (!dia_->Write(at, journal.data(), journal.size()).ok() || !dia_->Sync().ok()) {
      return AbortOp(kErrSaveModeIo);
    }
    if (WriteOpToFiles() != 0) return AbortOp(kErrSaveModeIo);
    // The journal is emptied only after both files are synced; a crash before that leaves it for
    // recovery to replay.
    if (!dia_->Truncate(at).ok() || !dia_->Sync().ok()) return AbortOp(kErrSaveModeIo);
    journal_written_ = false;
    EndOp();
    return 0;
  }
  if (!open_flag_on_disk_) {
    // On the disk before any change, or a power cut could keep changes and lose the mark.
    uint8_t one = 1;
    if (!dat_->Write(kOpenFlagOffset, &one, 1).ok() || !dat_->Sync().ok()) {
      return AbortOp(kErrWriteFile);
    }
    open_flag_on_disk_ = true;
  }
  // Set before the slot writes, so a failure midway makes AbortOp write the old slot images back.
  files_touched_ = true;
  for (int32_t n : pending_order_) {
    const std::vector<uint8_t>& bytes = pending_slots_[n];
    if (!dat_->Write(uint64_t(n) * record_length(), bytes.data(), bytes.size()).ok()) {
      return AbortOp(kErrWriteFile);
    }
  }
  // Outside save mode, pages and headers stay dirty in memory until Trim or Flush writes them.
  headers_dirty_ = true;
  EndOp();
  return 0;
}

int Pager::AbortOp(int cause) {
  // Memory is restored first, so the truncation below uses the slot_count from before the
  // operation.
  RestoreInMemory();
  int result = cause;
  if (files_touched_) {
    if (options_.save_mode) {
      if (RestoreOnDisk() != 0) result = kErrRepairFailed;
    } else {
      // Outside save mode only record slots reach the file during an operation. Slots the
      // operation appended are cut away, so that a rebuild, which reads the file to its end, does
      // not take them for records.
      for (const PreImage& img : slot_images_) {
        if (img.state == PreImage::State::kSlot &&
            !dat_->Write(uint64_t(img.number) * record_length(), img.bytes.data(),
                         img.bytes.size())
                 .ok()) {
          result = kErrRepairFailed;
          break;
        }
      }
      if (result != kErrRepairFailed &&
          !dat_->Truncate((uint64_t(data_header_.slot_count) + 1) * record_length()).ok()) {
        result = kErrRepairFailed;
      }
    }
  }
  // After a failed undo the journal is kept, so recovery can still replay it.
  if (journal_written_ && result != kErrRepairFailed) {
    if (!dia_->Truncate(options_.journal_offset).ok() || !dia_->Sync().ok()) {
      result = kErrRepairFailed;
    }
  }
  if (result == kErrRepairFailed) broken_ = true;
  journal_written_ = false;
  EndOp();
  return result;
}

int Pager::CloseFiles() {
  int rc = 0;
  // Closes each file that is present and continues after a failure, which is reported as
  // kErrWriteFile.
  for (auto* f : {&dat_, &ix_, &dia_}) {
    if (*f != nullptr && !(*f)->Close().ok()) rc = kErrWriteFile;
    f->reset();
  }
  broken_ = true;
  return rc;
}

int Pager::Refresh(const std::vector<bool>& parts) {
  if (!parts.empty() && parts[0]) {
    uint8_t raw[kDataHeaderSize];
    size_t got = 0;
    if (!ReadExact(dat_.get(), 0, raw, sizeof raw, &got) || got != sizeof raw) return kErrReadFile;
    DataHeader h = DecodeDataHeader(raw);
    // key_count is kept from the open, because every per-index vector is sized by it.
    h.key_count = data_header_.key_count;
    data_header_ = h;
  }
  // Indexes beyond the length of parts are left alone.
  for (int k = 1; k <= key_count() && static_cast<size_t>(k) < parts.size(); ++k) {
    if (!parts[k]) continue;
    uint8_t raw[kKeyHeaderSize];
    size_t got = 0;
    if (!ReadExact(ix_.get(), key_offsets_[k], raw, sizeof raw, &got) || got != sizeof raw) {
      return kErrReadFile;
    }
    key_headers_[k] = DecodeKeyHeader(raw);
    ++versions_[k];
    for (auto it = cache_.begin(); it != cache_.end();) {
      // Clean pages of index k are dropped so they are read again. Dirty ones are kept, with their
      // changes.
      if (static_cast<int>(it->first >> 32) == k && !it->second.dirty) {
        Drop(it++);
      } else {
        ++it;
      }
    }
  }
  return 0;
}

int Pager::Flush() {
  if (broken_) return kErrRepairFailed;
  if (options_.read_only) return 0;
  // Work is done only outside save mode, and only after some commit since the last flush.
  if (options_.save_mode) return 0;
  if (!headers_dirty_ && !open_flag_on_disk_) return 0;
  // Grows the index, writes every dirty page, then every key header, whether changed or not.
  int rc = EnsureRows(rows_needed());
  if (rc != 0) return rc;
  for (auto& [key, e] : cache_) {
    if (!e.dirty) continue;
    rc = WritePageEntry(static_cast<int>(key >> 32), static_cast<int32_t>(key & 0xFFFFFFFFu), e);
    if (rc != 0) return rc;
    e.dirty = false;
  }
  for (int k = 1; k <= key_count(); ++k) {
    if ((rc = WriteKeyHeader(k, key_headers_[k])) != 0) return rc;
  }
  // Every change is on the disk before the header that clears OpenFlag is written.
  if (!ix_->Sync().ok() || !dat_->Sync().ok()) return kErrWriteFile;
  data_header_.open_flag = 0;
  if ((rc = WriteDataHeader(data_header_)) != 0) return rc;
  if (!dat_->Sync().ok()) return kErrWriteFile;
  headers_dirty_ = false;
  open_flag_on_disk_ = false;
  return 0;
}

bool Pager::JournalLeft() {
  uint64_t size = 0;
  // A journal_offset above 1 means a network area comes first. A journal is present only when the
  // file extends past that offset: with offset 200, a size of 201 counts, 200 does not.
  return options_.save_mode && dia_ != nullptr && options_.journal_offset > 1 &&
         dia_->Size(&size).ok() && size > options_.journal_offset;
}

int Pager::RecoverLeftJournal() {
  if (!JournalLeft()) return 0;
  uint64_t size = 0;
  if (!dia_->Size(&size).ok()) return kErrReadFile;
  // Presented as a dialog file whose journal starts at offset 1.
  std::vector<uint8_t> content(1 + size - options_.journal_offset, 0);
  size_t got = 0;
  if (!ReadExact(dia_.get(), options_.journal_offset, content.data() + 1, content.size() - 1,
                 &got) ||
      got != content.size() - 1) {
    return kErrReadFile;
  }
  // Recovery works on a copy of the current headers; Refresh below reloads the pager's own.
  FileHeaders h{data_header_, key_headers_, key_lens_, key_offsets_};
  int rc = RecoverJournal(dat_.get(), ix_.get(), dia_.get(), content, &h, options_.journal_offset);
  if (rc != 0) return rc;
  uint64_t ix_size = 0;
  if (!ix_->Size(&ix_size).ok()) return kErrReadFile;
  // Recovery may have cut the index file, so the row count is taken again from its size.
  rows_on_disk_ = static_cast<int32_t>(ix_size / row_length_);
  return Refresh(std::vector<bool>(key_count() + 1, true));
}

}  // namespace isam
