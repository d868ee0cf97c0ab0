// Mask parsing and matching.
#include "compressor/mask_list.h"

#include <gtest/gtest.h>

namespace compressor {
namespace {

TEST(MaskListTest, SplitsAndUpperCases) {
  MaskList list;
  ZipStatus status = 99;
  ASSERT_TRUE(AddMask(&list, "c:/images/disk1.rif", &status));
  EXPECT_EQ(status, kZipOk);
  ASSERT_EQ(list.masks().size(), 1u);
  EXPECT_EQ(list.masks()[0].directory, "c:\\images\\");
  EXPECT_EQ(list.masks()[0].name, "DISK1");
  EXPECT_EQ(list.masks()[0].extension, "RIF");

  ASSERT_TRUE(AddMask(&list, "A:", &status));
  EXPECT_EQ(list.masks()[1].directory, "A:");
  EXPECT_EQ(list.masks()[1].name, "*");
  EXPECT_EQ(list.masks()[1].extension, "*");
}

TEST(MaskListTest, Matching) {
  const struct {
    const char* mask;
    const char* name;
    bool match;
  } kCases[] = {
      {"DISK1.RIF", "disk1.rif", true},   {"DISK1.RIF", "DISK1.RIFX", false},
      {"DISK1.RIF", "DISK10.RIF", false}, {"DISK?.RIF", "DISK7.RIF", true},
      {"DISK?.RIF", "DISK.RIF", true},  // "?" also matches nothing at the end of a part
      {"DISK?.RIF", "DISK12.RIF", false}, {"D*.RIF", "DOCUMENTATION.RIF", true},
      {"D*.RIF", "ADISK.RIF", false},     {"*.*", "ANYTHING.AT.ALL", true},
      {"DISK1", "DISK1.RIF", true},  // an empty extension matches any
      {"*.ZIP", "NOEXT", false},          {"LONGIMAGENAME.RIF", "longimagename.rif", true},
  };
  for (const auto& c : kCases) {
    MaskList list;
    ZipStatus status;
    ASSERT_TRUE(AddMask(&list, c.mask, &status));
    EXPECT_EQ(list.Matches(c.name), c.match) << c.mask << " vs " << c.name;
  }
}

TEST(MaskListTest, EmptyListMatchesEverything) {
  MaskList list;
  EXPECT_TRUE(list.Matches("WHATEVER.TXT"));
}

}  // namespace
}  // namespace compressor
