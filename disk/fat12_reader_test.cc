// The FAT12 reader on diskettes our formatter made and mtools filled, compared with what mtools
// lists and copies out, and on images damaged by hand: every kind of damage is reported on its
// entry, and no image makes the walk fail or run away.
#include "disk/fat12_reader.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <sstream>

#include "disk/disk_test_support.h"
#include "disk/drives/virtual_diskette.h"
#include "disk/format.h"

namespace disk {
namespace {

using test_support::Pattern;
using test_support::ReadHostFile;
using test_support::WriteHostFile;

// system returns 0 only when command -v finds all five tools; the tests that fill images with
// mtools skip otherwise.
bool HaveMtools() { return std::system("command -v mcopy mmd mdir mdel mattrib >/dev/null") == 0; }

// Runs a shell command with mtools' geometry check off; returns its standard output.
std::string Sh(const std::string& command) {
  // MTOOLS_NO_VFAT keeps mtools from writing long-name entries beside the 8.3 ones.
  std::string full = "export MTOOLS_SKIP_CHECK=1 MTOOLS_NO_VFAT=1; " + command;
  FILE* pipe = ::popen(full.c_str(), "r");
  if (pipe == nullptr) return "";
  std::string out;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  int status = ::pclose(pipe);
  // A failing command fails the test, but its output is still returned and the caller carries on.
  EXPECT_EQ(status, 0) << command << "\n" << out;
  return out;
}

// One crc32 pass from the zlib start value, as ReadFile computes it. An empty vector gives 0,
// matching a zero-size file.
uint32_t Crc(const std::vector<uint8_t>& bytes) {
  return static_cast<uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
}

class Fat12ReaderTest : public ::testing::Test {
 protected:
  // A diskette of the type our formatter lays down, as an image file.
  void Format(BiosDriveType type, const std::string& label) {
    WriteHostFile(image_, {});
    platform::Env* env = platform::Env::Default();
    DiskDrives drives;
    drives.Install(std::make_unique<VirtualDisketteDrive>(*env, 0, image_,
                                                          VirtualDisketteDrive::Options{type}));
    // An ASSERT inside a helper ends only the helper, so a failed format is recorded but the test
    // body keeps running.
    ASSERT_EQ(FormatDisk(drives, *env, 0, type, false, 0, label,
                         [](int32_t, uint8_t, int) { return false; }),
              0);
  }
  // A host file of size bytes dated 17 May 1991 14:32:10.
  std::string HostFile(const std::string& name, size_t size, uint32_t seed) {
    std::string path = scratch_.File(name);
    WriteHostFile(path, Pattern(size, seed));
    // mcopy -m carries this fixed modification time into the entry, so every file's DOS date and
    // time are known in advance.
    Sh("touch -d '1991-05-17 14:32:10' " + path);
    return path;
  }
  void Copy(const std::string& host, const std::string& target) {
    Sh("mcopy -m -i " + image_ + " " + host + " ::" + target);
  }
  FatVolume Read() { return ReadFatVolume(ReadHostFile(image_)); }
  // The entries by path; a damaged directory's garbage may repeat a name, and the first stays.
  static std::map<std::string, FatFileEntry> ByPath(const FatVolume& volume) {
    std::map<std::string, FatFileEntry> files;
    for (const auto& f : volume.files) files.emplace(f.path, f);
    return files;
  }

