// USB floppy drives: the commands of the UFI command set this program sends through a SCSI
// channel, built byte for byte in the layouts that command set defines, their answers read, and
// their sense data turned into BIOS status codes.
//
// A USB floppy drive reads and writes as a block device; what it cannot do that way is formatting
// (FORMAT UNIT, one track at a time) and telling which diskettes it takes (READ FORMAT
// CAPACITIES). Multi-byte fields of UFI commands are big-endian.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "disk/disk_drive.h"
#include "platform/floppy_device.h"

namespace disk {

inline constexpr size_t kUfiCommandSize = 12;
using UfiCommand = std::array<uint8_t, kUfiCommandSize>;

// The FORMAT UNIT parameter list: a 4-byte defect list header and one 8-byte format descriptor.
inline constexpr size_t kUfiFormatParametersSize = 12;
using UfiFormatParameters = std::array<uint8_t, kUfiFormatParametersSize>;

// FORMAT UNIT (04h) of one track: FmtData set, defect list format 7, the track number, default
// interleave, a 12-byte parameter list to follow.
UfiCommand UfiFormatUnitCommand(uint8_t track);
// Its parameter list for media of a BIOS type (3 or 4) and one side: format options valid,
// certification off (the formatter verifies when asked), single track, the side; then the
// media's block count and a 512-byte block length. Nothing for other media types.
std::optional<UfiFormatParameters> UfiFormatParameterList(BiosDriveType media, uint8_t head);

// READ FORMAT CAPACITIES (23h) with an allocation length.
UfiCommand UfiReadFormatCapacitiesCommand(uint16_t allocation_length);

struct UfiCapacity {
  uint32_t blocks = 0;
  uint32_t block_length = 0;
};

// A READ FORMAT CAPACITIES answer.
struct UfiFormatCapacities {
  enum class Medium { kUnformatted = 1, kFormatted = 2, kNone = 3 };
  Medium medium = Medium::kNone;
  UfiCapacity current;                   // the diskette's (or the drive's largest) capacity
  std::vector<UfiCapacity> formattable;  // what the drive can format the diskette as
};
std::optional<UfiFormatCapacities> ParseUfiFormatCapacities(std::span<const uint8_t> answer);

// The BIOS drive type of a drive that formats these capacities: 4 when it formats 1.44 MB
// diskettes, 3 when only 720 KB ones, else 0.
BiosDriveType UfiDriveType(const UfiFormatCapacities& capacities);

// The BIOS status for a UFI command's sense data.
DiskStatus StatusForUfiSense(const platform::ScsiSense& sense);

// Asks the drive for its capacities; the drive type, or 0 when the drive does not answer.
BiosDriveType QueryUfiDriveType(platform::ScsiChannel& channel);

// Formats one track of the diskette as media (3 or 4): 0, or the BIOS status of the failure
// (01h when the drive refuses the command or takes no SCSI commands, 0Ch for other media).
DiskStatus UfiFormatTrack(platform::ScsiChannel& channel, BiosDriveType media, uint8_t cylinder,
                          uint8_t head);

}  // namespace disk
