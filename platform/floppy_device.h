// Raw access to a host device that holds a diskette: the Linux floppy driver (/dev/fd0) or a USB
// floppy drive (/dev/sdX, a SCSI disk speaking the UFI command set), and, through the same code, a
// regular file.
//
// The disk layer's host-device back end sits on this; it turns the errors below into BIOS status
// codes. Everything here is the operating system's business:
//   - opening: without waiting for a diskette (O_NONBLOCK, so a blank one can be formatted),
//     exclusively (O_EXCL: a mounted diskette, or one another program holds so, is kBusy), and
//     for direct I/O (O_DIRECT: a transfer touches the medium, never the page cache, and reads
//     nothing ahead into neighbouring tracks);
//   - positional reads and writes through one aligned bounce buffer;
//   - the floppy driver's drive, status, geometry, flush, reset and format ioctls;
//   - SCSI commands through SG_IO.
// This file and posix_env.cc are the only places that make these calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace platform {

enum class DeviceError {
  kNone,
  kNoMedium,        // no diskette (or no such device)
  kWriteProtected,  // read-only medium or device
  kIo,              // the medium could not be read or written
  kBeyondEnd,       // the request lies past the end of the medium
  kNotSupported,    // the device has no such service (no floppy ioctls, no SG_IO)
  kBusy,            // mounted, or held exclusively by another program
  kNoPermission,    // this user may not open the device
  kOther,
};

// The errno value's class (exposed so its table can be tested).
DeviceError DeviceErrorFromErrno(int err);

// True when host_path names a block or character device.
bool IsDevicePath(const std::string& host_path);

// The media parameters the Linux floppy driver reads, writes and formats with (its struct
// floppy_struct).
struct FloppyFormatGeometry {
  unsigned total_sectors;
  unsigned sectors_per_track;
  unsigned heads;
  unsigned cylinders;
  unsigned stretch;   // 1: double-step (40-track media in an 80-track drive)
  unsigned gap;       // read/write gap
  unsigned rate;      // data rate code
  unsigned spec1;     // step rate and head unload time
  unsigned format_gap;
};

// What the floppy driver knows of its drive after polling it.
// Meaningful after the driver has been given the geometry or has tried a transfer: until then
// a diskette just inserted still counts as changed.
struct FloppyDriveState {
  bool disk_present = false;  // the drive neither changed nor holding its change line
  bool writable = false;      // the medium is not write-protected (known once it has been seen)
};

// The sense data of a failed SCSI command.
struct ScsiSense {
  uint8_t key = 0;
  uint8_t asc = 0;
  uint8_t ascq = 0;
};

enum class ScsiDirection { kNone, kToDevice, kFromDevice };

// Something that carries SCSI commands to a device (SG_IO here; a fake in tests).
class ScsiChannel {
 public:
  virtual ~ScsiChannel() = default;
  // Runs one command. kNone: done; kIo: the device answered CHECK CONDITION and *sense tells
  // why; kNotSupported: the device takes no SCSI commands; other errors: the transport failed.
  virtual DeviceError Execute(std::span<const uint8_t> cdb, ScsiDirection direction,
                              uint8_t* data, size_t length, ScsiSense* sense) = 0;
};

class FloppyDevice : public ScsiChannel {
 public:
  // Opens the device for reading and writing, or, when the medium or the device node refuses
  // writing and the device is not the floppy driver's, for reading only (writable() tells).
  // Block devices are opened with O_NONBLOCK | O_EXCL | O_DIRECT.
  static DeviceError Open(const std::string& host_path, std::unique_ptr<FloppyDevice>* device);
  ~FloppyDevice() override;
  FloppyDevice(const FloppyDevice&) = delete;
  FloppyDevice& operator=(const FloppyDevice&) = delete;

  bool writable() const { return writable_; }
  // True when the Linux floppy driver runs the device.
  bool is_floppy_driver() const { return floppy_driver_; }

  // Moves exactly n bytes at offset (512-byte multiples); a request that ends past the medium is
  // kBeyondEnd. Writes reach the medium before WriteAt returns.
  DeviceError ReadAt(uint64_t offset, void* buffer, size_t n);
  DeviceError WriteAt(uint64_t offset, const void* buffer, size_t n);
  // Bytes on the medium.
  DeviceError Size(uint64_t* size);

  // The floppy driver's services; kNotSupported on other devices.
  // The drive's CMOS type (1 360K, 2 1.2M, 3 720K, 4 1.44M, 5 and 6 2.88M; FDGETDRVPRM).
  DeviceError DriveCmosType(int* cmos_type);
  // Polls the drive for a diskette (FDPOLLDRVSTAT).
  DeviceError PollDrive(FloppyDriveState* state);
  // The geometry the driver reads and writes with (FDGETPRM); kNoMedium when it has none.
  DeviceError GetGeometry(unsigned* sectors_per_track, unsigned* heads, unsigned* cylinders);
  // Sets the geometry for the diskette in the drive (FDSETPRM).
  DeviceError SetGeometry(const FloppyFormatGeometry& geometry);
  // Forgets what the driver holds of the diskette, so the next read goes to the medium (FDFLUSH).
  DeviceError Flush();
  // Resets the controller (FDRESET) and flushes.
  DeviceError Reset();
  // Formats one track with the geometry set (FDFMTBEG, FDFMTTRK, FDFMTEND).
  DeviceError FormatTrack(unsigned cylinder, unsigned head);

  // SCSI commands through SG_IO (USB floppy drives); kNotSupported elsewhere.
  DeviceError Execute(std::span<const uint8_t> cdb, ScsiDirection direction, uint8_t* data,
                      size_t length, ScsiSense* sense) override;

 private:
  FloppyDevice(int fd, bool writable, bool direct, bool floppy_driver);
  // The aligned buffer direct I/O needs, at least n bytes; null when it cannot be had.
  uint8_t* Bounce(size_t n);

  int fd_;
  bool writable_;
  bool direct_;
  bool floppy_driver_;
  void* bounce_ = nullptr;
  size_t bounce_size_ = 0;
};

}  // namespace platform
