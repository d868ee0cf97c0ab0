// The catalog store's record operations, and the catalog's windows and messages at start-up and
// exit.
#include "catalog/catalog_store.h"

#include <algorithm>

#include "catalog/isam/format.h"

#include "catalog/isam/errors.h"
#include "platform/path.h"
#include "ui/boxes.h"
#include "ui/raw_window.h"
#include "ui/toolkit/colors.h"
#include "ui/toolkit/toolkit.h"

namespace catalog {
namespace {

constexpr uint8_t kWindowAttr = 0x70;

// The rebuild window: the line of what is being done and three counters.
class RebuildWindow {
 public:
  RebuildWindow()
      : window_(ui::OpenRawWindow(ui::Rect{15, 10, 66, 13},
                                  {.scheme = ui::kGreySunken, .text_attr = kWindowAttr})) {
    window_->WriteCentered(1, "Rebuilding database index...  Please wait.", kWindowAttr);
    window_->Write(2, 17, "Working on Key #: ", kWindowAttr);
    window_->Write(3, 17, "Records Read    : ", kWindowAttr);
    window_->Write(4, 17, "Records Written : ", kWindowAttr);
    window_->Draw();
    ui::Refresh();
  }

  isam::ProgressFn Progress() {
    return [this](int index, int32_t read, int32_t written) {
      if (!window_->visible()) return;
      window_->Write(2, 35, RightAligned(index), kWindowAttr);
      window_->Write(3, 35, RightAligned(read), kWindowAttr);
      window_->Write(4, 35, RightAligned(written), kWindowAttr);
      ui::Refresh();
    };
  }

 private:
  static std::string RightAligned(int64_t n) {
    std::string text = std::to_string(n);
    return std::string(text.size() < 9 ? 9 - text.size() : 0, ' ') + text;
  }
  std::unique_ptr<ui::Window> window_;
};

// A rebuild in progress holds this byte of the data file it starts from locked; the lock stays
// with the file when the store renames it to TARVOLIN.SAV. So another program finding a SAV file
// can tell a rebuild running now from one a kill interrupted. The store's own locks are all in
// the dialog file, and no record reaches this far.
constexpr uint64_t kRebuildMarkOffset = uint64_t{0x7FFFFFFF} << 32;

class RebuildMark {
 public:
  RebuildMark(platform::Env* env, const std::string& dir) {
    for (const char* name : {"TARVOLIN.DAT", "TARVOLIN.SAV"}) {
      if (!env->FileExists(dir + name)) continue;
      if (env->OpenFile(dir + name, platform::OpenMode::kReadWrite, &file_).ok()) {
        platform::Status locked = file_->Lock(kRebuildMarkOffset, 1, platform::LockKind::kExclusive);
        (void)locked;  // without the mark the rebuild still runs; only the warning to others is lost
      }
      return;
    }
  }

