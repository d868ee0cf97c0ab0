// The scripted terminal of the tests.
#include "ui/term/headless_terminal.h"

namespace ui {

void HeadlessTerminal::Type(const std::string& text) {
  for (unsigned char c : text) PushKey(KeyForChar(c));
}

void HeadlessTerminal::Present(const Screen&) { ++presents_; }

bool HeadlessTerminal::Poll(Event* event, int timeout_ms) {
  // A timed wait on an empty script runs out once (as if no key came in time); waiting again
  // without an event in between blocks.
  if (script_.empty() && timeout_ms > 0 && !timed_out_) {
    timed_out_ = true;
    return false;
  }
  if (script_.empty() && timeout_ms != 0) {
    while (script_.empty() && !idle_.empty()) {
      auto hook = std::move(idle_.front());
      idle_.pop_front();
      hook();
    }
    if (script_.empty()) throw ScriptExhausted();
  }
  if (script_.empty()) return false;
  *event = script_.front();
  script_.pop_front();
  timed_out_ = false;
  return true;
}

}  // namespace ui
