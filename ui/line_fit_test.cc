#include "ui/line_fit.h"

#include <gtest/gtest.h>

namespace ui {
namespace {

std::string Rep(char c, size_t n) { return std::string(n, c); }

// n words "abcd" with one blank between them.
std::string Words(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += (i ? " abcd" : "abcd");
  return s;
}

struct FitCase {
  const char* name;
  std::string text;
  std::vector<std::string> lines;
};

TEST(LineFitTest, Table) {
  const FitCase cases[] = {
      {"empty", "", {}},
      {"short", "Hello world", {"Hello world"}},
      {"exactly 63", Rep('a', 63), {Rep('a', 63)}},
      {"fits with trailing blanks", "abc  ", {"abc  "}},
      // 13 words take 64 characters: the 13th goes to the next line.
      {"64 wraps at a blank", Words(13), {Words(12), "abcd"}},
      {"blank right after 63", Rep('a', 63) + " b", {Rep('a', 63), "b"}},
      {"blanks at the break dropped", Rep('a', 60) + "   " + Rep('b', 10),
       {Rep('a', 60), Rep('b', 10)}},
      {"over-long word cut", Rep('x', 70), {Rep('x', 63), Rep('x', 7)}},
      {"long word after a short one", "ab " + Rep('x', 70), {"ab", Rep('x', 63), Rep('x', 7)}},
      {"only blanks before a long word", "  " + Rep('x', 70), {"  " + Rep('x', 61), Rep('x', 9)}},
      {"trailing blanks after a break", Rep('a', 63) + "     ", {Rep('a', 63)}},
      {"three lines", Words(30), {Words(12), Words(12), Words(6)}},
  };
  for (const FitCase& c : cases) {
    EXPECT_EQ(FitLines(c.text), c.lines) << c.name;
  }
}

TEST(LineFitTest, NarrowWidth) {
  EXPECT_EQ(FitLines("one two three", 7), (std::vector<std::string>{"one two", "three"}));
}

TEST(LineFitTest, StripRemovesBlanksAndControlCharactersAtBothEnds) {
  EXPECT_EQ(StripLine(" \t abc  def \x01 "), "abc  def");
  EXPECT_EQ(StripLine("   "), "");
  EXPECT_EQ(StripLine("x"), "x");
}

}  // namespace
}  // namespace ui
