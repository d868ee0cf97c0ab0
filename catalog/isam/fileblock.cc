// Creating, opening, rebuilding and reorganizing fileblocks, and the record operations on them.
#include "catalog/isam/fileblock.h"

#include <algorithm>
#include <climits>
#include <set>

namespace isam {
namespace {

constexpr size_t kMinPageBuffer = 16 * PageLength(kMaxKeyLen);

int DosError(const platform::Status& s) { return kErrDosBase + s.code(); }

std::string WithExt(const std::string& name, const char* ext) { return name + "." + ext; }

// Deletes path when it exists; 0 or the DOS error.
int DeleteIfPresent(platform::Env* env, const std::string& path) {
  if (!env->FileExists(path)) return 0;
  platform::Status s = env->DeleteFile(path);
  return s.ok() ? 0 : DosError(s);
}

int ReadAll(platform::File* f, std::vector<uint8_t>* out) {
  uint64_t size = 0;
  if (!f->Size(&size).ok()) return kErrReadFile;
  out->assign(size, 0);
  size_t got = 0;
  if (size > 0 && (!f->Read(0, out->data(), out->size(), &got).ok() || got != size)) {
    return kErrReadFile;
  }
  return 0;
}

int CheckSpec(const FileblockSpec& shape) {
  if (shape.record_length < kMinRecordLength) return kErrRecordLength;
  if (shape.indexes.size() > static_cast<size_t>(kMaxKeys)) return kErrKeyCount;
  for (const IndexSpec& ix : shape.indexes) {
    if (ix.key_length < 1 || ix.key_length > kMaxKeyLen) return kErrKeyTooLong;
  }
  return 0;
}

// Writes the empty data file (one header slot) and index file (row 0 of key headers).
int WriteEmptyFiles(platform::Env* env, const std::string& dat_path, const std::string& ix_path,
                    const FileblockSpec& shape) {
  std::vector<uint8_t> slot0(shape.record_length, 0);
  DataHeader dh;
  dh.record_length = shape.record_length;
  dh.key_count = static_cast<int32_t>(shape.indexes.size());
  EncodeDataHeader(dh, slot0.data());
  std::vector<uint8_t> row0;
  for (const IndexSpec& ix : shape.indexes) {
    size_t at = row0.size();
    row0.resize(at + PageLength(ix.key_length), 0);
    KeyHeader kh;
    kh.page_length = PageLength(ix.key_length);
    kh.allow_duplicates = ix.allow_duplicates ? 1 : 0;
    EncodeKeyHeader(kh, row0.data() + at);
  }
  for (auto [path, bytes] : {std::pair{dat_path, &slot0}, std::pair{ix_path, &row0}}) {
    std::unique_ptr<platform::File> f;
    platform::Status s = env->OpenFile(path, platform::OpenMode::kCreate, &f);
    if (s.ok() && !bytes->empty()) s = f->Write(0, bytes->data(), bytes->size());
    if (s.ok()) s = f->Sync();
    if (s.ok()) s = f->Close();
    if (!s.ok()) return DosError(s);
  }
  return 0;
}

}  // namespace

// --- Store ------------------------------------------------------------------------------------------

IsamStatus Store::Init(platform::Env* env, int network_type, int64_t page_buffer_bytes,
                       std::unique_ptr<Store>* store) {
  if (page_buffer_bytes < 0) page_buffer_bytes = 0;
  if (static_cast<uint64_t>(page_buffer_bytes) < kMinPageBuffer) return IsamStatus(kErrPageBuffer);
  if (network_type == 1 || network_type < 0 || network_type > 2) return IsamStatus(kErrNetworkInit);
  store->reset(new Store(env, network_type, static_cast<size_t>(page_buffer_bytes)));
  return IsamStatus::Ok();
}

IsamStatus Store::CreateFileblock(const std::string& name, const FileblockSpec& shape) {
  int rc = CheckSpec(shape);
  if (rc != 0) return IsamStatus(rc);
  for (const char* ext : {"IX", "DIA", "DAT"}) {
    if ((rc = DeleteIfPresent(env_, WithExt(name, ext))) != 0) return IsamStatus(rc);
  }
  return IsamStatus(WriteEmptyFiles(env_, WithExt(name, "DAT"), WithExt(name, "IX"), shape));
}

namespace {

// The byte of the data file whose lock tells how the fileblock is shared: held shared by every
// network station (and by read-only opens) and exclusively outside network mode, so a station of
// one kind cannot open a fileblock that one of the other kind (or, outside network mode, anyone)
// has open.
constexpr uint64_t kShareModeOffset = kLockBase;

}  // namespace

IsamStatus Store::OpenFileblock(const std::string& name, const OpenOptions& options,
                                std::unique_ptr<Fileblock>* fileblock) {
  const bool read_only = options.read_only || options.all_read_only;
  const auto mode = read_only ? platform::OpenMode::kRead : platform::OpenMode::kReadWrite;
  const std::string dat_path = WithExt(name, "DAT");
  if (!env_->FileExists(dat_path)) return IsamStatus(kErrFileNotFound);
  std::unique_ptr<platform::File> dat, ix, dia;
  platform::Status s = env_->OpenFile(dat_path, mode, &dat);
  if (!s.ok()) return IsamStatus(DosError(s));
  FileHeaders h;
  int rc = 0;
  {
    uint8_t raw[kDataHeaderSize];
    size_t got = 0;
    if (!dat->Read(0, raw, sizeof raw, &got).ok() || got != sizeof raw) {
      return IsamStatus(kErrReadFile);
    }
    if ((DecodeDataHeader(raw).key_count & 0xFF) > kMaxKeys) return IsamStatus(kErrTooManyKeys);
  }
  if (!env_->OpenFile(WithExt(name, "IX"), mode, &ix).ok()) return IsamStatus(kErrNeedsReindex);
  if ((rc = ReadFileHeaders(dat.get(), ix.get(), &h)) != 0) return IsamStatus(rc);
  const auto share = options.network || read_only ? platform::LockKind::kShared
                                                  : platform::LockKind::kExclusive;
  if (!dat->Lock(kShareModeOffset, 1, share).ok()) return IsamStatus(kErrAccess);

  const std::string dia_path = WithExt(name, "DIA");
  std::unique_ptr<Station> station;
  if (options.network) {
    if (read_only) return IsamStatus(kErrNoDialogReadOnly);
    std::unique_ptr<NetworkStation> net;
    platform::File* datp = dat.get();
    platform::File* ixp = ix.get();
    rc = NetworkStation::Open(
        env_, dia_path, h.data.key_count,
        [&](const std::vector<uint8_t>* journal) {
          if (journal == nullptr) return ReadFileHeaders(datp, ixp, &h);
          std::unique_ptr<platform::File> f;
          if (!env_->OpenFile(dia_path, platform::OpenMode::kReadWrite, &f).ok()) {
            return kErrRepairFailed;
          }
          return RecoverJournal(datp, ixp, f.get(), *journal, &h);
        },
        &net);
    if (rc != 0) return IsamStatus(rc);
    station = std::move(net);
    if (options.save_mode) {
      s = env_->OpenFile(dia_path, platform::OpenMode::kReadWrite, &dia);
      if (!s.ok()) return IsamStatus(DosError(s));
    }
  } else {
    station = std::make_unique<SingleStation>();
    // The dialog file: replay a pending journal; keep it (one byte) in save mode, else delete it.
    if (env_->FileExists(dia_path)) {
      s = env_->OpenFile(dia_path, mode, &dia);
      if (!s.ok()) return IsamStatus(DosError(s));
      std::vector<uint8_t> content;
      if ((rc = ReadAll(dia.get(), &content)) != 0) return IsamStatus(rc);
      // A network station that died inside a change in save mode left its journal after the
      // network area; nobody else has the fileblock open now, so it is replayed here.
      const uint64_t area_length = NetworkAreaLength(h.data.key_count);
      if (content.size() > area_length + 1 && Get16(content.data() + 1) == kTagEnd) {
        content.erase(content.begin() + 1, content.begin() + static_cast<ptrdiff_t>(area_length));
      }
      if (content.size() > 1) {
        if (read_only) return IsamStatus(kErrNoRepairReadOnly);
        if ((rc = RecoverJournal(dat.get(), ix.get(), dia.get(), content, &h)) != 0) {
          return IsamStatus(rc);
        }
      }
      if (!options.save_mode && !read_only) {
        dia.reset();
        s = env_->DeleteFile(dia_path);
        if (!s.ok()) return IsamStatus(DosError(s));
      }
    } else if (options.save_mode && !read_only) {
      s = env_->OpenFile(dia_path, platform::OpenMode::kCreate, &dia);
      uint8_t zero = 0;
      if (s.ok()) s = dia->Write(0, &zero, 1);
      if (s.ok()) s = dia->Sync();
      if (!s.ok()) return IsamStatus(DosError(s));
    }
  }
  if (h.data.open_flag != 0) return IsamStatus(kErrNeedsReindex);

  PagerOptions po;
  po.save_mode = options.save_mode && !read_only;
  po.read_only = read_only;
  po.cache_bytes = cache_bytes_;
  if (options.network) po.journal_offset = NetworkAreaLength(h.data.key_count);
  if (!po.save_mode) dia.reset();
  auto pager = std::make_unique<Pager>(std::move(dat), std::move(ix), std::move(dia), h.data,
                                       std::move(h.keys), std::move(h.key_lens), po);
  fileblock->reset(new Fileblock(std::move(pager), std::move(station), options));
  return IsamStatus::Ok();
}

IsamStatus Store::RebuildFileblock(const std::string& name, const FileblockSpec& shape,
                                   const OpenOptions& options, const ProgressFn& progress,
                                   std::unique_ptr<Fileblock>* fileblock) {
  return Restructure(name, shape, shape.record_length, nullptr, options, progress, fileblock);
}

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
  TreeBuilder(platform::File* ix, uint64_t row_length, uint64_t key_offset, int key_len)
      : ix_(ix), row_length_(row_length), key_offset_(key_offset), key_len_(key_len) {}

