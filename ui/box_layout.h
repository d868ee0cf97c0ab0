// The lines and geometry of message, question and text boxes on the 80 x 25 screen.
//
// Short boxes (message and question boxes) take at most 252 characters in at most 4 lines; text
// boxes take at most 1536 characters, paragraphs ended by carriage returns, in at most 17 lines.
// A box of L lines has an interior L + 4 rows high: text on rows 2 to L + 1, buttons on row L + 3.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ui {

inline constexpr size_t kShortBoxMaxChars = 252;
inline constexpr size_t kShortBoxMaxLines = 4;
inline constexpr size_t kTextBoxMaxChars = 1536;
inline constexpr size_t kTextBoxMaxLines = 17;

// The lines of a short box: the first 252 characters fitted into lines, the first 4 kept. Empty
// text gives one empty line.
std::vector<std::string> ShortBoxLines(std::string_view text);

// The lines of a text box. The text ends at its 1536th character, a zero byte or a Ctrl-Z (26);
// a carriage return (13) ends a paragraph, line feeds (10) are skipped. Each paragraph is fitted
// into lines, each stripped of leading and trailing blanks and control characters; an empty
// paragraph gives an empty line; lines past the 17th are dropped. The last paragraph counts unless
// the text ended right after a carriage return. Returns false when a paragraph would begin on an
// 18th line (lines then holds the 17 built so far).
bool TextBoxLines(std::string_view text, std::vector<std::string>* lines);

struct BoxGeometry {
  int width = 0;   // interior columns
  int height = 0;  // interior rows
  int left = 0;    // screen column of the interior's first column
  int top = 0;     // screen row of the interior's first row
  int right() const { return left + width - 1; }
  int bottom() const { return top + height - 1; }
  int button_row() const { return height - 1; }
};

// Width the larger of (longest line + 4) and 34; centred on the screen.
BoxGeometry ShortBoxGeometry(const std::vector<std::string>& lines);
// Width the larger of (longest line + 4) and 38, then at least title length + 8; centred.
BoxGeometry TextBoxGeometry(const std::vector<std::string>& lines, std::string_view title);

// Interior columns of a row of count (1-3) buttons, 8 wide and 12 apart, in a box width columns
// wide: (width - 9) div 2 + 1 for one button, (width - 20) div 2 + 1 for the first of two,
// (width - 32) div 2 + 1 for the first of three.
std::vector<int> BoxButtonColumns(int width, int count);

}  // namespace ui
