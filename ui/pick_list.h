// A pick list: lines shown in a window's interior, one of them highlighted, scrolled to keep the
// highlight in view. The owner runs the loop and asks the list to draw itself and to follow the
// navigation commands; the help window's topic index is one.
#pragma once

#include <string>
#include <vector>

#include "ui/toolkit/window.h"

namespace ui {

class PickList {
 public:
  // Lines are drawn one blank in from the left in text_attr, the highlighted one in bar_attr.
  PickList(Window& window, std::vector<std::string> lines, uint8_t text_attr, uint8_t bar_attr);

  int size() const { return static_cast<int>(lines_.size()); }
  // The highlighted line (0-based; -1 when the list is empty) and the first line shown.
  int current() const { return current_; }
  int first() const { return first_; }
  // Highlights line index (clamped) and scrolls it into view.
  void SetCurrent(int index);

  // Draws the visible lines into the window's interior.
  void Draw();
  // Follows a navigation command (up, down, page up and down, home, end, top, bottom); false for
  // any other command.
  bool HandleCommand(int command);
  // The line shown at interior row, or -1.
  int LineAt(int row) const;
  // Highlights the first line whose first character, upper-cased, is letter; false when none.
  bool JumpToLetter(char letter);

 private:
  int Rows() const { return window_.height(); }

  Window& window_;
  std::vector<std::string> lines_;
  uint8_t text_attr_;
  uint8_t bar_attr_;
  int current_ = -1;
  int first_ = 0;
};

}  // namespace ui