  // Returns 0 and fills the header's PageCount and RootPage.
  int Build(std::vector<Item> level, KeyHeader* header) {
    int32_t first_child = 0;
    if (level.empty()) {
      header->root_page = 0;
      return 0;
    }
    while (true) {
      const size_t n = level.size();
      const size_t pages = (n + 1 + kPageSize) / (kPageSize + 1);
      if (pages <= 1) {
        int32_t root = 0;
        int rc = WritePage(first_child, level.begin(), level.end(), &root);
        if (rc != 0) return rc;
        header->root_page = root;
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
        size_t count = items / pages + (i < items % pages ? 1 : 0);
        int32_t page = 0;
        int rc = WritePage(child, level.begin() + at, level.begin() + at + count, &page);
        if (rc != 0) return rc;
        if (i == 0) first_page = page;
        at += count;
        if (!up.empty()) up.back().right_child = page;
        if (i + 1 < pages) {
          Item sep = level[at++];
          child = sep.right_child;
          up.push_back(sep);
        }
      }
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
    buffer_.resize(UsedPageBytes(key_len_, page.items.size()));
    EncodePage(page, key_len_, buffer_.data());
    *number = next_page_++;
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
  if (old_record_length < kMinRecordLength) return IsamStatus(kErrRecordLength);
  if (!options.build_key) return IsamStatus(kErrBuildKey);
  if (options.read_only || options.all_read_only) return IsamStatus(kErrReadOnly);
  const std::string dat_path = WithExt(name, "DAT");
  const std::string sav_path = WithExt(name, "SAV");
  const std::string tmp_path = WithExt(name, "TMP");
  const std::string ix_path = WithExt(name, "IX");
  const bool have_dat = env_->FileExists(dat_path);
  const bool have_sav = env_->FileExists(sav_path);
  if (have_dat && have_sav) return IsamStatus(kErrSaveFileExists);
  if (!have_dat && !have_sav) return IsamStatus(kErrDataFileNotFound);
  platform::Status s;
  if (have_dat) {
    s = env_->RenameFile(dat_path, sav_path);
    if (!s.ok()) return IsamStatus(DosError(s));
  }
  // A journal in the dialog file belongs to the old files: it has no meaning for the new ones.
  for (const char* ext : {"IX", "DIA", "TMP"}) {
    if ((rc = DeleteIfPresent(env_, WithExt(name, ext))) != 0) return IsamStatus(rc);
  }
  if ((rc = WriteEmptyFiles(env_, tmp_path, ix_path, shape)) != 0) return IsamStatus(rc);

  std::unique_ptr<platform::File> sav, tmp, ix;
  if (!(s = env_->OpenFile(sav_path, platform::OpenMode::kRead, &sav)).ok() ||
      !(s = env_->OpenFile(tmp_path, platform::OpenMode::kReadWrite, &tmp)).ok() ||
      !(s = env_->OpenFile(ix_path, platform::OpenMode::kReadWrite, &ix)).ok()) {
    return IsamStatus(DosError(s));
  }
  // Data pass: every slot of the old file, by its length, so records beyond a stale header count.
  uint64_t sav_size = 0;
  if (!sav->Size(&sav_size).ok()) return IsamStatus(kErrReadFile);
  const int64_t old_slots = static_cast<int64_t>(sav_size / old_record_length) - 1;
  const int key_count = static_cast<int>(shape.indexes.size());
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
        image.assign(shape.record_length, 0);
        keep = (*convert)(old_image, &image);
        image.resize(shape.record_length, 0);
      } else {
        keep = Get32(p) == 0;
        image = old_image;
      }
      if (keep) {
        Put32(image.data(), 0);
        ++written;
        out_buf.insert(out_buf.end(), image.begin(), image.end());
        for (int k = 1; k <= key_count; ++k) {
          Key key = Key::From(options.build_key(image, k));
          key.len = std::min<uint8_t>(key.len, static_cast<uint8_t>(shape.indexes[k - 1].key_length));
          if (key.len == 0 && !options.store_empty_keys) continue;
          entries[k].push_back(Item{written, 0, key});
        }
      }
      if (progress) progress(0, read, written);
    }
    if (!out_buf.empty()) {
      uint64_t at = uint64_t(written - out_buf.size() / shape.record_length + 1) * shape.record_length;
      if (!tmp->Write(at, out_buf.data(), out_buf.size()).ok()) return IsamStatus(kErrWriteFile);
    }
  }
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
  for (int k = 1; k <= key_count; ++k) {
    offsets[k] = row_length;
    row_length += PageLength(shape.indexes[k - 1].key_length);
  }
  int32_t rows = 1;
  for (int k = 1; k <= key_count; ++k) {
    std::vector<Item>& list = entries[k];
    std::sort(list.begin(), list.end(), [](const Item& a, const Item& b) {
      return CompareEntries(a.key, a.ref, b.key, b.ref) < 0;
    });
    const IndexSpec& is = shape.indexes[k - 1];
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
      for (int32_t n = 1; n <= static_cast<int32_t>(list.size()); ++n) progress(k, n, n);
    }
    if ((rc = builder.Build(std::move(list), &kh)) != 0) return IsamStatus(rc);
    uint8_t khraw[kKeyHeaderSize];
    EncodeKeyHeader(kh, khraw);
    if (!ix->Write(offsets[k], khraw, sizeof khraw).ok()) return IsamStatus(kErrWriteFile);
    rows = std::max(rows, kh.page_count + 1);
  }
  if (!ix->Truncate(uint64_t(rows) * row_length).ok() || !ix->Sync().ok()) {
    return IsamStatus(kErrWriteFile);
  }
  sav.reset();
  tmp.reset();
  ix.reset();
  if (!(s = env_->RenameFile(tmp_path, dat_path)).ok()) return IsamStatus(DosError(s));
  if (!(s = env_->DeleteFile(sav_path)).ok()) return IsamStatus(DosError(s));
  return OpenFileblock(name, options, fileblock);
}

