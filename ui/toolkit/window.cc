// Framed windows with save-under, drop shadow, exploding opening and mouse dragging.
#include "ui/toolkit/window.h"

#include <algorithm>

#include "ui/toolkit/toolkit.h"

namespace ui {

Caption ParseCaption(const std::string& caption) {
  Caption out;
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&' && i + 1 < caption.size() && out.hot < 0) {
      out.hot = static_cast<int>(out.text.size());
      continue;
    }
    out.text.push_back(caption[i]);
  }
  return out;
}

Window::Window(const Rect& interior, const ColorScheme& scheme, WindowOptions options)
    : left_(interior.left),
      top_(interior.top),
      right_(interior.right),
      bottom_(interior.bottom),
      scheme_(scheme),
      options_(std::move(options)) {
  BuildImage();
}

Window::~Window() {
  if (visible_) Erase();
}

void Window::BuildImage() {
  image_.assign(static_cast<size_t>(ImageRows() * ImageCols()), Cell{' ', scheme_.text});
  if (options_.frame) DrawFrame();
}

void Window::PutImage(int row, int col, Cell cell) {
  if (row < 0 || col < 0 || row >= ImageRows() || col >= ImageCols()) return;
  ImageAt(row, col) = cell;
  if (visible_) Tk().screen.PutCell(FrameTop() + row, FrameLeft() + col, cell);
}

// Single-line frame: everything in the top/left edge colour, then the bottom and right edges in
// the bottom/right colour, then the bottom-left corner again in the top/left colour, so raised
// schemes look raised and sunken ones sunk.
void Window::DrawFrame() {
  int last_row = ImageRows() - 1;
  int last_col = ImageCols() - 1;
  uint8_t hi = scheme_.edge_hi;
  uint8_t lo = scheme_.edge_lo;
  for (int c = 1; c < last_col; ++c) {
    PutImage(0, c, {kBoxHorizontal, hi});
    PutImage(last_row, c, {kBoxHorizontal, lo});
  }
  for (int r = 1; r < last_row; ++r) {
    PutImage(r, 0, {kBoxVertical, hi});
    PutImage(r, last_col, {kBoxVertical, lo});
  }
  PutImage(0, 0, {kBoxTopLeft, hi});
  PutImage(0, last_col, {kBoxTopRight, lo});
  PutImage(last_row, last_col, {kBoxBottomRight, lo});
  PutImage(last_row, 0, {kBoxBottomLeft, hi});
  if (!options_.title.empty()) SetTitle(options_.title);
  if (options_.close_symbol) {
    PutImage(0, 2, {'[', hi});
    PutImage(0, 3, {kSmallSquare, scheme_.close_symbol});
    PutImage(0, 4, {']', hi});
  }
}

void Window::SetTitle(const std::string& title) {
  if (!options_.frame) return;
  int last_col = ImageCols() - 1;
  // Clear the old title (keep the close symbol).
  for (int c = options_.close_symbol ? 5 : 1; c < last_col; ++c) {
    PutImage(0, c, {kBoxHorizontal, scheme_.edge_hi});
  }
  options_.title = title;
  int len = static_cast<int>(title.size());
  int start = std::max(1, (ImageCols() - len) / 2);
  for (int i = 0; i < len && start + i < last_col; ++i) {
    PutImage(0, start + i, {static_cast<uint8_t>(title[i]), scheme_.header});
  }
}

void Window::Write(int row, int col, const std::string& text, uint8_t attr) {
  if (row < 1 || row > height()) return;
  int off = options_.frame ? 1 : 0;
  for (size_t i = 0; i < text.size(); ++i) {
    int c = col + static_cast<int>(i);
    if (c < 1 || c > width()) continue;
    PutImage(row - 1 + off, c - 1 + off, {static_cast<uint8_t>(text[i]), attr});
  }
}

void Window::WriteCentered(int row, const std::string& text, uint8_t attr) {
  int len = static_cast<int>(text.size());
  Write(row, std::max(1, (width() - len) / 2 + 1), text, attr);
}

