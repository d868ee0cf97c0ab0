// The four diskette types, their geometry and the constants of a freshly formatted diskette.
//
// A DiskClass is what the dialogs, the configuration file and the catalog store for a type; the BIOS
// numbers the same types differently (BiosDriveType) and the formatter speaks that numbering.
// Everything here is a pure lookup.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace disk {

// 0 = 360 KB, 1 = 720 KB, 2 = 1.2 MB, 3 = 1.44 MB.
using DiskClass = uint8_t;
inline constexpr DiskClass kFloppy360 = 0;
inline constexpr DiskClass kFloppy720 = 1;
inline constexpr DiskClass kFloppy12 = 2;
inline constexpr DiskClass kFloppy144 = 3;

// The BIOS's numbering of diskette drives and media: 1 = 360 KB, 2 = 1.2 MB, 3 = 720 KB,
// 4 = 1.44 MB; 0 and every other value mean no drive or none of these.
using BiosDriveType = uint8_t;

// Every diskette these types describe has 512-byte sectors (size code 2).
inline constexpr uint16_t kBytesPerSector = 512;
inline constexpr uint8_t kHeads = 2;

struct DiskGeometry {
  uint16_t cylinders = 0;
  uint16_t sectors_per_track = 0;
  bool operator==(const DiskGeometry&) const = default;
};

// One 20-byte entry of the format parameter table, kept as its raw bytes.
//
// OFFSET SIZE MEANING
//   0     1   sector size code N of the address fields
//   1     1   sectors per track
//   2     1   last cylinder number
//   3     1   sectors per FAT
//   4     1   root directory sectors
//   5     1   media descriptor
//   6    14   BIOS parameter block fragment for boot sector offsets 0Dh-1Ah: sectors per cluster
//             (1), reserved sectors (2), FATs (1), root entries (2), total sectors (2), media (1),
//             sectors per FAT (2), sectors per track (2), low byte of the number of heads (1);
//             multi-byte values little-endian
struct FormatParameters {
  std::array<uint8_t, 20> bytes;

  uint8_t size_code() const { return bytes[0]; }
  uint8_t sectors_per_track() const { return bytes[1]; }
  uint8_t last_cylinder() const { return bytes[2]; }
  uint8_t sectors_per_fat() const { return bytes[3]; }
  uint8_t root_directory_sectors() const { return bytes[4]; }
  uint8_t media_descriptor() const { return bytes[5]; }
  const uint8_t* bpb_fragment() const { return bytes.data() + 6; }
  uint8_t sectors_per_cluster() const { return bytes[6]; }
};
inline constexpr size_t kBpbFragmentSize = 14;

// The table entry for a BiosDriveType of 1 to 4; nullptr for any other value.
const FormatParameters* FormatParametersFor(BiosDriveType type);
// Format gap length (diskette parameter table byte 7) for types 1-4, 0 otherwise.
uint8_t FormatGapLength(BiosDriveType type);
// The set-DASD code for formatting media of type in a drive with (or without) a change line;
// 0 means such media cannot be formatted there.
uint8_t SetDasdCode(BiosDriveType type, bool change_line);

// The geometry of a defined class, without any message; nullopt outside 0-3.
std::optional<DiskGeometry> ClassGeometry(DiskClass disk_class);
// Capacity in bytes of a defined class (cylinders x 2 x sectors x 512); 0 outside 0-3.
uint32_t ClassCapacity(DiskClass disk_class);
// The caption shown in the dialogs ("1.44M", ...) and in the progress window ("1.44MB", ...);
// empty outside 0-3.
std::string DialogCaption(DiskClass disk_class);
std::string ProgressCaption(DiskClass disk_class);
// Reads a caption as the environment and the command line give it: "360K", "720K", "1.2M", "1.44M"
// (also the progress captions and "360", "720", "1.2", "1.44", any case).
std::optional<DiskClass> ParseClassName(const std::string& text);

// 0 -> 1, 1 -> 3, 2 -> 2, 3 -> 4; 0 for an undefined class.
BiosDriveType BiosTypeForClass(DiskClass disk_class);
// The class of a BIOS type (the inverse of BiosTypeForClass); nullopt for 0 and other values.
std::optional<DiskClass> ClassForBiosType(BiosDriveType type);

// Whether media of media_type may be formatted in a drive the BIOS reports as drive_type.
bool MediaAllowedInDrive(BiosDriveType drive_type, BiosDriveType media_type);

// The cylinders a drive of this type can reach (40 for 360 KB, 80 for the others; 0 for none).
uint16_t DriveCylinders(BiosDriveType drive_type);
// The media a drive of drive_type formats with sectors_per_track sectors a track, as a BIOS media
// type; 0 when the drive cannot.
BiosDriveType MediaForFormat(BiosDriveType drive_type, uint8_t sectors_per_track);
// The formatted geometry that a raw diskette image of size bytes holds, if any.
std::optional<DiskGeometry> GeometryForImageSize(uint64_t size);

}  // namespace disk
