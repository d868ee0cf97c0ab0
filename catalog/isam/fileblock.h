// The ISAM store as the catalog uses it: a fileblock is one data file of fixed-length records plus
// an index file of B-trees over keys built from those records. Store creates, opens, rebuilds and
// reorganizes fileblocks; Fileblock adds, changes, deletes, reads and finds records.
//
// Every changing operation stores the record and all its keys, or nothing. In save mode each one is
// journalled in the dialog file and committed (synced) before it returns; outside save mode changes
// reach the disk lazily and the data file's OpenFlag marks the fileblock as open for change until a
// clean close, so that a crash shows as 10010 and calls for a rebuild.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "catalog/isam/btree.h"
#include "catalog/isam/errors.h"
#include "catalog/isam/format.h"
#include "catalog/isam/net.h"
#include "catalog/isam/pager.h"
#include "platform/env.h"

namespace isam {

using Record = std::vector<uint8_t>;

struct IndexSpec {
  int key_length = 0;
  bool allow_duplicates = true;
};

struct FileblockSpec {
  int32_t record_length = 0;
  std::vector<IndexSpec> indexes;  // index k is indexes[k - 1]
};

// The key of a record for index k (1-based); the store cuts it to the index's key length.
using KeyBuilder = std::function<std::string(const Record& record, int k)>;
// Called after each record of a rebuild pass: index (0 for the data pass), records read, written.
using ProgressFn = std::function<void(int index, int32_t read, int32_t written)>;
// What is wrong with a record in use by its own layout (for Verify), "" when nothing.
using RecordCheck = std::function<std::string(const Record& record)>;
// Turns an old record image into a new one; false skips the record (a free slot).
using ConvertFn = std::function<bool(const Record& old_image, Record* new_image)>;

struct OpenOptions {
  bool read_only = false;
  bool all_read_only = false;
  bool save_mode = true;
  bool network = false;
  bool store_empty_keys = true;
  KeyBuilder build_key;
  RecordCheck check_record;
  // The record length the caller's records have; 0 takes the data file's. A data file of another
  // record length is refused (10170) rather than read with the wrong slots.
  int32_t record_length = 0;
};

// What Verify found: a summary, and the first problems in words.
struct VerifyReport {
  bool sound = true;
  int32_t records = 0;
  int32_t free_slots = 0;
  std::vector<int32_t> entries;  // per index, 1-based
  std::vector<std::string> problems;
};

class Fileblock;

class Store {
 public:
  // InitStore: network type 0 (none), 1 (NetWare) or 2 (MS-Net); a page buffer of that many bytes
  // (negative as 0). 10000 when the buffer cannot hold the pages of one operation, 10310 for an
  // unknown network type. Both network types lock through the host's byte-range locks.
  static IsamStatus Init(platform::Env* env, int network_type, int64_t page_buffer_bytes,
                         std::unique_ptr<Store>* store);

  platform::Env* env() const { return env_; }
  int network_type() const { return network_type_; }

  // Creates empty DAT and IX files for name (a path without extension), deleting old DAT, IX and
  // DIA files first. 10020 record length below 21, 10050 more than 100 indexes, 10055 a key length
  // outside 1-30, 9500 + DOS error when a file cannot be written, 10140 while the old fileblock is
  // open or a rebuild runs from its SAV.
  IsamStatus CreateFileblock(const std::string& name, const FileblockSpec& shape);
  // Opens name's fileblock, replaying a journal left in its dialog file. 9903 no data file; 10010
  // the data file is marked open (a crash outside save mode), the index is missing, or a journal
  // cannot be read (the data file is whole: a rebuild keeps every record); 10060 more than 100
  // indexes; 10120/10121/10122 an index header that does not fit; 10170 a record length other
  // than options.record_length, or a data file shorter than its header says; 10180 a journal
  // that cannot be written back; 10430 a pending journal on a read-only open; 10140 when the
  // sharing modes clash (opened outside network mode elsewhere, or opened elsewhere while this
  // open is outside network mode). In network mode also 10355 (open serialisation byte locked),
  // 10480 (the host does not enforce locks), 10306 (50 stations open), 10360 (a journal while
  // others are open).
  IsamStatus OpenFileblock(const std::string& name, const OpenOptions& options,
                           std::unique_ptr<Fileblock>* fileblock);
  // Copies every record in use into a fresh data file (the old one kept as SAV meanwhile), builds
  // every index from them and opens the result. 10465 when SAV and DAT both exist, 10410 when
  // neither does; with SAV alone an interrupted run starts over from it. The fileblock is held
  // exclusively throughout: 10140 while anyone has it open (or another rebuild runs), and 10215,
  // with every file left as it was, when the old data file is not one of this record length.
  IsamStatus RebuildFileblock(const std::string& name, const FileblockSpec& shape,
                              const OpenOptions& options, const ProgressFn& progress,
                              std::unique_ptr<Fileblock>* fileblock);
  // As RebuildFileblock, reading records of old_record_length and passing each through convert.
  IsamStatus ReorganizeFileblock(const std::string& name, const FileblockSpec& shape,
                                 int32_t old_record_length, const ConvertFn& convert,
                                 const OpenOptions& options, const ProgressFn& progress,
                                 std::unique_ptr<Fileblock>* fileblock);