void Window::SetAttr(int row, int col, int count, uint8_t attr) {
  int off = options_.frame ? 1 : 0;
  for (int i = 0; i < count; ++i) {
    int c = col + i;
    if (row < 1 || row > height() || c < 1 || c > width()) continue;
    Cell cell = ImageAt(row - 1 + off, c - 1 + off);
    cell.attr = attr;
    PutImage(row - 1 + off, c - 1 + off, cell);
  }
}

void Window::FillInterior(uint8_t ch, uint8_t attr) {
  for (int r = 1; r <= height(); ++r) Write(r, 1, std::string(static_cast<size_t>(width()), static_cast<char>(ch)), attr);
}

void Window::WriteFrame(int row, int col, const std::string& text, uint8_t attr) {
  for (size_t i = 0; i < text.size(); ++i) {
    PutImage(row, col + static_cast<int>(i), {static_cast<uint8_t>(text[i]), attr});
  }
}

Cell Window::FrameCell(int row, int col) const {
  if (row < 0 || col < 0 || row >= ImageRows() || col >= ImageCols()) return Cell{};
  return ImageAt(row, col);
}

void Window::AddSeparator(int row, uint8_t attr) {
  int last_col = ImageCols() - 1;
  PutImage(row, 0, {kBoxTeeRight, attr});
  for (int c = 1; c < last_col; ++c) PutImage(row, c, {kBoxHorizontal, attr});
  PutImage(row, last_col, {kBoxTeeLeft, attr});
}

void Window::PlaceCursor(int row, int col) const { Tk().screen.SetCursor(top_ + row - 1, left_ + col - 1); }

void Window::SaveUnder() {
  under_top_ = FrameTop();
  under_left_ = FrameLeft();
  under_bottom_ = FrameBottom() + (options_.shadow ? 1 : 0);
  under_right_ = FrameRight() + (options_.shadow ? 2 : 0);
  under_ = Tk().screen.Save(under_top_, under_left_, under_bottom_, under_right_);
}

void Window::RestoreUnder() {
  Tk().screen.Restore(under_top_, under_left_, under_bottom_, under_right_, under_);
}

void Window::Show() {
  Screen& s = Tk().screen;
  for (int r = 0; r < ImageRows(); ++r) {
    for (int c = 0; c < ImageCols(); ++c) s.PutCell(FrameTop() + r, FrameLeft() + c, ImageAt(r, c));
  }
  if (options_.shadow) {
    // Two columns to the right and one row below, offset by two columns: the characters beneath
    // stay, dimmed.
    for (int r = FrameTop() + 1; r <= FrameBottom() + 1; ++r) {
      for (int c = FrameRight() + 1; c <= FrameRight() + 2; ++c) s.SetAttr(r, c, 1, kShadowAttr);
    }
    for (int c = FrameLeft() + 2; c <= FrameRight(); ++c) s.SetAttr(FrameBottom() + 1, c, 1, kShadowAttr);
  }
}

// Opens the window from its centre outwards, one frame per stage, pausing explode_delay between
// stages.
void Window::Explode() {
  Screen& s = Tk().screen;
  int rows = ImageRows();
  int cols = ImageCols();
  int stages = std::max(1, (std::min(rows, cols) + 1) / 2);
  int mid_r = FrameTop() + rows / 2;
  int mid_c = FrameLeft() + cols / 2;
  for (int stage = 1; stage < stages; ++stage) {
    int half_r = std::max(1, rows * stage / (2 * stages));
    int half_c = std::max(1, cols * stage / (2 * stages));
    int t = std::max(FrameTop(), mid_r - half_r);
    int b = std::min(FrameBottom(), mid_r + half_r);
    int l = std::max(FrameLeft(), mid_c - half_c);
    int r = std::min(FrameRight(), mid_c + half_c);
    s.Fill(t, l, b, r, ' ', scheme_.text);
    if (options_.frame) {
      for (int c = l; c <= r; ++c) {
        s.Put(t, c, kBoxHorizontal, scheme_.edge_hi);
        s.Put(b, c, kBoxHorizontal, scheme_.edge_lo);
      }
      for (int rr = t; rr <= b; ++rr) {
        s.Put(rr, l, kBoxVertical, scheme_.edge_hi);
        s.Put(rr, r, kBoxVertical, scheme_.edge_lo);
      }
      s.Put(t, l, kBoxTopLeft, scheme_.edge_hi);
      s.Put(t, r, kBoxTopRight, scheme_.edge_lo);
      s.Put(b, l, kBoxBottomLeft, scheme_.edge_hi);
      s.Put(b, r, kBoxBottomRight, scheme_.edge_lo);
    }
    Refresh();
    TkEnv().SleepMillis(static_cast<uint32_t>(options_.explode_delay));
  }
}

