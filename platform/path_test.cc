#include "platform/path.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(PathTest, FullPath) {
  struct Case {
    const char* path;
    const char* cwd;
    const char* want;
  } cases[] = {
      {"DISK1.RIF", "/home/me", "/home/me/DISK1.RIF"},
      {"IMAGES\\DISK1.RIF", "/home/me/", "/home/me/IMAGES/DISK1.RIF"},
      {"/a/./b/../c", "/x", "/a/c"},
      {"../..", "/a", "/"},
      {"/", "/x", "/"},
      {"sub/", "/x", "/x/sub/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FullPath(c.path, c.cwd), c.want) << c.path << " in " << c.cwd;
  }
}

TEST(PathTest, Pieces) {
  EXPECT_EQ(DirectoryPart("/A/B/NAME.EXT"), "/A/B/");
  EXPECT_EQ(FileNamePart("C:\\IMAGES\\DISK1.IMG"), "DISK1.IMG");
  EXPECT_EQ(BaseNamePart("/A/NAME.EXT"), "NAME");
  EXPECT_EQ(ExtensionPart("/A.B/NAME"), "");
  EXPECT_EQ(ForceExtension("/A/B.TXT", "RIF"), "/A/B.RIF");
  EXPECT_EQ(ForceExtension("B", "RIF"), "B.RIF");
  EXPECT_EQ(AddTrailingSeparator("/a"), "/a/");
  EXPECT_EQ(AddTrailingSeparator("/a\\"), "/a\\");
  EXPECT_EQ(AddTrailingSeparator(""), "");
}

TEST(PathTest, DosName83) {
  EXPECT_EQ(DosName83("longfilename"), "LONGFILE");
  EXPECT_EQ(DosName83("disk1.image"), "DISK1.IMA");
  EXPECT_EQ(DosName83("a.b.c"), "A.B");
}

}  // namespace
}  // namespace platform
