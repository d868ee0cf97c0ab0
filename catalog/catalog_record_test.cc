// The catalog record image, its keys and day numbers.
#include "catalog/catalog_record.h"

#include <gtest/gtest.h>

#include "catalog/isam/format.h"

namespace catalog {
namespace {

CatalogRecord Sample() {
  CatalogRecord r;
  r.filename = "DISK01.ZIP";
  r.location = "C:\\IMAGES\\";
  for (int n = 0; n < kDescriptionLines; ++n) r.descriptions[n] = "Line " + std::to_string(n + 1);
  r.disk_type = 3;
  r.compressed = 1;
  r.date_added = 154000;
  return r;
}

TEST(CatalogRecordTest, ImageLayoutFieldByField) {
  isam::Record image = EncodeRecord(Sample());
  ASSERT_EQ(image.size(), 662u);
  EXPECT_EQ(isam::Get32(image.data()), 0);
  EXPECT_EQ(image[4], 10);
  EXPECT_EQ(std::string(image.begin() + 5, image.begin() + 15), "DISK01.ZIP");
  EXPECT_EQ(image[17], 10);
  EXPECT_EQ(std::string(image.begin() + 18, image.begin() + 28), "C:\\IMAGES\\");
  EXPECT_EQ(image[146], 6);
  EXPECT_EQ(std::string(image.begin() + 147, image.begin() + 153), "Line 1");
  EXPECT_EQ(image[146 + 51 * 9], 7);
  EXPECT_EQ(std::string(image.begin() + 146 + 51 * 9 + 1, image.begin() + 146 + 51 * 9 + 8),
            "Line 10");
  EXPECT_EQ(image[656], 3);
  EXPECT_EQ(image[657], 1);
  EXPECT_EQ(isam::Get32(image.data() + 658), 154000);
  EXPECT_EQ(DecodeRecord(image), Sample());

  isam::Record old = EncodeOldRecord(Sample());
  ASSERT_EQ(old.size(), 658u);
  EXPECT_TRUE(std::equal(old.begin(), old.end(), image.begin()));
  CatalogRecord back = DecodeOldRecord(old);
  EXPECT_EQ(back.date_added, 0);
  EXPECT_EQ(back.descriptions[9], "Line 10");
}

TEST(CatalogRecordTest, TextsAreCutToTheirCapacity) {
  CatalogRecord r;
  r.filename = "ABCDEFGHIJKLMNOP";
  r.location = std::string(200, 'L');
  r.descriptions[4] = std::string(60, 'd');
  isam::Record image = EncodeRecord(r);
  CatalogRecord back = DecodeRecord(image);
  EXPECT_EQ(back.filename, "ABCDEFGHIJKL");
  EXPECT_EQ(back.location.size(), 128u);
  EXPECT_EQ(back.descriptions[4].size(), 50u);
  image[4] = 200;  // a damaged length byte reads as the capacity
  EXPECT_EQ(DecodeRecord(image).filename.size(), 12u);
}

TEST(CatalogRecordTest, KeysAreUpperCasedAndCut) {
  CatalogRecord r;
  r.filename = "disk\x81.rif";                         // u with diaeresis
  r.location = "c:\\images\\";
  r.descriptions[0] = std::string("caf\x82 \xa4 ") + std::string(40, 'x');  // e acute, n tilde
  r.descriptions[5] = "not indexed";
  isam::Record image = EncodeRecord(r);
  EXPECT_EQ(BuildKey(image, 1), "DISK\x9A.RIF");
  EXPECT_EQ(BuildKey(image, 2), "C:\\IMAGES\\");
  std::string k3 = BuildKey(image, 3);
  EXPECT_EQ(k3.size(), 30u);
  EXPECT_EQ(k3.substr(0, 7), "CAFE \xa5 ");
  EXPECT_EQ(BuildKey(image, 4), "");
  EXPECT_EQ(BuildKey(image, 8), "");
  EXPECT_EQ(SearchKeyFor("ab\x87", 2), "AB\x80");
  struct Case {
    uint8_t in, out;
  } table[] = {{129, 154}, {130, 69},  {131, 65},  {132, 142}, {133, 65}, {134, 143}, {135, 128},
               {136, 69},  {137, 69},  {138, 69},  {139, 73},  {140, 73}, {141, 73},  {145, 146},
               {147, 79},  {148, 153}, {149, 79},  {150, 85},  {151, 85}, {152, 89},  {160, 65},
               {161, 73},  {162, 79},  {163, 85},  {164, 165}, {128, 128}, {153, 153}, {166, 166},
               {'z', 'Z'}, {'{', '{'}};
  for (const Case& c : table) {
    EXPECT_EQ(static_cast<uint8_t>(SearchKeyFor(std::string(1, static_cast<char>(c.in)), 1)[0]),
              c.out)
        << int{c.in};
  }
}

TEST(CatalogRecordTest, EqualRecordsComparesAllBytes) {
  isam::Record a = EncodeRecord(Sample());
  isam::Record b = a;
  EXPECT_TRUE(EqualRecords(a, b));
  b[661] ^= 1;
  EXPECT_FALSE(EqualRecords(a, b));
  b = a;
  b[40] = 0x55;  // beyond the counted part of the location: still a difference
  EXPECT_FALSE(EqualRecords(a, b));
}

TEST(CatalogRecordTest, DayNumbers) {
  struct Case {
    int y, m, d;
    int32_t n;
  } cases[] = {{1600, 1, 1, 0},     {1600, 3, 1, 60},     {1601, 1, 1, 366},
               {1700, 3, 1, 36584}, {1900, 1, 1, 109573}, {2000, 1, 1, 146097},
               {2026, 12, 12, 155939}};
  for (const Case& c : cases) {
    EXPECT_EQ(DayNumber(c.y, c.m, c.d), c.n) << c.y << "-" << c.m << "-" << c.d;
    int y, m, d;
    DateOfDayNumber(c.n, &y, &m, &d);
    EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d) << c.n;
  }
  for (int32_t n = 0; n < 200000; n += 37) {
    int y, m, d;
    DateOfDayNumber(n, &y, &m, &d);
    ASSERT_EQ(DayNumber(y, m, d), n);
  }
}

TEST(CatalogRecordTest, ConvertRecordDatesLiveRecordsAndDropsFreeSlots) {
  isam::Record old = EncodeOldRecord(Sample());
  isam::Record image;
  ASSERT_TRUE(ConvertRecord(old, 155937, &image));
  CatalogRecord want = Sample();
  want.date_added = 155937;
  EXPECT_EQ(DecodeRecord(image), want);
  isam::Put32(old.data(), 12);  // a free slot's chain link
  EXPECT_FALSE(ConvertRecord(old, 155937, &image));
}

TEST(CatalogRecordTest, FileblockLayoutHasTheSevenIndexes) {
  isam::FileblockSpec shape = CatalogSpec();
  EXPECT_EQ(shape.record_length, 662);
  ASSERT_EQ(shape.indexes.size(), 7u);
  EXPECT_EQ(shape.indexes[0].key_length, 12);
  for (int k = 1; k < 7; ++k) EXPECT_EQ(shape.indexes[k].key_length, 30);
  for (const auto& ix : shape.indexes) EXPECT_TRUE(ix.allow_duplicates);
  EXPECT_STREQ(kIndexes[1].caption, "Original Location");
  EXPECT_STREQ(kIndexes[6].caption, "Description #5");
}

}  // namespace
}  // namespace catalog
