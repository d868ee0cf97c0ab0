// Disk types and geometry: the constant tables and their lookups.
#include "disk/disk_types.h"

#include <cctype>


namespace disk {
namespace {

// One row per DiskClass, looked up with the class number itself as the index. The geometry gives
// the capacity and the image-size match, and bios_type gives the renumbering into the BIOS's
// order.
struct ClassRow {
  const char* dialog_caption;
  const char* progress_caption;
  DiskGeometry geometry;
  BiosDriveType bios_type;
};

// The rows are in DiskClass order (360K, 720K, 1.2M, 1.44M), so the bios_type column reads 1, 3,
// 2, 4. ParseClassName expects each dialog caption to end in one unit letter, which it drops to
// accept "360", "720", "1.2" and "1.44".
constexpr ClassRow kClasses[4] = {
    {"360K", "360K", {40, 9}, 1},
    {"720K", "720K", {80, 9}, 3},
    {"1.2M", "1.2MB", {80, 15}, 2},
    {"1.44M", "1.44MB", {80, 18}, 4},
};

// Indexed by BiosDriveType - 1.
constexpr FormatParameters kFormatParameters[4] = {
    // 360 KB: N, spt, last cyl, spf, root sectors, media; spc 2, reserved 1, FATs 2, root 112,
    // total 720, media FDh, spf 2, spt 9, heads 2.
    {{2, 9, 39, 2, 7, 0xFD, 2, 1, 0, 2, 112, 0, 0xD0, 0x02, 0xFD, 2, 0, 9, 0, 2}},
    // 1.2 MB: spc 1, root 224, total 2400, media F9h, spf 7, spt 15.
    {{2, 15, 79, 7, 14, 0xF9, 1, 1, 0, 2, 224, 0, 0x60, 0x09, 0xF9, 7, 0, 15, 0, 2}},
    // 720 KB: spc 2, root 112, total 1440, media F9h, spf 3, spt 9.
    {{2, 9, 79, 3, 7, 0xF9, 2, 1, 0, 2, 112, 0, 0xA0, 0x05, 0xF9, 3, 0, 9, 0, 2}},
    // 1.44 MB: spc 1, root 224, total 2880, media F0h, spf 9, spt 18.
    {{2, 18, 79, 9, 14, 0xF0, 1, 1, 0, 2, 224, 0, 0x40, 0x0B, 0xF0, 9, 0, 18, 0, 2}},
};

// Per-type formatting values that sit outside the 20-byte parameter entry. They are indexed by
// BiosDriveType - 1, as kFormatParameters is.
struct FormatExtras {
  uint8_t gap_length;
  uint8_t dasd_without_change_line;
  uint8_t dasd_with_change_line;
};

// The rows follow BIOS order (360 KB, 1.2 MB, 720 KB, 1.44 MB), not DiskClass order. A 0 in the
// middle column means that media cannot be formatted in a drive without a change line.
constexpr FormatExtras kFormatExtras[4] = {
    {0x50, 1, 2},
    {0x54, 0, 3},
    {0x6C, 0, 4},
    {0x6C, 0, 4},
};

// Guards every lookup indexed by type - 1, so that types 0 and 5-255 never reach the four-entry
// tables.
bool ValidType(BiosDriveType type) { return type >= 1 && type <= 4; }

}  // namespace

const FormatParameters* FormatParametersFor(BiosDriveType type) {
  return ValidType(type) ? &kFormatParameters[type - 1] : nullptr;
}

uint8_t FormatGapLength(BiosDriveType type) {
  return ValidType(type) ? kFormatExtras[type - 1].gap_length : 0;
}

// Example: SetDasdCode(2, false) reads the 1.2 MB row's middle value, 0, so such media cannot be
// formatted in a drive without a change line. With change_line it returns 3.
uint8_t SetDasdCode(BiosDriveType type, bool change_line) {
  if (!ValidType(type)) return 0;
  return change_line ? kFormatExtras[type - 1].dasd_with_change_line
                     : kFormatExtras[type - 1].dasd_without_change_line;
}

// DiskClass is unsigned, so the upper bound is the only check needed.
std::optional<DiskGeometry> ClassGeometry(DiskClass disk_class) {
  if (disk_class > kFloppy144) return std::nullopt;
  return kClasses[disk_class].geometry;
}

// The first factor is widened to uint32_t before the product. For 1.44M: 80 × 2 × 18 × 512 =
// 1,474,560.
uint32_t ClassCapacity(DiskClass disk_class) {
  auto geometry = ClassGeometry(disk_class);
  if (!geometry) return 0;
  return uint32_t{geometry->cylinders} * kHeads * geometry->sectors_per_track * kBytesPerSector;
}

std::string DialogCaption(DiskClass disk_class) {
  return disk_class <= kFloppy144 ? kClasses[disk_class].dialog_caption : "";
}

std::string ProgressCaption(DiskClass disk_class) {
  return disk_class <= kFloppy144 ? kClasses[disk_class].progress_caption : "";
}

// The text is uppercased once, and then each class is tried against three spellings. "1.44m"
// becomes "1.44M" and matches the dialog caption. "1.2MB" matches the progress caption. "720"
// matches "720K" with its last character dropped. Empty or unknown text, such as "2.88M", matches
// nothing.
std::optional<DiskClass> ParseClassName(const std::string& text) {
  std::string upper;
  for (char c : text) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (DiskClass c = 0; c <= kFloppy144; ++c) {
    std::string dialog = kClasses[c].dialog_caption;
    std::string bare = dialog.substr(0, dialog.size() - 1);
    if (upper == dialog || upper == kClasses[c].progress_caption || upper == bare) return c;
  }
  return std::nullopt;
}

BiosDriveType BiosTypeForClass(DiskClass disk_class) {
  return disk_class <= kFloppy144 ? kClasses[disk_class].bios_type : 0;
}

// A linear search of the class table. Each BIOS type 1-4 appears once, so the result inverts
// BiosTypeForClass.
std::optional<DiskClass> ClassForBiosType(BiosDriveType type) {
  for (DiskClass c = 0; c <= kFloppy144; ++c) {
    if (kClasses[c].bios_type == type) return c;
  }
  return std::nullopt;
}

// A high-density drive also takes the lower-density media of its own size, and a low-density drive
// takes only its own media.
bool MediaAllowedInDrive(BiosDriveType drive_type, BiosDriveType media_type) {
  switch (drive_type) {
    case 1: return media_type == 1;
    case 2: return media_type == 1 || media_type == 2;
    case 3: return media_type == 3;
    case 4: return media_type == 3 || media_type == 4;
    default: return false;
  }
}

uint16_t DriveCylinders(BiosDriveType drive_type) {
  switch (drive_type) {
    case 1: return 40;
    case 2: case 3: case 4: return 80;
    default: return 0;
  }
}

// Media 1 to 4 are tried in order, and the first one the drive accepts with that track length
// wins. For drive 2 (1.2 MB), 9 sectors gives 1 and 15 gives 2. For drive 4, 9 sectors skips media
// 1, which is not allowed, and gives 3.
BiosDriveType MediaForFormat(BiosDriveType drive_type, uint8_t sectors_per_track) {
  for (BiosDriveType media = 1; media <= 4; ++media) {
    if (MediaAllowedInDrive(drive_type, media) &&
        FormatParametersFor(media)->sectors_per_track() == sectors_per_track) {
      return media;
    }
  }
  return 0;
}

// Only an exact byte count matches. The four capacities differ, so at most one class fits; for
// example, 737,280 gives {80, 9}.
std::optional<DiskGeometry> GeometryForImageSize(uint64_t size) {
  for (DiskClass c = kFloppy360; c <= kFloppy144; ++c) {
    if (ClassCapacity(c) == size) return ClassGeometry(c);
  }
  return std::nullopt;
}

}  // namespace disk
