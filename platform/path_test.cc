/*
 * Checks the path helpers against tables of inputs and expected strings: FullPath with relative,
 * absolute, dot and trailing-separator cases, the piece splitters and ForceExtension, and
 * DosName83 on names with no dot, one dot or several. Each row's input goes into the failure
 * message, so a mismatch shows which case broke.
 */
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
  // The dot sits in the directory "A.B", outside the file name, so no extension is found.
  EXPECT_EQ(ExtensionPart("/A.B/NAME"), "");
  EXPECT_EQ(ForceExtension("/A/B.TXT", "RIF"), "/A/B.RIF");
  EXPECT_EQ(ForceExtension("B", "RIF"), "B.RIF");
  EXPECT_EQ(AddTrailingSeparator("/a"), "/a/");
  // A trailing "\" already counts as a separator, so it is left alone and not doubled.
  EXPECT_EQ(AddTrailingSeparator("/a\\"), "/a\\");
  EXPECT_EQ(AddTrailingSeparator(""), "");
}

TEST(PathTest, DosName83) {
  struct Case {
    const char* file;
    DosName want;
  } cases[] = {
      {"longfilename", {"LONGFILE", ""}},
      {"disk1.image", {"DISK1", "IMA"}},
      // Several dots: the name ends at the first, the extension follows the last.
      {"a.b.c", {"A", "C"}},
      {"games.1990.backup", {"GAMES", "BAC"}},
      {"readme.", {"README", ""}},
      {".rif", {"", "RIF"}},
      {"", {"", ""}},
  };
  for (const Case& c : cases) {
    DosName got = DosName83(c.file);
    EXPECT_EQ(got, c.want) << c.file << " gave " << got.name << " / " << got.extension;
  }
}

}  // namespace
}  // namespace platform