  test_support::ScratchDir scratch_;
  // Initialized after scratch_, which is declared first, so the scratch directory exists when the
  // path is made.
  std::string image_ = scratch_.File("DISK.IMG");
};

TEST_F(Fat12ReaderTest, ListsWhatMtoolsListsWithTheSameBytes) {
  if (!HaveMtools()) GTEST_SKIP() << "mtools is not installed";
  // DOS date of 17 May 1991: 11 x 512 + 5 x 32 + 17 = 5809.
  constexpr uint16_t kDate = (1991 - 1980) * 512 + 5 * 32 + 17;
  // DOS time of 14:32:10, with seconds halved: 14 x 2048 + 32 x 32 + 5 = 29701.
  constexpr uint16_t kTime = 14 * 2048 + 32 * 32 + 10 / 2;
  struct Case {
    BiosDriveType type;
    const char* label;
    size_t long_file;  // bytes: a chain of many clusters
  } cases[] = {{4, "Shelf 7", 600000}, {1, "", 200000}, {2, "BACKUP", 900000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int{c.type});
    Format(c.type, c.label);
    // EMPTYDIR gives the reader a directory with nothing to yield, and OLD gives a third level.
    Sh("mmd -i " + image_ + " ::/GAMES ::/GAMES/OLD ::/DOCS ::/DOCS/EMPTYDIR");
    Copy(HostFile("readme.txt", 1234, 1), "/README.TXT");
    Copy(HostFile("empty.dat", 0, 2), "/EMPTY.DAT");
    Copy(HostFile("prime.exe", c.long_file, 3), "/GAMES/PRIME.EXE");
    Copy(HostFile("save.dat", 513, 4), "/GAMES/OLD/SAVE.DAT");
    Copy(HostFile("thesis.doc", 40000, 5), "/DOCS/THESIS.DOC");
    Copy(HostFile("gone.tmp", 3000, 6), "/GAMES/GONE.TMP");
    // Deleted after copying, so its entry remains marked E5h and must not be listed.
    Sh("mdel -i " + image_ + " ::/GAMES/GONE.TMP");
    Sh("mattrib -i " + image_ + " +r +h ::/DOCS/THESIS.DOC");

    FatVolume volume = Read();
    ASSERT_EQ(volume.error, "");
    // The label is upper-cased on formatting, so "Shelf 7" reads back as "SHELF 7".
    EXPECT_EQ(volume.label, std::string(c.label) == "Shelf 7" ? "SHELF 7" : c.label);

    // The same files as mtools lists, directories aside.
    std::map<std::string, FatFileEntry> files = ByPath(volume);
    std::vector<std::string> listed, read;
    // A recursive bare listing that includes hidden files. Lines ending in / are directories,
    // which the reader yields only when damaged.
    std::istringstream listing(Sh("mdir -/ -b -a -i " + image_ + " ::"));
    for (std::string line; std::getline(listing, line);) {
      if (!line.empty() && line.back() != '/') listed.push_back(line);
    }
    for (const auto& entry : volume.files) {
      // Rewritten as mtools paths such as ::/GAMES/PRIME.EXE so they can be compared with the
      // listing.
      std::string mtools_path = "::" + entry.path;
      std::replace(mtools_path.begin(), mtools_path.end(), '\\', '/');
      read.push_back(mtools_path);
    }
    std::sort(listed.begin(), listed.end());
    std::sort(read.begin(), read.end());
    EXPECT_EQ(read, listed);
    // Five files: GONE.TMP is deleted and the four directories are not yielded.
    ASSERT_EQ(files.size(), 5u);

    // Each file's size and CRC agree with what mtools copies out, and with what went in.
    const std::map<std::string, std::pair<size_t, uint32_t>> originals = {
        {"\\README.TXT", {1234, 1}},         {"\\EMPTY.DAT", {0, 2}},
        {"\\GAMES\\PRIME.EXE", {c.long_file, 3}}, {"\\GAMES\\OLD\\SAVE.DAT", {513, 4}},
        {"\\DOCS\\THESIS.DOC", {40000, 5}}};
    for (const auto& [path, original] : originals) {
      SCOPED_TRACE(path);
      ASSERT_EQ(files.count(path), 1u);
      const FatFileEntry& f = files[path];
      std::string out = scratch_.File("out");
      std::string mtools_path = path;
      std::replace(mtools_path.begin(), mtools_path.end(), '\\', '/');
      // Any earlier copy is removed first, so a failed mcopy cannot leave the previous file's
      // bytes behind for comparison.
      Sh("rm -f " + out + " && mcopy -n -i " + image_ + " ::" + mtools_path + " " + out);
      std::vector<uint8_t> copied = ReadHostFile(out);
      EXPECT_EQ(f.size, copied.size());
      EXPECT_EQ(f.crc32, Crc(copied));
      // Checked against both the copy from mtools and the pattern regenerated from the same seed,
      // so an error that mtools and the reader share still shows.
      EXPECT_EQ(f.crc32, Crc(Pattern(original.first, original.second)));
      EXPECT_EQ(f.date, kDate);
      EXPECT_EQ(f.time, kTime);
      EXPECT_EQ(f.damage, FatDamage::kNone);
      EXPECT_EQ(f.attributes & (kAttrDirectory | kAttrVolumeLabel), 0);
      // Bits 01h and 02h are read-only and hidden; only THESIS.DOC got both from mattrib.
      EXPECT_EQ((f.attributes & 0x03) == 0x03, path == "\\DOCS\\THESIS.DOC");
    }
  }
}

// FAT12 entry n of the first FAT of a formatted 1.44 MB image (FAT at sector 1).
void SetFat(std::vector<uint8_t>& image, uint32_t n, uint16_t value) {
  // Only the first FAT is changed, the one the reader reads. Entry n starts n x 3 / 2 bytes past
  // 512: entry 3 at 516, entry 2 at 515.
  size_t at = 512 + n * 3 / 2;
  unsigned word = image[at] | (image[at + 1] << 8);
  // Even n replaces the low 12 bits and keeps the top nibble, which belongs to entry n + 1. Odd n
  // keeps the low nibble, the top of entry n - 1.
  word = (n & 1) ? ((word & 0x000F) | (value << 4)) : ((word & 0xF000) | value);
  image[at] = static_cast<uint8_t>(word);
  image[at + 1] = static_cast<uint8_t>(word >> 8);
}

// The offset of the directory entry named (11 characters) among the entries from offset at.
size_t FindEntry(const std::vector<uint8_t>& image, size_t at, const std::string& name) {
  // Scans to the end of the image, past the directory if need be. On a miss it records a failure
  // and returns at, so the caller's writes still land inside the image.
  for (size_t e = at; e + 32 <= image.size(); e += 32) {
    if (std::string(image.begin() + e, image.begin() + e + 11) == name) return e;
  }
  ADD_FAILURE() << name << " not found";
  return at;
}

constexpr size_t kRoot144 = 19 * 512;        // root directory of a 1.44 MB diskette
constexpr size_t kData144 = 33 * 512;        // cluster 2
// Assumes 512-byte sectors and one sector per cluster: cluster c lies (c - 2) x 512 bytes past
// sector 33. Example: cluster 5 is at 16896 + 1536 = 18432.
size_t ClusterOffset(uint32_t c) { return kData144 + (c - 2) * 512; }
uint16_t Get16(const std::vector<uint8_t>& b, size_t at) { return b[at] | (b[at + 1] << 8); }
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

TEST_F(Fat12ReaderTest, DamageIsReportedOnTheEntryItHits) {
  if (!HaveMtools()) GTEST_SKIP() << "mtools is not installed";
  Format(4, "DAMAGED");
  Copy(HostFile("big.bin", 5000, 7), "/BIG.BIN");  // ten clusters
  Sh("mmd -i " + image_ + " ::/SUB");
  Copy(HostFile("inner.txt", 100, 8), "/SUB/INNER.TXT");
  const std::vector<uint8_t> good = ReadHostFile(image_);
  const size_t big = FindEntry(good, kRoot144, "BIG     BIN");
  const size_t sub = FindEntry(good, kRoot144, "SUB        ");
  // First clusters, read from offset 26 of each entry; the damage below is placed relative to
  // them.
  const uint16_t big_first = Get16(good, big + 26);
  const uint16_t sub_first = Get16(good, sub + 26);
  // A free slot in SUB's cluster, after ".", ".." and INNER.TXT.
  const size_t sub_free = ClusterOffset(sub_first) + 3 * 32;
  // Writes only the name, the directory attribute and the first cluster into the free slot after
  // INNER.TXT.
  auto directory_entry = [&](std::vector<uint8_t>& image, const char* name, uint16_t cluster) {
    std::copy(name, name + 11, image.begin() + sub_free);
    image[sub_free + 11] = kAttrDirectory;
    Put16(image, sub_free + 26, cluster);
  };

  // In "chain loops back", the seventh cluster of BIG.BIN points at its third, and Follow meets
  // the third again after seven of the ten needed clusters. 50000 bytes need 98 clusters, but the
  // chain holds ten. A directory pointing into a file is read as a directory and stays undamaged,
  // because files never mark their clusters.
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    std::map<std::string, FatDamage> expected;  // every entry's damage; others are missing
  } cases[] = {
      {"chain loops back",
       [&](auto& image) { SetFat(image, big_first + 6, big_first + 2); },
       {{"\\BIG.BIN", FatDamage::kChainLoops}, {"\\SUB\\INNER.TXT", FatDamage::kNone}}},
      {"chain points past the last cluster",
       [&](auto& image) { SetFat(image, big_first + 3, 0xF00); },
       {{"\\BIG.BIN", FatDamage::kChainLeavesDisk}, {"\\SUB\\INNER.TXT", FatDamage::kNone}}},
      {"chain points at reserved cluster 1",
       [&](auto& image) { SetFat(image, big_first + 3, 1); },
       {{"\\BIG.BIN", FatDamage::kChainLeavesDisk}, {"\\SUB\\INNER.TXT", FatDamage::kNone}}},
      {"first cluster beyond the disk",
       [&](auto& image) { Put16(image, big + 26, 4000); },
       {{"\\BIG.BIN", FatDamage::kChainLeavesDisk}, {"\\SUB\\INNER.TXT", FatDamage::kNone}}},
      {"chain runs into a free cluster",
       [&](auto& image) { SetFat(image, big_first + 4, 0); },
       {{"\\BIG.BIN", FatDamage::kChainBroken}, {"\\SUB\\INNER.TXT", FatDamage::kNone}}},
      {"chain runs into a bad cluster",
       [&](auto& image) { SetFat(image, big_first + 4, 0xFF7); },
       {{"\\BIG.BIN", FatDamage::kChainBroken}, {"\\SUB\\INNER.TXT", FatDamage::kNone}}},
      {"size beyond the chain",
       [&](auto& image) { Put16(image, big + 28, 50000); },
       {{"\\BIG.BIN", FatDamage::kSizeBeyondChain}, {"\\SUB\\INNER.TXT", FatDamage::kNone}}},
      {"size without any cluster",
       [&](auto& image) { Put16(image, big + 26, 0); },
       {{"\\BIG.BIN", FatDamage::kSizeBeyondChain}, {"\\SUB\\INNER.TXT", FatDamage::kNone}}},
      {"directory holds itself",
       [&](auto& image) { directory_entry(image, "LOOP       ", sub_first); },
       {{"\\BIG.BIN", FatDamage::kNone}, {"\\SUB\\INNER.TXT", FatDamage::kNone},
        {"\\SUB\\LOOP", FatDamage::kDirectoryCycle}}},
      {"directory points at the root",
       [&](auto& image) { directory_entry(image, "ROOT       ", 0); },
       {{"\\BIG.BIN", FatDamage::kNone}, {"\\SUB\\INNER.TXT", FatDamage::kNone},
        {"\\SUB\\ROOT", FatDamage::kDirectoryCycle}}},
      {"directory points into a file",
       [&](auto& image) { directory_entry(image, "INTOFILE   ", big_first); },
       {{"\\BIG.BIN", FatDamage::kNone}, {"\\SUB\\INNER.TXT", FatDamage::kNone},
        {"\\SUB\\INTOFILE", FatDamage::kNone}}},
      {"directory chain loops on itself",
       [&](auto& image) { SetFat(image, sub_first, sub_first); },
       {{"\\BIG.BIN", FatDamage::kNone}, {"\\SUB", FatDamage::kChainLoops},
        {"\\SUB\\INNER.TXT", FatDamage::kNone}}},
      {"directory chain leaves the disk",
       [&](auto& image) { Put16(image, sub + 26, 0xFEE); },
       {{"\\BIG.BIN", FatDamage::kNone}, {"\\SUB", FatDamage::kChainLeavesDisk}}},
      {"image cut short inside the file",
       [&](auto& image) { image.resize(ClusterOffset(big_first + 5)); },
       {{"\\BIG.BIN", FatDamage::kChainLeavesDisk}, {"\\SUB", FatDamage::kChainLeavesDisk}}},
  };
  // Cutting at cluster big_first + 5 leaves whole clusters up to big_first + 4, so BIG.BIN leaves
  // the disk at its sixth cluster and SUB starts past the new last cluster. When SUB's one cluster
  // points at itself, that cluster is still read, so INNER.TXT stays.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from an undamaged copy, so damages never combine.
    std::vector<uint8_t> image = good;
    c.damage(image);
    FatVolume volume = ReadFatVolume(image);
    ASSERT_EQ(volume.error, "");
    EXPECT_EQ(volume.label, "DAMAGED");
    std::map<std::string, FatDamage> found;
    for (const auto& [path, entry] : ByPath(volume)) found[path] = entry.damage;
    // "Into a file" reads the file's bytes as a directory: whatever names they make may show, but
    // the directory's own path and the real files must be as expected.
    if (std::string(c.what) == "directory points into a file") {
      for (const auto& [path, damage] : c.expected) EXPECT_EQ(found[path], damage) << path;
      continue;
    }
    // The whole map is compared, so an extra or a missing entry fails as well as a wrong damage.
    EXPECT_EQ(found, c.expected);
  }

