// The committed boot sector bytes are what nasm makes of the loader's source, and hold the layout
// the formatter relies on.
#include <gtest/gtest.h>

#include <sstream>

#include "disk/boot_sector.h"
#include "disk/disk_test_support.h"
#include "platform/env.h"

namespace disk {
namespace {

std::string FindProgram(platform::Env& env, const std::string& name) {
  std::stringstream path(env.GetEnvironment("PATH"));
  std::string dir;
  while (std::getline(path, dir, ':')) {
    if (!dir.empty() && env.FileExists(dir + "/" + name)) return dir + "/" + name;
  }
  return "";
}

TEST(BootSectorTemplate, MatchesTheAssembledSource) {
  platform::Env* env = platform::Env::Default();
  std::string nasm = FindProgram(*env, "nasm");
  if (nasm.empty()) GTEST_SKIP() << "nasm is not installed; the committed bytes stand unchecked";
  test_support::ScratchDir scratch;
  std::string out = scratch.File("boot.bin");
  int exit_status = -1;
  ASSERT_EQ(env->RunProcess(nasm,
                            {nasm, "-f", "bin", std::string(TARVOLIN_DISK_SOURCE_DIR) + "/boot/boot_loader.asm",
                             "-o", out},
                            &exit_status),
            0);
  ASSERT_EQ(exit_status, 0);
  auto assembled = test_support::ReadHostFile(out);
  std::vector<uint8_t> committed(BootSectorTemplate().begin(), BootSectorTemplate().end());
  EXPECT_EQ(assembled, committed) << "run disk/boot/update_template.sh";
}

TEST(BootSectorTemplate, Layout) {
  const auto& t = BootSectorTemplate();
  EXPECT_EQ(t[0], 0xEB);
  EXPECT_EQ(t[1], 0x34);
  EXPECT_EQ(t[2], 0x90);
  EXPECT_EQ(std::string(t.begin() + kOemNameOffset, t.begin() + kOemNameOffset + 8), "QWFMT1.2");
  const uint8_t bpb[] = {0x00, 0x02, 1, 1, 0, 2, 0xE0, 0, 0x40, 0x0B, 0xF0, 9, 0, 18, 0, 2};
  EXPECT_TRUE(std::equal(std::begin(bpb), std::end(bpb), t.begin() + 0x0B));
  for (size_t i = 0x1B; i < 0x2B; ++i) EXPECT_EQ(t[i], 0) << i;
  for (size_t i = kParameterOverrideOffset; i < kLoaderOffset; ++i) {
    uint8_t expected = i == 0x2F ? 0x12 : i == 0x34 ? 0x01 : 0x00;
    EXPECT_EQ(t[i], expected) << i;
  }
  EXPECT_EQ(t[kBootDriveOffset], 0x00);
  EXPECT_EQ(t[0x1FE], 0x55);
  EXPECT_EQ(t[0x1FF], 0xAA);
  std::string loader(t.begin() + kLoaderOffset, t.begin() + kBootDriveOffset);
  EXPECT_NE(loader.find("\r\nNon-System disk or disk error\r\nReplace and strike any key when "
                        "ready\r\n"),
            std::string::npos);
  EXPECT_NE(loader.find("\r\nDisk Boot failure\r\n"), std::string::npos);
  EXPECT_NE(loader.find("IO      SYSMSDOS   SYS"), std::string::npos);
  auto bpb_decoded = DecodeBootSector(t);
  ASSERT_TRUE(bpb_decoded.has_value());
  EXPECT_EQ(bpb_decoded->ClusterCount(), 2847u);
}

}  // namespace
}  // namespace disk