// --- Fileblock --------------------------------------------------------------------------------------

Fileblock::Fileblock(std::unique_ptr<Pager> pager, std::unique_ptr<Station> station,
                     OpenOptions options)
    : pager_(std::move(pager)), station_(std::move(station)), options_(std::move(options)) {
  cursors_.resize(pager_->key_count() + 1);
}

Fileblock::~Fileblock() {
  if (!closed_) (void)Close();
}

IsamStatus Fileblock::Close() {
  if (closed_) return IsamStatus(kErrNotOpen);
  closed_ = true;
  int rc = pager_->Flush();
  int net = station_->Close();
  int files = pager_->CloseFiles();
  return IsamStatus(rc != 0 ? rc : (net != 0 ? net : files));
}

int Fileblock::Precheck(bool changing) const {
  if (closed_) return kErrNotOpen;
  if (pager_->broken()) return kErrRepairFailed;
  if (changing && pager_->read_only()) return kErrReadOnly;
  if (changing && !options_.build_key) return kErrBuildKey;
  return 0;
}

Key Fileblock::KeyOf(const Record& record, int k) const {
  Key key = Key::From(options_.build_key(record, k));
  key.len = std::min<uint8_t>(key.len, static_cast<uint8_t>(pager_->key_len(k)));
  return key;
}

