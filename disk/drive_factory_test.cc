// Drives from the environment, and the host-device drive over regular files.
#include "disk/drive_factory.h"

#include <gtest/gtest.h>

#include "disk/disk_test_support.h"
#include "disk/drives/host_device.h"
#include "disk/drives/virtual_diskette.h"

namespace disk {
namespace {

class DriveFactoryTest : public ::testing::Test {
 protected:
  testing::ScratchDir scratch_;
  platform::FaultEnv env_{platform::Env::Default()};
  DiskDrives drives_;
  std::vector<std::string> problems_;
};

TEST_F(DriveFactoryTest, DefaultsAreDriveAImgInHomeAndAPhantomB) {
  MakeDrivesFromEnvironment(env_, scratch_.path(), &drives_, &problems_);
  auto* a = dynamic_cast<VirtualDisketteDrive*>(&drives_.Drive(0));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->path(), scratch_.path() + "/DRIVEA.IMG");
  EXPECT_EQ(a->GetBiosDriveType(), 4);
  EXPECT_EQ(a->options().delay_ms, 0u);
  EXPECT_TRUE(drives_.b_is_phantom());
  EXPECT_EQ(drives_.Drive(1).GetBiosDriveType(), 0);
  EXPECT_TRUE(problems_.empty());
}

TEST_F(DriveFactoryTest, VariablesSetPathTypeAndDelay) {
  env_.SetEnvironment("TARVOLIN_DRIVE_A", scratch_.File("one.img"));
  env_.SetEnvironment("TARVOLIN_DRIVE_A_TYPE", "720K");
  env_.SetEnvironment("TARVOLIN_DRIVE_A_DELAY", "40");
  env_.SetEnvironment("TARVOLIN_DRIVE_B", scratch_.File("two.img"));
  env_.SetEnvironment("TARVOLIN_DRIVE_B_TYPE", "1.2M");
  MakeDrivesFromEnvironment(env_, scratch_.path(), &drives_, &problems_);
  auto* a = dynamic_cast<VirtualDisketteDrive*>(&drives_.Drive(0));
  auto* b = dynamic_cast<VirtualDisketteDrive*>(&drives_.Drive(1));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->path(), scratch_.File("one.img"));
  EXPECT_EQ(a->GetBiosDriveType(), 3);
  EXPECT_EQ(a->options().delay_ms, 40u);
  EXPECT_EQ(b->GetBiosDriveType(), 2);
  EXPECT_FALSE(drives_.b_is_phantom());
  EXPECT_TRUE(problems_.empty());
}

TEST_F(DriveFactoryTest, UnusableValuesAreReportedAndDefaulted) {
  env_.SetEnvironment("TARVOLIN_DRIVE_A_TYPE", "2.88M");
  env_.SetEnvironment("TARVOLIN_DRIVE_A_DELAY", "soon");
  MakeDrivesFromEnvironment(env_, scratch_.path(), &drives_, &problems_);
  EXPECT_EQ(drives_.Drive(0).GetBiosDriveType(), 4);
  EXPECT_EQ(problems_.size(), 2u);
}

TEST_F(DriveFactoryTest, DevicePathsGetTheHostDeviceDrive) {
  env_.SetEnvironment("TARVOLIN_DRIVE_B", "/dev/null");
  MakeDrivesFromEnvironment(env_, scratch_.path(), &drives_, &problems_);
  auto* b = dynamic_cast<HostDeviceDrive*>(&drives_.Drive(1));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->host_path(), "/dev/null");
}

TEST(HostDeviceErrors, MapToBiosStatuses) {
  using platform::DeviceError;
  struct Case {
    int err;
    DiskStatus status;
  } cases[] = {{ENOMEDIUM, 0x80}, {ENXIO, 0x80},   {EROFS, 0x03},  {EACCES, 0x03},
               {EIO, 0x10},       {ENOSPC, 0x04},  {ENOTTY, 0x01}, {EBUSY, 0x20}};
  for (const auto& c : cases) {
    EXPECT_EQ(StatusForDeviceError(platform::DeviceErrorFromErrno(c.err)), c.status) << c.err;
  }
}

TEST(HostDeviceDrive, RegularFilesThroughTheDevicePath) {
  testing::ScratchDir scratch;
  std::string path = scratch.File("fd0");
  HostDeviceDrive drive(0, path, 4);
  uint8_t buffer[9216];
  EXPECT_EQ(drive.ReadTrack(0, 0, 1, 18, buffer), 0x80) << "no medium";

  auto image = testing::Pattern(737280, 5);
  testing::WriteHostFile(path, image);
  EXPECT_EQ(drive.ReadTrack(0, 0, 1, 18, buffer), 0x04) << "720K read as 1.44M";
  ASSERT_EQ(drive.ReadTrack(3, 1, 1, 9, buffer), 0);
  EXPECT_TRUE(std::equal(buffer, buffer + 4608, image.begin() + 7 * 4608));
  EXPECT_EQ(drive.VerifyTrack(79, 1, 1, 9), 0);
  EXPECT_EQ(drive.VerifyTrack(80, 0, 1, 9), 0x04) << "beyond the medium";

  auto track = testing::Pattern(4608, 6);
  ASSERT_EQ(drive.WriteTrack(10, 0, 1, 9, track.data()), 0);
  auto after = testing::ReadHostFile(path);
  EXPECT_TRUE(std::equal(track.begin(), track.end(), after.begin() + 20 * 4608));

  // A regular file has no format service.
  uint8_t fields[72] = {};
  EXPECT_EQ(drive.FormatTrack(0, 0, 18, fields), 0x01);

  // A medium of no diskette size: the end of the medium answers.
  testing::WriteHostFile(path, testing::Pattern(10000, 7));
  EXPECT_EQ(drive.ReadTrack(0, 0, 1, 18, buffer), 0);
  EXPECT_EQ(drive.ReadTrack(0, 1, 1, 18, buffer), 0x04) << "past the end of the medium";
}

}  // namespace
}  // namespace disk
