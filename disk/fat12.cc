// FAT12 entries and the volume label entry.
#include "disk/fat12.h"

#include <algorithm>
#include <string_view>

namespace disk {

uint16_t FatEntry(std::span<const uint8_t> fat, uint32_t cluster) {
  size_t at = size_t{cluster} * 3 / 2;
  if (at + 1 >= fat.size()) return 0;
  unsigned word = fat[at] | (fat[at + 1] << 8);
  return static_cast<uint16_t>((cluster & 1) ? (word >> 4) : (word & 0x0FFF));
}

bool MarkBadCluster(std::span<uint8_t> fat, uint32_t sector, uint32_t first_data_sector,
                    uint8_t sectors_per_cluster) {
  if (sector < first_data_sector || sectors_per_cluster == 0) return false;
  uint32_t cluster = (sector - first_data_sector) / sectors_per_cluster + 2;
  size_t at = size_t{cluster} * 3 / 2;
  if (at + 1 >= fat.size()) return false;
  unsigned word = fat[at] | (fat[at + 1] << 8);
  unsigned mask = (cluster & 1) ? 0xFF70 : 0x0FF7;
  if (word & mask) return false;
  word |= mask;
  fat[at] = static_cast<uint8_t>(word);
  fat[at + 1] = static_cast<uint8_t>(word >> 8);
  return true;
}

uint16_t DosTime(const platform::DateTime& t) {
  return static_cast<uint16_t>(t.hour * 2048 + t.minute * 32 + t.second / 2);
}

uint16_t DosDate(const platform::DateTime& t) {
  return static_cast<uint16_t>((t.year - 1980) * 512 + t.month * 32 + t.day);
}

std::string VolumeLabelProblem(const std::string& label) {
  static constexpr std::string_view kNotAllowed = "\"*+,./:;<=>?[\\]|";
  for (char c : label.substr(0, 11)) {
    if (static_cast<uint8_t>(c) < 0x20 || c == 0x7F) {
      return "Control characters are not allowed in a volume label.";
    }
    if (kNotAllowed.find(c) != std::string_view::npos) {
      return std::string("The character \"") + c + "\" is not allowed in a volume label.";
    }
  }
  return "";
}

void EncodeVolumeLabel(const std::string& label, const platform::DateTime& now,
                       std::span<uint8_t, kDirectoryEntrySize> entry) {
  constexpr uint8_t kFreeEntryMark = 0xE5;
  constexpr uint8_t kLeadingE5 = 0x05;
  std::fill(entry.begin(), entry.end(), 0);
  for (size_t i = 0; i < 11; ++i) {
    char c = i < label.size() ? label[i] : ' ';
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    entry[i] = static_cast<uint8_t>(c);
  }
  if (entry[0] == kFreeEntryMark) entry[0] = kLeadingE5;
  entry[11] = 0x08;
  uint16_t time = DosTime(now);
  uint16_t date = DosDate(now);
  entry[22] = static_cast<uint8_t>(time);
  entry[23] = static_cast<uint8_t>(time >> 8);
  entry[24] = static_cast<uint8_t>(date);
  entry[25] = static_cast<uint8_t>(date >> 8);
}

}  // namespace disk
