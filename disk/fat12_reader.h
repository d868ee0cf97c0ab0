// Reading the files on a FAT12 diskette image: the directory tree, each file's size, DOS date and
// time, attributes and the CRC-32 of its data, and the volume label.
//
// Images come from damaged diskettes as often as from good ones, so nothing in them is trusted:
// every cluster chain is followed at most once around the disk, every directory is read at most
// once, the tree is walked without recursion and no deeper than a DOS path can reach. What cannot
// be read whole is yielded as a damaged entry; only a boot sector that describes no usable FAT12
// volume fails the whole image.
//
// Boot sector fields the reader relies on (little-endian):
// OFFSET SIZE MEANING
//  0Bh     2  bytes per sector (a power of two, 128 to 4096)
//  0Dh     1  sectors per cluster (a power of two)
//  0Eh     2  reserved sectors before the first FAT (at least 1)
//  10h     1  number of FATs (at least 1; the first is read)
//  11h     2  root directory entries
//  13h     2  total sectors (0: the 32-bit count at 20h)
//  16h     2  sectors per FAT
//  20h     4  total sectors when the 16-bit count is 0
//
// Directory entry fields beyond those of fat12.h: byte 0 = 00h ends the directory, E5h marks a
// deleted entry, 05h stands for a leading E5h; attribute 0Fh marks a long-name piece, 10h a
// subdirectory; offset 26 holds the first cluster, 28 the size.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace disk {

enum class FatDamage : uint8_t {
  kNone,
  kChainLoops,        // the cluster chain comes back to a cluster it passed
  kChainLeavesDisk,   // the chain points outside the data area or past the image's end
  kChainBroken,       // the chain runs into a free or bad cluster before its end mark
  kSizeBeyondChain,   // the size needs more clusters than the chain holds
  kDirectoryCycle,    // a directory that is itself, an ancestor or a directory already read
  kTooDeep,           // a directory nested deeper than a DOS path can reach
};

// A short text for a damage kind ("" for kNone).
std::string FatDamageText(FatDamage damage);

inline constexpr uint8_t kAttrVolumeLabel = 0x08;
inline constexpr uint8_t kAttrDirectory = 0x10;

// One file (or, when damaged, a directory that could not be read) found on the image.
struct FatFileEntry {
  std::string path;  // from the root, DOS style: "\GAMES\PRIME.EXE"; names in their own bytes
  uint32_t size = 0;
  uint16_t date = 0;  // DOS packed date and time, as stored
  uint16_t time = 0;
  uint8_t attributes = 0;
  uint32_t crc32 = 0;  // of the data that could be read (all of it when not damaged)
  FatDamage damage = FatDamage::kNone;
};

struct FatVolume {
  std::string error;  // not empty: the image holds no readable FAT12 volume, and nothing else is set
  std::string label;  // the root directory's volume label, trailing blanks removed
  std::vector<FatFileEntry> files;  // in directory order, each directory's files before its subdirectories'
};

// Walks the whole directory tree of a raw image. Deleted entries, long-name pieces, "." and ".."
// are skipped; directories themselves are yielded only when damaged.
FatVolume ReadFatVolume(std::span<const uint8_t> image);

}  // namespace disk
