// The catalog fileblock over the ISAM store.
#include "catalog/catalog_file.h"

#include <algorithm>

#include "catalog/contents_index.h"
#include "platform/path.h"

namespace catalog {
namespace {

// The total of the random pauses one reading operation may take between its attempts; the time the
// store itself waits inside an attempt is not added to paused.
constexpr uint32_t kRetryBudgetMs = 768;
// Each pause is drawn from 1 to this many milliseconds, so spending the whole 768 ms budget takes
// at least twelve pauses.
constexpr uint32_t kLongestPauseMs = 64;

}  // namespace

// The pause generator is seeded with the clock mixed with the object's address, so two catalogs
// opened in the same millisecond are unlikely to draw the same pauses and retry in step.
CatalogFile::CatalogFile(isam::Store* store, const std::string& home,
                         const CatalogOptions& options, std::unique_ptr<isam::Fileblock> fileblock)
    : env_(store->env()),
      store_(store),
      home_(home),
      options_(options),
      fileblock_(std::move(fileblock)),
      random_(static_cast<uint32_t>(env_->NowMillis()) ^
              static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this))) {}

CatalogFile::~CatalogFile() = default;

// The index is opened at most once and then kept in contents_. *status is written only when an
// open is attempted, so with the index already open a caller's status is left as it was.
ContentsIndex* CatalogFile::Contents(bool create, isam::IsamStatus* status) {
  if (contents_ == nullptr) {
    isam::IsamStatus s = ContentsIndex::Open(store_, home_, options_, create, &contents_);
    if (status != nullptr) *status = s;
  }
  return contents_.get();
}

template <typename Call>
isam::IsamStatus CatalogFile::RetryReading(const Call& call) {
  uint32_t paused = 0;
  while (true) {
    isam::IsamStatus s = call();
    // Only statuses of error class 2 are repeated; success and every other error go back to the
    // caller at once.
    if (s.ok() || isam::ErrorClass(s.code()) != 2) return s;
    if (paused >= kRetryBudgetMs) return isam::IsamStatus(isam::kErrRetryBudget);
    // The last pause is cut so the pauses add up to exactly the budget. For example, with 740 ms
    // already paused and a draw of 50, the pause is 28 and paused reaches 768; the next failed
    // attempt then returns kErrRetryBudget instead of pausing again.
    const uint32_t pause =
        std::min<uint32_t>(1 + random_() % kLongestPauseMs, kRetryBudgetMs - paused);
    env_->SleepMillis(pause);
    paused += pause;
  }
}

// A change that could not get the write lock reports the same kErrRetryBudget as a reading
// operation that spent its budget, so callers handle both alike; every other status passes through
// unchanged.
isam::IsamStatus CatalogFile::Changing(isam::IsamStatus s) {
  return s.code() == isam::kErrWriteLockFailed ? isam::IsamStatus(isam::kErrRetryBudget) : s;
}

isam::IsamStatus CatalogFile::Close() {
  if (contents_ != nullptr) {
    (void)RetryReading([&] { return contents_->Close(); });
    contents_.reset();
  }
  return RetryReading([&] { return fileblock_->Close(); });
}

int32_t CatalogFile::Count() {
  int32_t used = 0;
  // A count that fails gives 0, the same as an empty catalog.
  return RetryReading([&] { return fileblock_->CountRecords(&used); }).ok() ? used : 0;
}

std::string CatalogFile::BaseName(const std::string& home) {
  // The separator is added first, so home with and without a trailing separator names the same
  // fileblock.
  return platform::AddTrailingSeparator(home) + "TARVOLIN";
}

isam::OpenOptions CatalogFile::StoreOptions(const CatalogOptions& options) {
  isam::OpenOptions o;
  o.read_only = options.read_only;
  o.save_mode = options.save_mode;
  o.network = options.network;
  // Records with an empty field are still indexed, so their empty key sorts first rather than the
  // record dropping out of that index.
  o.store_empty_keys = true;
  // The store builds every index key and checks every record image through these two functions of
  // catalog_record.cc.
  o.build_key = BuildKey;
  o.check_record = RecordLayoutProblem;
  o.record_length = kRecordLength;
  return o;
}

