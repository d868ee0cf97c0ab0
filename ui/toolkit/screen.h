// The 80 x 25 text screen: a grid of cells, each a code page 437 character and a DOS attribute.
//
// Everything the programs draw lands here first; a Terminal back end shows it. Rows and columns are
// 1-based, as on a PC text screen.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ui {

inline constexpr int kScreenCols = 80;
inline constexpr int kScreenRows = 25;

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

enum class CursorShape { kHidden, kNormal, kBlock };

class Screen {
 public:
  Screen();

  // Cells outside the screen are ignored on write and read as a blank.
  void Put(int row, int col, uint8_t ch, uint8_t attr);
  void PutCell(int row, int col, Cell cell);
  Cell At(int row, int col) const;
  // Writes text from (row, col) in attr, clipped at the right edge.
  void Write(int row, int col, const std::string& text, uint8_t attr);
  // Changes only the attribute of count cells.
  void SetAttr(int row, int col, int count, uint8_t attr);
  void Fill(int top, int left, int bottom, int right, uint8_t ch, uint8_t attr);
  // Copies the rectangle out (row by row) and back.
  std::vector<Cell> Save(int top, int left, int bottom, int right) const;
  void Restore(int top, int left, int bottom, int right, const std::vector<Cell>& cells);

  // The characters of a row (80 bytes, code page 437).
  std::string RowText(int row) const;

  void SetCursor(int row, int col) {
    cursor_row_ = row;
    cursor_col_ = col;
  }
  int cursor_row() const { return cursor_row_; }
  int cursor_col() const { return cursor_col_; }
  void SetCursorShape(CursorShape shape) { cursor_shape_ = shape; }
  CursorShape cursor_shape() const { return cursor_shape_; }

 private:
  static bool Inside(int row, int col) {
    return row >= 1 && row <= kScreenRows && col >= 1 && col <= kScreenCols;
  }
  std::array<Cell, kScreenRows * kScreenCols> cells_;
  int cursor_row_ = 1;
  int cursor_col_ = 1;
  CursorShape cursor_shape_ = CursorShape::kNormal;
};

}  // namespace ui
