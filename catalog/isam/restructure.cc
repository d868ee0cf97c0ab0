// Rebuilding and reorganizing fileblocks: the records are copied into a fresh data file while the
// old one waits as SAV, and every index is built anew from them.
#include <algorithm>

#include "catalog/isam/fileblock.h"
#include "catalog/isam/store_files.h"

namespace isam {

// Rebuild keeps the record length and passes no converter. Each live slot is copied as it is, and
// only the packing of the data file and the indexes change.
IsamStatus Store::RebuildFileblock(const std::string& name, const FileblockSpec& shape,
                                   const OpenOptions& options, const ProgressFn& progress,
                                   std::unique_ptr<Fileblock>* fileblock) {
  return Restructure(name, shape, shape.record_length, nullptr, options, progress, fileblock);
}

// Reorganize reads slots of old_record_length and lets convert fill each record of
// shape.record_length and decide whether that record is kept.
IsamStatus Store::ReorganizeFileblock(const std::string& name, const FileblockSpec& shape,
                                      int32_t old_record_length, const ConvertFn& convert,
                                      const OpenOptions& options, const ProgressFn& progress,
                                      std::unique_ptr<Fileblock>* fileblock) {
  return Restructure(name, shape, old_record_length, &convert, options, progress, fileblock);
}

namespace {

// Builds one B-tree bottom-up from entries in key order, writing its pages into the index file.
// Every page but the root gets 31 to 62 items.
class TreeBuilder {
 public:
  // ix is borrowed, not owned. Each row of the index file holds one page of every key side by
  // side: row_length is the width of the whole row and key_offset is where this key's page starts
  // in it.
  TreeBuilder(platform::File* ix, uint64_t row_length, uint64_t key_offset, int key_len)
      : ix_(ix), row_length_(row_length), key_offset_(key_offset), key_len_(key_len) {}

  // Returns 0 and fills the header's PageCount and RootPage.
  int Build(std::vector<Item> level, KeyHeader* header) {
    // first_child is the left child of the first page written on the current level: 0 on the leaf
    // level, then the first page of the level below.
    int32_t first_child = 0;
    if (level.empty()) {
      header->root_page = 0;
      return 0;
    }
    while (true) {
      const size_t n = level.size();
      // This is the fewest pages that hold n items when each page takes at most kPageSize and one
      // item between neighbouring pages moves up, that is ceil((n + 1) / (kPageSize + 1)). With n
      // = kPageSize one page suffices; n = kPageSize + 1 needs two.
      const size_t pages = (n + 1 + kPageSize) / (kPageSize + 1);
      if (pages <= 1) {
        int32_t root = 0;
        int rc = WritePage(first_child, level.begin(), level.end(), &root);
        if (rc != 0) return rc;
        header->root_page = root;
        // Pages are numbered from 1 and every written page took one number, so the last number
        // given out is the page count across all levels.
        header->page_count = next_page_ - 1;
        return 0;
      }
      // pages * items + (pages - 1) separators = n.
      const size_t items = n - (pages - 1);
      std::vector<Item> up;
      size_t at = 0;
      int32_t child = first_child;
      int32_t first_page = 0;
      for (size_t i = 0; i < pages; ++i) {
        // The remainder goes one each to the first pages, so page sizes differ by at most one: 10
        // items over 3 pages give 4, 3, 3.
        size_t count = items / pages + (i < items % pages ? 1 : 0);
        int32_t page = 0;
        int rc = WritePage(child, level.begin() + at, level.begin() + at + count, &page);
        if (rc != 0) return rc;
        if (i == 0) first_page = page;
        at += count;
        // The previous separator points right to the page just written, which holds the items
        // between it and the next separator.
        if (!up.empty()) up.back().right_child = page;
        if (i + 1 < pages) {
          // The separator's own child link, from the level below, becomes the left child of the
          // next page on this level; on the leaf level it is 0.
          Item sep = level[at++];
          child = sep.right_child;
          up.push_back(sep);
        }
      }
      // The separators form the next level up, and the loop ends when they fit on one page, the
      // root.
      level = std::move(up);
      first_child = first_page;
    }
  }

