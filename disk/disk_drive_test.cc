// The track-access contract: retries with resets, status texts, DOS's free-space query and the
// phantom drive.
#include "disk/disk_drive.h"

#include <gtest/gtest.h>

#include "disk/disk_test_support.h"
#include "disk/drives/virtual_diskette.h"

namespace disk {
namespace {

using test_support::ScriptedDrive;

TEST(Retries, Table) {
  struct Case {
    const char* name;
    uint8_t retry_limit;
    std::deque<DiskStatus> statuses;
    DiskStatus result;
    int attempts, resets;
  } cases[] = {
      {"succeeds at once", 3, {}, 0, 1, 0},
      {"fails twice then succeeds", 3, {0x10, 0x10}, 0, 3, 2},
      {"fails three times", 3, {0x10, 0x04, 0x02}, 0x02, 3, 3},
      {"limit 1 fails", 1, {0x80}, 0x80, 1, 1},
      {"limit 1 would succeed later", 1, {0x80, 0x00}, 0x80, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (int op = 0; op < 5; ++op) {
      ScriptedDrive drive;
      drive.set_retry_limit(c.retry_limit);
      drive.statuses = c.statuses;
      uint8_t buffer[512 * 18] = {};
      uint8_t fields[72] = {};
      DiskStatus result = 0;
      switch (op) {
        case 0: result = drive.ReadTrack(0, 0, 1, 18, buffer); break;
        case 1: result = drive.WriteTrack(0, 0, 1, 18, buffer); break;
        case 2: result = drive.VerifyTrack(0, 0, 1, 18); break;
        case 3: result = drive.FormatTrack(0, 0, 18, fields); break;
        case 4: result = drive.SetDasdTypeForFormat(4); break;
      }
      EXPECT_EQ(result, c.result) << "operation " << op;
      EXPECT_EQ(drive.attempts, c.attempts) << "operation " << op;
      EXPECT_EQ(drive.resets, c.resets) << "operation " << op;
    }
  }
}

TEST(DiskStatusText, EveryCode) {
  struct Case {
    DiskStatus status;
    const char* text;
  } cases[] = {
      {0x00, ""},
      {0x01, "Invalid command"},
      {0x02, "Address mark not found"},
      {0x03, "Disk write protected"},
      {0x04, "Sector not found"},
      {0x05, "Unknown error 5"},
      {0x06, "Floppy disk removed"},
      {0x08, "DMA overrun"},
      {0x09, "DMA crossed 64KB boundary"},
      {0x0C, "Media type not found"},
      {0x10, "Uncorrectable CRC error"},
      {0x20, "Controller failed"},
      {0x40, "Seek failed"},
      {0x80, "Disk timed out"},
      {0xAA, "Unknown error 170"},
      {250, "Format aborted"},
      {251, "Invalid media type"},
      {252, "Too many bad sectors"},
      {253, "Disk bad"},
      {254, "Invalid drive or type"},
      {255, "Insufficient memory"},
  };
  for (const auto& c : cases) EXPECT_EQ(DiskStatusText(c.status), c.text) << int{c.status};
}

TEST(AbsentDrive, AnswersLikeNoDrive) {
  DiskDrives drives;
  EXPECT_EQ(drives.Drive(5).GetBiosDriveType(), 0);
  EXPECT_EQ(drives.Drive(200).GetBiosDriveType(), 0);
  uint8_t buffer[512];
  EXPECT_EQ(drives.Drive(1).ReadTrack(0, 0, 1, 1, buffer), kInvalidCommand);
}

class QueryDriveSpaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    image_ = scratch_.File("a.img");
    drives_.Install(std::make_unique<VirtualDisketteDrive>(env_, 0, image_,
                                                           VirtualDisketteDrive::Options{}));
  }
  // A 1.44 MB diskette with a valid boot sector, the first FAT marking clusters 2-4 used.
  void WriteFormatted() {
    std::vector<uint8_t> image(1474560, 0);
    const uint8_t boot[] = {0xEB, 0x34, 0x90, 'Q', 'W', 'F', 'M', 'T', '1', '.', '2',
                            0x00, 0x02, 1, 1, 0, 2, 0xE0, 0, 0x40, 0x0B, 0xF0, 9, 0, 18, 0, 2};
    std::copy(std::begin(boot), std::end(boot), image.begin());
    image[510] = 0x55;
    image[511] = 0xAA;
    const uint8_t fat[] = {0xF0, 0xFF, 0xFF, 0x03, 0x40, 0x00, 0xFF, 0x0F};
    std::copy(std::begin(fat), std::end(fat), image.begin() + 512);
    test_support::WriteHostFile(image_, image);
  }

  test_support::ScratchDir scratch_;
  platform::FaultEnv env_{platform::Env::Default()};
  DiskDrives drives_;
  std::string image_;
};

TEST_F(QueryDriveSpaceTest, FormattedDisketteAnswersFromBootSectorAndFat) {
  WriteFormatted();
  DriveSpace space;
  ASSERT_TRUE(drives_.QueryDriveSpace(1, &space));
  EXPECT_EQ(space.bytes_per_sector, 512);
  EXPECT_EQ(space.sectors_per_cluster, 1);
  EXPECT_EQ(space.total_clusters, 2847);
  EXPECT_EQ(space.available_clusters, 2847 - 3);
}

TEST_F(QueryDriveSpaceTest, FailsForNoBlankOrUnreadableDiskette) {
  DriveSpace space;
  EXPECT_FALSE(drives_.QueryDriveSpace(1, &space)) << "no diskette";
  test_support::WriteHostFile(image_, {});
  EXPECT_FALSE(drives_.QueryDriveSpace(1, &space)) << "blank";
  test_support::WriteHostFile(image_, std::vector<uint8_t>(1474560, 0xF6));
  EXPECT_FALSE(drives_.QueryDriveSpace(1, &space)) << "formatted, no boot sector";
  WriteFormatted();
  test_support::WriteHostFile(image_ + ".bad", {'1', '\n'});
  EXPECT_FALSE(drives_.QueryDriveSpace(1, &space)) << "unreadable boot sector";
}

// A drive that fails the test if anything touches it.
class UntouchableDrive : public ScriptedDrive {
 public:
  explicit UntouchableDrive(uint8_t n) : ScriptedDrive(n) {}
  void ResetDrive() override { ADD_FAILURE() << "reset"; }

 protected:
  DiskStatus DoRead(uint8_t, uint8_t, uint8_t, uint8_t, uint8_t*) override {
    ADD_FAILURE() << "read";
    return 0x80;
  }
};

TEST_F(QueryDriveSpaceTest, PhantomBFailsWithoutTouchingTheDrive) {
  WriteFormatted();
  drives_.MakeBPhantomOfA();
  EXPECT_EQ(drives_.LogicalDriveMap(2), 1);
  DriveSpace space;
  EXPECT_FALSE(drives_.QueryDriveSpace(2, &space));
  EXPECT_TRUE(drives_.QueryDriveSpace(1, &space));

  DiskDrives phantom;
  phantom.Install(std::make_unique<UntouchableDrive>(0));
  phantom.MakeBPhantomOfA();
  EXPECT_FALSE(phantom.QueryDriveSpace(2, &space));
  EXPECT_FALSE(phantom.QueryDriveSpace(3, &space));
}

}  // namespace
}  // namespace disk
