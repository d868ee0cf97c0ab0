// What the toolkit needs of a terminal: show the screen, deliver keyboard and mouse events, and
// step aside while a child program runs. Back ends live in ui/term.
#pragma once

#include "ui/toolkit/keys.h"
#include "ui/toolkit/screen.h"

namespace ui {

struct Event {
  enum class Type { kNone, kKey, kMouse };
  // A press of the left button is kPress; the right button's own press is kRightPress and the
  // middle button's kMiddlePress (which stands in for both buttons at once, a chord terminals do
  // not report), so that code waiting for left clicks never mistakes them.
  enum class Mouse { kPress, kRelease, kDrag, kRightPress, kMiddlePress };
  Type type = Type::kNone;
  Key key = kKeyNone;
  Mouse mouse = Mouse::kPress;
  int col = 0;  // 1-based screen column of a mouse event
  int row = 0;  // 1-based screen row of a mouse event

  static Event KeyEvent(Key k) {
    Event e;
    e.type = Type::kKey;
    e.key = k;
    return e;
  }
  static Event MouseEvent(Mouse m, int col, int row) {
    Event e;
    e.type = Type::kMouse;
    e.mouse = m;
    e.col = col;
    e.row = row;
    return e;
  }
};

class Terminal {
 public:
  virtual ~Terminal() = default;
  // Shows the screen: only cells that changed since the last call need to be sent.
  virtual void Present(const Screen& screen) = 0;
  // The next event; waits up to timeout_ms (negative: without limit). False when none came.
  virtual bool Poll(Event* event, int timeout_ms) = 0;
  // Hands the terminal to a child program (normal modes, mouse off) and takes it back; Resume
  // redraws the whole screen at the next Present.
  virtual void Suspend() = 0;
  virtual void Resume() = 0;
};

}  // namespace ui