 private:
  int WritePage(int32_t left_child, std::vector<Item>::const_iterator begin,
                std::vector<Item>::const_iterator end, int32_t* number) {
    Page page;
    page.left_child = left_child;
    page.items.assign(begin, end);
    // Only the bytes the items use are encoded and written; the rest of the page's place in the
    // row keeps whatever the file held.
    buffer_.resize(UsedPageBytes(key_len_, page.items.size()));
    EncodePage(page, key_len_, buffer_.data());
    *number = next_page_++;
    // Row 0 holds the key headers, which is why numbering starts at 1. The number is used up even
    // when the write fails. Page 3 of a key at offset 40 in rows of 200 bytes lands at byte 640.
    uint64_t at = uint64_t(*number) * row_length_ + key_offset_;
    return ix_->Write(at, buffer_.data(), buffer_.size()).ok() ? 0 : kErrWriteFile;
  }

  platform::File* ix_;
  uint64_t row_length_;
  uint64_t key_offset_;
  int key_len_;
  int32_t next_page_ = 1;
  std::vector<uint8_t> buffer_;
};

}  // namespace

IsamStatus Store::Restructure(const std::string& name, const FileblockSpec& shape,
                              int32_t old_record_length, const ConvertFn* convert,
                              const OpenOptions& options, const ProgressFn& progress,
                              std::unique_ptr<Fileblock>* fileblock) {
  int rc = CheckSpec(shape);
  if (rc != 0) return IsamStatus(rc);
  // old_record_length is checked here because CheckSpec only sees the new shape.
  if (old_record_length < kMinRecordLength) return IsamStatus(kErrRecordLength);
  // Every index is rebuilt from the records, so a key builder is required. Read-only options are
  // refused because the result is opened with these options at the end.
  if (!options.build_key) return IsamStatus(kErrBuildKey);
  if (options.read_only || options.all_read_only) return IsamStatus(kErrReadOnly);
  const std::string dat_path = WithExt(name, "DAT");
  const std::string sav_path = WithExt(name, "SAV");
  const std::string tmp_path = WithExt(name, "TMP");
  const std::string ix_path = WithExt(name, "IX");
  const bool have_dat = env_->FileExists(dat_path);
  const bool have_sav = env_->FileExists(sav_path);
  // Exactly one of DAT and SAV must exist. SAV alone is what a run leaves when it stops after
  // renaming, and the run then starts again from it.
  if (have_dat && have_sav) return IsamStatus(kErrSaveFileExists);
  if (!have_dat && !have_sav) return IsamStatus(kErrDataFileNotFound);
  // The old data file (or the save file of an interrupted run) is held exclusively for the whole
  // run, and checked before anything is changed.
  std::unique_ptr<platform::File> sav;
  rc = OpenLockedDataFile(env_, have_dat ? dat_path : sav_path, platform::OpenMode::kReadWrite,
                          platform::LockKind::kExclusive, &sav);
  if (rc == kErrFileNotFound) rc = kErrAccess;  // another rebuild took it away meanwhile
  if (rc == 0) rc = CheckDataFile(sav.get(), old_record_length);
  if (rc != 0) return IsamStatus(rc);
  platform::Status s;
  // Once renamed, the old data lives only as SAV, and any failure from here on leaves it there for
  // the next run.
  if (have_dat && (rc = RenameDurably(env_, dat_path, sav_path)) != 0) return IsamStatus(rc);
  // A journal in the dialog file belongs to the old files: it has no meaning for the new ones.
  for (const char* ext : {"IX", "DIA", "TMP"}) {
    // TMP may be left over from an earlier run. All three are removed so that WriteEmptyFiles can
    // create them new.
    if ((rc = DeleteIfPresent(env_, WithExt(name, ext))) != 0) return IsamStatus(rc);
  }
  if ((rc = WriteEmptyFiles(env_, tmp_path, ix_path, shape)) != 0) return IsamStatus(rc);

  std::unique_ptr<platform::File> tmp, ix;
  if (!(s = env_->OpenFile(tmp_path, platform::OpenMode::kReadWrite, &tmp)).ok() ||
      !(s = env_->OpenFile(ix_path, platform::OpenMode::kReadWrite, &ix)).ok()) {
    return IsamStatus(DosError(s));
  }
  // Data pass: every slot of the old file, by its length, so records beyond a stale header count.
  uint64_t sav_size = 0;
  if (!sav->Size(&sav_size).ok()) return IsamStatus(kErrReadFile);
  // Slot 0 is the header, and a partial slot at the end is dropped by the division: a 662-byte
  // record length and a 7000-byte file give 10 slots, 9 of them records.
  const int64_t old_slots = static_cast<int64_t>(sav_size / old_record_length) - 1;
  const int key_count = static_cast<int>(shape.indexes.size());
  // Entries are indexed by key number from 1; index 0 stays empty.
  std::vector<std::vector<Item>> entries(key_count + 1);
  constexpr int64_t kChunk = 256;
  std::vector<uint8_t> in_buf;
  std::vector<uint8_t> out_buf;
  int32_t written = 0;
  int32_t read = 0;
  Record old_image(old_record_length);
  Record image;
  for (int64_t first = 1; first <= old_slots; first += kChunk) {
    int64_t count = std::min(kChunk, old_slots - first + 1);
    in_buf.resize(static_cast<size_t>(count) * old_record_length);
    size_t got = 0;
    if (!sav->Read(uint64_t(first) * old_record_length, in_buf.data(), in_buf.size(), &got).ok() ||
        got != in_buf.size()) {
      return IsamStatus(kErrReadFile);
    }
    out_buf.clear();
    for (int64_t i = 0; i < count; ++i) {
      const uint8_t* p = in_buf.data() + i * old_record_length;
      ++read;
      old_image.assign(p, p + old_record_length);
      bool keep;
      if (convert != nullptr) {
        // The new image starts zeroed at the new length and is resized again after convert, so it
        // has shape.record_length bytes whatever convert does to it.
        image.assign(shape.record_length, 0);
        keep = (*convert)(old_image, &image);
        image.resize(shape.record_length, 0);
      } else {
        // Without a converter, a slot whose first 32-bit word is nonzero is dropped.
        keep = Get32(p) == 0;
        image = old_image;
      }
      if (keep) {
        // The first word of every kept record is cleared, and kept records get the numbers 1 to
        // written with no gaps.
        Put32(image.data(), 0);
        ++written;
        out_buf.insert(out_buf.end(), image.begin(), image.end());
        for (int k = 1; k <= key_count; ++k) {
          Key key = Key::From(options.build_key(image, k));
          // A key longer than its index's key length is cut to that length; with store_empty_keys
          // off, empty keys are left out of the index.
          key.len = std::min<uint8_t>(key.len, static_cast<uint8_t>(shape.indexes[k - 1].key_length));
          if (key.len == 0 && !options.store_empty_keys) continue;
          entries[k].push_back(Item{written, 0, key});
        }
      }
      if (progress) progress(0, read, written);
    }
    if (!out_buf.empty()) {
      // out_buf holds this chunk's kept records, the last of which is record number written, so
      // the first goes to slot written - m + 1, where m is the count in out_buf. With written 300
      // and 44 kept in the chunk, writing starts at slot 257.
      uint64_t at = uint64_t(written - out_buf.size() / shape.record_length + 1) * shape.record_length;
      if (!tmp->Write(at, out_buf.data(), out_buf.size()).ok()) return IsamStatus(kErrWriteFile);
    }
  }
  // The header goes in only after all records are written, with the count of written slots.
  DataHeader dh;
  dh.record_length = shape.record_length;
  dh.key_count = key_count;
  dh.slot_count = written;
  uint8_t raw[kDataHeaderSize];
  EncodeDataHeader(dh, raw);
  if (!tmp->Write(0, raw, sizeof raw).ok() || !tmp->Sync().ok()) return IsamStatus(kErrWriteFile);

  // Index passes.
  uint64_t row_length = 0;
  std::vector<uint64_t> offsets(key_count + 1, 0);
  // Key k's page sits at offsets[k] in every row: page lengths of 100 and 200 give offsets 0 and
  // 100 and rows of 300 bytes.
  for (int k = 1; k <= key_count; ++k) {
    offsets[k] = row_length;
    row_length += PageLength(shape.indexes[k - 1].key_length);
  }
  // Row 0, which holds the headers, always counts.
  int32_t rows = 1;
  for (int k = 1; k <= key_count; ++k) {
    std::vector<Item>& list = entries[k];
    // Entries with equal keys are ordered by record number.
    std::sort(list.begin(), list.end(), [](const Item& a, const Item& b) {
      return CompareEntries(a.key, a.ref, b.key, b.ref) < 0;
    });
    const IndexSpec& is = shape.indexes[k - 1];
    // The duplicate check relies on the sort putting equal keys next to each other; a duplicate
    // aborts the run with SAV still in place.
    if (!is.allow_duplicates) {
      for (size_t i = 1; i < list.size(); ++i) {
        if (list[i].key == list[i - 1].key) return IsamStatus(kErrDuplicateKey);
      }
    }
    KeyHeader kh;
    kh.page_length = PageLength(is.key_length);
    kh.allow_duplicates = is.allow_duplicates ? 1 : 0;
    kh.entry_count = static_cast<int32_t>(list.size());
    TreeBuilder builder(ix.get(), row_length, offsets[k], is.key_length);
    if (progress) {
      // Progress for key k is reported for every entry before its tree is built.
      for (int32_t n = 1; n <= static_cast<int32_t>(list.size()); ++n) progress(k, n, n);
    }
    if ((rc = builder.Build(std::move(list), &kh)) != 0) return IsamStatus(rc);
    uint8_t khraw[kKeyHeaderSize];
    EncodeKeyHeader(kh, khraw);
    // The key header, now filled with root and page count, is written into row 0 at this key's
    // offset.
    if (!ix->Write(offsets[k], khraw, sizeof khraw).ok()) return IsamStatus(kErrWriteFile);
    // The file needs as many rows as the key with the most pages, plus the header row.
    rows = std::max(rows, kh.page_count + 1);
  }
  // The index file is cut to exactly the rows in use.
  if (!ix->Truncate(uint64_t(rows) * row_length).ok() || !ix->Sync().ok()) {
    return IsamStatus(kErrWriteFile);
  }
  ix.reset();
  // The new data file is held exclusively from before it takes the data file's name until the
  // rebuilt fileblock is open, so no station comes between.
  if (!tmp->Lock(kShareModeOffset, 1, platform::LockKind::kExclusive).ok()) {
    return IsamStatus(kErrAccess);
  }
  // If the process stops after this rename and before SAV is deleted, both files exist and the
  // next Restructure refuses with kErrSaveFileExists.
  if ((rc = RenameDurably(env_, tmp_path, dat_path)) != 0) return IsamStatus(rc);
  if (!(s = env_->DeleteFile(sav_path)).ok()) return IsamStatus(DosError(s));
  if ((rc = SyncDirectoryOf(env_, name)) != 0) return IsamStatus(rc);
  // The lock on the old file is released only once the new data file carries the name and SAV is
  // gone.
  sav.reset();
  // The share-mode byte is taken in the kind OpenFileblock would use for these options, and the
  // open then continues on this handle.
  if (!tmp->Lock(kShareModeOffset, 1, ShareKind(options)).ok()) return IsamStatus(kErrAccess);
  return OpenWithDataFile(name, options, std::move(tmp), fileblock);
}
}  // namespace isam
