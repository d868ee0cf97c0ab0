// Drives from the environment.
#include "disk/drive_factory.h"

#include <gtest/gtest.h>

#include "disk/disk_test_support.h"
#include "disk/drives/host_device.h"
#include "disk/drives/virtual_diskette.h"

namespace disk {
namespace {

// Each test starts with a fresh scratch directory as home, an empty drive set and an empty problem
// list. Variables are set through env_, not in the process environment.
class DriveFactoryTest : public ::testing::Test {
 protected:
  test_support::ScratchDir scratch_;
  platform::FaultEnv env_{platform::Env::Default()};
  DiskDrives drives_;
  std::vector<std::string> problems_;
};

// With no variables set, A: is a 1.44 MB virtual diskette at home/DRIVEA.IMG with no delay. B: is
// a phantom whose own BIOS type reads 0.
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

// The classes come back renumbered: 720K gives BIOS type 3 and 1.2M gives 2. B: has its own file,
// so it is not a phantom.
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

// Each unusable value adds exactly one problem. The type falls back to 4, the virtual-diskette
// default, and the path default is untouched.
TEST_F(DriveFactoryTest, UnusableValuesAreReportedAndDefaulted) {
  env_.SetEnvironment("TARVOLIN_DRIVE_A_TYPE", "2.88M");
  env_.SetEnvironment("TARVOLIN_DRIVE_A_DELAY", "soon");
  MakeDrivesFromEnvironment(env_, scratch_.path(), &drives_, &problems_);
  EXPECT_EQ(drives_.Drive(0).GetBiosDriveType(), 4);
  EXPECT_EQ(problems_.size(), 2u);
}

// /dev/null is a character device, so B: becomes a host device drive holding the path unchanged.
TEST_F(DriveFactoryTest, DevicePathsGetTheHostDeviceDrive) {
  env_.SetEnvironment("TARVOLIN_DRIVE_B", "/dev/null");
  MakeDrivesFromEnvironment(env_, scratch_.path(), &drives_, &problems_);
  auto* b = dynamic_cast<HostDeviceDrive*>(&drives_.Drive(1));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->host_path(), "/dev/null");
}

}  // namespace
}  // namespace disk
