// A terminal for tests: it shows nothing, answers Poll from a script of keys and mouse events,
// and counts what it was asked to present.
//
//   HeadlessTerminal term;
//   platform::FaultEnv env(platform::Env::Default());
//   ui::InitToolkit(&term, &env);
//   term.Type("x");                 // characters as keys
//   term.PushKey(ui::kKeyEnter);    // any key
//   term.Click(col, row);           // press and release
//   ... run the code under test ...
//   ui::Tk().screen.RowText(5);     // read the screen; ui::Tk().box_log for the boxes shown
//
// When the code under test waits for an event and the script is used up, Poll throws
// ScriptExhausted, so a test never hangs. A wait with a time limit on an empty script runs out
// once (Poll answers false) before it counts as waiting.
#pragma once

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>

#include "ui/toolkit/terminal.h"

namespace ui {

struct ScriptExhausted : std::runtime_error {
  ScriptExhausted() : std::runtime_error("headless terminal: the key script is used up") {}
};

class HeadlessTerminal : public Terminal {
 public:
  void PushKey(Key key) { script_.push_back(Event::KeyEvent(key)); }
  // Each character as the key that types it.
  void Type(const std::string& text);
  void PushMouse(Event::Mouse kind, int col, int row) {
    script_.push_back(Event::MouseEvent(kind, col, row));
  }
  void Click(int col, int row) {
    PushMouse(Event::Mouse::kPress, col, row);
    PushMouse(Event::Mouse::kRelease, col, row);
  }
  // Called once when a blocking Poll finds the script empty; it may push more events (for example
  // after checking the screen as it stands at that moment). Without one, or when it pushes
  // nothing, Poll throws ScriptExhausted.
  void OnIdle(std::function<void()> hook) { idle_.push_back(std::move(hook)); }
  size_t remaining() const { return script_.size(); }
  int presents() const { return presents_; }

  void Present(const Screen& screen) override;
  bool Poll(Event* event, int timeout_ms) override;
  void Suspend() override { ++suspends_; }
  void Resume() override { ++resumes_; }
  int suspends() const { return suspends_; }
  int resumes() const { return resumes_; }

 private:
  std::deque<Event> script_;
  std::deque<std::function<void()>> idle_;
  int presents_ = 0;
  int suspends_ = 0;
  int resumes_ = 0;
  bool timed_out_ = false;
};

}  // namespace ui
