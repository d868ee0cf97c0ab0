#include "platform/cp437.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(Cp437Test, UpCaseTable) {
  struct Case {
    uint8_t in, out;
  } cases[] = {
      {'a', 'A'}, {'z', 'Z'}, {'A', 'A'}, {'1', '1'}, {129, 154}, {130, 69},  {131, 65},
      {135, 128}, {145, 146}, {148, 153}, {152, 89},  {160, 65},  {164, 165}, {142, 142},
      {165, 165}, {166, 166}, {225, 225}, {127, 127},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UpCaseChar(c.in), c.out) << "input " << int(c.in);
  }
}

TEST(Cp437Test, Utf8RoundTripAndRefusal) {
  std::string all;
  for (int i = 0x20; i < 256; ++i) all.push_back(static_cast<char>(i));
  std::string back;
  ASSERT_TRUE(Utf8ToCp437(Cp437ToUtf8(all), &back));
  EXPECT_EQ(back, all);
  EXPECT_EQ(Cp437ToUtf8("\x81" "ber"), "\xC3\xBC" "ber");
  std::string out = "unchanged";
  EXPECT_FALSE(Utf8ToCp437("\xE2\x82\xAC", &out));  // the euro sign has no code page 437 form
  EXPECT_FALSE(Utf8ToCp437("\xC3", &out));          // cut short
  EXPECT_EQ(out, "unchanged");
}

TEST(Cp437Test, BoxDrawingGlyphs) {
  EXPECT_EQ(Cp437ToUnicode(0xC4), U'\u2500');
  EXPECT_EQ(Cp437ToUnicode(0xDA), U'\u250C');
  EXPECT_EQ(Cp437ToUnicode(0xB0), U'\u2591');
  EXPECT_EQ(Cp437ToUnicode(0xFE), U'\u25A0');
}

}  // namespace
}  // namespace platform