namespace {

// A failed key step is reported as undone (8103), unless it was a read, write or consistency
// failure, whose own code says more.
int KeyStepCode(int rc) {
  if (rc == 0 || rc == kErrWriteFile || rc == kErrReadFile || rc == kErrConsistency) return rc;
  return kErrKeyChangeUndone;
}

}  // namespace

IsamStatus Fileblock::Finish(int rc) {
  if (rc != 0) return IsamStatus(pager_->AbortOp(rc));
  return IsamStatus(pager_->CommitOp());
}

int Fileblock::BeginRead() {
  ChangedParts changed;
  int rc = station_->BeginRead(&changed);
  if (rc == 0 && changed.any()) rc = pager_->Refresh(changed.part);
  return rc;
}

void Fileblock::EndRead() {
  pager_->EndRead();
  (void)station_->EndRead();
}

int Fileblock::BeginWrite() {
  ChangedParts changed;
  int rc = station_->BeginWrite(&changed);
  if (rc == 0 && changed.any()) rc = pager_->Refresh(changed.part);
  return rc;
}

int Fileblock::EndWrite(int rc, bool changed) {
  ChangedParts mine;
  if (changed && pager_->save_mode()) {
    // A failed operation in save mode was undone on disk: the other stations re-read everything.
    mine.part.assign(key_count() + 1, true);
  } else if (changed && rc == 0) {
    mine.part = pager_->last_changed();
  }
  // Other stations read the files, not this station's cache: outside save mode everything goes
  // back (with OpenFlag 0) before the lock is released.
  if (rc == 0 && options_.network && !pager_->save_mode()) rc = pager_->Flush();
  pager_->EndRead();
  int released = station_->EndWrite(mine);
  return rc != 0 ? rc : released;
}

