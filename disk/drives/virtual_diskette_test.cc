// The simulated drive answers as a PC BIOS would for each state of its diskette file.
#include "disk/drives/virtual_diskette.h"

#include <gtest/gtest.h>

#include "disk/disk_test_support.h"

namespace disk {
namespace {

using test_support::ReadHostFile;
using test_support::WriteHostFile;

class VirtualDisketteTest : public ::testing::Test {
 protected:
  VirtualDisketteDrive& MakeDrive(BiosDriveType type, uint32_t delay = 0) {
    VirtualDisketteDrive::Options options;
    options.drive_type = type;
    options.delay_ms = delay;
    drive_ = std::make_unique<VirtualDisketteDrive>(env_, 0, path_, options);
    return *drive_;
  }

  test_support::ScratchDir scratch_;
  platform::FaultEnv env_{platform::Env::Default()};
  std::string path_ = scratch_.File("DRIVEA.IMG");
  std::unique_ptr<VirtualDisketteDrive> drive_;
  uint8_t buffer_[512 * 18] = {};
};

TEST_F(VirtualDisketteTest, ReadStatusesForEachDisketteState) {
  struct Case {
    const char* name;
    BiosDriveType drive_type;
    int64_t file_size;  // -1: no file
    uint8_t cylinder, head, count;
    DiskStatus status;
  } cases[] = {
      {"no diskette", 4, -1, 0, 0, 18, 0x80},
      {"blank diskette", 4, 0, 0, 0, 18, 0x02},
      {"odd size reads as unformatted", 4, 1000, 0, 0, 9, 0x02},
      {"1.44M read as 1.44M", 4, 1474560, 79, 1, 18, 0x00},
      {"720K read as 1.44M", 4, 737280, 0, 0, 18, 0x04},
      {"720K read as 720K in 1.44M drive", 4, 737280, 79, 1, 9, 0x00},
      {"1.44M in 720K drive", 3, 1474560, 0, 0, 18, 0x02},
      {"360K in 1.2M drive", 2, 368640, 39, 1, 9, 0x00},
      {"360K beyond its cylinders", 2, 368640, 40, 0, 9, 0x02},
      {"1.2M as 1.2M", 2, 1228800, 79, 0, 15, 0x00},
      {"cylinder beyond a 360K drive", 1, 368640, 40, 0, 9, 0x40},
      {"head 2", 4, 1474560, 0, 2, 18, 0x01},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(path_);
    if (c.file_size >= 0) WriteHostFile(path_, std::vector<uint8_t>(c.file_size, 0));
    auto& drive = MakeDrive(c.drive_type);
    EXPECT_EQ(drive.ReadTrack(c.cylinder, c.head, 1, c.count, buffer_), c.status);
    EXPECT_EQ(drive.VerifyTrack(c.cylinder, c.head, 1, c.count), c.status);
  }
}

TEST_F(VirtualDisketteTest, ReadsAndWritesTracksAtTheirImageOffsets) {
  auto image = test_support::Pattern(1474560, 1);
  WriteHostFile(path_, image);
  auto& drive = MakeDrive(4);
  ASSERT_EQ(drive.ReadTrack(1, 0, 1, 18, buffer_), 0);
  EXPECT_TRUE(std::equal(buffer_, buffer_ + 9216, image.begin() + 18432));
  ASSERT_EQ(drive.ReadTrack(0, 1, 5, 1, buffer_), 0);
  EXPECT_TRUE(std::equal(buffer_, buffer_ + 512, image.begin() + (18 + 4) * 512));

  auto track = test_support::Pattern(9216, 2);
  ASSERT_EQ(drive.WriteTrack(40, 1, 1, 18, track.data()), 0);
  auto after = ReadHostFile(path_);
  ASSERT_EQ(after.size(), 1474560u);
  EXPECT_TRUE(std::equal(track.begin(), track.end(), after.begin() + (40 * 2 + 1) * 9216));
}

TEST_F(VirtualDisketteTest, WriteProtectedDisketteRefusesWritesAndFormats) {
  WriteHostFile(path_, std::vector<uint8_t>(1474560, 0));
  test_support::MakeReadOnly(path_);
  auto& drive = MakeDrive(4);
  EXPECT_EQ(drive.ReadTrack(0, 0, 1, 18, buffer_), 0);
  EXPECT_EQ(drive.WriteTrack(0, 0, 1, 18, buffer_), 0x03);
  uint8_t fields[72];
  for (int s = 0; s < 18; ++s) {
    fields[s * 4] = 0, fields[s * 4 + 1] = 0, fields[s * 4 + 2] = static_cast<uint8_t>(s + 1),
               fields[s * 4 + 3] = 2;
  }
  EXPECT_EQ(drive.FormatTrack(0, 0, 18, fields), 0x03);
  EXPECT_EQ(ReadHostFile(path_), std::vector<uint8_t>(1474560, 0));
}

TEST_F(VirtualDisketteTest, BadSectorsFailReadsOfTheirTrackButNotWrites) {
  auto image = test_support::Pattern(1474560, 3);
  WriteHostFile(path_, image);
  // Sector 5 of cylinder 40 head 1: (40 x 2 + 1) x 18 + 5.
  WriteHostFile(path_ + ".bad", {'1', '4', '6', '3', '\n'});
  auto& drive = MakeDrive(4);
  EXPECT_EQ(drive.ReadTrack(40, 1, 1, 18, buffer_), 0x10);
  // The sectors before the bad one arrived.
  EXPECT_TRUE(std::equal(buffer_, buffer_ + 4 * 512, image.begin() + 81 * 9216));
  EXPECT_EQ(drive.VerifyTrack(40, 1, 5, 1), 0x10);
  EXPECT_EQ(drive.VerifyTrack(40, 1, 6, 1), 0x00);
  EXPECT_EQ(drive.VerifyTrack(40, 0, 1, 18), 0x00);
  EXPECT_EQ(drive.WriteTrack(40, 1, 1, 18, buffer_), 0x00);
}

TEST_F(VirtualDisketteTest, FormattingABlankDisketteMakesItOfTheNewGeometry) {
  struct Case {
    BiosDriveType drive_type;
    uint8_t sectors, last_cylinder;
    uint64_t size;
  } cases[] = {{4, 18, 79, 1474560}, {4, 9, 79, 737280}, {2, 15, 79, 1228800},
               {2, 9, 39, 368640},   {1, 9, 39, 368640}, {3, 9, 79, 737280}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    WriteHostFile(path_, {});
    auto& drive = MakeDrive(c.drive_type);
    EXPECT_EQ(drive.SetMediaTypeForFormat(c.last_cylinder, c.sectors), 0);
    for (unsigned cyl = 0; cyl <= c.last_cylinder; ++cyl) {
      for (uint8_t head = 0; head < 2; ++head) {
        uint8_t fields[72];
        for (int s = 0; s < c.sectors; ++s) {
          fields[s * 4] = static_cast<uint8_t>(cyl);
          fields[s * 4 + 1] = head;
          fields[s * 4 + 2] = static_cast<uint8_t>(s + 1);
          fields[s * 4 + 3] = 2;
        }
        ASSERT_EQ(drive.FormatTrack(static_cast<uint8_t>(cyl), head, c.sectors, fields), 0);
      }
    }
    auto after = ReadHostFile(path_);
    EXPECT_EQ(after.size(), c.size);
    EXPECT_EQ(after, std::vector<uint8_t>(c.size, 0xF6));
  }
}

TEST_F(VirtualDisketteTest, MediaTypeForFormatFollowsTheDrive) {
  WriteHostFile(path_, {});
  EXPECT_EQ(MakeDrive(3).SetMediaTypeForFormat(79, 18), 0x0C);
  EXPECT_EQ(MakeDrive(4).SetMediaTypeForFormat(79, 18), 0x00);
  EXPECT_EQ(MakeDrive(2).SetMediaTypeForFormat(39, 9), 0x00);
  std::filesystem::remove(path_);
  EXPECT_EQ(MakeDrive(4).SetMediaTypeForFormat(79, 18), 0x80);
}

TEST_F(VirtualDisketteTest, DisketteChangesAreSeenAfterAResetOrAPause) {
  WriteHostFile(path_, std::vector<uint8_t>(1474560, 0));
  auto& drive = MakeDrive(4);
  ASSERT_EQ(drive.ReadTrack(0, 0, 1, 18, buffer_), 0);
  std::filesystem::remove(path_);
  // Within an operation the drive keeps the diskette it found...
  EXPECT_EQ(drive.ReadTrack(0, 1, 1, 18, buffer_), 0);
  // ...a pause makes it look again,
  env_.SleepMillis(501);
  EXPECT_EQ(drive.ReadTrack(0, 1, 1, 18, buffer_), 0x80);
  // and so does a reset.
  WriteHostFile(path_, std::vector<uint8_t>(737280, 0));
  EXPECT_EQ(drive.ReadTrack(0, 0, 1, 9, buffer_), 0);
  WriteHostFile(path_ + ".bad", {'1'});
  drive.ResetDrive();
  EXPECT_EQ(drive.ReadTrack(0, 0, 1, 9, buffer_), 0x10);
  // Write protection is checked when the first write comes.
  test_support::MakeReadOnly(path_);
  EXPECT_EQ(drive.WriteTrack(0, 0, 1, 9, buffer_), 0x03);
}

TEST_F(VirtualDisketteTest, DelaySleepsThroughTheEnvOncePerTrackRequest) {
  WriteHostFile(path_, std::vector<uint8_t>(1474560, 0));
  auto& drive = MakeDrive(4, 250);
  ASSERT_EQ(drive.ReadTrack(0, 0, 1, 18, buffer_), 0);
  ASSERT_EQ(drive.WriteTrack(0, 1, 1, 18, buffer_), 0);
  EXPECT_EQ(env_.slept_ms(), 500u);
}

}  // namespace
}  // namespace disk
