// The FAT12 directory walk: boot sector checks, bounded chain following and the tree itself.
#include "disk/fat12_reader.h"

#include <zlib.h>

#include <algorithm>

#include "disk/fat12.h"

namespace disk {
namespace {

// Shared by every boot-sector check that finds the fields inconsistent; only a too-short image
// gets its own messages.
constexpr char kNoFat12[] = "The boot sector does not describe a FAT12 diskette.";
// More clusters than this make a FAT16 volume, so ParseLayout refuses them.
constexpr uint32_t kMaxFat12Clusters = 4084;
// FAT values FF8h to FFFh end a chain; Follow treats any value at or above this as the end mark.
constexpr uint16_t kEndOfChain = 0xFF8;
constexpr uint8_t kEndOfDirectory = 0x00;
constexpr uint8_t kDeletedEntry = 0xE5;
// A stored first byte of 05h stands for a name that really begins with E5h; EntryName turns it
// back.
constexpr uint8_t kLeadingE5 = 0x05;
// ReadEntries masks the attribute with 3Fh before comparing, so set high bits don't hide a
// long-name piece.
constexpr uint8_t kLongNamePiece = 0x0F;
// A DOS path holds at most 64 characters, two per level at the least.
constexpr int kMaxDepth = 32;

// These reads do no bounds checks of their own: callers keep at + 1 (or at + 3) inside b, as the
// 512-byte check in ParseLayout and the 32-byte entries do.
uint16_t Le16(std::span<const uint8_t> b, size_t at) { return b[at] | (b[at + 1] << 8); }
uint32_t Le32(std::span<const uint8_t> b, size_t at) {
  return Le16(b, at) | (static_cast<uint32_t>(Le16(b, at + 2)) << 16);
}

// Where ParseLayout found the first FAT, the root directory and the data area. Its spans point
// into the caller's image, which must outlive any Walker using it.
struct Layout {
  size_t cluster_bytes = 0;
  std::span<const uint8_t> fat;
  std::span<const uint8_t> root;
  size_t data_offset = 0;
  // Never below 1. At 1 no cluster number passes the range check in Follow, so every chain leaves
  // the disk.
  uint32_t last_cluster = 1;  // the highest cluster both the volume and the image hold
};

// Zero is excluded, so the divisions by bytes_per_sector and sectors_per_cluster below never
// divide by zero.
bool PowerOfTwo(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

// Empty when the boot sector describes a FAT12 volume whose FAT and root directory the image holds.
std::string ParseLayout(std::span<const uint8_t> image, Layout* layout) {
  // Every boot-sector field read below lies in the first 512 bytes; the last one ends at 23h.
  if (image.size() < 512) return "The image is too short to hold a boot sector.";
  uint32_t bytes_per_sector = Le16(image, 0x0B);
  uint32_t sectors_per_cluster = image[0x0D];
  uint32_t reserved = Le16(image, 0x0E);
  uint32_t fats = image[0x10];
  uint32_t root_entries = Le16(image, 0x11);
  // Kept in 64 bits, like the sums below, so no combination of 16-bit fields can overflow.
  uint64_t total = Le16(image, 0x13) != 0 ? Le16(image, 0x13) : Le32(image, 0x20);
  uint32_t sectors_per_fat = Le16(image, 0x16);
  if (!PowerOfTwo(bytes_per_sector) || bytes_per_sector < 128 || bytes_per_sector > 4096 ||
      !PowerOfTwo(sectors_per_cluster) || reserved == 0 || fats == 0 || root_entries == 0 ||
      sectors_per_fat == 0) {
    return kNoFat12;
  }
  uint64_t root_bytes = uint64_t{root_entries} * kDirectoryEntrySize;
  // Rounded up to whole sectors. Example: 224 entries take 7168 bytes, 14 sectors; with 1 reserved
  // sector and two 9-sector FATs the data area starts at sector 1 + 18 + 14 = 33.
  uint64_t root_sectors = (root_bytes + bytes_per_sector - 1) / bytes_per_sector;
  uint64_t data_sector = reserved + uint64_t{fats} * sectors_per_fat + root_sectors;
  // A system area that reaches the total leaves no data area, and the subtraction below would
  // wrap.
  if (data_sector >= total) return kNoFat12;
  // Only whole clusters count; trailing sectors that don't fill one are ignored. Example: (2880 -
  // 33) / 1 = 2847 clusters, numbered 2 to 2848.
  uint64_t clusters = (total - data_sector) / sectors_per_cluster;
  if (clusters == 0 || clusters > kMaxFat12Clusters) return kNoFat12;

  uint64_t fat_offset = uint64_t{reserved} * bytes_per_sector;
  uint64_t fat_bytes = uint64_t{sectors_per_fat} * bytes_per_sector;
  uint64_t root_offset = fat_offset + fat_bytes * fats;
  // Only the FAT and root directory must lie in the image. A data area cut short is handled by
  // capping last_cluster below.
  if (root_offset + root_bytes > image.size()) {
    return "The image is too short to hold its FAT and root directory.";
  }
  layout->cluster_bytes = size_t{sectors_per_cluster} * bytes_per_sector;
  layout->fat = image.subspan(fat_offset, fat_bytes);
  layout->root = image.subspan(root_offset, root_bytes);
  layout->data_offset = data_sector * bytes_per_sector;
  // Cluster numbers start at 2, so n clusters end at n + 1. The next line also caps this at the
  // last entry the FAT holds: 4608 bytes hold 3072 entries, 0 to 3071.
  uint64_t last = clusters + 1;
  // Clusters the FAT has no entry for, or the image (cut short) no bytes for, are off the disk.
  last = std::min<uint64_t>(last, fat_bytes * 2 / 3 - 1);
  // Counts only whole clusters after data_offset. Example: an image cut exactly at the start of
  // cluster 7 holds clusters 2 to 6, so in_image is 5 and last becomes 6.
  uint64_t in_image = image.size() > layout->data_offset
                          ? (image.size() - layout->data_offset) / layout->cluster_bytes
                          : 0;
  last = std::min<uint64_t>(last, in_image + 1);
  // Every cluster up to last_cluster has all its bytes in the image, which keeps ClusterBytes
  // inside the image without its own check.
  layout->last_cluster = static_cast<uint32_t>(std::max<uint64_t>(last, 1));
  return "";
}

// The result of Follow: clusters in chain order, and the reason it stopped early when damage is
// set. If neither ended nor damage is set, the limit was reached first.
struct Chain {
  std::vector<uint32_t> clusters;
  bool ended = false;  // reached an end-of-chain mark
  FatDamage damage = FatDamage::kNone;
};

class Walker {
 public:
  // Both vectors are indexed by cluster number up to last_cluster, and Follow admits only
  // 2..last_cluster. layout_ is a reference, so the Layout must outlive the Walker.
  Walker(std::span<const uint8_t> image, const Layout& layout)
      : image_(image), layout_(layout), stamp_(layout.last_cluster + 1, 0),
        directory_cluster_(layout.last_cluster + 1, false) {}

  FatVolume Walk();

 private:
  // A directory waiting on the explicit stack in Walk, so the tree is walked without recursion.
  struct Pending {
    std::string path;
    uint32_t first_cluster;
    int depth;
    FatFileEntry entry;  // the directory's own entry, yielded if it proves damaged
  };

  // Follows the chain from first for at most limit clusters, never twice through one cluster.
  Chain Follow(uint32_t first, size_t limit);
  // Callers pass only clusters that came from Follow, which lie in 2..last_cluster. Cluster 2
  // starts at data_offset.
  std::span<const uint8_t> ClusterBytes(uint32_t cluster) const {
    return image_.subspan(layout_.data_offset + (cluster - 2) * layout_.cluster_bytes,
                          layout_.cluster_bytes);
  }
  void ReadEntries(std::span<const uint8_t> entries, const std::string& path, int depth,
                   bool is_root, std::vector<Pending>* subdirectories);
  void ReadFile(FatFileEntry entry, uint32_t first_cluster);
  void ReadDirectory(Pending directory, std::vector<Pending>* stack);

  std::span<const uint8_t> image_;
  const Layout& layout_;
  std::vector<uint32_t> stamp_;  // stamp_[c] == generation_: c is on the chain being followed
  // Every Follow call raises this, so marks left by earlier chains no longer match and stamp_
  // never needs clearing.
  uint32_t generation_ = 0;
  // Unlike stamp_, this is kept for the whole walk. Files neither set it nor check it.
  std::vector<bool> directory_cluster_;  // clusters some directory has been read from
  FatVolume volume_;
};

// Stops at the end mark, at limit clusters or at the first damage; clusters taken before the
// damage stay in the chain for the caller. Example: a ten-cluster file whose seventh cluster
// points back at its third stops with seven clusters and kChainLoops.
Chain Walker::Follow(uint32_t first, size_t limit) {
  Chain chain;
  ++generation_;
  uint32_t cluster = first;
  // A start outside the data area yields no clusters at all.
  if (cluster < 2 || cluster > layout_.last_cluster) {
    chain.damage = FatDamage::kChainLeavesDisk;
    return chain;
  }
  while (chain.clusters.size() < limit) {
    // Each cluster is taken at most once, so the loop runs at most last_cluster - 1 times whatever
    // limit is.
    if (stamp_[cluster] == generation_) {
      chain.damage = FatDamage::kChainLoops;
      break;
    }
    stamp_[cluster] = generation_;
    chain.clusters.push_back(cluster);
    uint16_t next = FatEntry(layout_.fat, cluster);
    if (next >= kEndOfChain) {
      chain.ended = true;
      break;
    }
    // The chain runs into a free (0) or bad (FF7h) cluster before any end mark.
    if (next == 0 || next == kFatBadCluster) {
      chain.damage = FatDamage::kChainBroken;
      break;
    }
    // Cluster 1 is reserved, and numbers above last_cluster lie past the FAT, the volume or the
    // end of the image.
    if (next < 2 || next > layout_.last_cluster) {
      chain.damage = FatDamage::kChainLeavesDisk;
      break;
    }
    cluster = next;
  }
  return chain;
}

// The CRC covers at most size bytes, in chain order; the last cluster adds only the bytes the size
// still needs. A size of 0 follows no chain and leaves the CRC at 0, the CRC of nothing.
void Walker::ReadFile(FatFileEntry entry, uint32_t first_cluster) {
  uLong crc = crc32(0, Z_NULL, 0);
  if (entry.size != 0) {
    // A non-zero size needs at least one cluster, and cluster 0 names none.
    if (first_cluster == 0) {
      entry.damage = FatDamage::kSizeBeyondChain;
    } else {
      // Rounded up: 5000 bytes in 512-byte clusters need 10, the last holding 392 bytes. Used as
      // the limit, so a chain longer than the size needs is not examined past it.
      size_t needed = (size_t{entry.size} + layout_.cluster_bytes - 1) / layout_.cluster_bytes;
      Chain chain = Follow(first_cluster, needed);
      size_t left = entry.size;
      for (uint32_t cluster : chain.clusters) {
        auto bytes = ClusterBytes(cluster).first(std::min(left, layout_.cluster_bytes));
        crc = crc32(crc, bytes.data(), static_cast<uInt>(bytes.size()));
        left -= bytes.size();
      }
      // A chain that ended cleanly but too soon is reported as kSizeBeyondChain. Example: size
      // 50000 needs 98 clusters of 512 bytes, and a ten-cluster chain falls short.
      if (chain.clusters.size() < needed) {
        entry.damage = chain.damage != FatDamage::kNone ? chain.damage
                                                        : FatDamage::kSizeBeyondChain;
      }
    }
  }
  entry.crc32 = static_cast<uint32_t>(crc);
  volume_.files.push_back(std::move(entry));
}

// Builds NAME.EXT from the 8.3 fields, trimming trailing blanks. An all-blank field trims to empty
// because npos + 1 wraps to 0. The dot appears only with an extension; other bytes are kept as
// stored.
std::string EntryName(std::span<const uint8_t> e) {
  auto part = [&](size_t from, size_t n) {
    std::string s(e.begin() + from, e.begin() + from + n);
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  };
  std::string name = part(0, 8);
  if (!name.empty() && static_cast<uint8_t>(name[0]) == kLeadingE5) name[0] = static_cast<char>(kDeletedEntry);
  std::string ext = part(8, 3);
  return ext.empty() ? name : name + "." + ext;
}

// Reads 32-byte entries until a 00h first byte or the end of entries. Files are recorded at once
// and subdirectories only queued, so a directory's files come before its subdirectories' contents.
void Walker::ReadEntries(std::span<const uint8_t> entries, const std::string& path, int depth,
                         bool is_root, std::vector<Pending>* subdirectories) {
  for (size_t at = 0; at + kDirectoryEntrySize <= entries.size(); at += kDirectoryEntrySize) {
    auto e = entries.subspan(at, kDirectoryEntrySize);
    if (e[0] == kEndOfDirectory) return;
    uint8_t attributes = e[11];
    // The long-name test must come before the label test, because 0Fh includes the 08h label bit.
    // The leading '.' test drops the . and .. entries.
    if (e[0] == kDeletedEntry || (attributes & 0x3F) == kLongNamePiece || e[0] == '.') continue;
    if (attributes & kAttrVolumeLabel) {
      // Only the first label in the root counts; labels in subdirectories are skipped.
      if (is_root && volume_.label.empty()) {
        volume_.label = std::string(e.begin(), e.begin() + 11);
        volume_.label.erase(volume_.label.find_last_not_of(' ') + 1);
      }
      continue;
    }
    FatFileEntry entry;
    entry.path = path + "\\" + EntryName(e);
    entry.time = Le16(e, 22);
    entry.date = Le16(e, 24);
    entry.attributes = attributes;
    uint32_t first_cluster = Le16(e, 26);
    // The size field of a directory is not read, so its entry keeps size 0.
    if (attributes & kAttrDirectory) {
      subdirectories->push_back({entry.path, first_cluster, depth + 1, entry});
    } else {
      entry.size = Le32(e, 28);
      ReadFile(std::move(entry), first_cluster);
    }
  }
}

// Yields the directory's own entry only when it is damaged, but still reads whatever clusters it
// could get: a directory whose chain loops keeps its files.
void Walker::ReadDirectory(Pending directory, std::vector<Pending>* stack) {
  auto damaged = [&](FatDamage damage) {
    directory.entry.damage = damage;
    volume_.files.push_back(directory.entry);
  };
  // Checked before any cluster is read, so the directory at depth 33 is reported and nothing
  // beneath it is visited.
  if (directory.depth > kMaxDepth) return damaged(FatDamage::kTooDeep);
  // Cluster 0 is the root directory itself.
  if (directory.first_cluster == 0) return damaged(FatDamage::kDirectoryCycle);
  // A directory may span any number of clusters, so the only limit is the last cluster of the
  // disk.
  Chain chain = Follow(directory.first_cluster, layout_.last_cluster);
  FatDamage damage = chain.damage;
  // A directory reads only clusters no directory was read from: one that points at itself, an
  // ancestor or another directory's clusters stops there, and the walk stays within the disk.
  auto shared = std::find_if(chain.clusters.begin(), chain.clusters.end(),
                             [&](uint32_t c) { return directory_cluster_[c]; });
  // Clusters before the first shared one are still read.
  if (shared != chain.clusters.end()) {
    chain.clusters.erase(shared, chain.clusters.end());
    damage = FatDamage::kDirectoryCycle;
  }
  std::vector<uint8_t> entries;
  for (uint32_t cluster : chain.clusters) {
    // Marked before reading, so later directories see these clusters as taken.
    directory_cluster_[cluster] = true;
    auto bytes = ClusterBytes(cluster);
    entries.insert(entries.end(), bytes.begin(), bytes.end());
  }
  if (damage != FatDamage::kNone) damaged(damage);
  std::vector<Pending> subdirectories;
  ReadEntries(entries, directory.path, directory.depth, false, &subdirectories);
  // Pushed in reverse so the stack pops them in directory order: entries A then B are pushed as B,
  // A, and A is read first.
  stack->insert(stack->end(), std::make_move_iterator(subdirectories.rbegin()),
                std::make_move_iterator(subdirectories.rend()));
}

// The root is read from its fixed area, never through the FAT, so it marks no cluster. A
// subdirectory pointing back at it is caught by the cluster-0 check instead.
FatVolume Walker::Walk() {
  std::vector<Pending> stack;
  std::vector<Pending> subdirectories;
  ReadEntries(layout_.root, "", 0, true, &subdirectories);
  stack.insert(stack.end(), std::make_move_iterator(subdirectories.rbegin()),
               std::make_move_iterator(subdirectories.rend()));
  while (!stack.empty()) {
    Pending next = std::move(stack.back());
    stack.pop_back();
    ReadDirectory(std::move(next), &stack);
  }
  // volume_ is moved out, so one Walker serves a single Walk.
  return std::move(volume_);
}

}  // namespace

std::string FatDamageText(FatDamage damage) {
  switch (damage) {
    case FatDamage::kNone: return "";
    case FatDamage::kChainLoops: return "cluster chain loops";
    case FatDamage::kChainLeavesDisk: return "cluster chain leaves the disk";
    case FatDamage::kChainBroken: return "cluster chain broken";
    case FatDamage::kSizeBeyondChain: return "size beyond the cluster chain";
    case FatDamage::kDirectoryCycle: return "directory points back into the tree";
    case FatDamage::kTooDeep: return "directory nested too deep";
  }
  // Reached only for a value outside the enumerators.
  return "";
}

// On a layout error the returned volume holds only the message. The Walker is a temporary that
// lives until the full expression ends, and layout, which it references, outlives it.
FatVolume ReadFatVolume(std::span<const uint8_t> image) {
  Layout layout;
  FatVolume volume;
  volume.error = ParseLayout(image, &layout);
  if (!volume.error.empty()) return volume;
  return Walker(image, layout).Walk();
}

}  // namespace disk