 private:
  // OpenFileblock with the data file already open and its share-mode byte locked as the options
  // ask.
  IsamStatus OpenWithDataFile(const std::string& name, const OpenOptions& options,
                              std::unique_ptr<platform::File> dat,
                              std::unique_ptr<Fileblock>* fileblock);
  Store(platform::Env* env, int network_type, size_t cache_bytes)
      : env_(env), network_type_(network_type), cache_bytes_(cache_bytes) {}
  IsamStatus Restructure(const std::string& name, const FileblockSpec& shape,
                         int32_t old_record_length, const ConvertFn* convert,
                         const OpenOptions& options, const ProgressFn& progress,
                         std::unique_ptr<Fileblock>* fileblock);

  platform::Env* env_;
  int network_type_;
  size_t cache_bytes_;
};

class Fileblock {
 public:
  ~Fileblock();
  Fileblock(const Fileblock&) = delete;
  Fileblock& operator=(const Fileblock&) = delete;

  // Writes the headers back (OpenFlag 0) and releases the files. Later calls fail with 10080.
  IsamStatus Close();

  // Stores a record (its first four bytes are the store's and are written as zero) and its key in
  // every index; *ref gets its record number.
  IsamStatus AddRecord(const Record& image, int32_t* ref);
  // Replaces record ref, rewriting only the keys that change. 8102 when the slot is free, 8101 when
  // the stored record is not as_read, 8103 when a key step failed (everything undone), 8108 when
  // there is no memory for the images compared (nothing locked or changed).
  IsamStatus UpdateRecord(int32_t ref, const Record& as_read, const Record& image);
  // Removes record ref and its keys; 8101 / 8102 / 8103 / 8108 as for UpdateRecord.
  IsamStatus DeleteRecord(int32_t ref, const Record& as_read);
  // Removes records (distinct refs, each with the image it must still have) and stores new ones, as one
  // operation: every change is made, or none. *refs (when given) gets the new records' numbers in
  // the order of additions. Codes as for DeleteRecord and AddRecord.
  IsamStatus ChangeRecords(const std::vector<std::pair<int32_t, Record>>& removals,
                           const std::vector<Record>& additions, std::vector<int32_t>* refs);
  // The image of record ref. 10130 for ref 0 or below, 10070 beyond the last slot.
  IsamStatus ReadRecord(int32_t ref, Record* image);
  // Records in use (0 when the fileblock cannot be read).
  int32_t UsedRecords();
  // Records in use, with the status of the read (10332 when another station's lock stays).
  IsamStatus CountRecords(int32_t* count);

  // The first entry of index k whose key is >= key; 10210 when there is none.
  IsamStatus SearchKey(int k, const std::string& key, std::string* found_key, int32_t* ref);
  // The entry (key, ref) itself; when it is missing the next (direction > 0) or previous one, with
  // 10270. 10250 / 10260 when there is no entry in that direction either.
  IsamStatus FindKeyAndRef(int k, const std::string& key, int32_t ref, int direction,
                           std::string* found_key, int32_t* found_ref);
  // The entry after (before) the current one of index k; 10250 (10260) at the end, after which the
  // next call starts again from the other end.
  IsamStatus NextKey(int k, std::string* key, int32_t* ref);
  IsamStatus PrevKey(int k, std::string* key, int32_t* ref);

  // Takes the read lock and keeps it across the reading operations that follow, until
  // ReleaseReadLock (locks are counted: those operations take nothing more). One attempt: 10332
  // at once while another station holds the write lock. Never hold it across a change.
  IsamStatus HoldReadLock();
  void ReleaseReadLock() { EndRead(); }

  // Checks headers, the data file's length, free chains, every record in use by check_record, and
  // every index against the records (keys equal to build_key, every record in use exactly once,
  // nothing for a free slot).
  IsamStatus Verify(VerifyReport* report);

  int key_count() const { return pager_->key_count(); }
  int key_len(int k) const { return pager_->key_len(k); }
  int32_t record_length() const { return pager_->record_length(); }
  const DataHeader& data_header() const { return pager_->data_header(); }
  const KeyHeader& key_header(int k) const { return pager_->key_header(k); }
  const Pager& pager() const { return *pager_; }

 private:
  friend class Store;
  Fileblock(std::unique_ptr<Pager> pager, std::unique_ptr<Station> station, OpenOptions options);

  int Precheck(bool changing) const;
  // Locks of the station around one operation; taking one applies what other stations changed.
  int BeginRead(uint32_t wait_ms = kReadLockWaitMs);
  void EndRead();
  int BeginWrite();
  // changed: whether a change was attempted under the lock.
  int EndWrite(int rc, bool changed = true);
  int PrecheckIndex(int k);
  Key KeyOf(const Record& record, int k) const;
  bool Indexed(const Key& key) const { return key.len > 0 || options_.store_empty_keys; }
  // Compares stored record ref, read into *stored, with as_read.
  int CheckAsRead(int32_t ref, const Record& as_read, Record* stored);
  IsamStatus Finish(int rc);
  IsamStatus Position(int rc, int k, std::string* key, int32_t* ref);

  std::unique_ptr<Pager> pager_;
  std::unique_ptr<Station> station_;
  OpenOptions options_;
  std::vector<Cursor> cursors_;  // 1-based
  bool closed_ = false;
  bool recovered_ = false;  // a dead station's change was undone under the current write lock
};

}  // namespace isam
