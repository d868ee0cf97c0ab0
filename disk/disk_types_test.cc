// Disk types: geometry, BIOS numbering, the format parameter table and the drive/media rule.
#include "disk/disk_types.h"

#include <gtest/gtest.h>

namespace disk {
namespace {

// For each class this checks the geometry, the capacity against both the formula and a literal,
// and the renumbering into BIOS types and back.
TEST(ClassGeometry, DefinedClasses) {
  struct Case {
    DiskClass disk_class;
    uint16_t cylinders, sectors;
    uint32_t capacity;
    BiosDriveType bios_type;
  } cases[] = {
      {0, 40, 9, 368640, 1}, {1, 80, 9, 737280, 3}, {2, 80, 15, 1228800, 2},
      {3, 80, 18, 1474560, 4},
  };
  for (const auto& c : cases) {
    // The int{} makes the trace print the class as a number, not as a character.
    SCOPED_TRACE(int{c.disk_class});
    const std::optional<DiskGeometry> geometry = ClassGeometry(c.disk_class);
    ASSERT_TRUE(geometry.has_value());
    EXPECT_EQ(geometry->cylinders, c.cylinders);
    EXPECT_EQ(geometry->sectors_per_track, c.sectors);
    // The capacity formula is restated here so that a wrong table row and a wrong formula fail
    // separately.
    EXPECT_EQ(ClassCapacity(c.disk_class),
              uint32_t{geometry->cylinders} * 2 * geometry->sectors_per_track * 512);
    EXPECT_EQ(ClassCapacity(c.disk_class), c.capacity);
    EXPECT_EQ(BiosTypeForClass(c.disk_class), c.bios_type);
    // A round trip through BIOS numbering: 1 → 3 → 1 and 2 → 2 → 2 both have to hold.
    EXPECT_EQ(ClassForBiosType(c.bios_type), c.disk_class);
  }
}

// These values lie past the last class (3) and include the top of the uint8_t range.
TEST(ClassGeometry, UndefinedClassesHaveNone) {
  for (int c : {4, 5, 255}) {
    EXPECT_EQ(ClassGeometry(static_cast<DiskClass>(c)), std::nullopt) << c;
    EXPECT_EQ(ClassCapacity(static_cast<DiskClass>(c)), 0u) << c;
  }
}

TEST(Captions, DialogAndProgress) {
  EXPECT_EQ(DialogCaption(3), "1.44M");
  EXPECT_EQ(ProgressCaption(3), "1.44MB");
  EXPECT_EQ(DialogCaption(2), "1.2M");
  EXPECT_EQ(ProgressCaption(2), "1.2MB");
  EXPECT_EQ(ProgressCaption(1), "720K");
  EXPECT_EQ(ProgressCaption(0), "360K");
  EXPECT_EQ(ProgressCaption(9), "");
  // Parsing ignores case and accepts the dialog caption, the bare number and the progress caption.
  // A size outside the table yields nullopt.
  EXPECT_EQ(ParseClassName("1.44m"), 3);
  EXPECT_EQ(ParseClassName("720"), 1);
  EXPECT_EQ(ParseClassName("1.2MB"), 2);
  EXPECT_EQ(ParseClassName("2.88M"), std::nullopt);
}

// Rows are indexed by drive type 0-5 and columns by media type 0-4. Column 0 and rows 0 and 5 are
// all false, which covers the switch's default branch.
TEST(MediaAllowedInDrive, Table) {
  // drive type -> media types 1..4 allowed
  const bool expected[6][5] = {
      {false, false, false, false, false},  // 0: no drive
      {false, true, false, false, false},   // 360 KB drive
      {false, true, true, false, false},    // 1.2 MB drive
      {false, false, false, true, false},   // 720 KB drive
      {false, false, false, true, true},    // 1.44 MB drive
      {false, false, false, false, false},  // unknown
  };
  for (BiosDriveType drive = 0; drive <= 5; ++drive) {
    for (BiosDriveType media = 0; media <= 4; ++media) {
      EXPECT_EQ(MediaAllowedInDrive(drive, media), expected[drive][media])
          << "drive " << int{drive} << " media " << int{media};
    }
  }
}

// Entries are fetched by BIOS type, so expected[1] is the 1.2 MB entry, not 720 KB.
TEST(FormatParameters, EntriesByteForByte) {
  const std::array<uint8_t, 20> expected[4] = {
      {0x02, 0x09, 0x27, 0x02, 0x07, 0xFD, 0x02, 0x01, 0x00, 0x02, 0x70, 0x00, 0xD0, 0x02, 0xFD,
       0x02, 0x00, 0x09, 0x00, 0x02},
      {0x02, 0x0F, 0x4F, 0x07, 0x0E, 0xF9, 0x01, 0x01, 0x00, 0x02, 0xE0, 0x00, 0x60, 0x09, 0xF9,
       0x07, 0x00, 0x0F, 0x00, 0x02},
      {0x02, 0x09, 0x4F, 0x03, 0x07, 0xF9, 0x02, 0x01, 0x00, 0x02, 0x70, 0x00, 0xA0, 0x05, 0xF9,
       0x03, 0x00, 0x09, 0x00, 0x02},
      {0x02, 0x12, 0x4F, 0x09, 0x0E, 0xF0, 0x01, 0x01, 0x00, 0x02, 0xE0, 0x00, 0x40, 0x0B, 0xF0,
       0x09, 0x00, 0x12, 0x00, 0x02},
  };
  for (BiosDriveType type = 1; type <= 4; ++type) {
    ASSERT_NE(FormatParametersFor(type), nullptr);
    EXPECT_EQ(FormatParametersFor(type)->bytes, expected[type - 1]) << int{type};
    // The media byte and sectors per FAT appear twice with equal values.
    const auto* p = FormatParametersFor(type);
    // The media descriptor sits at offset 5 and again at 14 inside the BPB fragment. Sectors per
    // FAT sits at 3 and as the low byte at 15.
    EXPECT_EQ(p->bytes[5], p->bytes[14]);
    EXPECT_EQ(p->bytes[3], p->bytes[15]);
  }
  EXPECT_EQ(FormatParametersFor(0), nullptr);
  EXPECT_EQ(FormatParametersFor(5), nullptr);
}

// This covers the per-type values stored outside the 20-byte parameter entry.
TEST(FormatParameters, GapLengthsAndDasdCodes) {
  struct Case {
    BiosDriveType type;
    uint8_t gap, without_change_line, with_change_line;
  } cases[] = {{1, 0x50, 1, 2}, {2, 0x54, 0, 3}, {3, 0x6C, 0, 4}, {4, 0x6C, 0, 4}};
  for (const auto& c : cases) {
    EXPECT_EQ(FormatGapLength(c.type), c.gap);
    EXPECT_EQ(SetDasdCode(c.type, false), c.without_change_line);
    EXPECT_EQ(SetDasdCode(c.type, true), c.with_change_line);
  }
}

}  // namespace
}  // namespace disk
