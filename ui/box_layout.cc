// Lines and geometry of the boxes.
#include "ui/box_layout.h"

#include <algorithm>

#include "ui/line_fit.h"
#include "ui/toolkit/screen.h"

namespace ui {
namespace {

constexpr char kCarriageReturn = 13;
constexpr char kLineFeed = 10;
constexpr char kCtrlZ = 26;

int LongestLine(const std::vector<std::string>& lines) {
  size_t longest = 0;
  for (const std::string& line : lines) longest = std::max(longest, line.size());
  return static_cast<int>(longest);
}

BoxGeometry Centered(int width, size_t line_count) {
  int lines = static_cast<int>(line_count);
  BoxGeometry g;
  g.width = width;
  g.height = lines + 4;
  g.left = (kScreenCols - width) / 2 + 1;
  g.top = (kScreenRows - (lines + 4)) / 2 + 1;
  return g;
}

}  // namespace

std::vector<std::string> ShortBoxLines(std::string_view text) {
  std::vector<std::string> lines = FitLines(text.substr(0, std::min(text.size(), kShortBoxMaxChars)));
  if (lines.size() > kShortBoxMaxLines) lines.resize(kShortBoxMaxLines);
  if (lines.empty()) lines.emplace_back();
  return lines;
}

bool TextBoxLines(std::string_view text, std::vector<std::string>* lines) {
  lines->clear();
  std::string paragraph;
  // Turns the paragraph into lines; false when it would begin past the last line.
  auto add_paragraph = [&]() {
    if (lines->size() >= kTextBoxMaxLines) return false;
    std::vector<std::string> fitted = FitLines(paragraph);
    if (fitted.empty()) fitted.emplace_back();
    for (const std::string& line : fitted) {
      if (lines->size() >= kTextBoxMaxLines) break;
      lines->push_back(StripLine(line));
    }
    paragraph.clear();
    return true;
  };
  bool after_cr = false;
  for (char c : text.substr(0, std::min(text.size(), kTextBoxMaxChars))) {
    if (c == 0 || c == kCtrlZ) break;
    if (c == kLineFeed) continue;
    if (c == kCarriageReturn) {
      if (!add_paragraph()) return false;
      after_cr = true;
      continue;
    }
    paragraph.push_back(c);
    after_cr = false;
  }
  if (!after_cr) return add_paragraph();
  return true;
}

BoxGeometry ShortBoxGeometry(const std::vector<std::string>& lines) {
  return Centered(std::max(LongestLine(lines) + 4, 34), lines.size());
}

BoxGeometry TextBoxGeometry(const std::vector<std::string>& lines, std::string_view title) {
  int width = std::max(LongestLine(lines) + 4, 38);
  width = std::max(width, static_cast<int>(title.size()) + 8);
  return Centered(width, lines.size());
}

std::vector<int> BoxButtonColumns(int width, int count) {
  int first = 0;
  switch (count) {
    case 1: first = (width - 9) / 2 + 1; break;
    case 2: first = (width - 20) / 2 + 1; break;
    default: first = (width - 32) / 2 + 1; break;
  }
  std::vector<int> cols;
  for (int i = 0; i < count; ++i) cols.push_back(first + 12 * i);
  return cols;
}

}  // namespace ui
