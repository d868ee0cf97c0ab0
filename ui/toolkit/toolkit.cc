// Process-wide toolkit state, input queue and screen services.
#include "ui/toolkit/toolkit.h"

#include <stdexcept>

#include "platform/termination.h"

namespace ui {
namespace {

Toolkit& State() {
  static Toolkit toolkit;
  return toolkit;
}

// Ctrl-Break only sets the flag (true), unless Ctrl+C is wanted as a key, which it then becomes.
bool TakeBreak(Event* e) {
  Toolkit& tk = State();
  if (e->type != Event::Type::kKey || e->key != kKeyCtrlBreak) return false;
  if (tk.ctrl_c_is_key) {
    e->key = CtrlKey('c');
    return false;
  }
  tk.ctrl_break = true;
  return true;
}

// Moves every event the terminal has ready into the queue, without waiting.
void Collect() {
  Toolkit& tk = State();
  Event e;
  while (tk.terminal->Poll(&e, 0)) {
    if (TakeBreak(&e)) continue;
    tk.pending.push_back(e);
  }
}

}  // namespace

Toolkit& Tk() { return State(); }

void InitToolkit(Terminal* terminal, platform::Env* env) {
  Toolkit& tk = State();
  tk.screen = Screen();
  tk.terminal = terminal;
  tk.env = env;
  tk.ctrl_break = false;
  tk.pending.clear();
  tk.box_log.clear();
}

platform::Env& TkEnv() { return *State().env; }

void Refresh() {
  Toolkit& tk = State();
  tk.terminal->Present(tk.screen);
}

bool KeyPressed() {
  Collect();
  for (const Event& e : State().pending) {
    if (e.type == Event::Type::kKey) return true;
  }
  return false;
}

Event ReadEvent() {
  Toolkit& tk = State();
  Refresh();
  for (;;) {
    CheckTermination();
    Collect();
    if (!tk.pending.empty()) {
      Event e = tk.pending.front();
      tk.pending.pop_front();
      return e;
    }
    Event e;
    if (tk.terminal->Poll(&e, -1)) {
      if (TakeBreak(&e)) continue;
      return e;
    }
  }
}

bool ReadEventWithin(int timeout_ms, Event* event) {
  Toolkit& tk = State();
  Refresh();
  Collect();
  if (tk.pending.empty()) {
    Event e;
    if (!tk.terminal->Poll(&e, timeout_ms) || TakeBreak(&e)) return false;
    tk.pending.push_back(e);
  }
  *event = tk.pending.front();
  tk.pending.pop_front();
  return true;
}

Key ReadKey() {
  for (;;) {
    Event e = ReadEvent();
    if (e.type == Event::Type::kKey) return e.key;
  }
}

void DiscardPendingKey() {
  Collect();
  auto& pending = State().pending;
  for (auto it = pending.begin(); it != pending.end(); ++it) {
    if (it->type == Event::Type::kKey) {
      pending.erase(it);
      return;
    }
  }
}

bool TakeCtrlBreak() {
  Collect();
  bool was = State().ctrl_break;
  State().ctrl_break = false;
  return was;
}

CtrlCAsKey::CtrlCAsKey() : was_(State().ctrl_c_is_key) { State().ctrl_c_is_key = true; }

CtrlCAsKey::~CtrlCAsKey() { State().ctrl_c_is_key = was_; }

void FillScreen(uint8_t ch, int foreground, int background) {
  uint8_t attr = static_cast<uint8_t>((background & 0x0F) << 4 | (foreground & 0x0F));
  State().screen.Fill(1, 1, kScreenRows, kScreenCols, ch, attr);
}

void ResetScreen() {
  Screen& s = State().screen;
  s.Fill(1, 1, kScreenRows, kScreenCols, ' ', 0x07);
  s.SetCursor(1, 1);
  s.SetCursorShape(CursorShape::kNormal);
  if (State().terminal != nullptr) Refresh();
}

void RaiseRunTimeError(int code, const std::string& file) {
  auto address = reinterpret_cast<uintptr_t>(__builtin_return_address(0));
  throw RunTimeError{code, static_cast<uint16_t>(address >> 16), static_cast<uint16_t>(address),
                     file};
}

void CheckTermination() {
  if (int signal = platform::TerminationRequested(); signal != 0) throw TerminationRequest{signal};
}

void Terminate(int status) {
  FillScreen(' ', 7, 0);
  ResetScreen();
  throw ProgramExit{status};
}

}  // namespace ui
