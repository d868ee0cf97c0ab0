// The host-device drive over regular files: the same code as for /dev/fd0 and /dev/sdX, less
// the floppy driver's and the SCSI calls (the kernel floppy test runs those).
#include "disk/drives/host_device.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "disk/disk_test_support.h"
#include "disk/drives/virtual_diskette.h"
#include "disk/format.h"
#include "disk/imaging.h"

namespace disk {
namespace {

TEST(HostDeviceErrors, MapToBiosStatuses) {
  using platform::DeviceError;
  struct Case {
    int err;
    DiskStatus status;
  } cases[] = {{ENOMEDIUM, 0x80}, {ENXIO, 0x80}, {EROFS, 0x03},  {EIO, 0x10},
               {ENODATA, 0x10},   {ENOSPC, 0x04}, {ENOTTY, 0x01}, {EACCES, 0x01},
               {EBUSY, 0x01},     {EMFILE, 0x20}};
  for (const auto& c : cases) {
    EXPECT_EQ(StatusForDeviceError(platform::DeviceErrorFromErrno(c.err)), c.status) << c.err;
  }
}

TEST(HostDeviceDrive, RegularFilesThroughTheDevicePath) {
  test_support::ScratchDir scratch;
  std::string path = scratch.File("fd0");
  HostDeviceDrive drive(0, path, 4);
  uint8_t buffer[9216];
  EXPECT_EQ(drive.ReadTrack(0, 0, 1, 18, buffer), 0x80) << "no medium";

  auto image = test_support::Pattern(737280, 5);
  test_support::WriteHostFile(path, image);
  EXPECT_EQ(drive.ReadTrack(0, 0, 1, 18, buffer), 0x04) << "720K read as 1.44M";
  ASSERT_EQ(drive.ReadTrack(3, 1, 1, 9, buffer), 0);
  EXPECT_TRUE(std::equal(buffer, buffer + 4608, image.begin() + 7 * 4608));
  EXPECT_EQ(drive.VerifyTrack(79, 1, 1, 9), 0);
  EXPECT_EQ(drive.VerifyTrack(80, 0, 1, 9), 0x04) << "beyond the medium";

  auto track = test_support::Pattern(4608, 6);
  ASSERT_EQ(drive.WriteTrack(10, 0, 1, 9, track.data()), 0);
  auto after = test_support::ReadHostFile(path);
  EXPECT_TRUE(std::equal(track.begin(), track.end(), after.begin() + 20 * 4608));

  // A regular file has no format service.
  uint8_t fields[72] = {};
  EXPECT_EQ(drive.FormatTrack(0, 0, 18, fields), 0x01);

  // A medium of no diskette size: the end of the medium answers.
  test_support::WriteHostFile(path, test_support::Pattern(10000, 7));
  EXPECT_EQ(drive.ReadTrack(0, 0, 1, 18, buffer), 0);
  EXPECT_EQ(drive.ReadTrack(0, 1, 1, 18, buffer), 0x04) << "past the end of the medium";
}

class HostDeviceOperations : public ::testing::Test {
 protected:
  // A formatted 1.44M diskette with a pattern in its data area, in a regular file.
  void SetUp() override {
    test_support::WriteHostFile(path_, {});
    DiskDrives formatter;
    formatter.Install(std::make_unique<VirtualDisketteDrive>(
        env_, 0, path_, VirtualDisketteDrive::Options()));
    ASSERT_EQ(FormatDisk(formatter, env_, 0, 4, false, 0, "", nullptr), kStatusOk);
    diskette_ = test_support::ReadHostFile(path_);
    auto data = test_support::Pattern(diskette_.size() - 33 * 512, 9);
    std::copy(data.begin(), data.end(), diskette_.begin() + 33 * 512);
    test_support::WriteHostFile(path_, diskette_);
    auto drive = std::make_unique<HostDeviceDrive>(0, path_, 0);
    drive_ = drive.get();
    drives_.Install(std::move(drive));
  }

  test_support::ScratchDir scratch_;
  std::string path_ = scratch_.File("fd0");
  platform::FaultEnv env_{platform::Env::Default()};
  DiskDrives drives_;
  HostDeviceDrive* drive_ = nullptr;
  test_support::RecordingUi ui_;
  DiskContext ctx_{env_, drives_, ui_, nullptr};
  std::vector<uint8_t> diskette_;
};

TEST_F(HostDeviceOperations, EachOperationOpensTheDeviceOnce) {
  std::string image = scratch_.File("DISK.RIF");
  ASSERT_TRUE(ReadDiskToImage(ctx_, 'A', kFloppy144, image));
  EXPECT_EQ(test_support::ReadHostFile(image), diskette_);
  EXPECT_EQ(drive_->opens(), 1u) << "160 track reads and DOS's look at the diskette";

  auto other = test_support::Pattern(diskette_.size(), 10);
  std::copy(diskette_.begin(), diskette_.begin() + 33 * 512, other.begin());
  test_support::WriteHostFile(image, other);
  WriteImageToDisk(ctx_, 'A', kFloppy144, image, true);
  EXPECT_TRUE(ui_.Boxes().empty());
  EXPECT_EQ(test_support::ReadHostFile(path_), other);
  EXPECT_EQ(drive_->opens(), 2u) << "writing and verifying: one more";

  // A request outside any operation opens and closes the device by itself.
  uint8_t track[9216];
  EXPECT_EQ(drive_->ReadTrack(0, 0, 1, 18, track), kStatusOk);
  EXPECT_EQ(drive_->opens(), 3u);
}

TEST_F(HostDeviceOperations, ADeviceWithoutAFormatServiceRefusesPlainly) {
  // No floppy ioctls and no SCSI commands: the format is refused on its first track, the
  // diskette untouched, and the drive type is taken for 1.44M.
  EXPECT_EQ(drive_->GetBiosDriveType(), 4);
  EXPECT_FALSE(FormatDiskette(ctx_, 'A', kFloppy144, false, ""));
  EXPECT_EQ(ui_.Boxes(), std::vector<std::string>{"box| Format Failed! |Invalid command"});
  EXPECT_EQ(test_support::ReadHostFile(path_), diskette_);
  EXPECT_EQ(drive_->opens(), 2u) << "the type query, then the format with its three attempts";
}

}  // namespace
}  // namespace disk