void Window::Draw() {
  if (visible_) return;
  SaveUnder();
  if (options_.explode && options_.explode_delay > 0) Explode();
  Show();
  visible_ = true;
}

void Window::Erase() {
  if (!visible_) return;
  RestoreUnder();
  visible_ = false;
}

Window::Hit Window::HitTest(int col, int row) const {
  if (col < FrameLeft() || col > FrameRight() || row < FrameTop() || row > FrameBottom()) {
    return Hit::kOutside;
  }
  if (!options_.frame) return Hit::kInterior;
  if (row == FrameTop()) {
    if (options_.close_symbol && col == FrameLeft() + 3) return Hit::kClose;
    if (options_.drag_bar) return Hit::kDrag;
    return Hit::kFrame;
  }
  if (options_.resize_corner && row == FrameBottom() && col == FrameRight()) return Hit::kResize;
  if (row == FrameBottom() || col == FrameLeft() || col == FrameRight()) return Hit::kFrame;
  return Hit::kInterior;
}

void Window::SetMoveLimits(int min_col, int min_row, int max_col, int max_row) {
  min_col_ = min_col;
  min_row_ = min_row;
  max_col_ = max_col;
  max_row_ = max_row;
}

void Window::MoveTo(int left, int top) {
  int off = options_.frame ? 1 : 0;
  int frame_w = ImageCols();
  int frame_h = ImageRows();
  int frame_left = std::clamp(left - off, min_col_, std::max(min_col_, max_col_ - frame_w + 1));
  int frame_top = std::clamp(top - off, min_row_, std::max(min_row_, max_row_ - frame_h + 1));
  if (frame_left + off == left_ && frame_top + off == top_) return;
  bool was = visible_;
  if (was) Erase();
  int w = width();
  int h = height();
  left_ = frame_left + off;
  top_ = frame_top + off;
  right_ = left_ + w - 1;
  bottom_ = top_ + h - 1;
  if (was) {
    SaveUnder();
    Show();
    visible_ = true;
  }
}

void Window::ResizeTo(int right, int bottom) {
  right = std::clamp(right, left_ + 1, max_col_ - (options_.frame ? 1 : 0));
  bottom = std::clamp(bottom, top_, max_row_ - (options_.frame ? 1 : 0));
  if (right == right_ && bottom == bottom_) return;
  bool was = visible_;
  if (was) Erase();
  // Keep the interior cells that still fit.
  std::vector<Cell> old = image_;
  int old_cols = ImageCols();
  int old_rows = ImageRows();
  right_ = right;
  bottom_ = bottom;
  BuildImage();
  int off = options_.frame ? 1 : 0;
  for (int r = off; r < std::min(old_rows, ImageRows()) - off; ++r) {
    for (int c = off; c < std::min(old_cols, ImageCols()) - off; ++c) {
      ImageAt(r, c) = old[r * old_cols + c];
    }
  }
  if (was) {
    SaveUnder();
    Show();
    visible_ = true;
  }
}

bool Window::TrackMouse(const Event& press) {
  Hit hit = HitTest(press.col, press.row);
  if (hit != Hit::kDrag && hit != Hit::kResize) return false;
  bool changed = false;
  int last_col = press.col;
  int last_row = press.row;
  for (;;) {
    Event e = ReadEvent();
    if (e.type != Event::Type::kMouse) continue;
    int dc = e.col - last_col;
    int dr = e.row - last_row;
    if (dc != 0 || dr != 0) {
      if (hit == Hit::kDrag) {
        MoveTo(left_ + dc, top_ + dr);
      } else {
        ResizeTo(right_ + dc, bottom_ + dr);
      }
      last_col = e.col;
      last_row = e.row;
      changed = true;
      Refresh();
    }
    if (e.mouse == Event::Mouse::kRelease) return changed;
  }
}

}  // namespace ui
