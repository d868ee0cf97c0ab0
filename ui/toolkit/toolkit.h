// The toolkit's process-wide state and services: the screen, the terminal that shows it, the host
// services, the event queue with the Ctrl-Break flag, the log of boxes shown, and the ways to end
// the program.
//
// Both programs call InitToolkit once at start-up; tests call it with a headless terminal and a
// FaultEnv, and read the screen and the box log back.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/env.h"
#include "ui/toolkit/screen.h"
#include "ui/toolkit/terminal.h"

namespace ui {

// A box the program showed, as the log keeps it.
struct BoxRecord {
  std::string title;
  std::string text;
};

struct Toolkit {
  Screen screen;
  Terminal* terminal = nullptr;
  platform::Env* env = nullptr;
  bool ctrl_break = false;
  bool ctrl_c_is_key = false;  // see CtrlCAsKey
  std::deque<Event> pending;
  std::vector<BoxRecord> box_log;
};

// The toolkit's state; InitToolkit must have run.
Toolkit& Tk();
// Sets up the toolkit over a terminal and an Env (both outlive it): clears the screen and the
// queue, the Ctrl-Break flag and the box log.
void InitToolkit(Terminal* terminal, platform::Env* env);
platform::Env& TkEnv();

// Shows the screen as it stands.
void Refresh();

// --- input -----------------------------------------------------------------------------------------
// True when a key is waiting (events are collected without waiting; a Ctrl-Break sets the flag and
// is not a key).
bool KeyPressed();
// The next key, waiting for it; mouse events before it are dropped.
Key ReadKey();
// The next event of either kind, waiting for it; throws TerminationRequest instead once a
// request to end the program is pending.
Event ReadEvent();
// The next event, waiting at most timeout_ms; false when none came in that time.
bool ReadEventWithin(int timeout_ms, Event* event);
// Before a box or dialog: one waiting key is read and thrown away.
void DiscardPendingKey();
// Clears and returns the Ctrl-Break flag.
bool TakeCtrlBreak();
// While one exists, Ctrl+C arrives as the key Ctrl+C instead of setting the Ctrl-Break flag: for a
// component that binds it (the catalog's browse list pages down with it), so that no break is left
// pending to cancel the next long operation.
class CtrlCAsKey {
 public:
  CtrlCAsKey();
  ~CtrlCAsKey();
  CtrlCAsKey(const CtrlCAsKey&) = delete;
  CtrlCAsKey& operator=(const CtrlCAsKey&) = delete;

 private:
  bool was_;
};

// --- screen services -------------------------------------------------------------------------------
// Fills every cell with ch in the colours given (foreground, background 0-15 / 0-7).
void FillScreen(uint8_t ch, int foreground, int background);
// Whole screen, light grey on black, normal cursor, cleared.
void ResetScreen();

// A run-time error: an I/O failure the program cannot go on from (run-time numbers 100-106, or a
// DOS error code), a heap overflow (203) and the like. It unwinds to the program's exit hook, which
// shows the run-time error report with the code and the address it was raised at.
struct RunTimeError {
  int code;
  uint16_t segment;  // high and low halves of the raising address, shown as two decimal numbers
  uint16_t offset;
  std::string file;  // the file the failed operation was on; empty when none
};
// Raises a RunTimeError with code (and the file it concerns), taking the caller's address.
[[noreturn]] void RaiseRunTimeError(int code, const std::string& file = {});

// Thrown by Terminate to end the program from any depth; main() catches it and returns status.
struct ProgramExit {
  int status;
};

// Thrown where the program waits for the user once a request to end it has come from outside (a
// termination signal, the terminal gone; platform/termination.h): open boxes and dialogs unwind
// and main() ends the program in order. A long operation sees the request first, in its progress
// display, and stops there as it does on Escape.
struct TerminationRequest {
  int signal;
};
// Throws TerminationRequest when a request is pending.
void CheckTermination();
// Clears the screen (blanks in light grey on black), restores the normal cursor and ends the
// program with status from any depth: the way out of a fatal condition, after its box. An orderly
// exit returns to main() instead.
[[noreturn]] void Terminate(int status);

}  // namespace ui
