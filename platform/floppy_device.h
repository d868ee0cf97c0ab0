// Raw access to a host device that holds a diskette: the Linux floppy driver (/dev/fd0) or a USB
// floppy drive (/dev/sdX), and, through the same code, a regular file.
//
// The disk layer's host-device back end sits on this; it turns the errors below into BIOS status
// codes. Everything here is the operating system's business: opening the device afresh for each
// request (so a changed diskette is noticed), positional reads and writes, the device's size, and
// the floppy driver's geometry and format ioctls, which other devices do not have.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

enum class DeviceError {
  kNone,
  kNoMedium,        // no diskette (or no such device)
  kWriteProtected,  // read-only medium or device
  kIo,              // the medium could not be read or written
  kBeyondEnd,       // the request lies past the end of the medium
  kNotSupported,    // the device has no such service (no floppy ioctls)
  kOther,
};

// The errno value's class (exposed so its table can be tested).
DeviceError DeviceErrorFromErrno(int err);

// True when host_path names a block or character device.
bool IsDevicePath(const std::string& host_path);

// The media parameters the Linux floppy driver formats with (its struct floppy_struct).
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

class FloppyDevice {
 public:
  // Opens the device (for writing too when writable).
  static DeviceError Open(const std::string& host_path, bool writable,
                          std::unique_ptr<FloppyDevice>* device);
  ~FloppyDevice();
  FloppyDevice(const FloppyDevice&) = delete;
  FloppyDevice& operator=(const FloppyDevice&) = delete;

  // Moves exactly n bytes at offset; a request that ends past the medium is kBeyondEnd.
  DeviceError ReadAt(uint64_t offset, void* buffer, size_t n);
  DeviceError WriteAt(uint64_t offset, const void* buffer, size_t n);
  // Bytes on the medium.
  DeviceError Size(uint64_t* size);
  // The floppy driver's idea of the medium's geometry (FDGETPRM); kNotSupported elsewhere.
  DeviceError GetGeometry(unsigned* sectors_per_track, unsigned* heads, unsigned* cylinders);
  // Sets the geometry to format with (FDSETPRM); kNotSupported without the floppy driver.
  DeviceError SetFormatGeometry(const FloppyFormatGeometry& geometry);
  // Formats one track with the geometry set (FDFMTBEG, FDFMTTRK, FDFMTEND).
  DeviceError FormatTrack(unsigned cylinder, unsigned head);

 private:
  explicit FloppyDevice(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace platform
