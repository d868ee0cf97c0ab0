// FAT12 structures the formatter builds: the file allocation table and the volume label entry.
//
// FAT12: entry n (12 bits) of the table starts at byte n x 3 / 2; an even n uses the low 12 bits
// of the little-endian word there, an odd n its high 12 bits. Entry 0 holds the media descriptor
// (in its low byte) and entry 1 FFFh. FF7h marks a bad cluster, 0 a free one.
//
// Directory entry (32 bytes), as the volume label entry fills it:
// OFFSET SIZE MEANING
//   0     11  name and extension, blank-padded (the label, upper case)
//  11      1  attribute (08h: volume label)
//  12     10  zero
//  22      2  time: hour x 2048 + minute x 32 + second / 2
//  24      2  date: (year - 1980) x 512 + month x 32 + day
//  26      2  first cluster (0)
//  28      4  size (0)
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/env.h"

namespace disk {

inline constexpr size_t kDirectoryEntrySize = 32;
inline constexpr uint16_t kFatBadCluster = 0xFF7;

// The 12-bit entry of a cluster; 0 when the table is too short to hold it.
uint16_t FatEntry(std::span<const uint8_t> fat, uint32_t cluster);

// Marks the cluster holding bad sector (1-based sector number) as bad (FF7h) unless it already
// carries a value. first_data_sector is the 1-based number of the first data sector. Returns true
// when it marked the cluster now (false: already marked, or beyond the table).
bool MarkBadCluster(std::span<uint8_t> fat, uint32_t sector, uint32_t first_data_sector,
                    uint8_t sectors_per_cluster);

// DOS packed time and date.
uint16_t DosTime(const platform::DateTime& t);
uint16_t DosDate(const platform::DateTime& t);

// Empty when label (its first 11 characters) can stand in a volume label entry; otherwise the
// message that refuses it, as DOS FORMAT refuses a label: control characters and the characters
// " * + , . / : ; < = > ? [ \ ] | are not allowed. Blanks and code page 437 characters above 7Fh are.
std::string VolumeLabelProblem(const std::string& label);

// Writes the volume label entry for label (its first 11 characters, a-z upper-cased, blank
// padded; a leading E5h, which would mark the entry free, stored as 05h) into the 32 bytes at
// entry, zeroing the rest of the entry.
void EncodeVolumeLabel(const std::string& label, const platform::DateTime& now,
                       std::span<uint8_t, kDirectoryEntrySize> entry);

}  // namespace disk
