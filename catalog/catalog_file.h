// The catalog fileblock TARVOLIN in a home directory, as the program and the command-line tool
// reach it: open or create, convert the old layout, rebuild the index, and the record operations
// in terms of CatalogRecord. No user interface here: every call returns the store's status, and
// the windows that show those codes sit on top of this.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include "catalog/catalog_record.h"
#include "catalog/isam/fileblock.h"
#include "platform/env.h"

namespace catalog {

class ContentsIndex;

struct CatalogOptions {
  bool save_mode = true;      // UseSaveMode
  bool network = false;       // NetworkType is not NONET
  bool read_only = false;
};

class CatalogFile {
 public:
  // The fileblock name of the catalog in home (a directory, with or without a trailing separator).
  static std::string BaseName(const std::string& home);

  // Opens the catalog in home, creating empty files when TARVOLIN.DAT does not exist. 10465 when a
  // TARVOLIN.SAV stands beside TARVOLIN.DAT (a rebuild runs or was interrupted), 10410 when it
  // stands alone; otherwise the store's open codes (10010 and 10121 call for RebuildIndex).
  static isam::IsamStatus OpenOrCreate(isam::Store* store, const std::string& home,
                                       const CatalogOptions& options,
                                       std::unique_ptr<CatalogFile>* out);
  // Opens an existing catalog (9903 when there is none).
  static isam::IsamStatus Open(isam::Store* store, const std::string& home,
                               const CatalogOptions& options, std::unique_ptr<CatalogFile>* out);
  // Creates empty catalog files (replacing old ones), and empties a contents index beside them.
  static isam::IsamStatus Create(isam::Store* store, const std::string& home);
  // Rebuilds the index from the data file and opens the result.
  static isam::IsamStatus RebuildIndex(isam::Store* store, const std::string& home,
                                       const CatalogOptions& options,
                                       const isam::ProgressFn& progress,
                                       std::unique_ptr<CatalogFile>* out);
  // Converts a catalog of 658-byte records to the current layout, dating every record today.
  static isam::IsamStatus Convert(isam::Store* store, const std::string& home,
                                  const CatalogOptions& options, int32_t today,
                                  const isam::ProgressFn& progress,
                                  std::unique_ptr<CatalogFile>* out);

  ~CatalogFile();
  CatalogFile(const CatalogFile&) = delete;
  CatalogFile& operator=(const CatalogFile&) = delete;

  // Closes the fileblock (and the contents index, when open), retried as a reading operation is.
  isam::IsamStatus Close();

  // The contents index beside the catalog (contents_index.h), opened with the catalog's options on
  // first use, and created when create is set and there is none. Null when it cannot be opened;
  // *status (when given) then says why.
  ContentsIndex* Contents(bool create, isam::IsamStatus* status = nullptr);

  // On a network, a reading operation (Read, Count, Search, Next, Prev, Close) that meets another
  // station's lock is repeated after pauses of 1 to 64 ms at random, adding up to at most 768 ms;
  // then it fails with 8100. Add, Update and Delete wait only as long as the store waits for the
  // write lock and then fail with 8100.

  // Adds record (its reserved field stored as 0); *ref gets its number.
  isam::IsamStatus Add(const CatalogRecord& record, int32_t* ref);
  isam::IsamStatus AddImage(const isam::Record& image, int32_t* ref);
  // Replaces record ref, whose stored image must still be as_read, byte for byte (8101 changed,
  // 8102 deleted meanwhile).
  isam::IsamStatus Update(int32_t ref, const isam::Record& as_read, const CatalogRecord& record);
  isam::IsamStatus UpdateImage(int32_t ref, const isam::Record& as_read, const isam::Record& image);
  // Deletes record ref, then the contents index's entries of it (when there is a contents index;
  // entries it cannot remove are left stale, see contents_index.h, and never fail the delete).
  isam::IsamStatus Delete(int32_t ref, const isam::Record& as_read);
  // Reads record ref; *image (when given) gets the stored bytes, the base for Update and Delete.
  // 8102 when the slot is free.
  isam::IsamStatus Read(int32_t ref, CatalogRecord* record, isam::Record* image = nullptr);
  isam::IsamStatus ReadImage(int32_t ref, isam::Record* image);
  int32_t Count();

  // The first entry of index 1-7 at or after the key of text (upper-cased and cut as keys are).
  isam::IsamStatus Search(int index, const std::string& text, std::string* key, int32_t* ref);
  // As Search, with key already a key of the index (as BuildKey made it).
  isam::IsamStatus SearchExact(int index, const std::string& key, std::string* found,
                               int32_t* ref);
  // The entry (key, ref) of index, or the next (direction 1) or previous (-1) one with 10270.
  isam::IsamStatus FindKeyAndRef(int index, const std::string& key, int32_t ref, int direction,
                                 std::string* found, int32_t* found_ref);
  isam::IsamStatus Next(int index, std::string* key, int32_t* ref);
  isam::IsamStatus Prev(int index, std::string* key, int32_t* ref);
  isam::IsamStatus Verify(isam::VerifyReport* report) { return fileblock_->Verify(report); }

  isam::Fileblock& fileblock() { return *fileblock_; }
  platform::Env* env() const { return env_; }

 private:
  CatalogFile(isam::Store* store, const std::string& home, const CatalogOptions& options,
              std::unique_ptr<isam::Fileblock> fileblock);
  static isam::OpenOptions StoreOptions(const CatalogOptions& options);
  template <typename Call>
  isam::IsamStatus RetryReading(const Call& call);
  static isam::IsamStatus Changing(isam::IsamStatus s);

  platform::Env* env_;
  isam::Store* store_;
  std::string home_;
  CatalogOptions options_;
  std::unique_ptr<isam::Fileblock> fileblock_;
  std::unique_ptr<ContentsIndex> contents_;
  std::minstd_rand random_;
};

}  // namespace catalog
