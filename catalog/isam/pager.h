// File access of one open fileblock: headers held in memory, a bounded cache of decoded index pages,
// record slots, and the operation bracket that makes each store operation all-or-nothing.
//
// Every change made between BeginOp and CommitOp first records the old image of what it touches
// (header, page, record slot). CommitOp then makes the operation durable: in save mode the old images
// go to the journal in the dialog file, which is synced before the data and index files are
// written and synced, and the journal is emptied (cut to one byte, synced) last; outside save mode
// the data file's OpenFlag is set on disk before the first change and pages are written back lazily.
// AbortOp puts every old image back, in memory and, where the files were already written, on disk.
// After a failure that cannot be undone the pager is broken and refuses further work.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "catalog/isam/format.h"
#include "platform/env.h"

namespace isam {

// The headers of a fileblock's files, as an open reads and checks them (1-based per index).
struct FileHeaders {
  DataHeader data;
  std::vector<KeyHeader> keys;
  std::vector<int> key_lens;
  std::vector<uint64_t> offsets;  // KeyOffset(k)
};

// Reads the data header and the key headers of row 0, deriving each key length: 0, 10070 (data
// header unreadable), 10060 (more than 100 indexes), 10010 (record length below 21, or a key
// header missing), or the key length checks' codes.
int ReadFileHeaders(platform::File* dat, platform::File* ix, FileHeaders* h);

// True when the dialog file's bytes in content (the journal from offset 1) hold a journal to
// replay, or one that cannot be read.
bool JournalPending(const std::vector<uint8_t>& content, const FileHeaders& h);

// Recovery at open, for the dialog file's bytes in content (the journal from offset 1): a pending
// journal's images go back into the data and index files, both files are cut to what the restored
// headers describe and synced, and *h is read again; then the journal is emptied. The files are
// as they were before the operation the journal guarded. A journal that guards nothing (see
// ReadJournal) is only emptied. 10010 when the journal cannot be read (the data file is whole and
// the index is rebuilt from it), 10180 when the files cannot be written. The dialog file is cut
// back to journal_offset: 1, or the end of a network area that stays.
int RecoverJournal(platform::File* dat, platform::File* ix, platform::File* dia,
                   const std::vector<uint8_t>& content, FileHeaders* h,
                   uint64_t journal_offset = 1);

struct PagerOptions {
  bool save_mode = true;
  bool read_only = false;
  // Where the journal starts in the dialog file: 1, or after the network area when the dialog
  // file also carries one.
  uint64_t journal_offset = 1;
  size_t cache_bytes = 1 << 20;
};

class Pager {
 public:
  // Takes the opened data and index files (and the dialog file in save mode, else null) with their
  // headers, already checked by the caller.
  Pager(std::unique_ptr<platform::File> dat, std::unique_ptr<platform::File> ix,
        std::unique_ptr<platform::File> dia, const DataHeader& data_header,
        std::vector<KeyHeader> key_headers, std::vector<int> key_lens, PagerOptions options);
  ~Pager();
  Pager(const Pager&) = delete;
  Pager& operator=(const Pager&) = delete;

  int key_count() const { return data_header_.key_count; }
  int key_len(int k) const { return key_lens_[k]; }
  int32_t record_length() const { return data_header_.record_length; }
  const DataHeader& data_header() const { return data_header_; }
  const KeyHeader& key_header(int k) const { return key_headers_[k]; }
  bool save_mode() const { return options_.save_mode; }
  bool read_only() const { return options_.read_only; }
  bool broken() const { return broken_; }
  // Changes to index k since opening; cursors compare it to know whether their path still holds.
  uint64_t version(int k) const { return versions_[k]; }
  size_t cached_pages() const { return cache_.size(); }
  // Bytes the cached pages take in memory (their items, and each entry's share of the map, the
  // LRU list and the allocator), the measure kept within the page buffer at the end of every
  // operation.
  size_t cache_bytes_used() const { return cache_used_; }
  // Pages dropped from the cache since opening: a page pointer taken from GetPage stays valid for as
  // long as this count and the index's version stay the same.
  uint64_t evictions() const { return evictions_; }

  // Page p of index k, read through the cache. 0, or 10070 (read failure) / 10170 (not a page).
  // The pointer stays valid until the current operation ends (EndRead, CommitOp or AbortOp).
  int GetPage(int k, int32_t p, const Page** page);
  // The chain link held by free page p of index k; false when p is cached as a page in use or
  // cannot be read.
  bool ReadFreeLink(int k, int32_t p, int32_t* link);
  // The slot bytes of record n (record_length bytes) as the current operation sees them.
  int ReadSlot(int32_t n, std::vector<uint8_t>* out);
  // The data file's length in bytes; false when it cannot be read.
  bool DataFileSize(uint64_t* size) { return dat_->Size(size).ok(); }
  // Ends a reading operation: lets the cache shrink back to its bound.
  void EndRead() { Trim(); }

  // --- changing operations -------------------------------------------------------------------------
  void BeginOp();
  int MutablePage(int k, int32_t p, Page** page);
  DataHeader* MutableDataHeader();
  KeyHeader* MutableKeyHeader(int k);
  // A fresh empty page of index k from its free chain or by growth (10170 on a bad chain link).
  int AllocatePage(int k, int32_t* p, Page** page);
  // Returns page p of index k to its free chain.
  int FreePage(int k, int32_t p);
  // A record slot from the free chain or by growth (10170 on a bad link).
  int AllocateSlot(int32_t* n);
  // Replaces the bytes of slot n (record_length bytes).
  int WriteSlot(int32_t n, const std::vector<uint8_t>& bytes);
  // Returns slot n to the free chain; its other bytes stay.
  int FreeSlot(int32_t n);
  // Makes the operation durable. On failure everything is undone and the result is 10001 (save
  // mode) or 10075, or 10180 when even the undo failed (the pager is then broken).
  int CommitOp();
  // Undoes the operation; returns cause, or 10180 when the undo could not be written.
  int AbortOp(int cause);

