// Reading a diskette into an image file and writing an image file back, with verify.
#include "disk/imaging.h"

#include <optional>

#include "disk/format.h"
#include "disk/image_file.h"
#include "platform/path.h"

namespace disk {
namespace {

constexpr char kErrorTitle[] = " Error! ";
constexpr char kWriteErrorTitle[] = " Write Error! ";
constexpr char kCancelledTitle[] = " Information ";

// Why DOS could not read the diskette in the drive: the status of reading its first sector. A
// drive without a diskette times out; a blank diskette, or one of a type the drive cannot read,
// has no sector there; 0 means the sector reads, so the diskette is there but not a DOS one.
DiskStatus ProbeFirstSector(DiskDrive& drive) {
  TrackBuffer sector = drive.AllocTrackBuffer(kBytesPerSector);
  if (!sector) return kInsufficientMemory;
  return drive.ReadTrack(0, 0, 1, 1, sector.get());
}

bool NoDiskette(DiskStatus status) { return status == kTimeout || status == kDiskRemoved; }

std::string FileWriteError(const platform::Status& status, const std::string& name) {
  if (status.code() == platform::kErrDiskFull) {
    return "Not enough room on the disk for the image file " + name + "!";
  }
  return "Could not write to the image file " + name + "!";
}

}  // namespace

bool GeometryForClass(Interaction& ui, DiskClass disk_class, uint16_t* cylinders,
                      uint16_t* sectors_per_track) {
  auto geometry = ClassGeometry(disk_class);
  if (!geometry) {
    ui.MessageBox(kErrorTitle, "Unsupported disk drive!");
    ui.MessageBox("", "DiskClass=" + std::to_string(disk_class));
    return false;
  }
  *cylinders = geometry->cylinders;
  *sectors_per_track = geometry->sectors_per_track;
  return true;
}

bool ReadDiskToImage(DiskContext& ctx, char drive_letter, DiskClass disk_class,
                     const std::string& path) {
  if (path.empty()) return false;
  auto bios_drive = static_cast<uint8_t>(drive_letter - 'A');
  DiskDrive& drive = ctx.drives.Drive(bios_drive);
  DriveHold hold(drive);
  if (!DriveUsable(ctx, drive)) return false;
  DriveSpace space;
  if (!ctx.drives.QueryDriveSpace(static_cast<uint8_t>(bios_drive + 1), &space)) {
    DiskStatus status = ProbeFirstSector(ctx.drives.Drive(bios_drive));
    ctx.ui.MessageBox(kErrorTitle, status != kStatusOk ? DiskStatusText(status)
                                                       : std::string("The diskette in drive ") +
                                                             drive_letter +
                                                             ": is not a DOS diskette!");
    return false;
  }
  uint16_t cylinders = 0;
  uint16_t sectors_per_track = 0;
  if (!GeometryForClass(ctx.ui, disk_class, &cylinders, &sectors_per_track)) return false;

  uint32_t capacity = uint32_t{space.total_clusters} *
                      (uint32_t{space.sectors_per_cluster} * space.bytes_per_sector);
  auto track_bytes = static_cast<uint16_t>(space.bytes_per_sector * sectors_per_track);
  std::string name = platform::FileNamePart(path);

  // Declared in the reverse of the order they are released in: file, buffer, window.
  ProgressScope window(ctx.ui, " Reading From Disk ");
  TrackBuffer buffer;
  ImageWriter image;
  ctx.ui.ShowCopyInfo(name, space.bytes_per_sector, sectors_per_track, cylinders, capacity);

  if (ctx.largest_free_block && ctx.largest_free_block() < track_bytes) {
    ctx.ui.MessageBox(kErrorTitle, "Not enough memory to complete operation!");
    return false;
  }
  if (!image.Create(ctx.env, path).ok()) {
    ctx.ui.MessageBox(kErrorTitle, "Could not create the image file " + name + "!");
    return false;
  }
  buffer = drive.AllocTrackBuffer(track_bytes);
  if (!buffer) {
    ctx.ui.MessageBox(kErrorTitle, "Could not allocate track buffer!");
    return false;
  }

  for (uint16_t cylinder = 0; cylinder < cylinders; ++cylinder) {
    for (uint8_t head = 0; head < kHeads; ++head) {
      DiskStatus status = drive.ReadTrack(static_cast<uint8_t>(cylinder), head, 1,
                                          static_cast<uint8_t>(sectors_per_track), buffer.get());
      if (status != kStatusOk) {
        ctx.ui.MessageBox(kErrorTitle, DiskStatusText(status));
        return false;
      }
      platform::Status written = image.WriteTrack(buffer.get(), track_bytes);
      if (!written.ok()) {
        ctx.ui.MessageBox(kErrorTitle, FileWriteError(written, name));
        return false;
      }
      if (!ctx.ui.UpdateProgress(kProgressTracks, cylinder, cylinders)) {
        ctx.ui.MessageBox(kCancelledTitle, "Reading the diskette was cancelled.");
        return false;
      }
    }
  }
  platform::Status committed = image.Commit();
  if (!committed.ok()) {
    ctx.ui.MessageBox(kErrorTitle, FileWriteError(committed, name));
    return false;
  }
  return true;
}

void WriteImageToDisk(DiskContext& ctx, char drive_letter, DiskClass disk_class,
                      const std::string& path, bool verify) {
  if (path.empty()) return;
  auto bios_drive = static_cast<uint8_t>(drive_letter - 'A');
  std::string name = platform::FileNamePart(path);

  // An image of the wrong length would put garbage (or nothing) on the diskette's last tracks:
  // refuse it before the diskette is touched.
  if (uint32_t expected = ClassCapacity(disk_class)) {
    uint64_t size = 0;
    if (!ctx.env.GetFileSize(path, &size).ok()) {
      ctx.ui.MessageBox(kErrorTitle, "Could not open the image file " + name + "!");
      return;
    }
    if (size != expected) {
      ctx.ui.MessageBox(kErrorTitle, "The image file " + name + " holds " +
                                         std::to_string(size) + " bytes, but a " +
                                         DialogCaption(disk_class) + " diskette takes " +
                                         std::to_string(expected) + " bytes!");
      return;
    }
  }

  // Declared in the reverse of the order they are released in: file, buffer, window.
  std::optional<ProgressScope> window;
  TrackBuffer buffer;
  ImageReader image;
  // An image that cannot be read is found before a diskette is formatted for it.
  if (!image.Open(ctx.env, path).ok()) {
    ctx.ui.MessageBox(kErrorTitle, "Could not open the image file " + name + "!");
    return;
  }

  DiskDrive& drive = ctx.drives.Drive(bios_drive);
  DriveHold hold(drive);
  if (!DriveUsable(ctx, drive)) return;
  // A diskette DOS cannot read is offered for formatting, once: an empty drive is said so instead,
  // and a format that fails (its box has named the cause) or leaves a diskette DOS still cannot
  // read ends the write.
  DriveSpace space;
  auto dos_drive = static_cast<uint8_t>(bios_drive + 1);
  if (!ctx.drives.QueryDriveSpace(dos_drive, &space)) {
    DiskStatus status = ProbeFirstSector(ctx.drives.Drive(bios_drive));
    if (NoDiskette(status)) {
      ctx.ui.MessageBox(kWriteErrorTitle, DiskStatusText(status));
      return;
    }
    if (ctx.ui.AnsweredNo(" Warning! ",
                          "This disk is not formatted.  Do you wish to format it now?") ||
        !FormatDiskette(ctx, drive_letter, disk_class, verify, "")) {
      return;
    }
    if (!ctx.drives.QueryDriveSpace(dos_drive, &space)) {
      status = ProbeFirstSector(ctx.drives.Drive(bios_drive));
      ctx.ui.MessageBox(kWriteErrorTitle, DiskStatusText(status != kStatusOk ? status : kDiskBad));
      return;
    }
  }
  uint16_t cylinders = 0;
  uint16_t sectors_per_track = 0;
  if (!GeometryForClass(ctx.ui, disk_class, &cylinders, &sectors_per_track)) return;
  auto track_bytes = static_cast<uint16_t>(space.bytes_per_sector * sectors_per_track);

  buffer = drive.AllocTrackBuffer(track_bytes);
  if (!buffer) {
    ctx.ui.MessageBox(kErrorTitle, "Could not allocate track buffer!");
    return;
  }
  uint32_t capacity = uint32_t{space.total_clusters} * space.sectors_per_cluster *
                      space.bytes_per_sector;
  auto show_info = [&] {
    ctx.ui.ShowCopyInfo(name, space.bytes_per_sector, sectors_per_track, cylinders, capacity);
  };
  window.emplace(ctx.ui, " Writing To Disk ");
  show_info();
  for (uint16_t cylinder = 0; cylinder < cylinders; ++cylinder) {
    for (uint8_t head = 0; head < kHeads; ++head) {
      if (!image.ReadTrack(buffer.get(), track_bytes).ok()) {
        ctx.ui.MessageBox(kErrorTitle, "Could not read the image file " + name + "!");
        return;
      }
      DiskStatus status = drive.WriteTrack(static_cast<uint8_t>(cylinder), head, 1,
                                           static_cast<uint8_t>(sectors_per_track), buffer.get());
      if (status != kStatusOk) {
        ctx.ui.MessageBox(kWriteErrorTitle, DiskStatusText(status));
        return;
      }
      if (!ctx.ui.UpdateProgress(kProgressTracks, cylinder, cylinders)) {
        ctx.ui.MessageBox(kCancelledTitle,
                          "Writing the diskette was cancelled.  It holds only part of the image.");
        return;
      }
    }
  }
  image.Close();
  buffer.reset();
  window.reset();

  if (!verify) return;
  window.emplace(ctx.ui, " Verifying Disk ");
  show_info();
  for (uint16_t cylinder = 0; cylinder < cylinders; ++cylinder) {
    for (uint8_t head = 0; head < kHeads; ++head) {
      DiskStatus status = drive.VerifyTrack(static_cast<uint8_t>(cylinder), head, 1,
                                            static_cast<uint8_t>(sectors_per_track));
      if (status != kStatusOk) {
        ctx.ui.MessageBox(" Verify Error! ", DiskStatusText(status));
        return;
      }
      if (!ctx.ui.UpdateProgress(kProgressTracks, cylinder, cylinders)) {
        ctx.ui.MessageBox(kCancelledTitle,
                          "Verifying the diskette was cancelled.  The whole image was written.");
        return;
      }
    }
  }
}

}  // namespace disk