isam::IsamStatus CatalogFile::Open(isam::Store* store, const std::string& home,
                                   const CatalogOptions& options,
                                   std::unique_ptr<CatalogFile>* out) {
  const std::string base = BaseName(home);
  // A SAV file stands only during a rebuild or after one was interrupted: beside the data file the
  // two exist at once; alone it means there is no data file yet.
  if (store->env()->FileExists(base + ".SAV")) {
    return isam::IsamStatus(store->env()->FileExists(base + ".DAT") ? isam::kErrSaveFileExists
                                                                    : isam::kErrDataFileNotFound);
  }
  // out is set only when the fileblock opened; on any failure it is left untouched.
  std::unique_ptr<isam::Fileblock> fb;
  isam::IsamStatus s = store->OpenFileblock(base, StoreOptions(options), &fb);
  if (!s.ok()) return s;
  out->reset(new CatalogFile(store, home, options, std::move(fb)));
  return s;
}

isam::IsamStatus CatalogFile::OpenOrCreate(isam::Store* store, const std::string& home,
                                           const CatalogOptions& options,
                                           std::unique_ptr<CatalogFile>* out) {
  // Beside a lone SAV file (an interrupted rebuild) a new empty data file would hide the records.
  platform::Env* env = store->env();
  // An empty catalog is made only when neither file exists. With a lone SAV file, Open then
  // reports kErrDataFileNotFound.
  if (!env->FileExists(BaseName(home) + ".DAT") && !env->FileExists(BaseName(home) + ".SAV")) {
    isam::IsamStatus s = Create(store, home);
    if (!s.ok()) return s;
  }
  return Open(store, home, options, out);
}

isam::IsamStatus CatalogFile::Create(isam::Store* store, const std::string& home) {
  isam::IsamStatus s = store->CreateFileblock(BaseName(home), CatalogSpec());
  // A new catalog names no image yet: what an older contents index knew goes with the old one.
  if (s.ok() && store->env()->FileExists(ContentsIndex::BaseName(home) + ".DAT")) {
    s = store->CreateFileblock(ContentsIndex::BaseName(home), ContentsSpec());
  }
  return s;
}

isam::IsamStatus CatalogFile::RebuildIndex(isam::Store* store, const std::string& home,
                                           const CatalogOptions& options,
                                           const isam::ProgressFn& progress,
                                           std::unique_ptr<CatalogFile>* out) {
  // As in Open, out is replaced only after the rebuild succeeded.
  std::unique_ptr<isam::Fileblock> fb;
  isam::IsamStatus s =
      store->RebuildFileblock(BaseName(home), CatalogSpec(), StoreOptions(options), progress, &fb);
  if (!s.ok()) return s;
  out->reset(new CatalogFile(store, home, options, std::move(fb)));
  return s;
}

isam::IsamStatus CatalogFile::Convert(isam::Store* store, const std::string& home,
                                      const CatalogOptions& options, int32_t today,
                                      const isam::ProgressFn& progress,
                                      std::unique_ptr<CatalogFile>* out) {
  std::unique_ptr<isam::Fileblock> fb;
  // today is captured by value, so the one day number stamps every converted record.
  isam::ConvertFn convert = [today](const isam::Record& old_image, isam::Record* image) {
    return ConvertRecord(old_image, today, image);
  };
  isam::IsamStatus s = store->ReorganizeFileblock(BaseName(home), CatalogSpec(), kOldRecordLength,
                                                  convert, StoreOptions(options), progress, &fb);
  if (!s.ok()) return s;
  out->reset(new CatalogFile(store, home, options, std::move(fb)));
  return s;
}

