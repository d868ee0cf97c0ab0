// Formatting over the simulated drive: the layout written, bad sectors, every failure status and
// the user-level operation's window and boxes.
#include "disk/format.h"

#include <gtest/gtest.h>

#include "disk/boot_sector.h"
#include "disk/disk_test_support.h"
#include "disk/drives/virtual_diskette.h"
#include "disk/fat12.h"

namespace disk {
namespace {

using test_support::ReadHostFile;
using test_support::WriteHostFile;

// Fixes Now() so the label entry's time and date fields can be predicted.
class ClockEnv : public platform::FaultEnv {
 public:
  ClockEnv() : FaultEnv(platform::Env::Default()) {}
  platform::DateTime Now() override { return {2026, 12, 12, 14, 35, 27, 0}; }
};

// A simulated drive whose buffer allocations fail from the nth on.
class StarvedDrive : public VirtualDisketteDrive {
 public:
  using VirtualDisketteDrive::VirtualDisketteDrive;
  // 0 means no allocation fails; otherwise the fail_from-th call and every later one return null.
  int fail_from = 0;
  int allocations = 0;
  // Every call is counted, failing ones included, so a test can see that no call follows the first
  // failure.
  TrackBuffer AllocTrackBuffer(size_t bytes) override {
    ++allocations;
    if (fail_from != 0 && allocations >= fail_from) return nullptr;
    return VirtualDisketteDrive::AllocTrackBuffer(bytes);
  }
};

class FormatTest : public ::testing::Test {
 protected:
  // Each call creates a new drive 0 over path_, so its counters and recorded DASD code start
  // afresh.
  StarvedDrive& Install(BiosDriveType drive_type, bool change_line = true, bool at = true) {
    VirtualDisketteDrive::Options options;
    options.drive_type = drive_type;
    options.change_line = change_line;
    options.at_class = at;
    auto drive = std::make_unique<StarvedDrive>(env_, 0, path_, options);
    drive_ = drive.get();
    drives_.Install(std::move(drive));
    return *drive_;
  }
  // Records each callback as "phase:value/last". It aborts only when both abort_phase_ and
  // abort_value_ match, and the default -1 matches no phase.
  DiskStatus Format(BiosDriveType media, bool verify, uint8_t limit = 0,
                    const std::string& label = "") {
    phases_.clear();
    return FormatDisk(drives_, env_, 0, media, verify, limit, label,
                      [&](int32_t value, uint8_t last, int phase) {
                        phases_.push_back(std::to_string(phase) + ":" + std::to_string(value) +
                                          "/" + std::to_string(last));
                        return phase == abort_phase_ && value == abort_value_;
                      });
  }
  std::vector<uint8_t> Sector(const std::vector<uint8_t>& image, uint32_t number) {
    return std::vector<uint8_t>(image.begin() + (number - 1) * 512, image.begin() + number * 512);
  }