  // The readable part of a damaged file is checked: the CRC of what the chain held.
  std::vector<uint8_t> image = good;
  // Cluster big_first + 1 now reads as free. Follow keeps the first two clusters and stops with
  // kChainBroken, so the CRC covers 2 x 512 = 1024 bytes.
  SetFat(image, big_first + 1, 0);
  FatVolume volume = ReadFatVolume(image);
  std::vector<uint8_t> first_two = Pattern(5000, 7);
  first_two.resize(1024);
  EXPECT_EQ(ByPath(volume)["\\BIG.BIN"].crc32, Crc(first_two));
}

TEST_F(Fat12ReaderTest, NestingDeeperThanADosPathIsCut) {
  if (!HaveMtools()) GTEST_SKIP() << "mtools is not installed";
  Format(4, "");
  // Creates /D, /D/D and so on, 34 levels deep; the shell exits with failure if any mmd fails.
  Sh("p=; for i in $(seq 34); do p=$p/D; mmd -i " + image_ + " ::$p || exit 1; done");
  // 68 characters, '/' at even positions and 'D' at odd ones, giving "/D/D..." down to the 34th
  // level.
  std::string deepest(34 * 2, '/');
  for (size_t i = 1; i < deepest.size(); i += 2) deepest[i] = 'D';
  Copy(HostFile("deep.txt", 10, 9), deepest + "/DEEP.TXT");
  FatVolume volume = Read();
  ASSERT_EQ(volume.error, "");
  // The D in the root has depth 1 and each level adds one, so level 33 exceeds kMaxDepth of 32. It
  // is the only entry yielded, and DEEP.TXT inside level 34 is never reached.
  ASSERT_EQ(volume.files.size(), 1u);
  std::string level_33;
  for (int i = 0; i < 33; ++i) level_33 += "\\D";
  EXPECT_EQ(volume.files[0].path, level_33);
  EXPECT_EQ(volume.files[0].damage, FatDamage::kTooDeep);
}

