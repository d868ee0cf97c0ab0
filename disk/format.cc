// Formatting a diskette: every track, optional verification with bad-cluster marking, and the
// boot sector, FATs and root directory of an empty DOS diskette.
#include "disk/format.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "disk/boot_sector.h"
#include "disk/fat12.h"

namespace disk {
namespace {

constexpr size_t kSystemAreaBytes = 4608;  // nine sectors: the largest FAT
constexpr size_t kAddressFieldBytes = 72;  // four bytes for each of at most 18 sectors
constexpr size_t kSectorBytes = 512;

// Puts the drive's retry limit back however the format ends.
class RetryLimitGuard {
 public:
  // Saves the limit in force when the guard is made, not a fixed default.
  explicit RetryLimitGuard(DiskDrive& drive) : drive_(drive), saved_(drive.retry_limit()) {}
  ~RetryLimitGuard() { restore(); }
  void restore() { drive_.set_retry_limit(saved_); }

 private:
  DiskDrive& drive_;
  uint8_t saved_;
};

// Run calls PrepareDrive, formats and optionally verifies each cylinder, then calls
// WriteSystemArea. Bad clusters found while verifying are marked in system_area_, which is written
// only at the end.
class Formatter {
 public:
  // FormatParametersFor(media) is dereferenced here, so the caller must have checked it.
  // first_data_sector_ adds the root directory, two FATs, the boot sector and one for 1-based
  // numbering; the tests expect 34 for type 4.
  Formatter(DiskDrive& drive, platform::Env& env, BiosDriveType media, bool verify,
            uint8_t bad_sector_limit, const std::string& label, const FormatProgress& progress)
      : drive_(drive),
        env_(env),
        media_(media),
        t_(*FormatParametersFor(media)),
        verify_(verify),
        bad_limit_(bad_sector_limit),
        label_(label.substr(0, 11)),
        progress_(progress),
        first_data_sector_(t_.root_directory_sectors() + 2u * t_.sectors_per_fat() + 2u) {}

  DiskStatus Run();

 private:
  // An empty callback never aborts.
  bool Aborted(int32_t value, int phase) {
    return progress_ && progress_(value, t_.last_cylinder(), phase);
  }
  DiskStatus PrepareDrive();
  DiskStatus VerifyCylinder(uint8_t cylinder);
  DiskStatus WriteSystemArea();

