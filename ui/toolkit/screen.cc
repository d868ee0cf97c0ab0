// The cell grid of the text screen.
#include "ui/toolkit/screen.h"

namespace ui {

Screen::Screen() { cells_.fill(Cell{}); }

void Screen::Put(int row, int col, uint8_t ch, uint8_t attr) { PutCell(row, col, Cell{ch, attr}); }

void Screen::PutCell(int row, int col, Cell cell) {
  if (Inside(row, col)) cells_[(row - 1) * kScreenCols + (col - 1)] = cell;
}

Cell Screen::At(int row, int col) const {
  if (!Inside(row, col)) return Cell{};
  return cells_[(row - 1) * kScreenCols + (col - 1)];
}

void Screen::Write(int row, int col, const std::string& text, uint8_t attr) {
  for (size_t i = 0; i < text.size(); ++i) {
    Put(row, col + static_cast<int>(i), static_cast<uint8_t>(text[i]), attr);
  }
}

void Screen::SetAttr(int row, int col, int count, uint8_t attr) {
  for (int i = 0; i < count; ++i) {
    Cell c = At(row, col + i);
    c.attr = attr;
    PutCell(row, col + i, c);
  }
}

void Screen::Fill(int top, int left, int bottom, int right, uint8_t ch, uint8_t attr) {
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) Put(r, c, ch, attr);
  }
}

std::vector<Cell> Screen::Save(int top, int left, int bottom, int right) const {
  std::vector<Cell> out;
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) out.push_back(At(r, c));
  }
  return out;
}

void Screen::Restore(int top, int left, int bottom, int right, const std::vector<Cell>& cells) {
  size_t i = 0;
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) {
      if (i < cells.size()) PutCell(r, c, cells[i]);
      ++i;
    }
  }
}

std::string Screen::RowText(int row) const {
  std::string out;
  for (int c = 1; c <= kScreenCols; ++c) out.push_back(static_cast<char>(At(row, c).ch));
  return out;
}

}  // namespace ui