IsamStatus Fileblock::AddRecord(const Record& image, int32_t* ref) {
  int rc = Precheck(true);
  if (rc == 0) rc = BeginWrite();
  if (rc != 0) return IsamStatus(rc);
  Record rec = image;
  rec.resize(record_length(), 0);
  Put32(rec.data(), 0);
  pager_->BeginOp();
  int32_t n = 0;
  rc = pager_->AllocateSlot(&n);
  if (rc == 0) rc = pager_->WriteSlot(n, rec);
  for (int k = 1; rc == 0 && k <= key_count(); ++k) {
    Key key = KeyOf(rec, k);
    if (Indexed(key)) rc = BtreeInsert(pager_.get(), k, key, n);
  }
  rc = KeyStepCode(rc);
  rc = EndWrite(Finish(rc).code());
  if (rc == 0) *ref = n;
  return IsamStatus(rc);
}

int Fileblock::CheckAsRead(int32_t ref, const Record& as_read) {
  Record stored;
  int rc = pager_->ReadSlot(ref, &stored);
  if (rc != 0) return rc;
  if (Get32(stored.data()) != 0) return kErrDeletedByOther;
  Record expected = as_read;
  expected.resize(record_length(), 0);
  return stored == expected ? 0 : kErrModifiedByOther;
}

