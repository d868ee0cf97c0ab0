// The network station: station claim, read and write locks and change flags in the dialog file.
#include "catalog/isam/net.h"

#include <random>

#include "catalog/isam/errors.h"
#include "catalog/isam/format.h"
#include "platform/path.h"

namespace isam {
namespace {

// The retry interval. With the 3072 ms waits this gives 48 sleeps and 49 attempts.
constexpr uint32_t kRetryMs = 64;
constexpr uint32_t kWriteLockWaitMs = 3072;
constexpr uint32_t kOpenWaitMs = 3072;
// Station numbers run from 1 to this value.
constexpr int kMaxStation = 50;

// Only these two host codes mean the range is held elsewhere. Any other failure is reported by
// LockWithRetry as kErrDosBase plus the code.
bool IsLockConflict(const platform::Status& s) {
  return s.code() == platform::kErrLockViolation || s.code() == platform::kErrSharingViolation;
}

}  // namespace

// Tries at waited = 0, 64, and so on, returning busy_code once an attempt fails with waited at or
// past wait_ms. wait_ms 0 gives one attempt with no sleep; 3072 gives 49 attempts and sleeps 3072
// ms in all.
int LockWithRetry(platform::Env* env, platform::File* file, uint64_t offset, uint64_t length,
                  uint32_t wait_ms, int busy_code) {
  for (uint32_t waited = 0;; waited += kRetryMs) {
    platform::Status s = file->Lock(offset, length, platform::LockKind::kExclusive);
    if (s.ok()) return 0;
    if (!IsLockConflict(s)) return kErrDosBase + s.code();
    if (waited >= wait_ms) return busy_code;
    env->SleepMillis(kRetryMs);
  }
}

NetworkStation::NetworkStation(platform::Env* env, std::unique_ptr<platform::File> dia,
                               int key_count)
    : env_(env),
      dia_(std::move(dia)),
      key_count_(key_count),
      slot_length_(StationSlotLength(key_count)) {}

// Any error code from Close is dropped here.
NetworkStation::~NetworkStation() { (void)Close(); }

int NetworkStation::Open(platform::Env* env, const std::string& dia_path, int key_count,
                         const AtOpen& at_open, std::unique_ptr<NetworkStation>* out) {
  std::unique_ptr<platform::File> dia;
  if (!env->FileExists(dia_path)) {
    // Another station may create it at the same moment: never truncate one that exists.
    platform::Status s = env->OpenFile(dia_path, platform::OpenMode::kCreateNew, &dia);
    if (s.ok()) {
      uint8_t zero = 0;
      // A new dialog file is a single zero byte. CheckArea later sees size 1: no area and no
      // journal.
      s = dia->Write(0, &zero, 1);
    } else if (s.code() == platform::kErrFileExists) {
      s = platform::Status::Ok();
    }
    if (s.ok()) s = env->SyncDirectory(platform::DirectoryPart(dia_path));
    if (!s.ok()) return kErrDosBase + s.code();
    // Releases the creating handle so both paths reopen the file the same way below.
    dia.reset();
  }
  platform::Status s = env->OpenFile(dia_path, platform::OpenMode::kReadWrite, &dia);
  if (!s.ok()) return kErrDosBase + s.code();
  auto station = std::unique_ptr<NetworkStation>(new NetworkStation(env, std::move(dia), key_count));
  platform::File* f = station->dia_.get();
  // The serialisation byte stays held through the claim and CheckArea, so two opening stations
  // never check or rewrite the area at the same time.
  int rc = LockWithRetry(env, f, kOpenSerialOffset, 1, kOpenWaitMs, kErrOpenLocked);
  if (rc != 0) return rc;
  // A second open of the file must be refused the same byte, or locks are not enforced here.
  {
    std::unique_ptr<platform::File> probe;
    // The host enforces locks between opens only if a second handle cannot take the byte this
    // handle holds. If it can, both locks are released and network mode is refused.
    if (env->OpenFile(dia_path, platform::OpenMode::kReadWrite, &probe).ok() &&
        probe->Lock(kOpenSerialOffset, 1, platform::LockKind::kExclusive).ok()) {
      (void)probe->Unlock(kOpenSerialOffset, 1);
      (void)f->Unlock(kOpenSerialOffset, 1);
      return kErrNetOpen;
    }
  }
  // Claim a station number: from a random one downwards, wrapping from 1 to 50.
  std::mt19937 rng(static_cast<uint32_t>(env->NowMillis()) ^
                   static_cast<uint32_t>(reinterpret_cast<uintptr_t>(station.get())));
  // A random start number, then downwards with a wrap. For example, starting at 1 tries 1, then
  // 50, 49 and so on, so each number is tried once.
  int n = 1 + static_cast<int>(rng() % kMaxStation);
  for (int tries = 0; tries < kMaxStation; ++tries) {
    if (f->Lock(StationClaimOffset(n), 1, platform::LockKind::kExclusive).ok()) {
      station->number_ = n;
      break;
    }
    n = n == 1 ? kMaxStation : n - 1;
  }
  // number_ stays 0 only when all 50 claim attempts failed.
  if (station->number_ == 0) {
    (void)f->Unlock(kOpenSerialOffset, 1);
    return kErrTooManyStations;
  }
  // The serialisation byte is released whatever CheckArea returns.
  rc = station->CheckArea(at_open);
  (void)f->Unlock(kOpenSerialOffset, 1);
  if (rc != 0) return rc;
  *out = std::move(station);
  return 0;
}

// Sorts the dialog file into three cases: a valid area that is kept, a journal (alone or after an
// area) to replay, or anything else. Every path except keeping the area ends by writing a fresh
// area.
int NetworkStation::CheckArea(const AtOpen& at_open) {
  uint64_t size = 0;
  if (!dia_->Size(&size).ok()) return kErrReadFile;
  std::vector<uint8_t> content(size);
  size_t got = 0;
  if (size > 0 && (!dia_->Read(0, content.data(), size, &got).ok() || got != size)) {
    return kErrReadFile;
  }
  const uint64_t area_length = NetworkAreaLength(key_count_);
  // An area needs byte 0 followed by the end tag at offset 1.
  const bool has_area = size >= 3 && Get16(content.data() + 1) == kTagEnd;
  // In save mode the journal of a station that died inside a change follows the network area.
  const bool journal_after_area = has_area && size > area_length + 1;
  // An area is kept only when its length is exactly 3 plus more than one whole slot. Its slot
  // count is then used, and if this station's number is below it the headers are read without
  // replaying or rewriting.
  if (has_area && !journal_after_area && size > 3 && (size - 3) % slot_length_ == 0 &&
      (size - 3) / slot_length_ > 1) {
    slots_ = static_cast<int>((size - 3) / slot_length_);
    if (number_ < slots_) return at_open(nullptr);
  }
  // Size 1, or an area with a length that does not fit the slot layout, goes to the else branch.
  // Longer content without an area, or an area followed by more bytes, is treated as a journal.
  if (size > 1 && !(has_area && !journal_after_area)) {
    // A journal: replay it only when no other station has the fileblock open. The test range
    // covers this station's own claim byte, so the claim is taken again afterwards.
    if (!dia_->Lock(kExclusiveTestOffset, kExclusiveTestLength, platform::LockKind::kExclusive)
             .ok()) {
      return kErrNotExclusive;
    }
    (void)dia_->Unlock(kExclusiveTestOffset, kExclusiveTestLength);
    // Unlocking the test range also released this handle's own claim byte, so the claim is taken
    // again before replaying.
    if (!dia_->Lock(StationClaimOffset(number_), 1, platform::LockKind::kExclusive).ok()) {
      return kErrTooManyStations;
    }
    std::vector<uint8_t> journal = content;
    if (journal_after_area) {
      // Present it as a dialog file whose journal starts at offset 1.
      journal.erase(journal.begin() + 1, journal.begin() + static_cast<ptrdiff_t>(area_length));
    }
    int rc = at_open(&journal);
    if (rc != 0) return rc;
  } else {
    int rc = at_open(nullptr);
    if (rc != 0) return rc;
  }
  // The fresh area has all flags zero and the end tag at offset 1. Truncate drops any replayed
  // journal or longer old area, and the sync happens before the serialisation byte is released.
  slots_ = kStationSlots;
  std::vector<uint8_t> area(NetworkAreaLength(key_count_), 0);
  Put16(area.data() + 1, kTagEnd);
  if (!dia_->Write(0, area.data(), area.size()).ok() || !dia_->Truncate(area.size()).ok() ||
      !dia_->Sync().ok()) {
    return kErrWriteFile;
  }
  return 0;
}

// Must be called with the own slot locked. The summary bit at position key_count + 1 says whether
// anything was flagged; when it is clear, part stays empty and the slot is left as it is.
int NetworkStation::TakeFlags(ChangedParts* changed) {
  changed->part.clear();
  std::vector<uint8_t> own(slot_length_, 0);
  size_t got = 0;
  const uint64_t at = StationSlotOffset(key_count_, number_);
  if (!dia_->Read(at, own.data(), own.size(), &got).ok() || got != own.size()) return kErrReadFile;
  if (!PartBit(own, key_count_ + 1)) return 0;
  changed->part.assign(key_count_ + 1, false);
  for (int p = 0; p <= key_count_; ++p) changed->part[p] = PartBit(own, p);
  std::vector<uint8_t> zero(slot_length_, 0);
  return dia_->Write(at, zero.data(), zero.size()).ok() ? 0 : kErrWriteFile;
}

// A nested read, or a read inside a write, only counts depth: the held lock already covers the own
// slot.
int NetworkStation::BeginRead(ChangedParts* changed, uint32_t wait_ms) {
  changed->part.clear();
  if (read_depth_ > 0 || write_depth_ > 0) {
    ++read_depth_;
    return 0;
  }
  int rc = LockWithRetry(env_, dia_.get(), StationSlotOffset(key_count_, number_), slot_length_,
                         wait_ms, kErrReadLockFailed);
  if (rc != 0) return rc;
  // If reading the flags fails, the lock just taken is released and the depth stays unchanged, so
  // EndRead must not be called.
  if ((rc = TakeFlags(changed)) != 0) {
    (void)dia_->Unlock(StationSlotOffset(key_count_, number_), slot_length_);
    return rc;
  }
  ++read_depth_;
  return 0;
}

int NetworkStation::EndRead() {
  if (read_depth_ == 0) return 0;
  // Unlocks only when the last read ends and no write is held. Unmatched calls at depth 0 are
  // ignored.
  if (--read_depth_ > 0 || write_depth_ > 0) return 0;
  return dia_->Unlock(StationSlotOffset(key_count_, number_), slot_length_).ok() ? 0 : kErrReadUnlockFailed;
}

int NetworkStation::BeginWrite(ChangedParts* changed) {
  changed->part.clear();
  if (write_depth_ > 0) {
    ++write_depth_;
    return 0;
  }
  // The write lock is one range from slot 0 across every slot, which covers each station's
  // read-lock slot.
  int rc = LockWithRetry(env_, dia_.get(), StationSlotOffset(key_count_, 0),
                         uint64_t(slots_) * slot_length_, kWriteLockWaitMs, kErrWriteLockFailed);
  if (rc != 0) return rc;
  if ((rc = TakeFlags(changed)) != 0) {
    (void)dia_->Unlock(StationSlotOffset(key_count_, 0), uint64_t(slots_) * slot_length_);
    return rc;
  }
  ++write_depth_;
  return 0;
}

int NetworkStation::EndWrite(const ChangedParts& mine) {
  if (write_depth_ == 0) return 0;
  if (--write_depth_ > 0) return 0;
  int rc = 0;
  // With nothing changed the area is not touched, and only the unlock follows.
  if (mine.any()) {
    const size_t length = size_t(slots_) * slot_length_;
    std::vector<uint8_t> area(length);
    size_t got = 0;
    const uint64_t base = StationSlotOffset(key_count_, 0);
    if (!dia_->Read(base, area.data(), length, &got).ok() || got != length) {
      rc = kErrReadFile;
    } else {
      for (int s = 0; s < slots_; ++s) {
        std::vector<uint8_t> slot(area.begin() + s * slot_length_,
                                  area.begin() + (s + 1) * slot_length_);
        // The slot index equals the station number. The own slot is cleared, while every other
        // slot gets this station's part bits ORed in.
        if (s == number_) {
          std::fill(slot.begin(), slot.end(), 0);
        } else {
          for (size_t p = 0; p < mine.part.size(); ++p) {
            if (mine.part[p]) SetPartBit(&slot, static_cast<int>(p));
          }
          // Sets the summary bit, so the other station's next TakeFlags picks up the detail.
          SetPartBit(&slot, key_count_ + 1);
        }
        std::copy(slot.begin(), slot.end(), area.begin() + s * slot_length_);
      }
      if (!dia_->Write(base, area.data(), length).ok()) rc = kErrWriteFile;
    }
  }
  // The unlock is tried even after a read or write error. An earlier error code takes precedence
  // over the unlock failure.
  if (!dia_->Unlock(StationSlotOffset(key_count_, 0), uint64_t(slots_) * slot_length_).ok() &&
      rc == 0) {
    rc = kErrWriteUnlockFailed;
  }
  return rc;
}

// Repeat calls return 0 because dia_ is null after the first. The held range is released (the
// write range takes precedence, since it covers the own slot), then the claim byte, and the first
// error is kept.
int NetworkStation::Close() {
  if (dia_ == nullptr) return 0;
  int rc = 0;
  if (write_depth_ > 0 || read_depth_ > 0) {
    uint64_t at = write_depth_ > 0 ? StationSlotOffset(key_count_, 0)
                                   : StationSlotOffset(key_count_, number_);
    uint64_t length = write_depth_ > 0 ? uint64_t(slots_) * slot_length_ : slot_length_;
    if (!dia_->Unlock(at, length).ok()) rc = kErrCloseLocked;
    write_depth_ = read_depth_ = 0;
  }
  if (!dia_->Unlock(StationClaimOffset(number_), 1).ok() && rc == 0) rc = kErrCloseClaimLocked;
  dia_.reset();
  return rc;
}

}  // namespace isam
