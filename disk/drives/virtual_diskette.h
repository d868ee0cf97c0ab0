// The simulated drive: a file on the host is the diskette in it.
//
// The drive looks at its file when a request comes and keeps what it found (the open file, its
// geometry, write protection and bad sectors) only while requests follow each other closely, as
// within one operation; a drive reset, DOS's media check (the free-space query every operation
// starts with) or a pause of more than half a second makes it look afresh, so a test or a person
// can "change the diskette" between operations:
//   - no file: no diskette in the drive (80h "Disk timed out" on every request);
//   - an empty file: a blank, never formatted diskette (02h "Address mark not found");
//   - 368,640 / 737,280 / 1,228,800 / 1,474,560 bytes: a diskette formatted with that geometry,
//     its raw sectors in image-file order; any other size reads as unformatted;
//   - a file without write permission: a write-protected diskette (03h on writes and formats);
//   - "<file>.bad": unreadable sectors, one 1-based sector number a line (numbered as the
//     formatter counts them: (cylinder x 2 + head) x sectors per track + sector); reading or
//     verifying a track that holds one gives 10h "Uncorrectable CRC error".
// A request for a sector beyond those formatted on a track gives 04h "Sector not found" (a 720 KB
// diskette read as 1.44 MB); a track beyond the formatted cylinders reads as unformatted (02h);
// a cylinder beyond the drive's reach gives 40h "Seek failed"; media the drive cannot read
// (a 1.44 MB diskette in a 720 KB drive) gives 02h. Formatting is real: formatting a track with a
// geometry other than the diskette's makes the file a diskette of the new geometry (every track
// filled with F6h, as a fresh format leaves it), and a track of the same geometry is refilled.
// Each track-level request can be slowed by a fixed delay, slept through the Env.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "disk/disk_drive.h"
#include "platform/env.h"

namespace disk {

class VirtualDisketteDrive : public DiskDrive {
 public:
  struct Options {
    BiosDriveType drive_type = 4;   // the drive itself: 1.44 MB unless told otherwise
    uint32_t delay_ms = 0;          // per track-level request
    bool at_class = true;           // an AT-class machine with the DASD services
    bool change_line = true;        // the drive reports diskette changes
  };

  VirtualDisketteDrive(platform::Env& env, uint8_t bios_drive, std::string path, Options options);

  const std::string& path() const { return path_; }
  const Options& options() const { return options_; }
  // The gap length and sectors per track last patched into the parameter table (0 before).
  uint8_t patched_gap_length() const { return patched_gap_; }
  uint8_t patched_sectors_per_track() const { return patched_sectors_; }
  uint8_t last_set_dasd_code() const { return last_dasd_code_; }

  // A reset makes the drive look at its diskette afresh at the next request.
  void ResetDrive() override { ForgetMedium(); }
  BiosDriveType GetBiosDriveType() override { return options_.drive_type; }
  DasdAnswer GetDasdType() override;
  DiskStatus SetMediaTypeForFormat(uint8_t last_cylinder, uint8_t sectors_per_track) override;
  bool IsAtClassMachine() override { return options_.at_class; }
  bool PatchParameterTableForFormat(BiosDriveType type) override;

 protected:
  DiskStatus DoRead(uint8_t cylinder, uint8_t head, uint8_t first_sector, uint8_t count,
                    uint8_t* buffer) override;
  DiskStatus DoWrite(uint8_t cylinder, uint8_t head, uint8_t first_sector, uint8_t count,
                     const uint8_t* buffer) override;
  DiskStatus DoVerify(uint8_t cylinder, uint8_t head, uint8_t first_sector,
                      uint8_t count) override;
  DiskStatus DoFormat(uint8_t cylinder, uint8_t head, uint8_t sectors_per_track,
                      const uint8_t* address_fields) override;
  DiskStatus DoSetDasdType(uint8_t code) override;
  void MediaCheck() override { ForgetMedium(); }

 private:
  // What is in the drive right now, with the diskette file open for the request (for writing
  // too when asked and the diskette is not write-protected).
  struct Medium {
    bool present = false;
    bool write_protected = false;
    bool checked_for_writing = false;  // write protection known, file open for writing if allowed
    std::optional<DiskGeometry> geometry;  // none: blank or unformatted
    uint64_t size = 0;
    std::unique_ptr<platform::File> file;
    std::set<uint32_t> bad;
  };
  // How long what the drive found stays trusted after a request (Env clock).
  static constexpr uint64_t kHoldMillis = 500;
  Medium& Inspect(bool for_writing);
  void ForgetMedium();
  std::set<uint32_t> BadSectors();
  // Checks a transfer against the medium; 0 when the sectors exist.
  DiskStatus CheckTransfer(const Medium& medium, uint8_t cylinder, uint8_t head,
                           uint8_t first_sector, uint8_t count);
  // The first bad sector among those of the transfer, 0 when none.
  uint8_t FirstBadSector(const Medium& medium, uint8_t cylinder, uint8_t head,
                         uint8_t first_sector, uint8_t count);
  uint64_t Offset(const Medium& medium, uint8_t cylinder, uint8_t head, uint8_t sector) const;
  void Delay();

  platform::Env& env_;
  std::string path_;
  Options options_;
  uint8_t patched_gap_ = 0;
  uint8_t patched_sectors_ = 0;
  uint8_t last_dasd_code_ = 0;
  Medium held_;
  uint64_t held_at_ms_ = 0;
};

}  // namespace disk
