#include "ui/box_layout.h"

#include <gtest/gtest.h>

namespace ui {
namespace {

using Lines = std::vector<std::string>;

TEST(BoxLayoutTest, ShortBoxKeepsTheFirst252Characters) {
  Lines lines = ShortBoxLines(std::string(252, 'x') + std::string(48, 'y'));
  ASSERT_EQ(lines.size(), 4u);
  for (const std::string& line : lines) EXPECT_EQ(line, std::string(63, 'x'));
}

TEST(BoxLayoutTest, ShortBoxKeepsFourLines) {
  // Ten-character words: each line holds six (59 characters), so 252 characters need five lines.
  std::string text;
  for (int i = 0; i < 30; ++i) text += "abcdefghi ";
  Lines lines = ShortBoxLines(text);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[3].size(), 59u);
}

TEST(BoxLayoutTest, ShortBoxOfEmptyTextHasOneEmptyLine) {
  EXPECT_EQ(ShortBoxLines(""), Lines{""});
}

struct TextCase {
  const char* name;
  std::string text;
  Lines lines;
};

TEST(BoxLayoutTest, TextBoxLines) {
  const TextCase cases[] = {
      {"one paragraph", "abc", {"abc"}},
      {"ending in CR", "abc\r", {"abc"}},
      {"empty paragraph", "abc\r\r", {"abc", ""}},
      {"line feeds skipped", "abc\r\ndef\r\n", {"abc", "def"}},
      {"zero byte ends", std::string("abc\rdef\0ghi", 11), {"abc", "def"}},
      {"Ctrl-Z ends", "abc\x1A\rdef", {"abc"}},
      {"lines stripped", "  abc \t\r", {"abc"}},
      {"empty text", "", {""}},
      {"wrapped lines stripped", std::string(60, 'a') + "   " + std::string(10, 'b') + "  ",
       {std::string(60, 'a'), std::string(10, 'b')}},
      {"text ends at 1536", std::string(1534, '\n') + "abcd", {"ab"}},
  };
  for (const TextCase& c : cases) {
    Lines lines;
    EXPECT_TRUE(TextBoxLines(c.text, &lines)) << c.name;
    EXPECT_EQ(lines, c.lines) << c.name;
  }
}

TEST(BoxLayoutTest, SeventeenLinesAreShownAndAnEighteenthParagraphIsRefused) {
  std::string text;
  for (int i = 0; i < 17; ++i) text += "line\r";
  Lines lines;
  EXPECT_TRUE(TextBoxLines(text, &lines));
  EXPECT_EQ(lines.size(), 17u);
  EXPECT_FALSE(TextBoxLines(text + "more", &lines));
  EXPECT_FALSE(TextBoxLines(text + "\r", &lines));
}

TEST(BoxLayoutTest, AParagraphRunningPastLineSeventeenIsCut) {
  std::string text;
  for (int i = 0; i < 16; ++i) text += "line\r";
  text += std::string(63, 'a') + " " + std::string(63, 'b') + " " + std::string(63, 'c');
  Lines lines;
  EXPECT_TRUE(TextBoxLines(text, &lines));
  ASSERT_EQ(lines.size(), 17u);
  EXPECT_EQ(lines[16], std::string(63, 'a'));
}

struct GeometryCase {
  const char* name;
  BoxGeometry got;
  int width, height, left, top;
};

TEST(BoxLayoutTest, Geometry) {
  Lines one{"Hello"};
  Lines two{std::string(63, 'x'), "x"};
  Lines seventeen(17, "line");
  const GeometryCase cases[] = {
      {"short message", ShortBoxGeometry(one), 34, 5, 24, 11},
      {"long message", ShortBoxGeometry(two), 67, 6, 7, 10},
      {"30-character line", ShortBoxGeometry(Lines{std::string(30, 'x')}), 34, 5, 24, 11},
      {"31-character line", ShortBoxGeometry(Lines{std::string(31, 'x')}), 35, 5, 23, 11},
      {"text box minimum", TextBoxGeometry(one, " Error! "), 38, 5, 22, 11},
      {"text box, 40-character title", TextBoxGeometry(one, std::string(40, 'T')), 48, 5, 17, 11},
      {"text box, 17 lines", TextBoxGeometry(seventeen, " Complete "), 38, 21, 22, 3},
  };
  for (const GeometryCase& c : cases) {
    EXPECT_EQ(c.got.width, c.width) << c.name;
    EXPECT_EQ(c.got.height, c.height) << c.name;
    EXPECT_EQ(c.got.left, c.left) << c.name;
    EXPECT_EQ(c.got.top, c.top) << c.name;
  }
  EXPECT_EQ(ShortBoxGeometry(two).button_row(), 5);
}

TEST(BoxLayoutTest, ButtonColumns) {
  EXPECT_EQ(BoxButtonColumns(34, 1), (std::vector<int>{13}));
  EXPECT_EQ(BoxButtonColumns(34, 2), (std::vector<int>{8, 20}));
  EXPECT_EQ(BoxButtonColumns(38, 2), (std::vector<int>{10, 22}));
  EXPECT_EQ(BoxButtonColumns(38, 3), (std::vector<int>{4, 16, 28}));
  EXPECT_EQ(BoxButtonColumns(67, 1), (std::vector<int>{30}));
}

}  // namespace
}  // namespace ui
