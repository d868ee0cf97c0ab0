// Where things stand on the 80 x 25 screen, as small values: the rectangle a window's interior
// covers, and a cell inside a window.
#pragma once

namespace ui {

// Screen columns left..right and rows top..bottom, 1-based and inclusive. A window is given by its
// interior; its frame lies one cell outside.
struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  constexpr int width() const { return right - left + 1; }
  constexpr int height() const { return bottom - top + 1; }
  bool operator==(const Rect&) const = default;
};

// A cell inside a window's interior: row and column count from 1 at its top-left interior cell.
struct Place {
  int row = 0;
  int col = 0;
  bool operator==(const Place&) const = default;
};

}  // namespace ui