IsamStatus Fileblock::UpdateRecord(int32_t ref, const Record& as_read, const Record& image) {
  int rc = Precheck(true);
  if (rc != 0) return IsamStatus(rc);
  Record old_rec = as_read;
  old_rec.resize(record_length(), 0);
  Record new_rec = image;
  new_rec.resize(record_length(), 0);
  Put32(new_rec.data(), 0);
  if (old_rec == new_rec) return IsamStatus::Ok();
  if ((rc = BeginWrite()) != 0) return IsamStatus(rc);
  if ((rc = CheckAsRead(ref, old_rec)) != 0) return IsamStatus(EndWrite(rc, false));
  pager_->BeginOp();
  for (int k = 1; rc == 0 && k <= key_count(); ++k) {
    Key old_key = KeyOf(old_rec, k);
    Key new_key = KeyOf(new_rec, k);
    if (old_key == new_key && Indexed(old_key) == Indexed(new_key)) continue;
    if (Indexed(old_key)) {
      rc = BtreeDelete(pager_.get(), k, old_key, ref);
      if (rc == kErrKeyNotFound) rc = 0;
    }
    if (rc == 0 && Indexed(new_key)) rc = BtreeInsert(pager_.get(), k, new_key, ref);
  }
  if (rc == 0) rc = pager_->WriteSlot(ref, new_rec);
  rc = KeyStepCode(rc);
  return IsamStatus(EndWrite(Finish(rc).code()));
}

IsamStatus Fileblock::DeleteRecord(int32_t ref, const Record& as_read) {
  int rc = Precheck(true);
  if (rc == 0) rc = BeginWrite();
  if (rc != 0) return IsamStatus(rc);
  Record old_rec = as_read;
  old_rec.resize(record_length(), 0);
  if ((rc = CheckAsRead(ref, old_rec)) != 0) return IsamStatus(EndWrite(rc, false));
  pager_->BeginOp();
  for (int k = 1; rc == 0 && k <= key_count(); ++k) {
    Key key = KeyOf(old_rec, k);
    if (!Indexed(key)) continue;
    rc = BtreeDelete(pager_.get(), k, key, ref);
    if (rc == kErrKeyNotFound) rc = 0;
  }
  if (rc == 0) rc = pager_->FreeSlot(ref);
  rc = KeyStepCode(rc);
  return IsamStatus(EndWrite(Finish(rc).code()));
}

IsamStatus Fileblock::ReadRecord(int32_t ref, Record* image) {
  int rc = Precheck(false);
  if (rc == 0) rc = BeginRead();
  if (rc != 0) return IsamStatus(rc);
  rc = pager_->ReadSlot(ref, image);
  EndRead();
  return IsamStatus(rc);
}

int32_t Fileblock::UsedRecords() {
  if (Precheck(false) != 0 || BeginRead() != 0) return 0;
  int32_t used = pager_->data_header().slot_count - pager_->data_header().free_count;
  EndRead();
  return used;
}

IsamStatus Fileblock::Position(int rc, int k, std::string* key, int32_t* ref) {
  EndRead();
  const Cursor& c = cursors_[k];
  if (c.state() == Cursor::State::kAt && (rc == 0 || rc == kErrNoKeyAndRef)) {
    key->assign(reinterpret_cast<const char*>(c.key().bytes), c.key().len);
    *ref = c.ref();
  }
  return IsamStatus(rc);
}

int Fileblock::PrecheckIndex(int k) {
  int rc = Precheck(false);
  if (rc == 0 && (k < 1 || k > key_count())) rc = kErrInvalidKeyNumber;
  if (rc == 0) rc = BeginRead();
  return rc;
}