  DiskDrive& drive_;
  platform::Env& env_;
  BiosDriveType media_;
  const FormatParameters& t_;
  bool verify_;
  uint8_t bad_limit_;
  std::string label_;
  const FormatProgress& progress_;
  uint32_t first_data_sector_;  // 1-based
  // Counts sectors: each cluster MarkBadCluster reports adds sectors_per_cluster.
  unsigned bad_count_ = 0;
  // Holds one FAT copy. WriteSystemArea writes it twice, then reuses its first sector for the root
  // directory.
  TrackBuffer system_area_;
  TrackBuffer address_fields_;
  TrackBuffer boot_;
};

// The three buffers are allocated in order, each only if the one before succeeded, so a failure
// stops at the first allocation that fails.
DiskStatus Formatter::PrepareDrive() {
  if (!MediaAllowedInDrive(drive_.GetBiosDriveType(), media_)) return kInvalidDriveOrType;

  system_area_ = drive_.AllocTrackBuffer(kSystemAreaBytes);
  if (system_area_) address_fields_ = drive_.AllocTrackBuffer(kAddressFieldBytes);
  if (address_fields_) boot_ = drive_.AllocTrackBuffer(kSectorBytes);
  if (!boot_) return kInsufficientMemory;

  const auto& boot_template = BootSectorTemplate();
  std::copy(boot_template.begin(), boot_template.end(), boot_.get());
  std::memcpy(boot_.get() + kBpbFragmentOffset, t_.bpb_fragment(), kBpbFragmentSize);

  std::memset(system_area_.get(), 0, kSystemAreaBytes);
  // Reserved FAT entries 0 and 1 hold the media descriptor, then FFh FFh; all other entries stay
  // zero, meaning free.
  system_area_[0] = t_.media_descriptor();
  system_area_[1] = 0xFF;
  system_area_[2] = 0xFF;

  if (!drive_.PatchParameterTableForFormat(media_)) return kInsufficientMemory;

  if (drive_.IsAtClassMachine()) {
    DasdAnswer dasd = drive_.GetDasdType();
    if (dasd.status != kStatusOk) return dasd.status;
    if (dasd.dasd_type != 1 && dasd.dasd_type != 2) return kInvalidCommand;
    // SetDasdCode answers 0 for media this DASD type cannot take, as the tests see for 1.2 MB
    // media in a drive without change line.
    uint8_t code = SetDasdCode(media_, dasd.dasd_type == 2);
    if (code == 0) return kInvalidMediaType;
    if (DiskStatus status = drive_.SetDasdTypeForFormat(code)) return status;
    if (DiskStatus status =
            drive_.SetMediaTypeForFormat(t_.last_cylinder(), t_.sectors_per_track())) {
      return status;
    }
  }
  drive_.ResetDrive();
  return kStatusOk;
}

// A passing whole-track verify costs one call per head. On failure each sector is verified alone
// at retry limit 1, and the guard restores the limit when that head's iteration ends.
DiskStatus Formatter::VerifyCylinder(uint8_t cylinder) {
  uint8_t spt = t_.sectors_per_track();
  for (uint8_t head = 0; head < kHeads; ++head) {
    if (drive_.VerifyTrack(cylinder, head, 1, spt) == kStatusOk) continue;
    // Find the failing sectors one by one, without retrying each of them.
    RetryLimitGuard guard(drive_);
    drive_.set_retry_limit(1);
    for (uint8_t sector = 1; sector <= spt; ++sector) {
      if (drive_.VerifyTrack(cylinder, head, sector, 1) == kStatusOk) continue;
      // 1-based absolute sector: cylinder 40, head 1, sector 5 at 18 per track gives (80 + 1) × 18
      // + 5 = 1463.
      uint32_t number = (uint32_t{cylinder} * 2 + head) * spt + sector;
      // A bad sector in the boot sector, FATs or root directory cannot be marked, so the format
      // fails.
      if (number < first_data_sector_) return kDiskBad;
      std::span<uint8_t> fat(system_area_.get(), kSystemAreaBytes);
      if (MarkBadCluster(fat, number, first_data_sector_, t_.sectors_per_cluster()) &&
          bad_limit_ != 0) {
        bad_count_ += t_.sectors_per_cluster();
      }
      // With bad_limit_ 0 nothing is counted. Otherwise the count must exceed the limit: two bad
      // one-sector clusters pass a limit of 2 and fail a limit of 1.
      if (bad_limit_ != 0 && bad_count_ > bad_limit_) return kTooManyBadSectors;
    }
  }
  return kStatusOk;
}

// Each step writes absolute sector m + 2, covering the first_data_sector_ - 2 sectors after the
// boot sector. The FATs must go first, since the root sectors reuse the buffer's first sector.
DiskStatus Formatter::WriteSystemArea() {
  if (drive_.WriteTrack(0, 0, 1, 1, boot_.get()) != kStatusOk) return kDiskBad;
  uint8_t head = 0;
  uint8_t sector = 2;
  unsigned fat_sectors = 2u * t_.sectors_per_fat();
  unsigned index = 0;
  for (unsigned m = 0; m + 3 <= first_data_sector_; ++m) {
    // Only one wrap to head 1 is handled, so the system area must fit in cylinder 0. With 18
    // sectors per track this means sectors 2-18 on head 0, then 1-15 on head 1.
    if (sector > t_.sectors_per_track()) {
      head = 1;
      sector = 1;
    }
    if (m >= fat_sectors) {
      std::memset(system_area_.get(), 0, kSectorBytes);
      index = 0;
      // Only the first root sector gets the label; the next root sector's memset clears it from
      // the buffer.
      if (m == fat_sectors && !label_.empty()) {
        EncodeVolumeLabel(label_, env_.Now(),
                          std::span<uint8_t, kDirectoryEntrySize>(system_area_.get(),
                                                                  kDirectoryEntrySize));
      }
    }
    if (drive_.WriteTrack(0, head, sector, 1, system_area_.get() + index * kSectorBytes) !=
        kStatusOk) {
      return kDiskBad;
    }
    ++sector;
    // Walks the FAT twice to write two copies: with 9 sectors per FAT, m = 9 writes index 0 again.
    if (m < fat_sectors) index = (index + 1) % t_.sectors_per_fat();
  }
  return kStatusOk;
}

// The guard restores the retry limit on every return path, aborts included.
DiskStatus Formatter::Run() {
  RetryLimitGuard guard(drive_);
  if (Aborted(0, kPhaseStart)) return kFormatAborted;
  if (DiskStatus status = PrepareDrive()) return status;

  uint8_t spt = t_.sectors_per_track();
  for (unsigned c = 0; c <= t_.last_cylinder(); ++c) {
    auto cylinder = static_cast<uint8_t>(c);
    if (Aborted(cylinder, kPhaseFormatCylinder)) return kFormatAborted;
    for (uint8_t head = 0; head < kHeads; ++head) {
      for (uint8_t s = 0; s < spt; ++s) {
        // Sectors are numbered 1 to spt in order.
        uint8_t* field = address_fields_.get() + s * 4;
        field[0] = cylinder;
        field[1] = head;
        field[2] = static_cast<uint8_t>(s + 1);
        field[3] = t_.size_code();
      }
      if (DiskStatus status = drive_.FormatTrack(cylinder, head, spt, address_fields_.get())) {
        return status;
      }
    }
    // Each cylinder is verified right after both its heads are formatted.
    if (verify_) {
      if (Aborted(cylinder, kPhaseVerifyCylinder)) return kFormatAborted;
      if (DiskStatus status = VerifyCylinder(cylinder)) return status;
    }
  }
  if (Aborted(0, kPhaseSystemArea)) return kFormatAborted;
  return WriteSystemArea();
}

}  // namespace

DiskStatus FormatDisk(DiskDrives& drives, platform::Env& env, uint8_t bios_drive,
                      BiosDriveType media_type, bool verify, uint8_t bad_sector_limit,
                      const std::string& label, const FormatProgress& progress) {
  // These are refused before any callback, so these failures report no phases.
  if (bios_drive >= kMaxBiosDrives || FormatParametersFor(media_type) == nullptr) {
    return kInvalidCommand;
  }
  DiskStatus status;
  {
    // The formatter's buffers are freed when it goes, before the final callback.
    DriveHold hold(drives.Drive(bios_drive));
    Formatter formatter(drives.Drive(bios_drive), env, media_type, verify, bad_sector_limit,
                        label, progress);
    status = formatter.Run();
  }
  // The value is the final status, e.g. 253 (kDiskBad) over last cylinder 39 on a 40-cylinder
  // type.
  if (progress) progress(status, FormatParametersFor(media_type)->last_cylinder(), kPhaseFinished);
  return status;
}

bool FormatDiskette(DiskContext& ctx, char drive_letter, DiskClass disk_class, bool verify,
                    const std::string& label) {
  if (drive_letter != 'A' && drive_letter != 'B') {
    ctx.ui.MessageBox(" Error! ", "Cannot format a non-floppy drive!");
    return false;
  }
  if (std::string problem = VolumeLabelProblem(label); !problem.empty()) {
    ctx.ui.MessageBox(" Error! ", problem);
    return false;
  }
  auto bios_drive = static_cast<uint8_t>(drive_letter - 'A');
  BiosDriveType media = BiosTypeForClass(disk_class);
  DriveHold hold(ctx.drives.Drive(bios_drive));
  if (!DriveUsable(ctx, ctx.drives.Drive(bios_drive))) return false;
  DiskStatus status;
  {
    // The window closes at the end of this block, before any failure box.
    ProgressScope window(ctx.ui, " Formatting Diskette ");
    ctx.ui.ShowFormatInfo(drive_letter, disk_class, verify, label);
    // A limit of 0 marks bad clusters without limit.
    status = FormatDisk(ctx.drives, ctx.env, bios_drive, media, verify, 0, label,
                        [&](int32_t value, uint8_t last_cylinder, int phase) {
                          if (phase != kPhaseFormatCylinder && phase != kPhaseVerifyCylinder) {
                            return false;
                          }
                          // UpdateProgress answers false on Escape, which aborts. With verify,
                          // each cylinder updates twice.
                          return !ctx.ui.UpdateProgress(kProgressTracks, value,
                                                        last_cylinder + 1);
                        });
  }
  if (status != kStatusOk) {
    ctx.ui.MessageBox(" Format Failed! ", DiskStatusText(status));
    return false;
  }
  return true;
}

}  // namespace disk
