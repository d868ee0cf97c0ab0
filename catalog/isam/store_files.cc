// File chores shared by the store's create, open, rebuild and reorganize.
#include "catalog/isam/store_files.h"

#include "platform/path.h"

namespace isam {

// name is the fileblock name without extension; the directory synced is the one holding all of its
// files.
int SyncDirectoryOf(platform::Env* env, const std::string& name) {
  platform::Status s = env->SyncDirectory(platform::DirectoryPart(name));
  return s.ok() ? 0 : DosError(s);
}

// Another process may remove the file between the existence check and the delete, which then shows
// as a DOS error.
int DeleteIfPresent(platform::Env* env, const std::string& path) {
  if (!env->FileExists(path)) return 0;
  platform::Status s = env->DeleteFile(path);
  return s.ok() ? 0 : DosError(s);
}

int RenameDurably(platform::Env* env, const std::string& from, const std::string& to) {
  platform::Status s = env->RenameFile(from, to);
  // The destination's directory is synced only after a successful rename.
  if (s.ok()) s = env->SyncDirectory(platform::DirectoryPart(to));
  return s.ok() ? 0 : DosError(s);
}

int ReadAll(platform::File* f, std::vector<uint8_t>* out) {
  uint64_t size = 0;
  if (!f->Size(&size).ok()) return kErrReadFile;
  // An empty file yields an empty vector and 0; a short read fails.
  out->assign(size, 0);
  size_t got = 0;
  if (size > 0 && (!f->Read(0, out->data(), out->size(), &got).ok() || got != size)) {
    return kErrReadFile;
  }
  return 0;
}

int CheckDataHeader(const DataHeader& h, std::optional<uint64_t> file_size,
                    int32_t expected_record_length) {
  if (expected_record_length != 0 && h.record_length != expected_record_length) {
    return kErrConsistency;
  }
  // A header slot plus slot_count slots must fit in the file: slot_count 10 with 662-byte records
  // needs at least 7282 bytes. A negative count fails.
  if (file_size && (h.slot_count < 0 || *file_size < (uint64_t(h.slot_count) + 1) *
                                                        static_cast<uint64_t>(h.record_length))) {
    return kErrConsistency;
  }
  return 0;
}

int CheckSpec(const FileblockSpec& shape) {
  // The checks run in this order, so a spec with several problems reports the record length first,
  // then the key count, then the first bad key length.
  if (shape.record_length < kMinRecordLength) return kErrRecordLength;
  if (shape.indexes.size() > static_cast<size_t>(kMaxKeys)) return kErrKeyCount;
  for (const IndexSpec& ix : shape.indexes) {
    if (ix.key_length < 1 || ix.key_length > kMaxKeyLen) return kErrKeyTooLong;
  }
  return 0;
}

int WriteEmptyFiles(platform::Env* env, const std::string& dat_path, const std::string& ix_path,
                    const FileblockSpec& shape) {
  // Slot 0 is a full record of zeros carrying the data header at its start.
  std::vector<uint8_t> slot0(shape.record_length, 0);
  DataHeader dh;
  dh.record_length = shape.record_length;
  dh.key_count = static_cast<int32_t>(shape.indexes.size());
  EncodeDataHeader(dh, slot0.data());
  std::vector<uint8_t> row0;
  // Row 0 is one page length per index, each starting with that key's header. With no indexes the
  // row is empty and the index file is created with no bytes.
  for (const IndexSpec& ix : shape.indexes) {
    size_t at = row0.size();
    row0.resize(at + PageLength(ix.key_length), 0);
    KeyHeader kh;
    kh.page_length = PageLength(ix.key_length);
    kh.allow_duplicates = ix.allow_duplicates ? 1 : 0;
    EncodeKeyHeader(kh, row0.data() + at);
  }
  // Each file is created, written, synced and closed before the next. The first failure returns at
  // once, possibly with DAT already created.
  for (auto [path, bytes] : {std::pair{dat_path, &slot0}, std::pair{ix_path, &row0}}) {
    std::unique_ptr<platform::File> f;
    platform::Status s = env->OpenFile(path, platform::OpenMode::kCreateNew, &f);
    if (s.ok() && !bytes->empty()) s = f->Write(0, bytes->data(), bytes->size());
    if (s.ok()) s = f->Sync();
    if (s.ok()) s = f->Close();
    if (!s.ok()) return DosError(s);
  }
  return 0;
}

platform::LockKind ShareKind(const OpenOptions& options) {
  return options.network || options.read_only || options.all_read_only
             ? platform::LockKind::kShared
             : platform::LockKind::kExclusive;
}

int OpenLockedDataFile(platform::Env* env, const std::string& path, platform::OpenMode mode,
                       platform::LockKind kind, std::unique_ptr<platform::File>* out) {
  // Up to three tries are made, because the file may vanish between the existence check and the
  // open, or be replaced after the lock was taken.
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (!env->FileExists(path)) return kErrFileNotFound;
    std::unique_ptr<platform::File> f;
    platform::Status s = env->OpenFile(path, mode, &f);
    if (s.code() == platform::kErrFileNotFound) continue;
    if (!s.ok()) return DosError(s);
    // A refused lock means a conflicting use, and there is no retry.
    if (!f->Lock(kShareModeOffset, 1, kind).ok()) return kErrAccess;
    platform::FileIdentity held, named;
    s = f->Identity(&held);
    // On a host that cannot report a handle's identity (kErrInvalidParameter) the lock is accepted
    // unchecked; any other failure to get the identity leads to another try.
    const bool known = s.ok() || s.code() != platform::kErrInvalidParameter;
    // The lock counts only if the handle and the name now reach the same file; otherwise the loop
    // opens the name again.
    if (!known || (s.ok() && env->GetFileIdentity(path, true, &named).ok() && held == named)) {
      *out = std::move(f);
      return 0;
    }
  }
  return kErrAccess;
}

int CheckDataFile(platform::File* f, int32_t record_length) {
  uint64_t size = 0;
  uint8_t raw[kDataHeaderSize];
  size_t got = 0;
  // record_length must be positive here; Restructure checks it against kMinRecordLength first.
  if (!f->Size(&size).ok() || !f->Read(0, raw, sizeof raw, &got).ok()) return kErrReadFile;
  if (got != sizeof raw) return kErrInconsistentData;
  const DataHeader h = DecodeDataHeader(raw);
  // Besides the size, the header must show at most slot_count free slots, a first free link from
  // kNoLink to slot_count, and a link exactly when free slots exist.
  const bool fits = h.record_length == record_length && size >= uint64_t(record_length) &&
                    h.slot_count >= 0 && uint64_t(h.slot_count) + 1 <= size / record_length &&
                    h.free_count >= 0 && h.free_count <= h.slot_count &&
                    h.first_free >= kNoLink && h.first_free <= h.slot_count &&
                    (h.first_free == kNoLink) == (h.free_count == 0) &&
                    (h.key_count & 0xFF) <= kMaxKeys;
  return fits ? 0 : kErrInconsistentData;
}

}  // namespace isam
