// The host-device drive: a real diskette drive of the host (the Linux floppy driver's /dev/fd0,
// a USB floppy drive's /dev/sdX), read and written a whole track at a time.
//
// The device is opened afresh for every request, so a changed diskette is noticed. The medium's
// geometry comes from the floppy driver (FDGETPRM) or else from the device's size (one of the four
// diskette capacities); a request for sectors beyond it fails with 04h as on a BIOS. Host errors
// become BIOS status codes: no medium 80h, write-protected 03h, I/O error 10h, beyond the medium
// 04h. Formatting goes through the floppy driver's format ioctls; a device without them answers
// 01h "Invalid command". A regular file goes through the same code (that is how it is tested).
#pragma once

#include <cstdint>
#include <string>

#include "disk/disk_drive.h"
#include "platform/floppy_device.h"

namespace disk {

// The BIOS status for a host device error.
DiskStatus StatusForDeviceError(platform::DeviceError error);

// The floppy driver's format parameters for media of a BIOS type in a drive of another.
platform::FloppyFormatGeometry FloppyGeometryFor(BiosDriveType drive_type, BiosDriveType media);

class HostDeviceDrive : public DiskDrive {
 public:
  HostDeviceDrive(uint8_t bios_drive, std::string host_path, BiosDriveType drive_type);

  const std::string& host_path() const { return host_path_; }

  void ResetDrive() override {}
  BiosDriveType GetBiosDriveType() override { return drive_type_; }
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

 private:
  // Opens the device and finds the byte offset of the transfer; 0 when it lies on the medium.
  DiskStatus Locate(bool writable, uint8_t cylinder, uint8_t head, uint8_t first_sector,
                    uint8_t count, std::unique_ptr<platform::FloppyDevice>* device,
                    uint64_t* offset);

  std::string host_path_;
  BiosDriveType drive_type_;
};

}  // namespace disk
