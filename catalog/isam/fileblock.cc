// The record operations on an open fileblock: add, update, delete, read and the key walks.
#include "catalog/isam/fileblock.h"

#include <algorithm>
#include <climits>
#include <new>

namespace isam {

Fileblock::Fileblock(std::unique_ptr<Pager> pager, std::unique_ptr<Station> station,
                     OpenOptions options)
    : pager_(std::move(pager)), station_(std::move(station)), options_(std::move(options)) {
  // One cursor per index plus an unused slot 0, so cursors_[k] is index k under the 1-based
  // numbers the public calls take; with 7 indexes the vector holds 8 cursors.
  cursors_.resize(pager_->key_count() + 1);
}

Fileblock::~Fileblock() {
  // A destructor has nowhere to report a status, so the result of this close is dropped; call
  // Close explicitly to see a flush or release failure.
  if (!closed_) (void)Close();
}

IsamStatus Fileblock::Close() {
  if (closed_) return IsamStatus(kErrNotOpen);
  // The fileblock is marked closed before any step can fail. A failing flush still leaves it
  // closed, and a second Close reports 10080 rather than trying again.
  closed_ = true;
  int rc = pager_->Flush();
  int net = station_->Close();
  int files = pager_->CloseFiles();
  // All three steps run even after one fails, and the first nonzero code in the order flush,
  // station, files is returned. For example, flush 0, station 10322 and files 10075 give 10322.
  return IsamStatus(rc != 0 ? rc : (net != 0 ? net : files));
}

// The checks run in a fixed order: closed (10080), broken (10180), then, for changes only,
// read-only (10065) and a missing key builder (10470). All of them come before any lock is taken.
int Fileblock::Precheck(bool changing) const {
  if (closed_) return kErrNotOpen;
  if (pager_->broken()) return kErrRepairFailed;
  if (changing && pager_->read_only()) return kErrReadOnly;
  // A change must build every index key from the record, so without build_key it cannot start.
  if (changing && !options_.build_key) return kErrBuildKey;
  return 0;
}

Key Fileblock::KeyOf(const Record& record, int k) const {
  Key key = Key::From(options_.build_key(record, k));
  // The builder's key is cut to index k's key length. A 16-character first field stored under an
  // index of length 12 keeps "ABCDEFGHIJKL".
  key.len = std::min<uint8_t>(key.len, static_cast<uint8_t>(pager_->key_len(k)));
  return key;
}

namespace {

// A failed key step is reported as undone (8103), unless it was a read, write or consistency
// failure, whose own code says more.
int KeyStepCode(int rc) {
  // Success passes through unchanged, so callers apply this to every result. A duplicate key
  // (10230) from BtreeInsert becomes 8103. A broken free chain met by AllocateSlot keeps its own
  // 10170.
  if (rc == 0 || rc == kErrWriteFile || rc == kErrReadFile || rc == kErrConsistency) return rc;
  return kErrKeyChangeUndone;
}

}  // namespace

IsamStatus Fileblock::Finish(int rc) {
  // A failure aborts the operation opened by BeginOp and reports the code AbortOp returns. A
  // success commits, and a failing commit becomes the result.
  if (rc != 0) return IsamStatus(pager_->AbortOp(rc));
  return IsamStatus(pager_->CommitOp());
}

int Fileblock::BeginRead(uint32_t wait_ms) {
  ChangedParts changed;
  // The station lock reports which parts (the data file and each index) other stations changed
  // since this station last held a lock. Only those parts are refreshed before reading.
  int rc = station_->BeginRead(&changed, wait_ms);
  if (rc != 0) return rc;
  if (changed.any()) rc = pager_->Refresh(changed.part);
  if (rc == 0 && pager_->JournalLeft()) {
    // A station died inside a change: its half-done change is undone under the write lock, which
    // is never asked for while holding the read lock, before anything is read.
    (void)station_->EndRead();
    // BeginWrite finds the same journal, undoes it and sets recovered_. EndWrite then announces
    // every part as changed, and passes changed as false because this station changed nothing of
    // its own.
    rc = BeginWrite();
    if (rc == 0) rc = EndWrite(0, false);
    // The read lock is taken afresh; this recurses again only if a journal is still left after the
    // recovery.
    return rc == 0 ? BeginRead(wait_ms) : rc;
  }
  // A failed refresh gives the read lock back, so a nonzero result leaves nothing held.
  if (rc != 0) (void)station_->EndRead();
  return rc;
}

void Fileblock::EndRead() {
  // The pager is released before the station lock. This runs after every read and key walk, and it
  // is also what ReleaseReadLock calls.
  pager_->EndRead();
  (void)station_->EndRead();
}

int Fileblock::BeginWrite() {
  ChangedParts changed;
  int rc = station_->BeginWrite(&changed);
  if (rc != 0) return rc;
  if (changed.any()) rc = pager_->Refresh(changed.part);
  // The journal of a station that died inside a change: undo that change before making another.
  if (rc == 0 && pager_->JournalLeft()) {
    rc = pager_->RecoverLeftJournal();
    // This is remembered until EndWrite, which must announce every part as changed, even when the
    // operation itself then fails.
    recovered_ = rc == 0;
  }
  // Released announcing no changed parts, so a failed lock attempt makes no other station re-read
  // anything.
  if (rc != 0) (void)station_->EndWrite(ChangedParts{});
  return rc;
}

int Fileblock::EndWrite(int rc, bool changed) {
  ChangedParts mine;
  // With 7 indexes: a recovery, or any attempted change in save mode, marks all 8 parts. A
  // successful change outside save mode marks only what the pager recorded as last changed. A
  // failed or absent change outside save mode marks none.
  if (recovered_ || (changed && pager_->save_mode())) {
    // A failed operation in save mode was undone on disk, or a dead station's change was: the
    // other stations re-read everything.
    mine.part.assign(key_count() + 1, true);
  } else if (changed && rc == 0) {
    mine.part = pager_->last_changed();
  }
  // Other stations read the files, not this station's cache: outside save mode everything goes
  // back (with OpenFlag 0) before the lock is released.
  if (rc == 0 && options_.network && !pager_->save_mode()) rc = pager_->Flush();
  pager_->EndRead();
  recovered_ = false;
  int released = station_->EndWrite(mine);
  // The operation's own code wins over a failure to release the lock.
  return rc != 0 ? rc : released;
}

IsamStatus Fileblock::AddRecord(const Record& image, int32_t* ref) {
  int rc = Precheck(true);
  if (rc == 0) rc = BeginWrite();
  // Nothing is held yet, so an early failure returns without EndWrite.
  if (rc != 0) return IsamStatus(rc);
  Record rec = image;
  rec.resize(record_length(), 0);
  // The image is padded with zeros or cut to the record length, and its first four bytes are
  // zeroed. A record in use always has 0 there, while CheckAsRead takes a nonzero value for a free
  // slot.
  Put32(rec.data(), 0);
  // From here until Finish, the slot, the record and every key form one operation that is
  // committed or aborted as a whole.
  pager_->BeginOp();
  int32_t n = 0;
  rc = pager_->AllocateSlot(&n);
  if (rc == 0) rc = pager_->WriteSlot(n, rec);
  for (int k = 1; rc == 0 && k <= key_count(); ++k) {
    Key key = KeyOf(rec, k);
    // Keys that are not Indexed (empty ones when store_empty_keys is off) get no entry. The rc
    // test in the loop condition stops at the first failing index.
    if (Indexed(key)) rc = BtreeInsert(pager_.get(), k, key, n);
  }
  rc = KeyStepCode(rc);
  rc = EndWrite(Finish(rc).code());
  // *ref is written only when the add was committed and the lock released without error.
  if (rc == 0) *ref = n;
  return IsamStatus(rc);
}

int Fileblock::CheckAsRead(int32_t ref, const Record& as_read, Record* stored) {
  int rc = pager_->ReadSlot(ref, stored);
  if (rc != 0) return rc;
  // A free slot's first word holds its free-chain link (-1 at the end), never 0, so this reports
  // 8102 before any content is compared.
  if (Get32(stored->data()) != 0) return kErrDeletedByOther;
  // The comparison is byte for byte over the whole record length, which is why as_read is padded
  // to that length first.
  return *stored == as_read ? 0 : kErrModifiedByOther;
}

namespace {

// The images an update or delete works with, the buffer for the stored one among them, all
// allocated before the write lock is taken. False when there is no memory for them.
bool PrepareImages(const Record& as_read, const Record* image, size_t length, Record* old_rec,
                   Record* new_rec, Record* stored) {
  // All copying happens here, before the write lock, so running out of memory returns 8108 with
  // nothing locked or changed.
  try {
    *old_rec = as_read;
    old_rec->resize(length, 0);
    if (image != nullptr) {
      *new_rec = *image;
      new_rec->resize(length, 0);
      Put32(new_rec->data(), 0);
    }
    // The buffer gets room for a whole record before the lock is taken.
    stored->reserve(length);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace

IsamStatus Fileblock::UpdateRecord(int32_t ref, const Record& as_read, const Record& image) {
  int rc = Precheck(true);
  if (rc != 0) return IsamStatus(rc);
  Record old_rec, new_rec, stored;
  if (!PrepareImages(as_read, &image, record_length(), &old_rec, &new_rec, &stored)) {
    return IsamStatus(kErrNoCompareBuffer);
  }
  // Both images are padded and the new one has its first word zeroed. An image equal to the one
  // read returns at once, without a lock and without checking the stored record.
  if (old_rec == new_rec) return IsamStatus::Ok();
  if ((rc = BeginWrite()) != 0) return IsamStatus(rc);
  // A mismatch releases the lock with changed false: nothing was attempted, so nothing is
  // announced.
  if ((rc = CheckAsRead(ref, old_rec, &stored)) != 0) return IsamStatus(EndWrite(rc, false));
  pager_->BeginOp();
  for (int k = 1; rc == 0 && k <= key_count(); ++k) {
    Key old_key = KeyOf(old_rec, k);
    Key new_key = KeyOf(new_rec, k);
    // Only indexes whose key changed are touched: the old entry is removed and the new one
    // inserted under the same ref.
    if (old_key == new_key && Indexed(old_key) == Indexed(new_key)) continue;
    if (Indexed(old_key)) {
      rc = BtreeDelete(pager_.get(), k, old_key, ref);
      // An old entry that is already missing is tolerated, so the new key is still inserted.
      if (rc == kErrKeyNotFound) rc = 0;
    }
    if (rc == 0 && Indexed(new_key)) rc = BtreeInsert(pager_.get(), k, new_key, ref);
  }
  // The record is written only after every key step succeeded.
  if (rc == 0) rc = pager_->WriteSlot(ref, new_rec);
  rc = KeyStepCode(rc);
  return IsamStatus(EndWrite(Finish(rc).code()));
}

IsamStatus Fileblock::DeleteRecord(int32_t ref, const Record& as_read) {
  int rc = Precheck(true);
  if (rc != 0) return IsamStatus(rc);
  Record old_rec, unused, stored;
  if (!PrepareImages(as_read, nullptr, record_length(), &old_rec, &unused, &stored)) {
    return IsamStatus(kErrNoCompareBuffer);
  }
  if ((rc = BeginWrite()) != 0) return IsamStatus(rc);
  if ((rc = CheckAsRead(ref, old_rec, &stored)) != 0) return IsamStatus(EndWrite(rc, false));
  pager_->BeginOp();
  for (int k = 1; rc == 0 && k <= key_count(); ++k) {
    Key key = KeyOf(old_rec, k);
    if (!Indexed(key)) continue;
    rc = BtreeDelete(pager_.get(), k, key, ref);
    // A missing entry is skipped, so the slot is still freed.
    if (rc == kErrKeyNotFound) rc = 0;
  }
  if (rc == 0) rc = pager_->FreeSlot(ref);
  rc = KeyStepCode(rc);
  return IsamStatus(EndWrite(Finish(rc).code()));
}

IsamStatus Fileblock::ChangeRecords(const std::vector<std::pair<int32_t, Record>>& removals,
                                    const std::vector<Record>& additions,
                                    std::vector<int32_t>* refs) {
  int rc = Precheck(true);
  if (rc != 0) return IsamStatus(rc);
  std::vector<Record> old_records(removals.size());
  Record unused, stored;
  // Every removal image is prepared before the lock. The single stored buffer is reused for each
  // comparison.
  for (size_t i = 0; i < removals.size(); ++i) {
    if (!PrepareImages(removals[i].second, nullptr, record_length(), &old_records[i], &unused,
                       &stored)) {
      return IsamStatus(kErrNoCompareBuffer);
    }
  }
  if ((rc = BeginWrite()) != 0) return IsamStatus(rc);
  for (size_t i = 0; i < removals.size(); ++i) {
    // Every removal is checked before anything changes. One stale image (8101) or freed slot
    // (8102) leaves all records, the additions included, as they were.
    if ((rc = CheckAsRead(removals[i].first, old_records[i], &stored)) != 0) {
      return IsamStatus(EndWrite(rc, false));
    }
  }
  pager_->BeginOp();
  for (size_t i = 0; rc == 0 && i < removals.size(); ++i) {
    const int32_t ref = removals[i].first;
    for (int k = 1; rc == 0 && k <= key_count(); ++k) {
      Key key = KeyOf(old_records[i], k);
      if (!Indexed(key)) continue;
      rc = BtreeDelete(pager_.get(), k, key, ref);
      if (rc == kErrKeyNotFound) rc = 0;
    }
    // Slots freed here can be taken again by the additions below, within the same operation.
    if (rc == 0) rc = pager_->FreeSlot(ref);
  }
  std::vector<int32_t> added;
  added.reserve(additions.size());
  for (size_t i = 0; rc == 0 && i < additions.size(); ++i) {
    Record rec = additions[i];
    rec.resize(record_length(), 0);
    Put32(rec.data(), 0);
    int32_t n = 0;
    rc = pager_->AllocateSlot(&n);
    if (rc == 0) rc = pager_->WriteSlot(n, rec);
    for (int k = 1; rc == 0 && k <= key_count(); ++k) {
      Key key = KeyOf(rec, k);
      if (Indexed(key)) rc = BtreeInsert(pager_.get(), k, key, n);
    }
    // n is pushed even for a failed addition; added reaches the caller only when the whole
    // operation succeeded.
    added.push_back(n);
  }
  rc = KeyStepCode(rc);
  rc = EndWrite(Finish(rc).code());
  if (rc == 0 && refs != nullptr) *refs = std::move(added);
  return IsamStatus(rc);
}

IsamStatus Fileblock::HoldReadLock() {
  int rc = Precheck(false);
  // A wait of 0 makes a single attempt, so another station's write lock yields 10332 at once. On
  // success the lock is left held until ReleaseReadLock.
  if (rc == 0) rc = BeginRead(0);
  return IsamStatus(rc);
}

IsamStatus Fileblock::ReadRecord(int32_t ref, Record* image) {
  int rc = Precheck(false);
  if (rc == 0) rc = BeginRead();
  if (rc != 0) return IsamStatus(rc);
  // The read lock is released whatever ReadSlot returned, and its code is passed on.
  rc = pager_->ReadSlot(ref, image);
  EndRead();
  return IsamStatus(rc);
}

int32_t Fileblock::UsedRecords() {
  int32_t used = 0;
  // Any failure reads as 0 records, the same as an empty fileblock. CountRecords gives the status.
  return CountRecords(&used).ok() ? used : 0;
}

IsamStatus Fileblock::CountRecords(int32_t* count) {
  int rc = Precheck(false);
  if (rc == 0) rc = BeginRead();
  if (rc != 0) return IsamStatus(rc);
  *count = pager_->data_header().slot_count - pager_->data_header().free_count;
  EndRead();
  return IsamStatus::Ok();
}

IsamStatus Fileblock::Position(int rc, int k, std::string* key, int32_t* ref) {
  // Every index call ends here. The read lock taken by PrecheckIndex is released first, then the
  // cursor's entry is copied out.
  EndRead();
  const Cursor& c = cursors_[k];
  // Only on 0 or 10270 (a neighbour of a missing entry) do the outputs get the cursor's key and
  // ref; on other codes they keep what they held.
  if (c.state() == Cursor::State::kAt && (rc == 0 || rc == kErrNoKeyAndRef)) {
    key->assign(reinterpret_cast<const char*>(c.key().bytes), c.key().len);
    *ref = c.ref();
  }
  return IsamStatus(rc);
}

int Fileblock::PrecheckIndex(int k) {
  int rc = Precheck(false);
  // An index number outside 1..key_count gives 10164 before any lock. On success the read lock is
  // held, and the caller must end through Position.
  if (rc == 0 && (k < 1 || k > key_count())) rc = kErrInvalidKeyNumber;
  if (rc == 0) rc = BeginRead();
  return rc;
}

IsamStatus Fileblock::SearchKey(int k, const std::string& key, std::string* found_key,
                                int32_t* ref) {
  int rc = PrecheckIndex(k);
  if (rc != 0) return IsamStatus(rc);
  Key want = Key::From(key);
  // The search key is cut like stored keys. A ref of INT32_MIN sorts before every ref of an equal
  // key, so the first of several equal keys is found.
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
    // Going forward, running off the end is reported as 10250 rather than 10210.
    if (rc == kErrNoKeyFound) rc = kErrNoLargerKey;
  } else {
    rc = c.SeekAtMost(pager_.get(), k, want, ref);
  }
  // A neighbour that is not exactly (key, ref) is still reported, but with 10270. Asking for
  // ("b.rif", 2) forward lands on ("b.rif", 3).
  if (rc == 0 && !(c.ref() == ref && c.key() == want)) rc = kErrNoKeyAndRef;
  return Position(rc, k, found_key, found_ref);
}

IsamStatus Fileblock::NextKey(int k, std::string* key, int32_t* ref) {
  int rc = PrecheckIndex(k);
  if (rc != 0) return IsamStatus(rc);
  // Each index's cursor keeps its position between calls, so Next and Prev move from the last
  // entry any key call reached.
  return Position(cursors_[k].Next(pager_.get(), k), k, key, ref);
}

IsamStatus Fileblock::PrevKey(int k, std::string* key, int32_t* ref) {
  int rc = PrecheckIndex(k);
  if (rc != 0) return IsamStatus(rc);
  return Position(cursors_[k].Prev(pager_.get(), k), k, key, ref);
}
}  // namespace isam
