// The catalog fileblock over the ISAM store.
#include "catalog/catalog_file.h"

#include "platform/path.h"

namespace catalog {

std::string CatalogFile::BaseName(const std::string& home) {
  return platform::AddTrailingSeparator(home) + "TARVOLIN";
}

isam::OpenOptions CatalogFile::StoreOptions(const CatalogOptions& options) {
  isam::OpenOptions o;
  o.read_only = options.read_only;
  o.save_mode = options.save_mode;
  o.network = options.network;
  o.store_empty_keys = true;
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
  std::unique_ptr<isam::Fileblock> fb;
  isam::IsamStatus s = store->OpenFileblock(base, StoreOptions(options), &fb);
  if (!s.ok()) return s;
  out->reset(new CatalogFile(std::move(fb)));
  return s;
}

isam::IsamStatus CatalogFile::OpenOrCreate(isam::Store* store, const std::string& home,
                                           const CatalogOptions& options,
                                           std::unique_ptr<CatalogFile>* out) {
  // Beside a lone SAV file (an interrupted rebuild) a new empty data file would hide the records.
  platform::Env* env = store->env();
  if (!env->FileExists(BaseName(home) + ".DAT") && !env->FileExists(BaseName(home) + ".SAV")) {
    isam::IsamStatus s = Create(store, home);
    if (!s.ok()) return s;
  }
  return Open(store, home, options, out);
}

isam::IsamStatus CatalogFile::Create(isam::Store* store, const std::string& home) {
  return store->CreateFileblock(BaseName(home), CatalogSpec());
}

isam::IsamStatus CatalogFile::RebuildIndex(isam::Store* store, const std::string& home,
                                           const CatalogOptions& options,
                                           const isam::ProgressFn& progress,
                                           std::unique_ptr<CatalogFile>* out) {
  std::unique_ptr<isam::Fileblock> fb;
  isam::IsamStatus s =
      store->RebuildFileblock(BaseName(home), CatalogSpec(), StoreOptions(options), progress, &fb);
  if (!s.ok()) return s;
  out->reset(new CatalogFile(std::move(fb)));
  return s;
}

isam::IsamStatus CatalogFile::Convert(isam::Store* store, const std::string& home,
                                      const CatalogOptions& options, int32_t today,
                                      const isam::ProgressFn& progress,
                                      std::unique_ptr<CatalogFile>* out) {
  std::unique_ptr<isam::Fileblock> fb;
  isam::ConvertFn convert = [today](const isam::Record& old_image, isam::Record* image) {
    return ConvertRecord(old_image, today, image);
  };
  isam::IsamStatus s = store->ReorganizeFileblock(BaseName(home), CatalogSpec(), kOldRecordLength,
                                                  convert, StoreOptions(options), progress, &fb);
  if (!s.ok()) return s;
  out->reset(new CatalogFile(std::move(fb)));
  return s;
}

isam::IsamStatus CatalogFile::Add(const CatalogRecord& record, int32_t* ref) {
  return AddImage(EncodeRecord(record), ref);
}

isam::IsamStatus CatalogFile::AddImage(const isam::Record& image, int32_t* ref) {
  isam::Record stored = image;
  stored.resize(kRecordLength, 0);
  isam::Put32(stored.data(), 0);
  return fileblock_->AddRecord(stored, ref);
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
  return fileblock_->UpdateRecord(ref, as_read, stored);
}

isam::IsamStatus CatalogFile::Delete(int32_t ref, const isam::Record& as_read) {
  return fileblock_->DeleteRecord(ref, as_read);
}

isam::IsamStatus CatalogFile::ReadImage(int32_t ref, isam::Record* image) {
  isam::Record bytes;
  isam::IsamStatus s = fileblock_->ReadRecord(ref, &bytes);
  if (!s.ok()) return s;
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
  return fileblock_->SearchKey(index, SearchKeyFor(text, index), key, ref);
}

isam::IsamStatus CatalogFile::Next(int index, std::string* key, int32_t* ref) {
  return fileblock_->NextKey(index, key, ref);
}

isam::IsamStatus CatalogFile::Prev(int index, std::string* key, int32_t* ref) {
  return fileblock_->PrevKey(index, key, ref);
}

}  // namespace catalog
