// The push-button row of message, question, text and About boxes, and the modal loop that runs
// such a box until one of its answers arrives.
#pragma once

#include <string>
#include <vector>

#include "ui/toolkit/window.h"

namespace ui {

inline constexpr int kBoxButtonWidth = 8;

struct BoxButton {
  std::string caption;  // "&" marks the hot key
  int col;              // interior column of the button's first cell
  int command;          // returned when the button is pressed
};

// A row of push buttons on a window; the first button is the default one and starts focused.
class ButtonRow {
 public:
  ButtonRow(Window& window, int row, std::vector<BoxButton> buttons);

  // Draws every button into the window: 8 columns, caption centred, hot key highlighted, the
  // focused button in the scheme's focus colour.
  void Draw();

  // Runs the box modally. Enter presses the focused button; Tab, Shift+Tab and the arrows move the
  // focus; the hot key of a caption (with or without Alt) or a mouse press on a button presses it;
  // the drag bar moves the window; F1 asks for help with index 0. Returns the pressed button's
  // command, kCmdQuit for Escape, kCmdRestore for the toolkit's restore command, or kCmdMouseHot
  // for a click on the close symbol.
  int Run();

 private:
  void MoveFocus(int delta);
  int ButtonAt(int col, int row) const;

  Window& window_;
  int row_;
  std::vector<BoxButton> buttons_;
  size_t focus_ = 0;
};

}  // namespace ui
