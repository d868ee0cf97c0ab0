#include "ui/term/key_decoder.h"

#include <gtest/gtest.h>

#include <vector>

namespace ui {
namespace {

std::vector<Key> DecodeKeys(const std::string& bytes, bool flush = true) {
  KeyDecoder d;
  d.Feed(bytes);
  std::vector<Key> keys;
  Event e;
  while (d.Next(&e)) keys.push_back(e.key);
  if (flush) {
    d.Flush();
    while (d.Next(&e)) keys.push_back(e.key);
  }
  return keys;
}

TEST(KeyDecoderTest, KeysFromBytes) {
  struct Case {
    const char* bytes;
    std::vector<Key> keys;
  } cases[] = {
      {"a", {KeyForChar('a')}},
      {"\r", {kKeyEnter}},
      {"\x7f", {kKeyBackspace}},
      {"\x1b[A\x1b[B", {kKeyUp, kKeyDown}},
      {"\x1bOP", {kKeyF1}},
      {"\x1b[11~", {kKeyF1}},
      {"\x1b[21~", {kKeyF10}},
      {"\x1b[15~", {kKeyF5}},
      {"\x1b[1;5C", {kKeyCtrlRight}},
      {"\x1b[5;5~", {kKeyCtrlPgUp}},
      {"\x1b[3~", {kKeyDel}},
      {"\x1b[Z", {kKeyShiftTab}},
      {"\x1bx", {AltKey('x')}},
      {"\x12", {CtrlKey('r')}},
      {"\x03", {kKeyCtrlBreak}},
      {"\x1b", {kKeyEscape}},
      {"\x1b\x1b", {kKeyEscape, kKeyEscape}},
      {"\x1b\x1b[A", {kKeyEscape, kKeyUp}},
      {"\xc3\xbc", {KeyForChar(0x81)}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeKeys(c.bytes), c.keys) << "bytes: " << c.bytes + (c.bytes[0] == 27);
  }
}

TEST(KeyDecoderTest, LoneEscapeWaitsForFlush) {
  EXPECT_TRUE(DecodeKeys("\x1b", false).empty());
  EXPECT_TRUE(DecodeKeys("\x1b[1", false).empty());
}

TEST(KeyDecoderTest, SgrMouse) {
  KeyDecoder d;
  d.Feed("\x1b[<0;17;5M\x1b[<32;18;6M\x1b[<0;18;6m\x1b[<2;1;1M\x1b[<1;2;3M\x1b[<64;1;1M");
  Event e;
  ASSERT_TRUE(d.Next(&e));
  EXPECT_EQ(e.type, Event::Type::kMouse);
  EXPECT_EQ(e.mouse, Event::Mouse::kPress);
  EXPECT_EQ(e.col, 17);
  EXPECT_EQ(e.row, 5);
  ASSERT_TRUE(d.Next(&e));
  EXPECT_EQ(e.mouse, Event::Mouse::kDrag);
  EXPECT_EQ(e.col, 18);
  ASSERT_TRUE(d.Next(&e));
  EXPECT_EQ(e.mouse, Event::Mouse::kRelease);
  // The other buttons' presses are their own kinds, so a left-click handler never sees them.
  ASSERT_TRUE(d.Next(&e));
  EXPECT_EQ(e.mouse, Event::Mouse::kRightPress);
  ASSERT_TRUE(d.Next(&e));
  EXPECT_EQ(e.mouse, Event::Mouse::kMiddlePress);
  EXPECT_EQ(e.col, 2);
  EXPECT_EQ(e.row, 3);
  EXPECT_FALSE(d.Next(&e));  // the wheel is not reported
}

}  // namespace
}  // namespace ui