  // Writes every pending page and header back with OpenFlag 0 and syncs (a clean close).
  int Flush();

  // Releases the files (and with them every lock this open held). The pager is unusable after.
  int CloseFiles();

  // The parts (0 the data header, k index k) the last committed operation changed.
  const std::vector<bool>& last_changed() const { return last_changed_; }
  // Forgets what another station changed: re-reads the data header (part 0) and, for each flagged
  // index, its key header, dropping its cached pages. 10070 when a header cannot be read.
  int Refresh(const std::vector<bool>& parts);

  // On a network in save mode: whether the dialog file holds a journal after the network area.
  // Seen while this station holds a lock, it is the journal of a station that died inside a
  // change (a live one holds the write lock until its journal is emptied).
  bool JournalLeft();
  // Under the write lock: replays such a journal, so the files are as they were before the dead
  // station's change, and forgets every cached header and page. 10180 when it cannot be replayed.
  int RecoverLeftJournal();

 private:
  struct Entry {
    bool free = false;      // a free page slot: only link is meaningful
    int32_t link = kNoLink;
    Page page;
    bool dirty = false;
    std::list<uint64_t>::iterator lru;
    size_t charged = 0;  // bytes counted in cache_used_
  };
  // What a cached page costs besides its items: the map node with its link and hash, the LRU
  // list node, and the allocator's headers of the three blocks.
  static constexpr size_t kEntryOverhead = sizeof(std::pair<const uint64_t, Entry>) + 16 +
                                           sizeof(uint64_t) + 2 * sizeof(void*) + 3 * 16;
  // What a page or slot was before the current operation changed it.
  struct PreImage {
    enum class State { kNew, kFree, kPage, kSlot } state = State::kNew;
    bool was_dirty = false;
    int k = 0;
    int32_t number = 0;
    int32_t link = kNoLink;
    Page page;
    std::vector<uint8_t> bytes;
  };

  static uint64_t CacheKey(int k, int32_t p) { return (uint64_t(uint32_t(k)) << 32) | uint32_t(p); }
  uint64_t RowLength() const { return row_length_; }
  uint64_t PageOffset(int k, int32_t p) const { return uint64_t(p) * row_length_ + key_offsets_[k]; }
  int LoadEntry(int k, int32_t p, bool expect_free, Entry** entry);
  void Touch(Entry* e);
  // Counts e's bytes anew in cache_used_.
  void Charge(Entry* e);
  // Drops a cached page, clean or not, uncounting it.
  void Drop(std::unordered_map<uint64_t, Entry>::iterator it);
  // Empties a page, with room for a full page's items and the one an insert adds before a split,
  // so that the items never move while the page is cached.
  static void MakeRoomForItems(Page* page);
  void Trim();
  void NotePageChange(int k, int32_t p, Entry* e);
  std::span<PreImage> PageImages() { return {page_images_.data(), page_image_count_}; }
  std::span<const PreImage> PageImages() const { return {page_images_.data(), page_image_count_}; }
  PreImage* FindPageImage(int k, int32_t p);
  PreImage& NewPageImage(int k, int32_t p);
  int WritePageEntry(int k, int32_t p, const Entry& e);
  int ReadRawSlot(int32_t n, std::vector<uint8_t>* out);
  int WriteDataHeader(const DataHeader& h);
  int WriteKeyHeader(int k, const KeyHeader& h);
  int EnsureRows(int32_t rows);
  int32_t rows_needed() const;
  int WriteOpToFiles();
  int RestoreOnDisk();
  void RestoreInMemory();
  void EndOp();
  std::vector<uint8_t> EncodeJournal() const;

  std::unique_ptr<platform::File> dat_, ix_, dia_;
  DataHeader data_header_;
  std::vector<KeyHeader> key_headers_;  // 1-based
  std::vector<int> key_lens_;           // 1-based
  std::vector<uint64_t> key_offsets_;   // 1-based
  std::vector<uint64_t> versions_;      // 1-based
  uint64_t row_length_ = 0;
  int32_t rows_on_disk_ = 1;
  PagerOptions options_;
  bool broken_ = false;
  bool open_flag_on_disk_ = false;
  bool headers_dirty_ = false;  // speed mode: headers differ from the file

  std::unordered_map<uint64_t, Entry> cache_;
  std::list<uint64_t> lru_;  // front = most recent
  size_t cache_used_ = 0;
  std::vector<uint8_t> scratch_;  // one page slot of bytes for reading and writing
  uint64_t evictions_ = 0;

  // The current operation.
  bool in_op_ = false;
  bool data_header_saved_ = false;
  DataHeader data_header_before_;
  std::vector<bool> key_header_saved_;
  std::vector<KeyHeader> key_headers_before_;
  std::vector<PreImage> page_images_;  // the first page_image_count_ belong to this operation
  size_t page_image_count_ = 0;
  std::vector<PreImage> slot_images_;
  std::unordered_map<int32_t, size_t> slot_image_index_;
  std::unordered_map<int32_t, std::vector<uint8_t>> pending_slots_;
  std::vector<int32_t> pending_order_;
  std::vector<bool> last_changed_;
  bool files_touched_ = false;  // the operation already wrote to the data or index file
  bool journal_written_ = false;
};

}  // namespace isam
