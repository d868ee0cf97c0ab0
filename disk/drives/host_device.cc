// The host-device drive over platform::FloppyDevice.
#include "disk/drives/host_device.h"

#include <vector>

#include "disk/drives/virtual_diskette.h"
#include "disk/image_file.h"

namespace disk {

using platform::DeviceError;

DiskStatus StatusForDeviceError(DeviceError error) {
  switch (error) {
    case DeviceError::kNone: return kStatusOk;
    case DeviceError::kNoMedium: return kTimeout;
    case DeviceError::kWriteProtected: return kWriteProtected;
    case DeviceError::kIo: return kCrcError;
    case DeviceError::kBeyondEnd: return kSectorNotFound;
    case DeviceError::kNotSupported: return kInvalidCommand;
    case DeviceError::kOther: return kControllerFailed;
  }
  return kControllerFailed;
}

platform::FloppyFormatGeometry FloppyGeometryFor(BiosDriveType drive_type, BiosDriveType media) {
  // Rates: 00h 500 kbit/s, 01h 300 kbit/s, 02h 250 kbit/s. Double-density media in a 5.25-inch
  // high-density drive run at 300 kbit/s, and 40-track media there are double-stepped.
  bool hd_drive_525 = drive_type == 2;
  switch (media) {
    case 1:
      return hd_drive_525 ? platform::FloppyFormatGeometry{720, 9, 2, 40, 1, 0x23, 0x01, 0xDF, 0x50}
                          : platform::FloppyFormatGeometry{720, 9, 2, 40, 0, 0x2A, 0x02, 0xDF, 0x50};
    case 2: return {2400, 15, 2, 80, 0, 0x1B, 0x00, 0xDF, 0x54};
    case 3: return {1440, 9, 2, 80, 0, 0x2A, 0x02, 0xDF, 0x50};
    default: return {2880, 18, 2, 80, 0, 0x1B, 0x00, 0xCF, 0x6C};
  }
}

HostDeviceDrive::HostDeviceDrive(uint8_t bios_drive, std::string host_path,
                                 BiosDriveType drive_type)
    : DiskDrive(bios_drive), host_path_(std::move(host_path)), drive_type_(drive_type) {}

DiskStatus HostDeviceDrive::Locate(bool writable, uint8_t cylinder, uint8_t head,
                                   uint8_t first_sector, uint8_t count,
                                   std::unique_ptr<platform::FloppyDevice>* device,
                                   uint64_t* offset) {
  if (head > 1 || count == 0) return kInvalidCommand;
  if (first_sector == 0) return kSectorNotFound;
  DeviceError opened = platform::FloppyDevice::Open(host_path_, writable, device);
  if (opened != DeviceError::kNone) return StatusForDeviceError(opened);

  unsigned sectors = 0, heads = 0, cylinders = 0;
  if ((*device)->GetGeometry(&sectors, &heads, &cylinders) != DeviceError::kNone) {
    uint64_t size = 0;
    if ((*device)->Size(&size) != DeviceError::kNone) return kTimeout;
    if (auto geometry = GeometryForImageSize(size)) {
      sectors = geometry->sectors_per_track;
      cylinders = geometry->cylinders;
    } else {
      // A medium of no known size: take the request's track length and let the end of the
      // medium tell.
      sectors = unsigned{first_sector} + count - 1;
      cylinders = 256;
    }
  }
  if (unsigned{first_sector} + count - 1 > sectors || cylinder >= cylinders) {
    return kSectorNotFound;
  }
  *offset = ImageOffset(cylinder, head, first_sector, static_cast<uint16_t>(sectors),
                        kBytesPerSector);
  return kStatusOk;
}

DiskStatus HostDeviceDrive::DoRead(uint8_t cylinder, uint8_t head, uint8_t first_sector,
                                   uint8_t count, uint8_t* buffer) {
  std::unique_ptr<platform::FloppyDevice> device;
  uint64_t offset = 0;
  if (DiskStatus s = Locate(false, cylinder, head, first_sector, count, &device, &offset)) {
    return s;
  }
  return StatusForDeviceError(device->ReadAt(offset, buffer, size_t{count} * kBytesPerSector));
}

DiskStatus HostDeviceDrive::DoWrite(uint8_t cylinder, uint8_t head, uint8_t first_sector,
                                    uint8_t count, const uint8_t* buffer) {
  std::unique_ptr<platform::FloppyDevice> device;
  uint64_t offset = 0;
  if (DiskStatus s = Locate(true, cylinder, head, first_sector, count, &device, &offset)) {
    return s;
  }
  return StatusForDeviceError(device->WriteAt(offset, buffer, size_t{count} * kBytesPerSector));
}

DiskStatus HostDeviceDrive::DoVerify(uint8_t cylinder, uint8_t head, uint8_t first_sector,
                                     uint8_t count) {
  // A host device has no verify service; reading the sectors makes the controller check them.
  std::vector<uint8_t> scratch(size_t{count} * kBytesPerSector);
  return DoRead(cylinder, head, first_sector, count, scratch.data());
}

DiskStatus HostDeviceDrive::DoFormat(uint8_t cylinder, uint8_t head, uint8_t sectors_per_track,
                                     const uint8_t*) {
  if (head > 1) return kInvalidCommand;
  BiosDriveType media = MediaForFormat(drive_type_, sectors_per_track);
  if (media == 0) return kMediaTypeNotFound;
  std::unique_ptr<platform::FloppyDevice> device;
  DeviceError opened = platform::FloppyDevice::Open(host_path_, true, &device);
  if (opened != DeviceError::kNone) return StatusForDeviceError(opened);
  // The floppy driver lays down the address fields itself from the geometry it is given: sectors
  // 1..n of this cylinder and head, size code 2, which is what the formatter asks for.
  DeviceError set = device->SetFormatGeometry(FloppyGeometryFor(drive_type_, media));
  if (set != DeviceError::kNone) return StatusForDeviceError(set);
  return StatusForDeviceError(device->FormatTrack(cylinder, head));
}

DiskStatus HostDeviceDrive::DoSetDasdType(uint8_t code) {
  return (code >= 1 && code <= 4) ? kStatusOk : kInvalidCommand;
}

DiskStatus HostDeviceDrive::SetMediaTypeForFormat(uint8_t last_cylinder,
                                                  uint8_t sectors_per_track) {
  BiosDriveType media = MediaForFormat(drive_type_, sectors_per_track);
  if (media == 0 || FormatParametersFor(media)->last_cylinder() != last_cylinder) {
    return kMediaTypeNotFound;
  }
  return kStatusOk;
}

bool HostDeviceDrive::PatchParameterTableForFormat(BiosDriveType type) {
  // The floppy driver takes the gap length with the geometry of each format request.
  return FormatParametersFor(type) != nullptr;
}

}  // namespace disk
