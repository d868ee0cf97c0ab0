// Formatting a diskette as an empty DOS FAT12 volume: the engine (FormatDisk), which reports
// through a callback and returns a DiskStatus, and the user-level operation (FormatDiskette) with
// its progress window and error box.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "disk/disk_context.h"
#include "disk/disk_drive.h"
#include "disk/disk_types.h"

namespace disk {

// Phases reported to a FormatProgress callback.
inline constexpr int kPhaseStart = 0;         // value 0
inline constexpr int kPhaseFormatCylinder = 1;  // value: the cylinder about to be formatted
inline constexpr int kPhaseVerifyCylinder = 2;  // value: the cylinder about to be verified
inline constexpr int kPhaseSystemArea = 3;    // value 0
inline constexpr int kPhaseFinished = 4;      // value: the final status; the answer is ignored

// Called with (value, last cylinder of the type, phase); answers true to abort the format.
using FormatProgress = std::function<bool(int32_t value, uint8_t last_cylinder, int phase)>;

// Formats the diskette in BIOS drive bios_drive (0-7) as media type media_type (1-4): every
// track, optionally verified cylinder by cylinder with bad clusters marked in the FAT (and more
// than bad_sector_limit bad sectors refused, when the limit is not 0), then the boot sector, two
// FATs and an empty root directory holding the volume label entry when label is not empty (its
// first 11 characters). Returns 0 on success; 250 aborted, 251 media impossible in the drive's DASD
// type, 252 too many bad sectors, 253 system area bad or unwritable, 254 drive refuses the media,
// 255 no buffers, or the BIOS status of a failed call. Other drive numbers and media types are
// refused with 01h before anything is touched (and without callbacks). The drive's retry limit is
// the same afterwards as before.
DiskStatus FormatDisk(DiskDrives& drives, platform::Env& env, uint8_t bios_drive,
                      BiosDriveType media_type, bool verify, uint8_t bad_sector_limit,
                      const std::string& label, const FormatProgress& progress);

// Formats the diskette in drive ('A' or 'B') as disk_class under the " Formatting Diskette "
// progress window; Escape aborts. Shows " Format Failed! " with the status text on failure (and
// " Error! " "Cannot format a non-floppy drive!" for any other letter, or " Error! " with the
// VolumeLabelProblem of a label DOS cannot hold, before the diskette is touched). True on success.
bool FormatDiskette(DiskContext& ctx, char drive_letter, DiskClass disk_class, bool verify,
                    const std::string& label);

}  // namespace disk
