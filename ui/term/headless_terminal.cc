// The scripted terminal of the tests.
#include "ui/term/headless_terminal.h"

namespace ui {

void HeadlessTerminal::Type(const std::string& text) {
  for (unsigned char c : text) PushKey(KeyForChar(c));
}

void HeadlessTerminal::Present(const Screen&) { ++presents_; }

bool HeadlessTerminal::Poll(Event* event, int timeout_ms) {
  if (script_.empty() && timeout_ms < 0) {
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
  return true;
}

}  // namespace ui
