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
#include <vector>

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

class Station {
 public:
  virtual ~Station() = default;
  // The station number: 0 outside network mode, 1-50 on a network.
  virtual int number() const = 0;
  // Read lock for one reading operation; *changed gets the parts flagged by other stations.
  virtual int BeginRead(ChangedParts* changed) = 0;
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
  int BeginRead(ChangedParts* changed) override {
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

}  // namespace isam
