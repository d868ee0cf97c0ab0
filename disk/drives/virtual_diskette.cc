// The simulated drive over a virtual diskette file.
#include "disk/drives/virtual_diskette.h"

#include <memory>
#include <vector>

#include "disk/image_file.h"
#include "platform/files.h"

namespace disk {
namespace {

constexpr uint8_t kFormatFill = 0xF6;

// The geometry of media of a BIOS type.
std::optional<DiskGeometry> MediaGeometry(BiosDriveType media) {
  auto disk_class = ClassForBiosType(media);
  if (!disk_class) return std::nullopt;
  return ClassGeometry(*disk_class);
}

BiosDriveType MediaOfGeometry(const DiskGeometry& geometry) {
  for (DiskClass c = kFloppy360; c <= kFloppy144; ++c) {
    if (ClassGeometry(c) == geometry) return BiosTypeForClass(c);
  }
  return 0;
}

}  // namespace

VirtualDisketteDrive::VirtualDisketteDrive(platform::Env& env, uint8_t bios_drive,
                                           std::string path, Options options)
    : DiskDrive(bios_drive), env_(env), path_(std::move(path)), options_(options) {}

VirtualDisketteDrive::Medium& VirtualDisketteDrive::Inspect(bool for_writing) {
  uint64_t now = env_.NowMillis();
  if (held_.present && now - held_at_ms_ <= kHoldMillis &&
      (!for_writing || held_.checked_for_writing)) {
    held_at_ms_ = now;
    return held_;
  }
  held_ = Medium();
  held_at_ms_ = now;
  Medium& medium = held_;
  uint8_t attributes = 0;
  if (for_writing) {
    if (!env_.GetAttributes(path_, &attributes).ok()) return medium;
    medium.write_protected = (attributes & platform::kAttrReadOnly) != 0;
    medium.checked_for_writing = true;
  }
  platform::OpenMode mode = for_writing && !medium.write_protected
                                ? platform::OpenMode::kReadWrite
                                : platform::OpenMode::kRead;
  if (!env_.OpenFile(path_, mode, &medium.file).ok()) {
    // A file this user may not open for writing is a write-protected diskette too.
    if (mode == platform::OpenMode::kRead ||
        !env_.OpenFile(path_, platform::OpenMode::kRead, &medium.file).ok()) {
      return medium;
    }
    medium.write_protected = true;
  }
  if (!medium.file->Size(&medium.size).ok()) {
    medium.file.reset();
    return medium;
  }
  medium.present = true;
  medium.geometry = GeometryForImageSize(medium.size);
  medium.bad = BadSectors();
  return medium;
}

void VirtualDisketteDrive::ForgetMedium() { held_ = Medium(); }

std::set<uint32_t> VirtualDisketteDrive::BadSectors() {
  std::set<uint32_t> bad;
  std::string list_path = path_ + ".bad";
  if (!env_.FileExists(list_path)) return bad;
  std::string text;
  if (!platform::ReadFileToString(env_, list_path, &text).ok()) return bad;
  uint64_t value = 0;
  bool in_number = false;
  for (char c : text + "\n") {
    if (c >= '0' && c <= '9') {
      value = value * 10 + static_cast<unsigned>(c - '0');
      if (value > 0xFFFFFFFFu) value = 0xFFFFFFFFu;
      in_number = true;
    } else {
      if (in_number) bad.insert(static_cast<uint32_t>(value));
      value = 0;
      in_number = false;
    }
  }
  return bad;
}

DiskStatus VirtualDisketteDrive::CheckTransfer(const Medium& medium, uint8_t cylinder,
                                               uint8_t head, uint8_t first_sector,
                                               uint8_t count) {
  if (!medium.present) return kTimeout;
  if (head > 1 || count == 0) return kInvalidCommand;
  if (cylinder >= DriveCylinders(options_.drive_type)) return kSeekFailed;
  if (!medium.geometry) return kAddressMarkNotFound;
  if (!MediaAllowedInDrive(options_.drive_type, MediaOfGeometry(*medium.geometry))) {
    return kAddressMarkNotFound;
  }
  if (cylinder >= medium.geometry->cylinders) return kAddressMarkNotFound;
  if (first_sector == 0 ||
      unsigned{first_sector} + count - 1 > medium.geometry->sectors_per_track) {
    return kSectorNotFound;
  }
  return kStatusOk;
}

uint8_t VirtualDisketteDrive::FirstBadSector(const Medium& medium, uint8_t cylinder,
                                             uint8_t head, uint8_t first_sector,
                                             uint8_t count) {
  const std::set<uint32_t>& bad = medium.bad;
  if (bad.empty()) return 0;
  uint32_t spt = medium.geometry->sectors_per_track;
  for (unsigned s = first_sector; s < unsigned{first_sector} + count; ++s) {
    uint32_t number = (uint32_t{cylinder} * 2 + head) * spt + s;
    if (bad.count(number)) return static_cast<uint8_t>(s);
  }
  return 0;
}

uint64_t VirtualDisketteDrive::Offset(const Medium& medium, uint8_t cylinder, uint8_t head,
                                      uint8_t sector) const {
  return ImageOffset(cylinder, head, sector, medium.geometry->sectors_per_track, kBytesPerSector);
}

void VirtualDisketteDrive::Delay() {
  if (options_.delay_ms != 0) env_.SleepMillis(options_.delay_ms);
}

DiskStatus VirtualDisketteDrive::DoRead(uint8_t cylinder, uint8_t head, uint8_t first_sector,
                                        uint8_t count, uint8_t* buffer) {
  Delay();
  Medium& medium = Inspect(false);
  if (DiskStatus status = CheckTransfer(medium, cylinder, head, first_sector, count)) {
    return status;
  }
  // Like the controller, deliver the sectors before a bad one, then fail.
  uint8_t bad = FirstBadSector(medium, cylinder, head, first_sector, count);
  size_t good = bad ? size_t{bad} - first_sector : count;
  if (good != 0) {
    size_t bytes = good * kBytesPerSector;
    size_t got = 0;
    uint64_t offset = Offset(medium, cylinder, head, first_sector);
    if (!medium.file->Read(offset, buffer, bytes, &got).ok() || got != bytes) return kCrcError;
  }
  return bad ? kCrcError : kStatusOk;
}

DiskStatus VirtualDisketteDrive::DoWrite(uint8_t cylinder, uint8_t head, uint8_t first_sector,
                                         uint8_t count, const uint8_t* buffer) {
  Delay();
  Medium& medium = Inspect(true);
  if (DiskStatus status = CheckTransfer(medium, cylinder, head, first_sector, count)) {
    return status;
  }
  if (medium.write_protected) return kWriteProtected;
  // A write does not read back, so it succeeds over a bad sector; verifying finds it.
  uint64_t offset = Offset(medium, cylinder, head, first_sector);
  if (!medium.file->Write(offset, buffer, size_t{count} * kBytesPerSector).ok()) {
    return kControllerFailed;
  }
  return kStatusOk;
}

DiskStatus VirtualDisketteDrive::DoVerify(uint8_t cylinder, uint8_t head, uint8_t first_sector,
                                          uint8_t count) {
  Delay();
  Medium& medium = Inspect(false);
  if (DiskStatus status = CheckTransfer(medium, cylinder, head, first_sector, count)) {
    return status;
  }
  return FirstBadSector(medium, cylinder, head, first_sector, count) ? kCrcError : kStatusOk;
}

DiskStatus VirtualDisketteDrive::DoFormat(uint8_t cylinder, uint8_t head,
                                          uint8_t sectors_per_track,
                                          const uint8_t* address_fields) {
  Delay();
  Medium& medium = Inspect(true);
  if (!medium.present) return kTimeout;
  if (head > 1) return kInvalidCommand;
  if (cylinder >= DriveCylinders(options_.drive_type)) return kSeekFailed;
  BiosDriveType media = MediaForFormat(options_.drive_type, sectors_per_track);
  if (media == 0) return kMediaTypeNotFound;
  // The address fields name the sectors the track will hold: 1..n of this cylinder and head.
  for (unsigned i = 0; i < sectors_per_track; ++i) {
    const uint8_t* field = address_fields + i * 4;
    if (field[0] != cylinder || field[1] != head || field[2] != i + 1 || field[3] != 2) {
      return kSectorNotFound;
    }
  }
  DiskGeometry geometry = *MediaGeometry(media);
  if (cylinder >= geometry.cylinders) return kSectorNotFound;
  if (medium.write_protected) return kWriteProtected;

  platform::File* file = medium.file.get();
  if (medium.geometry != geometry) {
    // New geometry: the whole diskette becomes one of the new kind.
    std::vector<uint8_t> fill(
        ImageSize(geometry.cylinders, geometry.sectors_per_track, kBytesPerSector), kFormatFill);
    if (!file->Truncate(0).ok() || !file->Write(0, fill.data(), fill.size()).ok()) {
      ForgetMedium();
      return kControllerFailed;
    }
    medium.size = fill.size();
    medium.geometry = geometry;
    return kStatusOk;
  }
  std::vector<uint8_t> fill(size_t{sectors_per_track} * kBytesPerSector, kFormatFill);
  if (!file->Write(Offset(medium, cylinder, head, 1), fill.data(), fill.size()).ok()) {
    return kControllerFailed;
  }
  return kStatusOk;
}

DasdAnswer VirtualDisketteDrive::GetDasdType() {
  return {kStatusOk, static_cast<uint8_t>(options_.change_line ? 2 : 1)};
}

DiskStatus VirtualDisketteDrive::DoSetDasdType(uint8_t code) {
  if (code < 1 || code > 4) return kInvalidCommand;
  if (!Inspect(false).present && options_.change_line) return kTimeout;
  last_dasd_code_ = code;
  return kStatusOk;
}

DiskStatus VirtualDisketteDrive::SetMediaTypeForFormat(uint8_t last_cylinder,
                                                       uint8_t sectors_per_track) {
  if (!Inspect(false).present) return kTimeout;
  BiosDriveType media = MediaForFormat(options_.drive_type, sectors_per_track);
  if (media == 0 || FormatParametersFor(media)->last_cylinder() != last_cylinder) {
    return kMediaTypeNotFound;
  }
  return kStatusOk;
}

bool VirtualDisketteDrive::PatchParameterTableForFormat(BiosDriveType type) {
  const FormatParameters* parameters = FormatParametersFor(type);
  if (!parameters) return false;
  patched_gap_ = FormatGapLength(type);
  patched_sectors_ = parameters->sectors_per_track();
  return true;
}

}  // namespace disk