 private:
  std::unique_ptr<platform::File> file_;
};

bool RebuildRunsElsewhere(platform::Env* env, const std::string& sav_path) {
  std::unique_ptr<platform::File> file;
  if (!env->OpenFile(sav_path, platform::OpenMode::kReadWrite, &file).ok()) return false;
  if (!file->Lock(kRebuildMarkOffset, 1, platform::LockKind::kExclusive).ok()) return true;
  platform::Status unlocked = file->Unlock(kRebuildMarkOffset, 1);
  (void)unlocked;  // closing the file releases it as well
  return false;
}

// Records in use in a data file, counted slot by slot with the record length of its own header;
// -1 when it is no readable data file.
int64_t RecordsInUse(platform::Env* env, const std::string& path) {
  std::unique_ptr<platform::File> file;
  uint64_t size = 0;
  uint8_t header[isam::kDataHeaderSize];
  size_t got = 0;
  if (!env->OpenFile(path, platform::OpenMode::kRead, &file).ok() || !file->Size(&size).ok() ||
      !file->Read(0, header, sizeof header, &got).ok() || got != sizeof header) {
    return -1;
  }
  const int32_t length = isam::Get32(header + 12);
  if (length < static_cast<int32_t>(isam::kDataHeaderSize) || static_cast<uint64_t>(length) > size) {
    return -1;
  }
  int64_t in_use = 0;
  for (uint64_t at = static_cast<uint64_t>(length); at + length <= size; at += length) {
    uint8_t first[4];
    if (!file->Read(at, first, sizeof first, &got).ok() || got != sizeof first) return -1;
    if (isam::Get32(first) == 0) ++in_use;
  }
  return in_use;
}

std::unique_ptr<CatalogFile> RebuildIndex(isam::Store* store, const std::string& home,
                                          const CatalogOptions& options) {
  std::unique_ptr<CatalogFile> catalog;
  isam::IsamStatus s;
  {
    RebuildMark mark(store->env(), platform::AddTrailingSeparator(home));
    RebuildWindow window;
    s = CatalogFile::RebuildIndex(store, home, options, window.Progress(), &catalog);
  }
  if (!s.ok()) {
    ShowIsamError(s.code());
    return nullptr;
  }
  return catalog;
}

// A rebuild was interrupted (TARVOLIN.SAV stands, with or without TARVOLIN.DAT beside it) and none
// runs now: on the user's word it is finished from whichever file holds every record. The store
// copies the old data file to TARVOLIN.TMP and renames that into place only when it is whole, so a
// data file beside SAV is either the finished copy (as many records) or an empty one made beside
// it; the other of the two goes.
std::unique_ptr<CatalogFile> FinishInterruptedRebuild(isam::Store* store, const std::string& home,
                                                      const CatalogOptions& options,
                                                      std::string* unavailable) {
  platform::Env* env = store->env();
  std::string dir = platform::AddTrailingSeparator(home);
  *unavailable = "an interrupted rebuild of the catalog was not finished";
  if (ui::QuestionBox(" Error ",
                      "A rebuild of the database was interrupted.  Finish it now?", "&Yes",
                      "&No") != 1) {
    return nullptr;
  }
  const std::string dat = dir + "TARVOLIN.DAT";
  const std::string sav = dir + "TARVOLIN.SAV";
  if (env->FileExists(dat)) {
    int64_t in_dat = RecordsInUse(env, dat);
    const std::string& spare = in_dat >= 0 && in_dat >= RecordsInUse(env, sav) ? sav : dat;
    if (!env->DeleteFile(spare).ok()) {
      ui::MessageBox(" Error! ", "Could not erase the file " + spare + ".");
      return nullptr;
    }
  }
  std::unique_ptr<CatalogFile> catalog = RebuildIndex(store, home, options);
  if (!catalog) ui::MessageBox(" Error! ", "The database index could not be rebuilt!");
  return catalog;
}

std::unique_ptr<CatalogFile> OpenWithRebuildOffer(isam::Store* store, const std::string& home,
                                                  const CatalogOptions& options,
                                                  std::string* unavailable) {
  std::unique_ptr<CatalogFile> catalog;
  isam::IsamStatus s = CatalogFile::Open(store, home, options, &catalog);
  if (s.ok()) return catalog;
  std::string question;
  if (s.code() == isam::kErrNeedsReindex) {
    question = "The database index is missing.  Rebuild it?";
  } else if (s.code() == isam::kErrMaxKeyLen) {
    question =
        "The maximum length of an index key has changed.  The index must be rebuilt.  Rebuild it?";
  } else {
    ShowIsamError(s.code());
    // The only lock an open takes is the share lock: failing it means another program has the
    // catalog open in a way that excludes this one.
    if (s.code() == isam::kErrAccess) {
      *unavailable = "the catalog is held by another program";
      ui::MessageBox(" Information ",
                     "The catalog is held by another program.  Tarvolin goes on without it: "
                     "images can be made, but they are not added to the catalog.");
    } else {
      *unavailable = "the catalog could not be opened (Isam Error # " +
                     std::to_string(s.code()) + ")";
    }
    return nullptr;
  }
  *unavailable = "its index must be rebuilt";
  if (ui::QuestionBox(" Error ", question, "&Yes", "&No") != 1) return nullptr;
  catalog = RebuildIndex(store, home, options);
  if (!catalog) ui::MessageBox(" Error! ", "The database index could not be rebuilt!");
  return catalog;
}

}  // namespace

// --- the record operations -------------------------------------------------------------------------

CatalogStore::CatalogStore(std::unique_ptr<CatalogFile> file)
    : RecordBuffer(kRecordLength, 0),
      SavedCopy(kRecordLength, 0),
      file_(std::move(file)),
      error_hook_(ReportFailure) {}

void CatalogStore::Failed(int code) {
  // Ends and misses are the caller's to handle. A failure met while the hook follows up an
  // earlier one is shown, but what it would have followed up with is not chased further.
  if (isam::ErrorClass(code) == 1 || !error_hook_ || failure_depth_ >= 2) return;
  ++failure_depth_;
  error_hook_(*this, code);
  --failure_depth_;
}

void ReportFailure(CatalogStore& store, int code) {
  if (code == isam::kErrDeletedByOther) {
    ui::MessageBox(" Error! ", "Record has been deleted by another user!");
    store.GoToFirst();
  } else if (code == isam::kErrModifiedByOther) {
    ui::MessageBox(" Error! ", "Record has been modified by another user!");
    if (!store.ReadCurrent()) store.GoToFirst();
  } else {
    ui::MessageBox(" Error! ", "An unknown hard error has occurred!  Error=" + std::to_string(code));
    ShowIsamError(code);
  }
}

void CatalogStore::ClearBuffers() {
  RecordBuffer.assign(kRecordLength, 0);
  SavedCopy.assign(kRecordLength, 0);
}

bool CatalogStore::ReadFound(isam::IsamStatus status, const std::string& key, int32_t ref) {
  if (!status.ok()) {
    Failed(status.code());
    return false;
  }
  CurrentKey = key;
  CurrentRef = ref;
  return ReadCurrent();
}

bool CatalogStore::GoToFirst() {
  CurrentKey.clear();
  std::string key;
  int32_t ref = 0;
  isam::IsamStatus s = file_->SearchExact(1, CurrentKey, &key, &ref);
  if (s.code() == isam::kErrNoKeyFound) return true;
  return ReadFound(s, key, ref);
}

bool CatalogStore::GoToKey(int index, const std::string& key) {
  std::string found;
  int32_t ref = 0;
  isam::IsamStatus s = file_->SearchExact(index, key, &found, &ref);
  if (s.code() == isam::kErrNoKeyFound) return false;
  return ReadFound(s, found, ref);
}

bool CatalogStore::Step(bool forward) {
  std::string key;
  int32_t ref = 0;
  auto step = [&] { return forward ? file_->Next(1, &key, &ref) : file_->Prev(1, &key, &ref); };
  isam::IsamStatus s = step();
  // At either end the store's next call starts again from the other end.
  if (s.code() == isam::kErrNoLargerKey || s.code() == isam::kErrNoSmallerKey) s = step();
  if (s.code() == isam::kErrNoLargerKey || s.code() == isam::kErrNoSmallerKey) return false;
  return ReadFound(s, key, ref);
}

bool CatalogStore::GoToLast() {
  if (!GoToFirst()) return false;
  std::string key;
  int32_t ref = 0;
  isam::IsamStatus s;
  do {
    s = file_->Prev(1, &key, &ref);
  } while (s.ok());
  if (s.code() != isam::kErrNoSmallerKey) {
    Failed(s.code());
    return false;
  }
  s = file_->Prev(1, &key, &ref);
  if (s.code() == isam::kErrNoSmallerKey) return true;  // an empty catalog
  return ReadFound(s, key, ref);
}

bool CatalogStore::ReadCurrent() {
  isam::Record image;
  isam::IsamStatus s = file_->ReadImage(CurrentRef, &image);
  if (!s.ok()) {
    Failed(s.code());
    return false;
  }
  RecordBuffer = std::move(image);
  return true;
}

int32_t CatalogStore::Count() { return file_->Count(); }

bool CatalogStore::Add() {
  isam::IsamStatus s;
  int32_t ref = 0;
  {
    std::unique_ptr<ui::Window> wait = ui::OpenRawWindow(
        ui::Rect{15, 10, 66, 10}, {.scheme = ui::kGreySunken, .text_attr = kWindowAttr});
    wait->WriteCentered(1, "Adding record to database.  Please wait...", kWindowAttr);
    wait->Draw();
    ui::Refresh();
    s = file_->AddImage(RecordBuffer, &ref);
  }
  if (!s.ok()) {
    Failed(s.code());
    return false;
  }
  CurrentRef = ref;
  isam::Put32(RecordBuffer.data(), 0);
  SavedCopy = RecordBuffer;
  return true;
}

bool CatalogStore::Update() {
  isam::IsamStatus s = file_->UpdateImage(CurrentRef, SavedCopy, RecordBuffer);
  if (!s.ok()) {
    Failed(s.code());
    return false;
  }
  isam::Put32(RecordBuffer.data(), 0);
  SavedCopy = RecordBuffer;
  return true;
}

bool CatalogStore::Delete() {
  isam::IsamStatus s = file_->Delete(CurrentRef, RecordBuffer);
  if (!s.ok()) {
    Failed(s.code());
    return false;
  }
  return true;
}

bool CatalogStore::PositionOn(int index, const std::string& key, int32_t ref) {
  std::string found;
  int32_t found_ref = 0;
  isam::IsamStatus s = file_->FindKeyAndRef(index, key, ref, 1, &found, &found_ref);
  if (!s.ok() && s.code() != isam::kErrNoKeyAndRef) {
    Failed(s.code());
    return false;
  }
  CurrentKey = found;
  CurrentRef = found_ref;
  return true;
}

void CatalogStore::FollowInFilenameOrder() {
  std::string key;
  int32_t ref = 0;
  isam::IsamStatus ignored =
      file_->FindKeyAndRef(1, BuildKey(RecordBuffer, 1), CurrentRef, 1, &key, &ref);
  (void)ignored;
}

// --- start-up and exit -----------------------------------------------------------------------------

int64_t PageBufferBytes(int64_t largest_free_block) {
  int64_t keep = largest_free_block > 500000 + 1000000 ? 1000000 : 500000;
  return std::max<int64_t>(0, largest_free_block - keep);
}

int64_t LargestFreeBlock(platform::Env* env) {
  uint64_t available = 0;
  if (!env->AvailableMemory(&available).ok()) return kFallbackFreeBlock;
  return static_cast<int64_t>(std::min<uint64_t>(available, kPageBufferCap + 1000000));
}

std::unique_ptr<isam::Store> InitializeStore(platform::Env* env, int network_type) {
  auto window = ui::OpenRawWindow(ui::Rect{15, 10, 66, 10},
                                  {.scheme = ui::kGreySunken, .text_attr = kWindowAttr});
  window->WriteCentered(1, "Initializing database manager...  Please wait.", kWindowAttr);
  window->Draw();
  ui::Refresh();
  std::unique_ptr<isam::Store> store;
  isam::IsamStatus s =
      isam::Store::Init(env, network_type, PageBufferBytes(LargestFreeBlock(env)), &store);
  if (!s.ok()) {
    ui::MessageBox(" Error! ", "Insufficient memory for page buffer.");
    ui::Terminate(1);
  }
  return store;
}

bool CatalogNeedsConversion(platform::Env* env, const std::string& home) {
  std::string dir = platform::AddTrailingSeparator(home);
  std::string path = env->FileExists(dir + "TARVOLIN.DAT") ? dir + "TARVOLIN.DAT"
                                                            : dir + "TARVOLIN.SAV";
  std::unique_ptr<platform::File> file;
  uint8_t header[isam::kDataHeaderSize];
  size_t got = 0;
  if (!env->FileExists(path) || !env->OpenFile(path, platform::OpenMode::kRead, &file).ok() ||
      !file->Read(0, header, sizeof header, &got).ok() || got != sizeof header) {
    return false;
  }
  return isam::Get32(header + 12) == kOldRecordLength;
}

bool ConvertCatalog(isam::Store* store, const std::string& home, const CatalogOptions& options,
                    int32_t today, const std::string& version_number) {
  // A SAV left beside the data file is a stale copy and goes; without a data file it is the only
  // copy of the catalog (a conversion was interrupted) and the conversion resumes from it.
  platform::Env* env = store->env();
  std::string dir = platform::AddTrailingSeparator(home);
  if (env->FileExists(dir + "TARVOLIN.SAV") && env->FileExists(dir + "TARVOLIN.DAT")) {
    env->DeleteFile(dir + "TARVOLIN.SAV").ok();
  }
  std::unique_ptr<CatalogFile> catalog;
  isam::IsamStatus s;
  {
    RebuildWindow window;
    s = CatalogFile::Convert(store, home, options, today, window.Progress(), &catalog);
    if (!s.ok()) {
      ui::MessageBox(" Error! ", "Could not reorganize data file.");
      return false;
    }
    isam::IsamStatus closed = catalog->Close();
    if (!closed.ok()) {
      ShowIsamError(closed.code());
      ui::MessageBox(" Error! ", "The file " + platform::AddTrailingSeparator(home) +
                                     "TARVOLIN.DAT could not be closed.");
      return true;
    }
    ui::MessageBox(" Information ",
                   "Database has been converted to version " + version_number + " successfully!");
  }
  return true;
}

CatalogOptions CatalogOptionsFor(const config::Settings& settings) {
  CatalogOptions options;
  options.save_mode = settings.UseSaveMode;
  options.network = settings.NetworkType != config::kNoNet;
  return options;
}

bool ConvertOldVersionCatalog(const config::SettingsFile& settings_file, isam::Store* store,
                              const std::string& home, const CatalogOptions& options,
                              int32_t today, const std::string& version_number) {
  std::string ini_version;
  if (!config::ReadIniVersion(settings_file, &ini_version) ||
      (ini_version != "1.00" && ini_version != "1.01")) {
    return false;
  }
  if (CatalogNeedsConversion(store->env(), home) &&
      !ConvertCatalog(store, home, options, today, version_number)) {
    ui::MessageBox(" Error! ",
                   "Since the database could not be reorganized, Tarvolin cannot continue.");
    ui::Terminate(1);
  }
  return true;
}

namespace {

std::unique_ptr<CatalogFile> OpenOrCreateFile(isam::Store* store, const std::string& home,
                                              const CatalogOptions& options,
                                              std::string* unavailable) {
  platform::Env* env = store->env();
  std::string dir = platform::AddTrailingSeparator(home);
  std::string data_path = dir + "TARVOLIN.DAT";
  std::string sav_path = dir + "TARVOLIN.SAV";
  if (env->FileExists(sav_path)) {
    if (RebuildRunsElsewhere(env, sav_path)) {
      ui::MessageBox(" Error! ",
                     "The database is currently being rebuilt by another user.  Please try again later.");
      *unavailable = "the catalog is being rebuilt by another user";
      return nullptr;
    }
    return FinishInterruptedRebuild(store, home, options, unavailable);
  }
  if (env->FileExists(data_path)) return OpenWithRebuildOffer(store, home, options, unavailable);
  isam::IsamStatus s = CatalogFile::Create(store, home);
  std::unique_ptr<CatalogFile> catalog;
  if (s.ok()) s = CatalogFile::Open(store, home, options, &catalog);
  if (!s.ok()) {
    ui::MessageBox(" Error! ", "The file " + data_path + " could not be created.");
    *unavailable = "the catalog file could not be created";
    return nullptr;
  }
  return catalog;
}

}  // namespace

std::unique_ptr<CatalogStore> OpenCatalog(isam::Store* store, const std::string& home,
                                          const CatalogOptions& options,
                                          std::string* unavailable) {
  std::string reason;
  std::unique_ptr<CatalogFile> file = OpenOrCreateFile(store, home, options, &reason);
  if (unavailable != nullptr) *unavailable = file ? std::string() : reason;
  if (!file) return nullptr;
  auto catalog = std::make_unique<CatalogStore>(std::move(file));
  catalog->GoToFirst();
  return catalog;
}

void CloseCatalog(std::unique_ptr<CatalogStore> store, const std::string& home) {
  if (!store) return;
  std::unique_ptr<CatalogFile> catalog = store->ReleaseFile();
  isam::IsamStatus s = catalog->Close();  // retried while another station holds a lock
  if (!s.ok()) {
    ShowIsamError(s.code());
    ui::MessageBox(" Error! ", "The file " + platform::AddTrailingSeparator(home) +
                                   "TARVOLIN.DAT could not be closed.");
  }
}

void ShowIsamError(int code) {
  ui::MessageBox(" Isam Error # " + std::to_string(code) + " ", isam::ErrorMessage(code));
}

}  // namespace catalog