IsamStatus Fileblock::SearchKey(int k, const std::string& key, std::string* found_key,
                                int32_t* ref) {
  int rc = PrecheckIndex(k);
  if (rc != 0) return IsamStatus(rc);
  Key want = Key::From(key);
  want.len = std::min<uint8_t>(want.len, static_cast<uint8_t>(key_len(k)));
  rc = cursors_[k].SeekAtLeast(pager_.get(), k, want, INT32_MIN);
  return Position(rc, k, found_key, ref);
}

IsamStatus Fileblock::FindKeyAndRef(int k, const std::string& key, int32_t ref, int direction,
                                    std::string* found_key, int32_t* found_ref) {
  int rc = PrecheckIndex(k);
  if (rc != 0) return IsamStatus(rc);
  Key want = Key::From(key);
  want.len = std::min<uint8_t>(want.len, static_cast<uint8_t>(key_len(k)));
  Cursor& c = cursors_[k];
  if (direction >= 0) {
    rc = c.SeekAtLeast(pager_.get(), k, want, ref);
    if (rc == kErrNoKeyFound) rc = kErrNoLargerKey;
  } else {
    rc = c.SeekAtMost(pager_.get(), k, want, ref);
  }
  if (rc == 0 && !(c.ref() == ref && c.key() == want)) rc = kErrNoKeyAndRef;
  return Position(rc, k, found_key, found_ref);
}

IsamStatus Fileblock::NextKey(int k, std::string* key, int32_t* ref) {
  int rc = PrecheckIndex(k);
  if (rc != 0) return IsamStatus(rc);
  return Position(cursors_[k].Next(pager_.get(), k), k, key, ref);
}

IsamStatus Fileblock::PrevKey(int k, std::string* key, int32_t* ref) {
  int rc = PrecheckIndex(k);
  if (rc != 0) return IsamStatus(rc);
  return Position(cursors_[k].Prev(pager_.get(), k), k, key, ref);
}

// --- Verify -----------------------------------------------------------------------------------------

namespace {

class Verifier {
 public:
  Verifier(Pager* pager, VerifyReport* report) : pager_(pager), report_(report) {}

  void Problem(const std::string& text) {
    report_->sound = false;
    if (report_->problems.size() < 20) report_->problems.push_back(text);
  }

  // Walks the tree of index k, checking order and page shape; appends entries in order.
  void WalkTree(int k, std::vector<std::pair<Key, int32_t>>* out, std::set<int32_t>* pages) {
    int32_t root = pager_->key_header(k).root_page;
    if (root == 0) return;
    Walk(k, root, 0, out, pages);
  }

  int32_t WalkFreePages(int k, const std::set<int32_t>& tree_pages) {
    const KeyHeader& h = pager_->key_header(k);
    std::set<int32_t> seen;
    int32_t p = h.first_free;
    while (p != kNoLink) {
      if (p < 1 || p > h.page_count || seen.count(p) || tree_pages.count(p)) {
        Problem("index " + std::to_string(k) + ": bad free page link " + std::to_string(p));
        break;
      }
      seen.insert(p);
      int32_t link = 0;
      if (!pager_->ReadFreeLink(k, p, &link)) {
        Problem("index " + std::to_string(k) + ": unreadable free page " + std::to_string(p));
        break;
      }
      p = link;
    }
    return static_cast<int32_t>(seen.size());
  }

 private:
  void Walk(int k, int32_t p, int depth, std::vector<std::pair<Key, int32_t>>* out,
            std::set<int32_t>* pages) {
    const std::string where = "index " + std::to_string(k) + " page " + std::to_string(p);
    if (depth > 64 || pages->count(p)) {
      Problem(where + ": page reached twice");
      return;
    }
    pages->insert(p);
    const Page* page = nullptr;
    if (pager_->GetPage(k, p, &page) != 0) {
      Problem(where + ": unreadable page");
      return;
    }
    const Page copy = *page;
    pager_->EndRead();
    for (size_t i = 0; i <= copy.items.size(); ++i) {
      int32_t child = i == 0 ? copy.left_child : copy.items[i - 1].right_child;
      if (!copy.leaf()) {
        if (child == 0) {
          Problem(where + ": missing child");
        } else {
          Walk(k, child, depth + 1, out, pages);
        }
      }
      if (i < copy.items.size()) {
        const Item& it = copy.items[i];
        if (!out->empty() &&
            CompareEntries(out->back().first, out->back().second, it.key, it.ref) >= 0) {
          Problem(where + ": entries out of order");
        }
        out->emplace_back(it.key, it.ref);
      }
    }
  }