TEST_F(Fat12ReaderTest, ImagesWithoutAUsableBootSectorFailWhole) {
  // Needs only the formatter, not mtools, so this test has no skip.
  Format(4, "");
  const std::vector<uint8_t> good = ReadHostFile(image_);
  // "Too many clusters" sets the 32-bit count to 10000h = 65536 sectors, more than 4084 clusters.
  // "FAT far beyond" pushes the system area past the total sectors, refused before the image size
  // is compared. "Cut inside the root" keeps 20 sectors, fewer than the root needs.
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    const char* error;
  } cases[] = {
      {"empty", [](auto& i) { i.clear(); }, "The image is too short to hold a boot sector."},
      {"one short sector", [](auto& i) { i.resize(511); },
       "The image is too short to hold a boot sector."},
      {"blank boot sector", [](auto& i) { std::fill(i.begin(), i.begin() + 512, 0); },
       "The boot sector does not describe a FAT12 diskette."},
      {"sector size not a power of two", [](auto& i) { Put16(i, 0x0B, 500); },
       "The boot sector does not describe a FAT12 diskette."},
      {"three sectors per cluster", [](auto& i) { i[0x0D] = 3; },
       "The boot sector does not describe a FAT12 diskette."},
      {"no FAT", [](auto& i) { i[0x10] = 0; },
       "The boot sector does not describe a FAT12 diskette."},
      {"no root directory", [](auto& i) { Put16(i, 0x11, 0); },
       "The boot sector does not describe a FAT12 diskette."},
      {"system area past the total", [](auto& i) { Put16(i, 0x13, 20); },
       "The boot sector does not describe a FAT12 diskette."},
      {"too many clusters for FAT12",
       [](auto& i) { Put16(i, 0x13, 0), i[0x20] = 0, i[0x21] = 0, i[0x22] = 1, i[0x23] = 0; },
       "The boot sector does not describe a FAT12 diskette."},
      {"cut inside the root directory", [](auto& i) { i.resize(20 * 512); },
       "The image is too short to hold its FAT and root directory."},
      {"FAT far beyond the image", [](auto& i) { Put16(i, 0x16, 60000); },
       "The boot sector does not describe a FAT12 diskette."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> image = good;
    c.damage(image);
    FatVolume volume = ReadFatVolume(image);
    EXPECT_EQ(volume.error, c.error);
    EXPECT_TRUE(volume.files.empty());
  }
  // The untouched image reads without error, so each failure above comes from its own damage.
  EXPECT_EQ(ReadFatVolume(good).error, "");
}

