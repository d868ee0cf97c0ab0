// The catalog in the running program: the one CatalogStore of the run with its record buffers and
// position, the record operations every window uses (each showing its own failures), and the
// store's life around it: set up at start-up, an old catalog converted, the catalog opened
// (created when missing, its index rebuilt when the user agrees) and closed at exit.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "catalog/catalog_file.h"
#include "catalog/isam/fileblock.h"
#include "config/settings.h"
#include "config/settings_file.h"
#include "platform/env.h"

namespace catalog {

// The catalog's store object: the open fileblock, the record the windows show and edit, the copy
// of it as last read or saved, and the position in the index being walked. Every operation shows
// its own failures (through the error hook) and returns success.
class CatalogStore {
 public:
  // Runs after an operation failed with code; never after a success, and never for the ends
  // and misses of ErrorClass 1. The default is ReportFailure.
  using ErrorHook = std::function<void(CatalogStore& store, int code)>;

  explicit CatalogStore(std::unique_ptr<CatalogFile> file);

  CatalogFile& file() { return *file_; }
  // Gives the fileblock back (to close it); the store must not be used afterwards.
  std::unique_ptr<CatalogFile> ReleaseFile() { return std::move(file_); }
  void SetErrorHook(ErrorHook hook) { error_hook_ = std::move(hook); }

  // The current record (662 bytes), which every window shows and edits.
  isam::Record RecordBuffer;
  // The current record as it was last read or saved: the base for noticing changes, and the image
  // "as read" that update and delete hand to the store.
  isam::Record SavedCopy;
  // The position in the index being walked: its key and record number.
  std::string CurrentKey;
  int32_t CurrentRef = 0;

  // CurrentKey := the first key of index 1, whose record is read. An empty catalog is no error
  // and leaves RecordBuffer as it was.
  bool GoToFirst();
  // The first entry of index 1-7 whose key is not smaller than key, read into RecordBuffer.
  // Failure without a message when there is none.
  bool GoToKey(int index, const std::string& key);
  // The next (forward) or previous entry of index 1, wrapping around at either end.
  bool Step(bool forward);
  // The last entry of index 1.
  bool GoToLast();
  // Reads record CurrentRef into RecordBuffer.
  bool ReadCurrent();
  // Records in use.
  int32_t Count();
  // Stores RecordBuffer as a new record under the one-line "please wait" window; CurrentRef gets
  // its number and SavedCopy the image stored.
  bool Add();
  // Replaces record CurrentRef, read as SavedCopy, with RecordBuffer; SavedCopy then follows.
  bool Update();
  // Deletes record CurrentRef, read as RecordBuffer.
  bool Delete();
  // SavedCopy := RecordBuffer.
  void TakeCopy() { SavedCopy = RecordBuffer; }
  // Positions index on the entry (key, ref), or the next one when that is gone; false when there
  // is none at or after it.
  bool PositionOn(int index, const std::string& key, int32_t ref);

  // Puts the walk of index 1 (next, previous) on RecordBuffer's record CurrentRef, after a list
  // over another index chose it; CurrentKey stays as it is.
  void FollowInFilenameOrder();

  // RecordBuffer as fields, and fields written back into it (see ApplyRecord).
  CatalogRecord Current() const { return DecodeRecord(RecordBuffer); }
  void SetCurrent(const CatalogRecord& record) { ApplyRecord(record, &RecordBuffer); }
  // RecordBuffer and SavedCopy cleared to zero bytes.
  void ClearBuffers();

  // Runs the error hook for a failed operation.
  void Failed(int code);

 private:
  int failure_depth_ = 0;
  bool ReadFound(isam::IsamStatus status, const std::string& key, int32_t ref);

  std::unique_ptr<CatalogFile> file_;
  ErrorHook error_hook_;
};

// The error hook of the running program. A record another station deleted: " Error! " "Record has
// been deleted by another user!", then the first record. One another station changed: "Record has
// been modified by another user!", then that station's version read into RecordBuffer (the first
// record when it cannot be read). Anything else: "An unknown hard error has occurred!  Error="
// with the code, then the ISAM error box for it.
void ReportFailure(CatalogStore& store, int code);

// The page buffer the store gets: the largest free block of memory less what the rest of the
// program keeps free.
int64_t PageBufferBytes(int64_t largest_free_block);

// The largest free block, on a host where memory is not one pool: what the process could still
// take (the host's available memory within the process's limits), but no more than the page
// buffer has use for (kPageBufferCap: the index pages of a catalog of 100,000 records take about
// 45 MB) plus what is kept free; kFallbackFreeBlock when the host cannot say.
inline constexpr int64_t kPageBufferCap = int64_t{64} << 20;
inline constexpr int64_t kFallbackFreeBlock = int64_t{8} << 20;
int64_t LargestFreeBlock(platform::Env* env);

// Shows "Initializing database manager...  Please wait." while the store is set up; a failure shows
// " Error! " / "Insufficient memory for page buffer." and ends the program (Terminate(1)).
std::unique_ptr<isam::Store> InitializeStore(platform::Env* env, int network_type);

// True when the catalog's data file in home (TARVOLIN.DAT, or the TARVOLIN.SAV an interrupted
// conversion left alone) holds records of the old 658-byte layout by its own header: only such a
// file is converted, whatever the settings file's version says.
bool CatalogNeedsConversion(platform::Env* env, const std::string& home);

// Converts a catalog of the old record layout in home (INIVersion "1.00" or "1.01") under the
// rebuild window; every record gets today as its date added. True on success, after the
// " Information " box naming version_number.
bool ConvertCatalog(isam::Store* store, const std::string& home, const CatalogOptions& options,
                    int32_t today, const std::string& version_number);

// The options the settings ask the catalog to be opened with (UseSaveMode, NetworkType).
CatalogOptions CatalogOptionsFor(const config::Settings& settings);

// What start-up and the Upgrade Program do before they open the catalog in home: when the settings
// file names version "1.00" or "1.01" and the data file still has the old record layout, it is
// converted (ConvertCatalog); one that cannot be converted shows " Error! " "Since the database
// could not be reorganized, Tarvolin cannot continue." and ends the program (Terminate(1)). Only
// the data file's own header decides: a run killed after an earlier conversion leaves the old
// version named over a converted catalog. True when the settings file names one of those versions.
bool ConvertOldVersionCatalog(const config::SettingsFile& settings_file, isam::Store* store,
                              const std::string& home, const CatalogOptions& options,
                              int32_t today, const std::string& version_number);

// Opens the catalog in home, creating it when TARVOLIN.DAT is missing and offering to rebuild a
// missing or outgrown index, and goes to its first record. Null when the catalog cannot be used:
// the reason was shown, and *unavailable (when given) says it in a few plain words ("the catalog
// is held by another program"), for the operations that find no catalog later.
std::unique_ptr<CatalogStore> OpenCatalog(isam::Store* store, const std::string& home,
                                          const CatalogOptions& options,
                                          std::string* unavailable = nullptr);

// Closes the catalog at exit, retrying while another station holds a lock; failures are shown.
void CloseCatalog(std::unique_ptr<CatalogStore> catalog, const std::string& home);

// " Isam Error # <code> " with the store's message for code.
void ShowIsamError(int code);

}  // namespace catalog
