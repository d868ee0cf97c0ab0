// The host-device drive: a real diskette drive of the host (the Linux floppy driver's /dev/fd0,
// a USB floppy drive's /dev/sdX), read and written a whole track at a time.
//
// The device is opened once for an operation (from its first request to the end of the
// operation's DriveHold; a request outside any hold opens and closes it), without waiting for a
// readable diskette so a blank one can be formatted, and exclusively, so a mounted diskette is
// refused (UnusableReason says so). Tracks move with direct I/O, so a request touches only the
// sectors asked for and verifying reads the medium.
//
// On the floppy driver the drive type comes from the driver and the geometry of each request is
// set in the driver: a whole track of n sectors is read with the geometry of the media that have
// n sectors a track in this drive; a shorter request uses the geometry set, and after a media
// check (DOS's look at the boot sector) tries each other media the drive takes when that fails,
// as a BIOS tries the data rates. Failures
// are asked of the driver: an empty drive is 80h, a write-protected diskette 03h, a track whose
// first sector cannot be read either 04h "Sector not found", other read failures 10h.
//
// Other devices (USB floppy drives, other block devices, a regular file in tests) take their
// geometry from the medium's size (one of the four diskette capacities). A USB floppy drive's
// type comes from READ FORMAT CAPACITIES and it formats through UFI FORMAT UNIT; a device that
// takes neither floppy ioctls nor SCSI commands answers a format with 01h "Invalid command".
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "disk/disk_drive.h"
#include "platform/floppy_device.h"

namespace disk {

// The BIOS status for a host device error.
DiskStatus StatusForDeviceError(platform::DeviceError error);

// The floppy driver's parameters for media of a BIOS type in a drive of another.
platform::FloppyFormatGeometry FloppyGeometryFor(BiosDriveType drive_type, BiosDriveType media);

// The BIOS drive type of a floppy drive of a CMOS type (2.88 MB drives take 1.44 MB diskettes).
BiosDriveType BiosTypeForCmos(int cmos_type);

class HostDeviceDrive : public DiskDrive {
 public:
  // drive_type: the type a setting names, or 0 to ask the device.
  HostDeviceDrive(uint8_t bios_drive, std::string host_path, BiosDriveType drive_type);

  const std::string& host_path() const { return host_path_; }
  // How many times the device has been opened.
  unsigned opens() const { return opens_; }

  std::string UnusableReason() override;
  void ResetDrive() override;
  BiosDriveType GetBiosDriveType() override;
  DasdAnswer GetDasdType() override { return {kStatusOk, 2}; }
  DiskStatus SetMediaTypeForFormat(uint8_t last_cylinder, uint8_t sectors_per_track) override;
  bool IsAtClassMachine() override { return true; }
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
  void MediaCheck() override;
  void Released() override { Close(); }

 private:
  enum class Transfer { kRead, kWrite, kVerify };
  class Access;

  // The floppy driver's geometry in force, as last set or read.
  struct DriverGeometry {
    unsigned sectors_per_track = 0;
    unsigned heads = 0;
    unsigned cylinders = 0;
  };

  // The open device (opened now if needed); null with the reason when it cannot be opened.
  platform::FloppyDevice* Device(platform::DeviceError* error);
  void Close();
  // The floppy driver's geometry in force. Asking the driver polls the drive, so the answer is
  // kept until something may have changed it (a failure, a reset, a media check, a close).
  std::optional<DriverGeometry> CurrentGeometry(platform::FloppyDevice& device);
  DiskStatus Move(Transfer kind, uint8_t cylinder, uint8_t head, uint8_t first_sector,
                  uint8_t count, uint8_t* buffer);
  // Sets the floppy driver's geometry for a request; the sectors a track and cylinders in force.
  DiskStatus FloppyGeometry(platform::FloppyDevice& device, BiosDriveType media,
                            unsigned* sectors_per_track, unsigned* cylinders);
  // The geometry of a medium that only its size describes.
  DiskStatus SizeGeometry(platform::FloppyDevice& device, uint8_t first_sector, uint8_t count,
                          unsigned* sectors_per_track, unsigned* cylinders);
  // One attempt of the transfer with the geometry in force.
  DiskStatus MoveAt(platform::FloppyDevice& device, Transfer kind, unsigned sectors_per_track,
                    unsigned cylinders, uint8_t cylinder, uint8_t head, uint8_t first_sector,
                    uint8_t count, uint8_t* buffer);
  // What the floppy driver says of a failed transfer.
  DiskStatus FloppyFailure(platform::FloppyDevice& device, Transfer kind,
                           platform::DeviceError error, uint64_t track_offset);

  std::string host_path_;
  BiosDriveType drive_type_;
  std::unique_ptr<platform::FloppyDevice> device_;
  unsigned opens_ = 0;
  bool reopen_ = false;  // the medium's size may have changed (a USB format)
  std::optional<DriverGeometry> geometry_;
  bool detect_ = true;  // the diskette's type is not known yet (no part of a track read since
                        // the last media check)
};

}  // namespace disk
