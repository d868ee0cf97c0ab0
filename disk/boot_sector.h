// The boot sector of a diskette: its layout, the template the formatter writes, and the decoding of
// the BIOS parameter block that DOS reads from any diskette.
//
// OFFSET SIZE MEANING
//   00h    3   EBh 34h 90h: short jump to the loader at 36h, then a no-operation byte
//   03h    8   OEM name "QWFMT1.2"
//   0Bh    2   bytes per sector (512)
//   0Dh    1   sectors per cluster          }
//   0Eh    2   reserved sectors             }
//   10h    1   number of FATs               }
//   11h    2   root directory entries       }  the 14-byte parameter block fragment that each
//   13h    2   total sectors                }  format copies from the type's FormatParameters
//   15h    1   media descriptor             }  (the template holds the 1.44 MB values)
//   16h    2   sectors per FAT              }
//   18h    2   sectors per track            }
//   1Ah    1   number of heads, low byte    }
//   1Bh   16   zero: high byte of the heads, hidden sectors (1Ch, 4 bytes) and the rest of the
//              DOS 3 header area
//   2Bh   11   diskette parameter override for the loader: zero keeps the BIOS byte; 2Fh = 12h
//              (sectors per track), 34h = 01h (head settle time)
//   36h  455   boot loader and its messages (source: disk/boot/boot_loader.asm)
//   1FDh   1   00h, the BIOS drive the loader boots from
//   1FEh   2   55h AAh
//
// All multi-byte values are little-endian.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace disk {

inline constexpr size_t kBootSectorSize = 512;
inline constexpr size_t kBpbFragmentOffset = 0x0D;
inline constexpr size_t kOemNameOffset = 0x03;
inline constexpr size_t kParameterOverrideOffset = 0x2B;
inline constexpr size_t kLoaderOffset = 0x36;
inline constexpr size_t kBootDriveOffset = 0x1FD;

// The 512 bytes every format starts its boot sector from (assembled from boot_loader.asm).
const std::array<uint8_t, kBootSectorSize>& BootSectorTemplate();

// The BIOS parameter block as DOS reads it from a boot sector.
struct BiosParameterBlock {
  uint16_t bytes_per_sector = 0;
  uint8_t sectors_per_cluster = 0;
  uint16_t reserved_sectors = 0;
  uint8_t fat_count = 0;
  uint16_t root_entries = 0;
  uint16_t total_sectors = 0;
  uint8_t media_descriptor = 0;
  uint16_t sectors_per_fat = 0;
  uint16_t sectors_per_track = 0;
  uint16_t heads = 0;
  uint32_t hidden_sectors = 0;

  // Sectors of the root directory, and the 0-based logical sector where the data area starts.
  uint32_t RootDirectorySectors() const;
  uint32_t FirstDataSector() const;
  // Clusters of the data area.
  uint32_t ClusterCount() const;
};

// Decodes the parameter block of a 512-byte boot sector, or nullopt when DOS would not accept it:
// no jump at its start, a sector size other than 512, a cluster size that is not a power of two,
// no reserved sector, no FAT, no root directory, a media byte below F0h, a geometry that is not
// one of a diskette's, or no room for data.
std::optional<BiosParameterBlock> DecodeBootSector(std::span<const uint8_t> sector);

}  // namespace disk
