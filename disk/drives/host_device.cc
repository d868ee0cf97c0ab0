// The host-device drive over platform::FloppyDevice.
#include "disk/drives/host_device.h"

#include <vector>

#include "disk/drives/usb_floppy.h"
#include "disk/image_file.h"

namespace disk {

using platform::DeviceError;
using platform::FloppyDevice;

DiskStatus StatusForDeviceError(DeviceError error) {
  switch (error) {
    case DeviceError::kNone: return kStatusOk;
    case DeviceError::kNoMedium: return kTimeout;
    case DeviceError::kWriteProtected: return kWriteProtected;
    case DeviceError::kIo: return kCrcError;
    case DeviceError::kBeyondEnd: return kSectorNotFound;
    case DeviceError::kNotSupported: return kInvalidCommand;
    case DeviceError::kBusy: return kInvalidCommand;
    case DeviceError::kNoPermission: return kInvalidCommand;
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

BiosDriveType BiosTypeForCmos(int cmos_type) {
  // The CMOS numbers the four types as the BIOS does; 5 and 6 are 2.88 MB drives.
  if (cmos_type >= 1 && cmos_type <= 4) return static_cast<BiosDriveType>(cmos_type);
  if (cmos_type == 5 || cmos_type == 6) return 4;
  return 0;
}

// The device for one request: opened if need be, and closed again after the request unless an
// operation holds the drive.
class HostDeviceDrive::Access {
 public:
  explicit Access(HostDeviceDrive& drive) : drive_(drive), device_(drive.Device(&error_)) {}
  ~Access() {
    if (!drive_.held()) drive_.Close();
  }
  Access(const Access&) = delete;
  Access& operator=(const Access&) = delete;

  FloppyDevice* get() const { return device_; }
  DeviceError error() const { return error_; }

 private:
  HostDeviceDrive& drive_;
  DeviceError error_ = DeviceError::kNone;
  FloppyDevice* device_;
};

HostDeviceDrive::HostDeviceDrive(uint8_t bios_drive, std::string host_path,
                                 BiosDriveType drive_type)
    : DiskDrive(bios_drive), host_path_(std::move(host_path)), drive_type_(drive_type) {}

FloppyDevice* HostDeviceDrive::Device(DeviceError* error) {
  *error = DeviceError::kNone;
  if (!device_) {
    *error = FloppyDevice::Open(host_path_, &device_);
    if (*error != DeviceError::kNone) {
      device_.reset();
      return nullptr;
    }
    ++opens_;
  }
  return device_.get();
}

void HostDeviceDrive::Close() {
  device_.reset();
  geometry_.reset();
}

std::optional<HostDeviceDrive::DriverGeometry> HostDeviceDrive::CurrentGeometry(
    FloppyDevice& device) {
  if (!geometry_) {
    DriverGeometry g;
    if (device.GetGeometry(&g.sectors_per_track, &g.heads, &g.cylinders) == DeviceError::kNone &&
        g.sectors_per_track != 0) {
      geometry_ = g;
    }
  }
  return geometry_;
}

std::string HostDeviceDrive::UnusableReason() {
  Access access(*this);
  std::string drive = std::string(1, static_cast<char>('A' + bios_drive())) + ": (" +
                      host_path_ + ")";
  switch (access.error()) {
    case DeviceError::kBusy:
      return "Drive " + drive +
             " is in use: its diskette is mounted or another program has the drive open. "
             "Unmount the diskette first!";
    case DeviceError::kNoPermission:
      return "No permission to use drive " + drive +
             ". Join the group that owns the device (floppy or disk)!";
    default: return "";
  }
}

void HostDeviceDrive::ResetDrive() {
  // Only within an operation: outside one the next request opens the device afresh anyway.
  geometry_.reset();
  if (device_ && device_->is_floppy_driver()) device_->Reset();
}

void HostDeviceDrive::MediaCheck() {
  // A new diskette may be of another type than the geometry the driver holds: the next part of
  // a track read may try the others.
  geometry_.reset();
  detect_ = true;
}

BiosDriveType HostDeviceDrive::GetBiosDriveType() {
  if (drive_type_ != 0) return drive_type_;
  Access access(*this);
  FloppyDevice* device = access.get();
  if (!device) return 4;  // asked again when the device can be opened
  BiosDriveType type = 0;
  int cmos = 0;
  if (device->is_floppy_driver()) {
    if (device->DriveCmosType(&cmos) == DeviceError::kNone) type = BiosTypeForCmos(cmos);
  } else {
    type = QueryUfiDriveType(*device);
  }
  // A device that cannot tell is taken for a 1.44 MB drive; formatting then shows what it can.
  drive_type_ = type != 0 ? type : 4;
  return drive_type_;
}

DiskStatus HostDeviceDrive::FloppyGeometry(FloppyDevice& device, BiosDriveType media,
                                           unsigned* sectors_per_track, unsigned* cylinders) {
  platform::FloppyFormatGeometry wanted = FloppyGeometryFor(GetBiosDriveType(), media);
  auto current = CurrentGeometry(device);
  if (!current || current->sectors_per_track != wanted.sectors_per_track ||
      current->cylinders != wanted.cylinders || current->heads != wanted.heads) {
    geometry_.reset();
    DeviceError set = device.SetGeometry(wanted);
    if (set != DeviceError::kNone) return FloppyFailure(device, Transfer::kRead, set, 0);
    geometry_ = DriverGeometry{wanted.sectors_per_track, wanted.heads, wanted.cylinders};
  }
  *sectors_per_track = wanted.sectors_per_track;
  *cylinders = wanted.cylinders;
  return kStatusOk;
}

DiskStatus HostDeviceDrive::SizeGeometry(FloppyDevice& device, uint8_t first_sector,
                                         uint8_t count, unsigned* sectors_per_track,
                                         unsigned* cylinders) {
  uint64_t size = 0;
  DeviceError sized = device.Size(&size);
  if (sized != DeviceError::kNone) return StatusForDeviceError(sized);
  if (size == 0) return kTimeout;
  if (auto geometry = GeometryForImageSize(size)) {
    *sectors_per_track = geometry->sectors_per_track;
    *cylinders = geometry->cylinders;
  } else {
    // A medium of no known size: take the request's track length and let the end of the
    // medium tell.
    *sectors_per_track = unsigned{first_sector} + count - 1;
    *cylinders = 256;
  }
  return kStatusOk;
}

DiskStatus HostDeviceDrive::Move(Transfer kind, uint8_t cylinder, uint8_t head,
                                 uint8_t first_sector, uint8_t count, uint8_t* buffer) {
  if (head > 1 || count == 0) return kInvalidCommand;
  if (first_sector == 0) return kSectorNotFound;
  if (reopen_) {
    Close();
    reopen_ = false;
  }
  Access access(*this);
  FloppyDevice* device = access.get();
  if (!device) return StatusForDeviceError(access.error());
  unsigned sectors = 0, cylinders = 0;
  auto attempt = [&] {
    return MoveAt(*device, kind, sectors, cylinders, cylinder, head, first_sector, count, buffer);
  };
  if (!device->is_floppy_driver()) {
    if (DiskStatus s = SizeGeometry(*device, first_sector, count, &sectors, &cylinders)) return s;
    return attempt();
  }

  BiosDriveType drive_type = GetBiosDriveType();
  // A whole track tells its media by its length.
  if (BiosDriveType media = first_sector == 1 ? MediaForFormat(drive_type, count) : 0) {
    if (DiskStatus s = FloppyGeometry(*device, media, &sectors, &cylinders)) return s;
    return attempt();
  }
  // Part of a track: the geometry in force when it has these sectors; after a media check,
  // when that fails, each other media the drive takes, its own first.
  unsigned last = unsigned{first_sector} + count - 1;
  unsigned tried = 0;
  if (auto current = CurrentGeometry(*device); current && current->sectors_per_track >= last) {
    sectors = current->sectors_per_track;
    cylinders = current->cylinders;
    DiskStatus status = attempt();
    if (status == kStatusOk || status == kTimeout || !detect_) {
      if (status == kStatusOk) detect_ = false;
      return status;
    }
    tried = sectors;
  }
  if (!detect_) return kSectorNotFound;
  DiskStatus status = kSectorNotFound;
  BiosDriveType candidates[] = {drive_type, 4, 3, 2, 1};
  for (size_t i = 0; i < std::size(candidates); ++i) {
    BiosDriveType media = candidates[i];
    if ((i > 0 && media == drive_type) || !MediaAllowedInDrive(drive_type, media) ||
        FormatParametersFor(media)->sectors_per_track() < last ||
        FormatParametersFor(media)->sectors_per_track() == tried) {
      continue;
    }
    status = FloppyGeometry(*device, media, &sectors, &cylinders);
    if (status == kStatusOk) status = attempt();
    if (status == kStatusOk) detect_ = false;
    if (status == kStatusOk || status == kTimeout) break;
  }
  return status;
}

DiskStatus HostDeviceDrive::MoveAt(FloppyDevice& device, Transfer kind,
                                   unsigned sectors_per_track, unsigned cylinders,
                                   uint8_t cylinder, uint8_t head, uint8_t first_sector,
                                   uint8_t count, uint8_t* buffer) {
  if (unsigned{first_sector} + count - 1 > sectors_per_track || cylinder >= cylinders) {
    return kSectorNotFound;
  }
  uint64_t track = ImageOffset(cylinder, head, 1, static_cast<uint16_t>(sectors_per_track),
                               kBytesPerSector);
  uint64_t offset = track + uint64_t{first_sector - 1u} * kBytesPerSector;
  size_t bytes = size_t{count} * kBytesPerSector;
  DeviceError result;
  switch (kind) {
    case Transfer::kRead: result = device.ReadAt(offset, buffer, bytes); break;
    case Transfer::kWrite: result = device.WriteAt(offset, buffer, bytes); break;
    default: {
      // No verify service: reading the sectors makes the controller check them; the driver's
      // own copy of the track is dropped first so the medium is read.
      if (device.is_floppy_driver()) device.Flush();
      std::vector<uint8_t> scratch(bytes);
      result = device.ReadAt(offset, scratch.data(), bytes);
    }
  }
  if (result == DeviceError::kNone) return kStatusOk;
  if (!device.is_floppy_driver()) return StatusForDeviceError(result);
  return FloppyFailure(device, kind, result, track);
}

DiskStatus HostDeviceDrive::FloppyFailure(FloppyDevice& device, Transfer kind, DeviceError error,
                                          uint64_t track_offset) {
  geometry_.reset();  // a diskette change makes the driver drop it
  platform::FloppyDriveState state;
  if (device.PollDrive(&state) == DeviceError::kNone) {
    // An empty drive has no size either: ask before taking the end of the device for the end
    // of the diskette.
    if (!state.disk_present) return kTimeout;
    if (kind == Transfer::kWrite && !state.writable) return kWriteProtected;
  }
  if (error == DeviceError::kBeyondEnd) return kSectorNotFound;
  if (error != DeviceError::kIo) return StatusForDeviceError(error);
  // The driver tells no more than "I/O error". A write that fails on a writable diskette, and
  // a track whose first sector cannot be read either, have no sectors of this format: 04h.
  // Otherwise some sector of the track is bad: 10h.
  if (kind == Transfer::kWrite) return kSectorNotFound;
  uint8_t sector[kBytesPerSector];
  return device.ReadAt(track_offset, sector, sizeof sector) == DeviceError::kNone
             ? kCrcError
             : kSectorNotFound;
}

DiskStatus HostDeviceDrive::DoRead(uint8_t cylinder, uint8_t head, uint8_t first_sector,
                                   uint8_t count, uint8_t* buffer) {
  return Move(Transfer::kRead, cylinder, head, first_sector, count, buffer);
}

DiskStatus HostDeviceDrive::DoWrite(uint8_t cylinder, uint8_t head, uint8_t first_sector,
                                    uint8_t count, const uint8_t* buffer) {
  // The buffer is only read from on a write.
  return Move(Transfer::kWrite, cylinder, head, first_sector, count,
              const_cast<uint8_t*>(buffer));
}

DiskStatus HostDeviceDrive::DoVerify(uint8_t cylinder, uint8_t head, uint8_t first_sector,
                                     uint8_t count) {
  return Move(Transfer::kVerify, cylinder, head, first_sector, count, nullptr);
}

DiskStatus HostDeviceDrive::DoFormat(uint8_t cylinder, uint8_t head, uint8_t sectors_per_track,
                                     const uint8_t*) {
  if (head > 1) return kInvalidCommand;
  BiosDriveType media = MediaForFormat(GetBiosDriveType(), sectors_per_track);
  if (media == 0) return kMediaTypeNotFound;
  Access access(*this);
  FloppyDevice* device = access.get();
  if (!device) return StatusForDeviceError(access.error());
  if (!device->is_floppy_driver()) {
    // The drive knows its formats; the block device's size is read afresh afterwards.
    DiskStatus status = UfiFormatTrack(*device, media, cylinder, head);
    if (status == kStatusOk) reopen_ = true;
    return status;
  }
  // The driver lays down the address fields itself from the geometry it is given: sectors
  // 1..n of this cylinder and head, size code 2, which is what the formatter asks for.
  unsigned sectors = 0, cylinders = 0;
  if (DiskStatus s = FloppyGeometry(*device, media, &sectors, &cylinders)) return s;
  DeviceError formatted = device->FormatTrack(cylinder, head);
  if (formatted == DeviceError::kNone) return kStatusOk;
  geometry_.reset();
  platform::FloppyDriveState state;
  if (device->PollDrive(&state) == DeviceError::kNone) {
    if (!state.disk_present) return kTimeout;
    if (!state.writable) return kWriteProtected;
  }
  return formatted == DeviceError::kIo ? kControllerFailed : StatusForDeviceError(formatted);
}

DiskStatus HostDeviceDrive::DoSetDasdType(uint8_t code) {
  return (code >= 1 && code <= 4) ? kStatusOk : kInvalidCommand;
}

DiskStatus HostDeviceDrive::SetMediaTypeForFormat(uint8_t last_cylinder,
                                                  uint8_t sectors_per_track) {
  BiosDriveType media = MediaForFormat(GetBiosDriveType(), sectors_per_track);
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
