// Decoding the parameter block of a diskette's boot sector the way DOS judges it.
#include "disk/boot_sector.h"

namespace disk {
namespace {

uint16_t Word(std::span<const uint8_t> s, size_t at) {
  return static_cast<uint16_t>(s[at] | (s[at + 1] << 8));
}

bool PowerOfTwo(unsigned v) { return v != 0 && (v & (v - 1)) == 0; }

}  // namespace

uint32_t BiosParameterBlock::RootDirectorySectors() const {
  return (uint32_t{root_entries} * 32 + bytes_per_sector - 1) / bytes_per_sector;
}

uint32_t BiosParameterBlock::FirstDataSector() const {
  return uint32_t{reserved_sectors} + uint32_t{fat_count} * sectors_per_fat +
         RootDirectorySectors();
}

uint32_t BiosParameterBlock::ClusterCount() const {
  uint32_t first = FirstDataSector();
  if (total_sectors <= first) return 0;
  return (total_sectors - first) / sectors_per_cluster;
}

std::optional<BiosParameterBlock> DecodeBootSector(std::span<const uint8_t> s) {
  if (s.size() < kBootSectorSize) return std::nullopt;
  if (s[0] != 0xEB && s[0] != 0xE9) return std::nullopt;
  BiosParameterBlock b;
  b.bytes_per_sector = Word(s, 0x0B);
  b.sectors_per_cluster = s[0x0D];
  b.reserved_sectors = Word(s, 0x0E);
  b.fat_count = s[0x10];
  b.root_entries = Word(s, 0x11);
  b.total_sectors = Word(s, 0x13);
  b.media_descriptor = s[0x15];
  b.sectors_per_fat = Word(s, 0x16);
  b.sectors_per_track = Word(s, 0x18);
  b.heads = Word(s, 0x1A);
  b.hidden_sectors = Word(s, 0x1C) | (uint32_t{Word(s, 0x1E)} << 16);
  if (b.bytes_per_sector != kBootSectorSize || !PowerOfTwo(b.sectors_per_cluster) ||
      b.reserved_sectors == 0 || b.fat_count == 0 || b.root_entries == 0 ||
      b.media_descriptor < 0xF0 || b.sectors_per_fat == 0 || b.sectors_per_track == 0 ||
      b.sectors_per_track > 63 || b.heads == 0 || b.heads > 2) {
    return std::nullopt;
  }
  // A 12-bit FAT must hold an entry for every cluster.
  if (b.ClusterCount() == 0 ||
      (b.ClusterCount() + 2) * 3 / 2 > uint32_t{b.sectors_per_fat} * b.bytes_per_sector) {
    return std::nullopt;
  }
  return b;
}

}  // namespace disk
