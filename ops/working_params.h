// What the three imaging dialogs remember between uses during one run.
#pragma once

#include <string>

#include "catalog/catalog_record.h"
#include "config/settings.h"
#include "disk/disk_types.h"

namespace ops {

// One instance lives for the whole run. Copy Disk To File reads all five fields when its dialog
// opens and writes them back after every attempt to read a diskette; Copy File To Disk and Format
// A Diskette use the drive letter and disk class (Copy File To Disk the image path too).
struct WorkingParams {
  catalog::CatalogRecord record;  // descriptions of the last image made, with its name and place
  char drive_letter = 0;
  disk::DiskClass disk_class = 0;
  bool compress = false;
  std::string image_path;  // at most 255 characters
};

// Capacity of the image path, and the longest name the dialogs' file fields take: host paths run
// longer than the 127 characters of a DOS command line, and a name cut short would point elsewhere.
inline constexpr size_t kImagePathCapacity = 255;

// Seeds *params at start-up: the record zeroed, the drive letter from DefaultDrive, the disk
// class from DefaultDiskSize, the compress flag from DefaultCompression and the image path from
// DefaultPath.
void SeedWorkingParams(const config::Settings& settings, WorkingParams* params);

}  // namespace ops