  test_support::ScratchDir scratch_;
  ClockEnv env_;
  DiskDrives drives_;
  std::string path_ = scratch_.File("DRIVEA.IMG");
  StarvedDrive* drive_ = nullptr;
  std::vector<std::string> phases_;
  int abort_phase_ = -1;
  int32_t abort_value_ = 0;
};

// Sizes are cylinders × 2 heads × sectors per track × 512, e.g. 40 × 2 × 9 × 512 = 368640.
// Clusters follow from the first data sector: type 4 has 2880 sectors, 33 before the data area, so
// 2847 one-sector clusters. Type 1 leaves 720 - 12 = 708, giving 354 at two sectors per cluster.
TEST_F(FormatTest, EachTypeGivesAnEmptyDosDiskette) {
  struct Case {
    BiosDriveType type;
    uint64_t size;
    uint32_t first_data_sector;  // 1-based
    uint16_t clusters;
  } cases[] = {{1, 368640, 13, 354}, {3, 737280, 15, 713}, {2, 1228800, 30, 2371},
               {4, 1474560, 34, 2847}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int{c.type});
    WriteHostFile(path_, {});
    Install(c.type);
    // Formatting starts from an empty image file, which grows to the full size.
    ASSERT_EQ(Format(c.type, true), 0);
    auto image = ReadHostFile(path_);
    ASSERT_EQ(image.size(), c.size);
    const FormatParameters& t = *FormatParametersFor(c.type);

    auto boot = Sector(image, 1);
    std::vector<uint8_t> expected_boot(BootSectorTemplate().begin(), BootSectorTemplate().end());
    std::copy(t.bpb_fragment(), t.bpb_fragment() + 14, expected_boot.begin() + 0x0D);
    EXPECT_EQ(boot, expected_boot);
    EXPECT_EQ(std::string(boot.begin() + 3, boot.begin() + 11), "QWFMT1.2");

    // Only the first sector of each FAT copy holds the media descriptor and FFh FFh; everything
    // else is zero.
    for (int copy = 0; copy < 2; ++copy) {
      for (int s = 0; s < t.sectors_per_fat(); ++s) {
        auto fat = Sector(image, 2 + copy * t.sectors_per_fat() + s);
        std::vector<uint8_t> expected(512, 0);
        if (s == 0) expected[0] = t.media_descriptor(), expected[1] = 0xFF, expected[2] = 0xFF;
        EXPECT_EQ(fat, expected) << "FAT copy " << copy << " sector " << s;
      }
    }
    for (uint32_t s = 2 + 2u * t.sectors_per_fat(); s < c.first_data_sector; ++s) {
      EXPECT_EQ(Sector(image, s), std::vector<uint8_t>(512, 0)) << "root sector " << s;
    }
    // The data area still holds the formatted fill, so the system area writes stop before it.
    EXPECT_EQ(Sector(image, c.first_data_sector), std::vector<uint8_t>(512, 0xF6));

    DriveSpace space;
    ASSERT_TRUE(drives_.QueryDriveSpace(1, &space));
    EXPECT_EQ(space.total_clusters, c.clusters);
    EXPECT_EQ(space.available_clusters, c.clusters);

    // Callback phases: start, then format and verify of each cylinder, system area, finish.
    std::vector<std::string> expected_phases = {"0:0/" + std::to_string(t.last_cylinder())};
    for (int cyl = 0; cyl <= t.last_cylinder(); ++cyl) {
      expected_phases.push_back("1:" + std::to_string(cyl) + "/" +
                                std::to_string(t.last_cylinder()));
      expected_phases.push_back("2:" + std::to_string(cyl) + "/" +
                                std::to_string(t.last_cylinder()));
    }
    expected_phases.push_back("3:0/" + std::to_string(t.last_cylinder()));
    expected_phases.push_back("4:0/" + std::to_string(t.last_cylinder()));
    EXPECT_EQ(phases_, expected_phases);
    // The guard has put back the simulated drive's limit of 3.
    EXPECT_EQ(drive_->retry_limit(), 3);
    EXPECT_EQ(drive_->patched_gap_length(), FormatGapLength(c.type));
    EXPECT_EQ(drive_->patched_sectors_per_track(), t.sectors_per_track());
  }
}

TEST_F(FormatTest, BadSectorInTheDataAreaMarksItsClusterInBothFats) {
  WriteHostFile(path_, {});
  // Cylinder 40, head 1, sector 5 of a 1.44 MB diskette: (40 x 2 + 1) x 18 + 5 = 1463.
  WriteHostFile(path_ + ".bad", {'1', '4', '6', '3', '\n'});
  Install(4);
  ASSERT_EQ(Format(4, true), 0);
  auto image = ReadHostFile(path_);
  // Cluster = (sector - first data sector) / sectors per cluster + 2, so (1463 - 34) / 1 + 2 =
  // 1431.
  uint32_t cluster = (1463 - 34) / 1 + 2;
  for (int copy = 0; copy < 2; ++copy) {
    // Each FAT copy is 9 sectors, following the 512-byte boot sector.
    std::vector<uint8_t> fat(image.begin() + 512 + copy * 9 * 512,
                             image.begin() + 512 + (copy + 1) * 9 * 512);
    EXPECT_EQ(FatEntry(fat, cluster), kFatBadCluster);
    // Clusters 2 to 2848 are the 2847 data clusters; only the bad one may be nonzero.
    for (uint32_t other = 2; other < 2849; ++other) {
      if (other != cluster) {
        ASSERT_EQ(FatEntry(fat, other), 0) << other;
      }
    }
  }
  EXPECT_EQ(drive_->retry_limit(), 3);
  DriveSpace space;
  ASSERT_TRUE(drives_.QueryDriveSpace(1, &space));
  // One fewer than the 2847 of an unharmed diskette.
  EXPECT_EQ(space.available_clusters, 2846);
}

// Counts verify attempts and the retry limit in force at each.
class CountingDrive : public VirtualDisketteDrive {
 public:
  using VirtualDisketteDrive::VirtualDisketteDrive;
  // Only cylinder 40 head 1, where the bad sector lies, is logged.
  std::vector<std::string> verifies;  // "cylinder/head/first/count@limit"
  int resets = 0;
  // Counts resets and does nothing else.
  void ResetDrive() override { ++resets; }