  Pager* pager_;
  VerifyReport* report_;
};

}  // namespace

IsamStatus Fileblock::Verify(VerifyReport* report) {
  *report = VerifyReport{};
  int rc = Precheck(false);
  if (rc == 0 && !options_.build_key) rc = kErrBuildKey;
  if (rc == 0) rc = BeginRead();
  if (rc != 0) return IsamStatus(rc);
  Verifier v(pager_.get(), report);
  const DataHeader& dh = pager_->data_header();
  if (dh.open_flag != 0) v.Problem("data header: OpenFlag set");
  // Free chain of the data file.
  std::set<int32_t> free_slots;
  Record rec;
  for (int32_t n = dh.first_free; n != kNoLink;) {
    if (n < 1 || n > dh.slot_count || free_slots.count(n)) {
      v.Problem("data file: bad free slot link " + std::to_string(n));
      break;
    }
    free_slots.insert(n);
    if (pager_->ReadSlot(n, &rec) != 0) {
      v.Problem("data file: unreadable slot " + std::to_string(n));
      break;
    }
    n = Get32(rec.data());
  }
  if (static_cast<int32_t>(free_slots.size()) != dh.free_count) {
    v.Problem("data header: FreeCount " + std::to_string(dh.free_count) + " but " +
              std::to_string(free_slots.size()) + " free slots chained");
  }
  // Expected entries from the records in use.
  std::vector<std::vector<std::pair<Key, int32_t>>> expected(key_count() + 1);
  for (int32_t n = 1; n <= dh.slot_count; ++n) {
    if (free_slots.count(n)) continue;
    if (pager_->ReadSlot(n, &rec) != 0) {
      v.Problem("data file: unreadable slot " + std::to_string(n));
      continue;
    }
    if (Get32(rec.data()) != 0) {
      v.Problem("data file: slot " + std::to_string(n) + " neither in use nor chained");
      continue;
    }
    ++report->records;
    for (int k = 1; k <= key_count(); ++k) {
      Key key = KeyOf(rec, k);
      if (Indexed(key)) expected[k].emplace_back(key, n);
    }
  }
  report->free_slots = static_cast<int32_t>(free_slots.size());
  report->entries.assign(key_count() + 1, 0);
  for (int k = 1; k <= key_count(); ++k) {
    const std::string name = "index " + std::to_string(k);
    std::vector<std::pair<Key, int32_t>> found;
    std::set<int32_t> pages;
    v.WalkTree(k, &found, &pages);
    const KeyHeader& h = pager_->key_header(k);
    report->entries[k] = static_cast<int32_t>(found.size());
    if (static_cast<int32_t>(found.size()) != h.entry_count) {
      v.Problem(name + ": EntryCount " + std::to_string(h.entry_count) + " but " +
                std::to_string(found.size()) + " entries");
    }
    int32_t free_pages = v.WalkFreePages(k, pages);
    if (free_pages != h.free_count) v.Problem(name + ": FreeCount does not match its chain");
    if (static_cast<int32_t>(pages.size()) + free_pages != h.page_count) {
      v.Problem(name + ": " + std::to_string(h.page_count - free_pages - pages.size()) +
                " pages neither in the tree nor free");
    }
    std::vector<std::pair<Key, int32_t>>& want = expected[k];
    std::sort(want.begin(), want.end(), [](const auto& a, const auto& b) {
      return CompareEntries(a.first, a.second, b.first, b.second) < 0;
    });
    bool same = want.size() == found.size();
    for (size_t i = 0; same && i < want.size(); ++i) {
      same = want[i].second == found[i].second && want[i].first == found[i].first;
    }
    if (!same) v.Problem(name + ": entries differ from the records' keys");
  }
  EndRead();
  return IsamStatus::Ok();
}

}  // namespace isam
