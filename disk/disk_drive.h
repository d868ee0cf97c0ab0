// Whole-track access to a diskette drive: the contract every drive back end keeps.
//
// One DiskDrive object stands for one BIOS drive (0 = A:, 1 = B:). Its public operations are the
// BIOS diskette services the engines use, with the same inputs and the same status codes: read,
// write, verify and format a track, the drive and DASD type queries, the two "set type for
// format" calls, a drive reset. Read, write, verify, format and set-DASD are retried: after each
// failure (the last one included) the drive is reset, and the operation is tried up to
// retry_limit() times. A back end implements single attempts (the protected Do... methods) and the
// queries; the retry policy lives here so every back end behaves alike.
//
// DiskDrives is the machine's set of drives as DOS sees it: BIOS drives 0-7 (absent ones answer as
// a BIOS does for a drive that is not there), the logical drive map of a one-drive machine (B: is
// then the same physical drive as A: — a phantom), and QueryDriveSpace, DOS's free-space query,
// answered from the diskette's boot sector and FAT.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "disk/disk_types.h"

namespace disk {

// 0 success; 01h-80h BIOS status codes; 250-255 the formatter's own codes.
using DiskStatus = uint8_t;
inline constexpr DiskStatus kStatusOk = 0x00;
inline constexpr DiskStatus kInvalidCommand = 0x01;
inline constexpr DiskStatus kAddressMarkNotFound = 0x02;
inline constexpr DiskStatus kWriteProtected = 0x03;
inline constexpr DiskStatus kSectorNotFound = 0x04;
inline constexpr DiskStatus kDiskRemoved = 0x06;
inline constexpr DiskStatus kDmaOverrun = 0x08;
inline constexpr DiskStatus kDmaBoundary = 0x09;
inline constexpr DiskStatus kMediaTypeNotFound = 0x0C;
inline constexpr DiskStatus kCrcError = 0x10;
inline constexpr DiskStatus kControllerFailed = 0x20;
inline constexpr DiskStatus kSeekFailed = 0x40;
inline constexpr DiskStatus kTimeout = 0x80;
inline constexpr DiskStatus kFormatAborted = 250;
inline constexpr DiskStatus kInvalidMediaType = 251;
inline constexpr DiskStatus kTooManyBadSectors = 252;
inline constexpr DiskStatus kDiskBad = 253;
inline constexpr DiskStatus kInvalidDriveOrType = 254;
inline constexpr DiskStatus kInsufficientMemory = 255;

// The message for a status: empty for 0, the fixed texts for the known codes, otherwise
// "Unknown error " followed by the code in decimal.
std::string DiskStatusText(DiskStatus status);

// A block the drive can transfer to and from; null when it could not be had.
using TrackBuffer = std::unique_ptr<uint8_t[]>;

// The answer of the DASD type query: status 0 and the type (0 no drive, 1 diskette drive without
// change line, 2 with change line, 3 fixed disk), or a failing status and type 0.
struct DasdAnswer {
  DiskStatus status = 0;
  uint8_t dasd_type = 0;
};

// DOS's free-space answer for a drive.
struct DriveSpace {
  uint16_t sectors_per_cluster = 0;
  uint16_t available_clusters = 0;
  uint16_t bytes_per_sector = 0;
  uint16_t total_clusters = 0;
};

inline constexpr uint8_t kDefaultRetryLimit = 3;

class DiskDrive {
 public:
  explicit DiskDrive(uint8_t bios_drive) : bios_drive_(bios_drive) {}
  virtual ~DiskDrive() = default;
  DiskDrive(const DiskDrive&) = delete;
  DiskDrive& operator=(const DiskDrive&) = delete;

  uint8_t bios_drive() const { return bios_drive_; }

  // Number of attempts a retried operation makes (initially 3). The formatter lowers it to 1
  // around its per-sector verification and restores it.
  uint8_t retry_limit() const { return retry_limit_; }
  void set_retry_limit(uint8_t limit) { retry_limit_ = limit; }

  // Reads count sectors from first_sector on (cylinder, head) into buffer (count x 512 bytes).
  // Retried.
  DiskStatus ReadTrack(uint8_t cylinder, uint8_t head, uint8_t first_sector, uint8_t count,
                       uint8_t* buffer);
  // Writes count sectors from buffer. Retried.
  DiskStatus WriteTrack(uint8_t cylinder, uint8_t head, uint8_t first_sector, uint8_t count,
                        const uint8_t* buffer);
  // Reads count sectors and checks their CRC without transferring data. Retried.
  DiskStatus VerifyTrack(uint8_t cylinder, uint8_t head, uint8_t first_sector, uint8_t count);
  // Lays down one track of sectors_per_track sectors whose address fields (cylinder, head,
  // sector, size code; four bytes each) are given. Retried.
  DiskStatus FormatTrack(uint8_t cylinder, uint8_t head, uint8_t sectors_per_track,
                         const uint8_t* address_fields);
  // Prepares the drive for formatting media of the given set-DASD code. Retried.
  DiskStatus SetDasdTypeForFormat(uint8_t code);

  // Resets the drive controller; failures are not reported.
  virtual void ResetDrive() = 0;
  // The drive's BiosDriveType, or 0 when the query fails or there is no drive.
  virtual BiosDriveType GetBiosDriveType() = 0;
  virtual DasdAnswer GetDasdType() = 0;
  // Tells the BIOS the media about to be formatted (last cylinder, sectors per track). Not retried.
  virtual DiskStatus SetMediaTypeForFormat(uint8_t last_cylinder, uint8_t sectors_per_track) = 0;
  // True on an AT-class machine (which has the DASD and media-type services).
  virtual bool IsAtClassMachine() = 0;
  // Sets the format gap length and sectors per track of the diskette parameter table for the
  // type; false when the table cannot be reached.
  virtual bool PatchParameterTableForFormat(BiosDriveType type) = 0;
  // A transfer buffer of exactly bytes bytes, or null. Freed by letting it go.
  virtual TrackBuffer AllocTrackBuffer(size_t bytes);