isam::IsamStatus CatalogFile::Add(const CatalogRecord& record, int32_t* ref) {
  return AddImage(EncodeRecord(record), ref);
}

isam::IsamStatus CatalogFile::AddImage(const isam::Record& image, int32_t* ref) {
  isam::Record stored = image;
  // Short images are padded with zeros and long ones cut, so every stored record is exactly
  // kRecordLength bytes.
  stored.resize(kRecordLength, 0);
  // The reserved first four bytes are forced to 0, the mark ReadImage requires of a live record.
  isam::Put32(stored.data(), 0);
  return Changing(fileblock_->AddRecord(stored, ref));
}

isam::IsamStatus CatalogFile::Update(int32_t ref, const isam::Record& as_read,
                                     const CatalogRecord& record) {
  return UpdateImage(ref, as_read, EncodeRecord(record));
}

isam::IsamStatus CatalogFile::UpdateImage(int32_t ref, const isam::Record& as_read,
                                          const isam::Record& image) {
  isam::Record stored = image;
  stored.resize(kRecordLength, 0);
  isam::Put32(stored.data(), 0);
  return Changing(fileblock_->UpdateRecord(ref, as_read, stored));
}

isam::IsamStatus CatalogFile::Delete(int32_t ref, const isam::Record& as_read) {
  isam::IsamStatus s = Changing(fileblock_->DeleteRecord(ref, as_read));
  // The contents index is touched only when its data file exists, so a delete never creates one. A
  // failure to remove the record's entries is ignored, and the delete still reports success.
  if (s.ok() && env_->FileExists(ContentsIndex::BaseName(home_) + ".DAT")) {
    if (ContentsIndex* contents = Contents(false)) (void)contents->RemoveImage(ref);
  }
  return s;
}

isam::IsamStatus CatalogFile::ReadImage(int32_t ref, isam::Record* image) {
  isam::Record bytes;
  isam::IsamStatus s = RetryReading([&] { return fileblock_->ReadRecord(ref, &bytes); });
  if (!s.ok()) return s;
  // A slot whose first four bytes are not 0 is treated as deleted, so a reader holding an old
  // reference learns that another station removed the record.
  if (isam::Get32(bytes.data()) != 0) return isam::IsamStatus(isam::kErrDeletedByOther);
  *image = std::move(bytes);
  return s;
}

isam::IsamStatus CatalogFile::Read(int32_t ref, CatalogRecord* record, isam::Record* image) {
  isam::Record bytes;
  isam::IsamStatus s = ReadImage(ref, &bytes);
  if (!s.ok()) return s;
  *record = DecodeRecord(bytes);
  if (image != nullptr) *image = std::move(bytes);
  return s;
}

isam::IsamStatus CatalogFile::Search(int index, const std::string& text, std::string* key,
                                     int32_t* ref) {
  // The text goes through the same upper-casing and cut as stored keys, so "disk" finds
  // "DISK.RIF".
  const std::string want = SearchKeyFor(text, index);
  return RetryReading([&] { return fileblock_->SearchKey(index, want, key, ref); });
}

isam::IsamStatus CatalogFile::SearchExact(int index, const std::string& key, std::string* found,
                                          int32_t* ref) {
  return RetryReading([&] { return fileblock_->SearchKey(index, key, found, ref); });
}

isam::IsamStatus CatalogFile::FindKeyAndRef(int index, const std::string& key, int32_t ref,
                                            int direction, std::string* found,
                                            int32_t* found_ref) {
  return RetryReading(
      [&] { return fileblock_->FindKeyAndRef(index, key, ref, direction, found, found_ref); });
}

isam::IsamStatus CatalogFile::Next(int index, std::string* key, int32_t* ref) {
  return RetryReading([&] { return fileblock_->NextKey(index, key, ref); });
}

isam::IsamStatus CatalogFile::Prev(int index, std::string* key, int32_t* ref) {
  return RetryReading([&] { return fileblock_->PrevKey(index, key, ref); });
}

}  // namespace catalog
