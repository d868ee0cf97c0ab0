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

// Host paths keep the bytes of characters that have no code page 437 form, and come back whole.
TEST(Cp437Test, HostPathsKeepWhatCodePage437CannotHold) {
  struct Case {
    std::string host;
    std::string program;  // as the program holds it
    std::string shown;    // as a message names it
  } cases[] = {
      {"/home/me/DISK1.RIF", "/home/me/DISK1.RIF", "/home/me/DISK1.RIF"},
      {"/t/\xC3\xBC" "ber", "/t/\x81" "ber", "/t/\x81" "ber"},  // a code page 437 letter
      {"/t/\xD0\x90", "/t/\x01" "D0\x01" "90", "/t/?"},        // Cyrillic A, two host bytes
      {"/t/\xE2\x82\xAC", "/t/\x01" "E2\x01" "82\x01" "AC", "/t/?"},  // the euro sign
      {"/t/\xFF", "/t/\x01" "FF", "/t/?"},                          // no UTF-8 at all
      {"/t/\xE2\x98\xBA", "/t/\x01" "E2\x01" "98\x01" "BA", "/t/?"},  // would be code 1
      {"/t/\x01", "/t/\x01" "01", "/t/?"},                          // a control character
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HostPathToCp437(c.host), c.program) << c.host;
    EXPECT_EQ(Cp437PathToHost(c.program), c.host) << c.host;
    EXPECT_EQ(HasHostBytes(c.program), c.program != c.shown) << c.host;
    EXPECT_EQ(PathForDisplay(c.program), c.shown) << c.host;
  }
  // Upper-casing a path leaves its kept bytes alone.
  EXPECT_EQ(Cp437PathToHost(UpCase("/t/\x01" "D0\x01" "90/disk")), "/T/\xD0\x90/DISK");
  // A mark cut from its digits (a path cut to a capacity) is only a character.
  EXPECT_FALSE(HasHostBytes("/t/\x01" "D"));
}

TEST(Cp437Test, ControlCharactersAreShownInCaretNotation) {
  EXPECT_EQ(ShowControlCharacters("A\x1B[2JB.RIF"), "A^[[2JB.RIF");
  EXPECT_EQ(ShowControlCharacters("LINE\nBREAK\r"), "LINE^JBREAK^M");
  EXPECT_EQ(ShowControlCharacters(std::string("\0\x01\x7F\x81", 4)), "^@^A^?\x81");
}

TEST(Cp437Test, BoxDrawingGlyphs) {
  EXPECT_EQ(Cp437ToUnicode(0xC4), U'\u2500');
  EXPECT_EQ(Cp437ToUnicode(0xDA), U'\u250C');
  EXPECT_EQ(Cp437ToUnicode(0xB0), U'\u2591');
  EXPECT_EQ(Cp437ToUnicode(0xFE), U'\u25A0');
}

}  // namespace
}  // namespace platform