  // Why the drive cannot be used at all right now (its device is mounted or held by another
  // program, this user may not open it), as a sentence for an error box; empty when it can.
  virtual std::string UnusableReason() { return ""; }

  // An operation holds its drive from start to end (DriveHold): a back end on a host device
  // keeps the device open from the first request to the end of the outermost hold.
  void Hold() { ++holds_; }
  void Release() {
    if (holds_ > 0 && --holds_ == 0) Released();
  }

  // DOS's free-space query answered from the diskette in this drive: the boot sector's parameter
  // block must be readable and sound (512-byte sectors) and the FAT readable. False for no
  // diskette, a blank one, an unreadable or unsound boot sector.
  bool ReadDosDriveSpace(DriveSpace* space);

 protected:
  // Single attempts of the retried services, as one BIOS call makes them.
  virtual DiskStatus DoRead(uint8_t cylinder, uint8_t head, uint8_t first_sector, uint8_t count,
                            uint8_t* buffer) = 0;
  virtual DiskStatus DoWrite(uint8_t cylinder, uint8_t head, uint8_t first_sector, uint8_t count,
                             const uint8_t* buffer) = 0;
  virtual DiskStatus DoVerify(uint8_t cylinder, uint8_t head, uint8_t first_sector,
                              uint8_t count) = 0;
  virtual DiskStatus DoFormat(uint8_t cylinder, uint8_t head, uint8_t sectors_per_track,
                              const uint8_t* address_fields) = 0;
  virtual DiskStatus DoSetDasdType(uint8_t code) = 0;
  // Called when DOS checks the diskette before trusting it (the free-space query): a back end that
  // keeps what it knows about its diskette between requests looks afresh.
  virtual void MediaCheck() {}
  bool held() const { return holds_ > 0; }
  // The last hold has ended.
  virtual void Released() {}

 private:
  template <typename Attempt>
  DiskStatus Retried(Attempt attempt);

  uint8_t bios_drive_;
  uint8_t retry_limit_ = kDefaultRetryLimit;
  unsigned holds_ = 0;
};

// Holds a drive for the lifetime of the object.
class DriveHold {
 public:
  explicit DriveHold(DiskDrive& drive) : drive_(drive) { drive_.Hold(); }
  ~DriveHold() { drive_.Release(); }
  DriveHold(const DriveHold&) = delete;
  DriveHold& operator=(const DriveHold&) = delete;

 private:
  DiskDrive& drive_;
};

// A BIOS drive number with no drive behind it: the type query gives 0 and every service fails
// with 01h ("Invalid command"), as the BIOS answers for a drive it does not have.
class AbsentDrive : public DiskDrive {
 public:
  explicit AbsentDrive(uint8_t bios_drive) : DiskDrive(bios_drive) {}
  void ResetDrive() override {}
  BiosDriveType GetBiosDriveType() override { return 0; }
  DasdAnswer GetDasdType() override { return {kStatusOk, 0}; }
  DiskStatus SetMediaTypeForFormat(uint8_t, uint8_t) override { return kInvalidCommand; }
  bool IsAtClassMachine() override { return true; }
  bool PatchParameterTableForFormat(BiosDriveType) override { return true; }

 protected:
  DiskStatus DoRead(uint8_t, uint8_t, uint8_t, uint8_t, uint8_t*) override {
    return kInvalidCommand;
  }
  DiskStatus DoWrite(uint8_t, uint8_t, uint8_t, uint8_t, const uint8_t*) override {
    return kInvalidCommand;
  }
  DiskStatus DoVerify(uint8_t, uint8_t, uint8_t, uint8_t) override { return kInvalidCommand; }
  DiskStatus DoFormat(uint8_t, uint8_t, uint8_t, const uint8_t*) override {
    return kInvalidCommand;
  }
  DiskStatus DoSetDasdType(uint8_t) override { return kInvalidCommand; }
};

inline constexpr uint8_t kMaxBiosDrives = 8;

// The machine's diskette drives.
class DiskDrives {
 public:
  DiskDrives();

  // Puts a drive at its BIOS number (0-7), replacing what was there.
  void Install(std::unique_ptr<DiskDrive> drive);
  // Makes B: a second letter for the physical drive A: (a one-drive machine): BIOS drive 1 is
  // then absent and DOS's drive map answers A: for both letters.
  void MakeBPhantomOfA();
  bool b_is_phantom() const { return b_is_phantom_; }

  // The drive with that BIOS number; an AbsentDrive for numbers with no drive (and above 7).
  DiskDrive& Drive(uint8_t bios_drive);

  // DOS's logical drive map (IOCTL 440Eh) for a DOS drive number (1 = A:, 2 = B:): 0 when the
  // physical drive has only this letter, otherwise the number of the letter it currently answers
  // to.
  uint8_t LogicalDriveMap(uint8_t dos_drive) const;

  // DOS function 36h for a DOS drive number. A phantom letter (one the drive map says is
  // currently another letter) fails without touching the drive, as does any drive other than
  // A: and B:.
  bool QueryDriveSpace(uint8_t dos_drive, DriveSpace* space);

 private:
  std::unique_ptr<DiskDrive> drives_[kMaxBiosDrives];
  AbsentDrive beyond_{kMaxBiosDrives};
  bool b_is_phantom_ = false;
};

}  // namespace disk