 protected:
  DiskStatus DoVerify(uint8_t c, uint8_t h, uint8_t first, uint8_t count) override {
    if (c == 40 && h == 1) {
      verifies.push_back(std::to_string(first) + "/" + std::to_string(count) + "@" +
                         std::to_string(retry_limit()));
    }
    return VirtualDisketteDrive::DoVerify(c, h, first, count);
  }
};

// The single whole-track VerifyTrack call logs three attempts at limit 3, so the drive retries up
// to its limit. Each of the 18 single-sector checks then runs once at limit 1, failing sector 5
// included.
TEST_F(FormatTest, FailedTrackIsVerifiedSectorBySectorWithoutRetries) {
  WriteHostFile(path_, {});
  WriteHostFile(path_ + ".bad", {'1', '4', '6', '3', '\n'});  // cylinder 40, head 1, sector 5
  auto drive = std::make_unique<CountingDrive>(env_, 0, path_, VirtualDisketteDrive::Options{});
  CountingDrive* counting = drive.get();
  drives_.Install(std::move(drive));
  ASSERT_EQ(Format(4, true), 0);
  std::vector<std::string> expected = {"1/18@3", "1/18@3", "1/18@3"};
  for (int s = 1; s <= 18; ++s) expected.push_back(std::to_string(s) + "/1@1");
  EXPECT_EQ(counting->verifies, expected);
  // One reset before the first cylinder, three after the failed track, one after the bad sector.
  EXPECT_EQ(counting->resets, 1 + 3 + 1);
  EXPECT_EQ(counting->retry_limit(), 3);
}

TEST_F(FormatTest, BadFirstDataSectorMarksClusterTwo) {
  WriteHostFile(path_, {});
  // Sector 13 is the first data sector of type 1, so it lies in cluster 2.
  WriteHostFile(path_ + ".bad", {'1', '3'});
  Install(1);
  ASSERT_EQ(Format(1, true), 0);
  auto image = ReadHostFile(path_);
  // This type has two sectors per FAT.
  std::vector<uint8_t> fat(image.begin() + 512, image.begin() + 512 + 1024);
  EXPECT_EQ(FatEntry(fat, 2), kFatBadCluster);
  // Cluster 3 stays free: only the cluster holding the bad sector is marked.
  EXPECT_EQ(FatEntry(fat, 3), 0);
}

TEST_F(FormatTest, BadSystemAreaSectorIsDiskBad) {
  WriteHostFile(path_, {});
  // Cylinder 0 head 1 sector 1 of a 360 KB diskette: sector 10, in the root directory.
  WriteHostFile(path_ + ".bad", {'1', '0', '\n'});
  Install(1);
  EXPECT_EQ(Format(1, true), kDiskBad);
  EXPECT_EQ(drive_->retry_limit(), 3);
  // 253 is kDiskBad; 39 is the last cylinder of this 40-cylinder type.
  EXPECT_EQ(phases_.back(), "4:253/39");
  // Without verify the bad sector goes unnoticed (the write succeeds).
  EXPECT_EQ(Format(1, false), 0);
}

TEST_F(FormatTest, TooManyBadSectorsAgainstALimit) {
  WriteHostFile(path_, {});
  // Sectors 100 and 200 lie in type 4's data area, each in its own one-sector cluster, so the
  // count reaches 2.
  WriteHostFile(path_ + ".bad", {'1', '0', '0', '\n', '2', '0', '0', '\n'});
  Install(4);
  // A count of 2 exceeds a limit of 1. The .bad file stays in place for the following formats.
  EXPECT_EQ(Format(4, true, 1), kTooManyBadSectors);
  EXPECT_EQ(drive_->retry_limit(), 3);
  // A limit equal to the count passes.
  EXPECT_EQ(Format(4, true, 2), 0);
  // A limit of 0 means no limit at all.
  EXPECT_EQ(Format(4, true, 0), 0);
}

TEST_F(FormatTest, VolumeLabelEntry) {
  WriteHostFile(path_, {});
  Install(4);
  ASSERT_EQ(Format(4, false, 0, "backup"), 0);
  // Sector 20 is type 4's first root sector: boot sector, 18 FAT sectors, then the root.
  auto root = Sector(ReadHostFile(path_), 20);
  std::vector<uint8_t> expected(512, 0);
  // Lower case becomes upper case, padded with spaces to 11 bytes.
  std::string name = "BACKUP     ";
  std::copy(name.begin(), name.end(), expected.begin());
  // Attribute 08h marks a volume label entry.
  expected[11] = 0x08;
  // DOS time is hours × 2048 + minutes × 32 + seconds / 2, so 28672 + 1120 + 13 = 29805.
  uint16_t time = 14 * 2048 + 35 * 32 + 27 / 2;
  // DOS date is (year - 1980) × 512 + month × 32 + day.
  uint16_t date = (2026 - 1980) * 512 + 12 * 32 + 12;
  // Both fields are stored low byte first.
  expected[22] = time & 0xFF, expected[23] = time >> 8;
  expected[24] = date & 0xFF, expected[25] = date >> 8;
  EXPECT_EQ(root, expected);

  // A long label is cut to 11 characters before encoding.
  ASSERT_EQ(Format(4, false, 0, "a label that is far too long"), 0);
  root = Sector(ReadHostFile(path_), 20);
  EXPECT_EQ(std::string(root.begin(), root.begin() + 11), "A LABEL THA");
}

TEST_F(FormatTest, AbortAtCylinderTen) {
  WriteHostFile(path_, {});
  Install(4);
  abort_phase_ = kPhaseFormatCylinder;
  abort_value_ = 10;
  EXPECT_EQ(Format(4, false), kFormatAborted);
  // 250 is kFormatAborted; 79 is type 4's last cylinder.
  EXPECT_EQ(phases_.back(), "4:250/79");
  // The calls are the start, the format phases of cylinders 0 to 10 and the finish. Verify is off,
  // so there are no verify phases.
  EXPECT_EQ(phases_.size(), 1u + 11u + 1u);
}

TEST_F(FormatTest, DriveAndMediaChecks) {
  struct Case {
    const char* name;
    BiosDriveType drive_type, media;
    bool change_line, at_class;
    DiskStatus status;
    uint8_t dasd_code;
  } cases[] = {
      {"360K in 1.2M drive with change line", 2, 1, true, true, 0, 2},
      {"360K in 1.2M drive without change line", 2, 1, false, true, 0, 1},
      {"1.2M media, drive without change line", 2, 2, false, true, kInvalidMediaType, 0},
      {"1.44M media in 720K drive", 3, 4, true, true, kInvalidDriveOrType, 0},
      {"720K media in 1.44M drive", 4, 3, true, true, 0, 4},
      {"XT-class machine makes no DASD calls", 4, 4, true, false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteHostFile(path_, {});
    Install(c.drive_type, c.change_line, c.at_class);
    EXPECT_EQ(Format(c.media, false), c.status);
    // 0 means no DASD code was set, as on an XT-class machine.
    EXPECT_EQ(drive_->last_set_dasd_code(), c.dasd_code);
    // A refused format leaves the empty image untouched, so the refusal comes before any track is
    // written.
    if (c.status != 0) {
      EXPECT_EQ(ReadHostFile(path_).size(), 0u) << "the drive moved";
    }
  }
}

TEST_F(FormatTest, NoDiskette) {
  Install(4);
  // No image file exists at path_. The simulated drive answers with kTimeout, which is passed back
  // unchanged.
  EXPECT_EQ(Format(4, false), kTimeout);
}

TEST_F(FormatTest, NoBuffersIsInsufficientMemory) {
  // Whichever of the three allocations fails, the status is the same and the count stops at the
  // failing one.
  for (int fail_from = 1; fail_from <= 3; ++fail_from) {
    WriteHostFile(path_, {});
    Install(4).fail_from = fail_from;
    EXPECT_EQ(Format(4, false), kInsufficientMemory) << fail_from;
    EXPECT_EQ(drive_->allocations, fail_from);
  }
}

TEST_F(FormatTest, RefusesUndefinedMediaAndDrivesWithoutCallbacks) {
  Install(4);
  // Media types outside 1 to 4 are refused without a callback.
  EXPECT_EQ(Format(0, false), kInvalidCommand);
  EXPECT_EQ(Format(5, false), kInvalidCommand);
  EXPECT_TRUE(phases_.empty());
  // Drive 8 is past the 0 to 7 range; a null callback is accepted.
  EXPECT_EQ(FormatDisk(drives_, env_, 8, 4, false, 0, "", nullptr), kInvalidCommand);
  // A drive number with no drive behind it answers type 0.
  EXPECT_EQ(FormatDisk(drives_, env_, 3, 4, false, 0, "", nullptr), kInvalidDriveOrType);
}

class FormatDisketteTest : public FormatTest {
 protected:
  DiskContext Context() { return DiskContext{env_, drives_, ui_, nullptr}; }
  test_support::RecordingUi ui_;
};

// With verify, each of the 80 cylinders updates twice, once at format and once at verify, both as
// cylinder over 80. The first two updates belong to cylinder 0.
TEST_F(FormatDisketteTest, ShowsProgressPerCylinderAndNoBoxOnSuccess) {
  WriteHostFile(path_, {});
  Install(4);
  auto ctx = Context();
  EXPECT_TRUE(FormatDiskette(ctx, 'A', 3, true, "work"));
  EXPECT_EQ(ui_.events.front(), "open| Formatting Diskette ");
  EXPECT_EQ(ui_.events[1], "formatinfo|A|3|yes|work");
  EXPECT_EQ(ui_.events[2], "update|0|80");
  EXPECT_EQ(ui_.events[3], "update|0|80");
  EXPECT_EQ(ui_.updates, 160);
  EXPECT_EQ(ui_.events.back(), "close");
  EXPECT_TRUE(ui_.Boxes().empty());
}

TEST_F(FormatDisketteTest, EscapeGivesFormatAborted) {
  WriteHostFile(path_, {});
  Install(4);
  ui_.escape_at_update = 11;  // while about to format cylinder 10
  auto ctx = Context();
  EXPECT_FALSE(FormatDiskette(ctx, 'A', 3, false, ""));
  EXPECT_EQ(ui_.Boxes(), std::vector<std::string>{"box| Format Failed! |Format aborted"});
  // The window is closed even though the format was aborted.
  EXPECT_EQ(ui_.open_windows, 0);
  // The box comes after the window is closed.
  EXPECT_EQ(ui_.events[ui_.events.size() - 2], "close");
}

TEST_F(FormatDisketteTest, FailuresShowTheirText) {
  WriteHostFile(path_, {});
  // A read-only image makes the first track write report write protection.
  test_support::MakeReadOnly(path_);
  Install(4);
  auto ctx = Context();
  EXPECT_FALSE(FormatDiskette(ctx, 'A', 3, false, ""));
  EXPECT_EQ(ui_.Boxes(), std::vector<std::string>{"box| Format Failed! |Disk write protected"});
  ui_.events.clear();
  // This type 4 drive refuses class 2 with Invalid drive or type.
  EXPECT_FALSE(FormatDiskette(ctx, 'A', 2, false, ""));
  EXPECT_EQ(ui_.Boxes(), std::vector<std::string>{"box| Format Failed! |Invalid drive or type"});
  ui_.events.clear();
  // Other letters are refused before any window opens, so the box is the only event.
  EXPECT_FALSE(FormatDiskette(ctx, 'C', 3, false, ""));
  EXPECT_EQ(ui_.events,
            std::vector<std::string>{"box| Error! |Cannot format a non-floppy drive!"});

  // A bad sector in the root directory of a 360K diskette (sector 10).
  std::filesystem::remove(path_);
  WriteHostFile(path_, {});
  WriteHostFile(path_ + ".bad", {'1', '0'});
  // Class 0 media in a type 2 drive, with verify on, so the bad root sector fails the format.
  Install(2);
  ui_.events.clear();
  EXPECT_FALSE(FormatDiskette(ctx, 'A', 0, true, ""));
  EXPECT_EQ(ui_.Boxes(), std::vector<std::string>{"box| Format Failed! |Disk bad"});
  ui_.events.clear();
  // BIOS drive 1 has no drive installed, so it answers type 0 and is refused.
  EXPECT_FALSE(FormatDiskette(ctx, 'B', 0, true, ""));
  EXPECT_EQ(ui_.Boxes(), std::vector<std::string>{"box| Format Failed! |Invalid drive or type"});
}

TEST_F(FormatDisketteTest, ALabelDosCannotHoldIsRefusedBeforeTheDisketteIsTouched) {
  WriteHostFile(path_, {});
  Install(4);
  auto ctx = Context();
  // Each forbidden character is named in its message.
  for (char c : std::string("*?.\"/\\[]:;|=,+<>")) {
    SCOPED_TRACE(c);
    ui_.events.clear();
    EXPECT_FALSE(FormatDiskette(ctx, 'A', 3, false, std::string("DISK") + c + "1"));
    EXPECT_EQ(ui_.events, std::vector<std::string>{std::string("box| Error! |The character \"") +
                                                   c + "\" is not allowed in a volume label."});
  }
  ui_.events.clear();
  EXPECT_FALSE(FormatDiskette(ctx, 'A', 3, false, "TAB\tLABEL"));
  EXPECT_EQ(ui_.events, std::vector<std::string>{
                            "box| Error! |Control characters are not allowed in a volume label."});
  // No refusal wrote to the image.
  EXPECT_TRUE(ReadHostFile(path_).empty());
}

// Accepted labels become the entry's first 11 bytes, padded and cut to 11, with attribute 08h.
TEST_F(FormatTest, LabelsDosAllows) {
  struct Case {
    std::string label;
    std::string entry_name;  // the 11 bytes of the label entry
  } cases[] = {
      {"my disk", "MY DISK    "},
      {"(1)-A_B!#$%", "(1)-A_B!#$%"},
      {"\x82t\xE9", "\x82T\xE9        "},           // code page 437 letters are kept as they are
      {"\xE5LPHA", "\x05LPHA      "},                  // a leading E5h is stored as 05h, as DOS does
      {"ELEVEN CHAR*", "ELEVEN CHAR"},                  // only the first 11 characters count
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    WriteHostFile(path_, {});
    Install(4);
    ASSERT_EQ(Format(4, false, 0, c.label), 0);
    auto root = Sector(ReadHostFile(path_), 20);
    EXPECT_EQ(std::string(root.begin(), root.begin() + 11), c.entry_name);
    EXPECT_EQ(root[11], 0x08);
  }
}

}  // namespace
}  // namespace disk