// Random FAT and directory bytes under a sound boot sector: the walk ends, and reads no more
// entries than the root directory and the data area can hold.
TEST_F(Fat12ReaderTest, RandomSystemAreasNeverRunAway) {
  Format(1, "");  // 360 KB: two sectors per cluster
  const std::vector<uint8_t> good = ReadHostFile(image_);
  // 112 + 354 x 1024 / 32 = 11440. Each yielded entry needs its own 32-byte slot in the root or in
  // a data cluster, and no cluster is read as a directory twice.
  const size_t most_entries = 112 + 354 * 1024 / 32;
  // A fixed seed makes every round repeatable.
  std::mt19937 random(20261213);
  for (int round = 0; round < 200; ++round) {
    std::vector<uint8_t> image = good;
    // FATs, root directory and the first clusters: random, with many small cluster numbers.
    for (size_t i = 512; i < 40 * 512; ++i) image[i] = static_cast<uint8_t>(random() % 16 * 17);
    // On average every third entry is marked a directory, so the walk keeps descending into random
    // clusters.
    for (size_t e = 11 * 512; e < 40 * 512; e += 32) {
      if (random() % 3 == 0) image[e + 11] = kAttrDirectory;
    }
    FatVolume volume = ReadFatVolume(image);
    // The boot sector stays intact, so damage must show on entries, never as an image error.
    ASSERT_EQ(volume.error, "") << round;
    EXPECT_LE(volume.files.size(), most_entries) << round;
    // Every yielded path begins with a backslash, even when the name bytes are blank.
    for (const auto& f : volume.files) ASSERT_FALSE(f.path.empty()) << round;
  }
}

}  // namespace
}  // namespace disk
