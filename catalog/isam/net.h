// How a fileblock shares its files with other stations. A station takes a read lock around every
// reading store operation and the write lock around every changing one; on release of the write
// lock it tells the other stations which parts it changed, and on taking a lock it learns which
// parts others changed, so its cached headers and pages can be dropped.
//
// Outside network mode there is one station (number 0): every lock succeeds at once and nothing is
// ever flagged. The network station (byte-range locks in the dialog file, station claim bytes,
// the network area of format.h) implements the same interface.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "catalog/isam/format.h"
#include "platform/env.h"

namespace isam {

// Parts another station changed since this one last looked: part 0 the data header, part k index k.
struct ChangedParts {
  std::vector<bool> part;  // size key_count + 1
  bool any() const {
    for (bool b : part) {
      if (b) return true;
    }
    return false;
  }
};

// How long a reading operation waits for the read lock.
inline constexpr uint32_t kReadLockWaitMs = 768;

class Station {
 public:
  virtual ~Station() = default;
  // The station number: 0 outside network mode, 1-50 on a network.
  virtual int number() const = 0;
  // Read lock for one reading operation, trying for up to wait_ms (0: once); *changed gets the
  // parts flagged by other stations.
  virtual int BeginRead(ChangedParts* changed, uint32_t wait_ms) = 0;
  virtual int EndRead() = 0;
  // Write lock for one changing operation; *changed as for BeginRead.
  virtual int BeginWrite(ChangedParts* changed) = 0;
  // Releases the write lock, flagging the parts this station changed for the others.
  virtual int EndWrite(const ChangedParts& mine) = 0;
  // Releases every lock and the station claim (10322 when a lock cannot be removed).
  virtual int Close() = 0;
};

// The station of a fileblock opened outside network mode: the files are this process's alone.
class SingleStation : public Station {
 public:
  int number() const override { return 0; }
  int BeginRead(ChangedParts* changed, uint32_t) override {
    changed->part.clear();
    return 0;
  }
  int EndRead() override { return 0; }
  int BeginWrite(ChangedParts* changed) override {
    changed->part.clear();
    return 0;
  }
  int EndWrite(const ChangedParts&) override { return 0; }
  int Close() override { return 0; }
};

// Takes an exclusive lock on a byte range, trying again every 64 ms for up to wait_ms; busy_code
// when it stays taken, 9500 + DOS error when locking itself fails.
int LockWithRetry(platform::Env* env, platform::File* file, uint64_t offset, uint64_t length,
                  uint32_t wait_ms, int busy_code);

// A station sharing a fileblock on a network. The dialog file carries the network area: after
// byte 0 the word 2000 and one slot of change flags per station. Locks (exclusive byte ranges,
// held by this open of the file, so two opens in one process conflict as two stations do):
//   open serialisation  byte 3, while a station opens
//   station claim       one byte at 7FFFh * 65536 + (65535 - n), while station n has it open
//   read lock           the station's own slot
//   write lock          all slots
class NetworkStation : public Station {
 public:
  // Runs while the open serialisation byte is held: with the journal found in the dialog file
  // (or null when there is none) it replays it, then reads the fileblock's headers. 0 or a code.
  using AtOpen = std::function<int(const std::vector<uint8_t>* journal)>;

  // Opens the dialog file (creating it as one byte), takes the open serialisation byte (10355
  // when it stays locked), checks that the host enforces locks (10480 when not), claims a station
  // number (10306 when all 50 are taken), replays a pending journal when no other station is open
  // (10360 when one is) and writes a fresh network area when none is valid.
  static int Open(platform::Env* env, const std::string& dia_path, int key_count,
                  const AtOpen& at_open, std::unique_ptr<NetworkStation>* out);
  ~NetworkStation() override;

  int number() const override { return number_; }
  int BeginRead(ChangedParts* changed, uint32_t wait_ms) override;
  int EndRead() override;
  int BeginWrite(ChangedParts* changed) override;
  int EndWrite(const ChangedParts& mine) override;
  int Close() override;

 private:
  NetworkStation(platform::Env* env, std::unique_ptr<platform::File> dia, int key_count);
  int CheckArea(const AtOpen& at_open);
  // Reads the own slot; when its summary bit is set, reports the flagged parts and zeroes it.
  int TakeFlags(ChangedParts* changed);

  platform::Env* env_;
  std::unique_ptr<platform::File> dia_;
  int key_count_;
  int slot_length_;
  int slots_ = kStationSlots;
  int number_ = 0;
  int read_depth_ = 0;
  int write_depth_ = 0;
};

}  // namespace isam
