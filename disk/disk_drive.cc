// The retry policy, the status texts, DOS's view of a diskette and the drive set.
#include "disk/disk_drive.h"

#include <new>
#include <vector>

#include "disk/boot_sector.h"
#include "disk/fat12.h"

namespace disk {

std::string DiskStatusText(DiskStatus status) {
  switch (status) {
    case 0x00: return "";
    case 0x01: return "Invalid command";
    case 0x02: return "Address mark not found";
    case 0x03: return "Disk write protected";
    case 0x04: return "Sector not found";
    case 0x06: return "Floppy disk removed";
    case 0x08: return "DMA overrun";
    case 0x09: return "DMA crossed 64KB boundary";
    case 0x0C: return "Media type not found";
    case 0x10: return "Uncorrectable CRC error";
    case 0x20: return "Controller failed";
    case 0x40: return "Seek failed";
    case 0x80: return "Disk timed out";
    case 250: return "Format aborted";
    case 251: return "Invalid media type";
    case 252: return "Too many bad sectors";
    case 253: return "Disk bad";
    case 254: return "Invalid drive or type";
    case 255: return "Insufficient memory";
    default: return "Unknown error " + std::to_string(status);
  }
}

template <typename Attempt>
DiskStatus DiskDrive::Retried(Attempt attempt) {
  unsigned attempts = 1;
  for (;;) {
    DiskStatus status = attempt();
    if (status == kStatusOk) return kStatusOk;
    ResetDrive();
    ++attempts;
    if (attempts > retry_limit_) return status;
  }
}

DiskStatus DiskDrive::ReadTrack(uint8_t cylinder, uint8_t head, uint8_t first_sector,
                                uint8_t count, uint8_t* buffer) {
  return Retried([&] { return DoRead(cylinder, head, first_sector, count, buffer); });
}

DiskStatus DiskDrive::WriteTrack(uint8_t cylinder, uint8_t head, uint8_t first_sector,
                                 uint8_t count, const uint8_t* buffer) {
  return Retried([&] { return DoWrite(cylinder, head, first_sector, count, buffer); });
}

DiskStatus DiskDrive::VerifyTrack(uint8_t cylinder, uint8_t head, uint8_t first_sector,
                                  uint8_t count) {
  return Retried([&] { return DoVerify(cylinder, head, first_sector, count); });
}

DiskStatus DiskDrive::FormatTrack(uint8_t cylinder, uint8_t head, uint8_t sectors_per_track,
                                  const uint8_t* address_fields) {
  return Retried([&] { return DoFormat(cylinder, head, sectors_per_track, address_fields); });
}

DiskStatus DiskDrive::SetDasdTypeForFormat(uint8_t code) {
  return Retried([&] { return DoSetDasdType(code); });
}

TrackBuffer DiskDrive::AllocTrackBuffer(size_t bytes) {
  return TrackBuffer(new (std::nothrow) uint8_t[bytes]);
}

bool DiskDrive::ReadDosDriveSpace(DriveSpace* space) {
  MediaCheck();
  uint8_t boot[kBootSectorSize];
  if (ReadTrack(0, 0, 1, 1, boot) != kStatusOk) return false;
  auto bpb = DecodeBootSector(boot);
  if (!bpb) return false;

  // DOS counts free clusters from the first FAT.
  std::vector<uint8_t> fat(size_t{bpb->sectors_per_fat} * kBootSectorSize);
  for (uint32_t i = 0; i < bpb->sectors_per_fat; ++i) {
    uint32_t logical = bpb->hidden_sectors + bpb->reserved_sectors + i;
    uint32_t track = logical / bpb->sectors_per_track;
    auto cylinder = static_cast<uint8_t>(track / bpb->heads);
    auto head = static_cast<uint8_t>(track % bpb->heads);
    auto sector = static_cast<uint8_t>(logical % bpb->sectors_per_track + 1);
    if (ReadTrack(cylinder, head, sector, 1, fat.data() + i * kBootSectorSize) != kStatusOk) {
      return false;
    }
  }
  uint32_t clusters = bpb->ClusterCount();
  uint32_t available = 0;
  for (uint32_t cluster = 2; cluster < clusters + 2; ++cluster) {
    if (FatEntry(fat, cluster) == 0) ++available;
  }
  space->sectors_per_cluster = bpb->sectors_per_cluster;
  space->available_clusters = static_cast<uint16_t>(available);
  space->bytes_per_sector = bpb->bytes_per_sector;
  space->total_clusters = static_cast<uint16_t>(clusters);
  return true;
}

DiskDrives::DiskDrives() {
  for (uint8_t i = 0; i < kMaxBiosDrives; ++i) drives_[i] = std::make_unique<AbsentDrive>(i);
}

void DiskDrives::Install(std::unique_ptr<DiskDrive> drive) {
  uint8_t number = drive->bios_drive();
  if (number >= kMaxBiosDrives) return;
  if (number == 1) b_is_phantom_ = false;
  drives_[number] = std::move(drive);
}

void DiskDrives::MakeBPhantomOfA() {
  drives_[1] = std::make_unique<AbsentDrive>(1);
  b_is_phantom_ = true;
}

DiskDrive& DiskDrives::Drive(uint8_t bios_drive) {
  if (bios_drive >= kMaxBiosDrives) return beyond_;
  return *drives_[bios_drive];
}

uint8_t DiskDrives::LogicalDriveMap(uint8_t dos_drive) const {
  // On a one-drive machine the single physical drive answers to A: until someone asks for B:,
  // which this program never does (that would make DOS prompt for a diskette swap).
  if (b_is_phantom_ && (dos_drive == 1 || dos_drive == 2)) return 1;
  return 0;
}

bool DiskDrives::QueryDriveSpace(uint8_t dos_drive, DriveSpace* space) {
  if (dos_drive != 1 && dos_drive != 2) return false;
  uint8_t mapped = LogicalDriveMap(dos_drive);
  if (mapped != 0 && mapped != dos_drive) return false;
  return Drive(static_cast<uint8_t>(dos_drive - 1)).ReadDosDriveSpace(space);
}

}  // namespace disk
