// The terminal people use: ncurses draws the cells (code page 437 as Unicode, attributes as 16
// colours, only changed cells sent); input bytes are read from standard input and decoded by
// KeyDecoder (keys, Alt and Ctrl combinations, xterm SGR mouse reports with drags).
//
// A terminal smaller than 80 x 25 gets a plain message instead of a cut screen, until it is made
// large enough again.
#pragma once

#include <memory>
#include <string>

#include "ui/term/key_decoder.h"
#include "ui/toolkit/terminal.h"

namespace ui {

class NcursesTerminal : public Terminal {
 public:
  // Takes over the terminal; the destructor gives it back in its normal modes.
  NcursesTerminal();
  ~NcursesTerminal() override;
  NcursesTerminal(const NcursesTerminal&) = delete;
  NcursesTerminal& operator=(const NcursesTerminal&) = delete;

  void Present(const Screen& screen) override;
  bool Poll(Event* event, int timeout_ms) override;
  void Suspend() override;
  void Resume() override;

  // Gives the terminal back (idempotent); used on the way out after a crash signal too.
  static void RestoreAtExit();

  // True when standard output's terminal type (TERM) is known and can place the cursor anywhere,
  // which a full-screen program needs; otherwise *problem says why, for a message before start.
  static bool Usable(std::string* problem);

 private:
  void CheckSize();
  void DrawTooSmall();
  void EnableMouse(bool on);

  KeyDecoder decoder_;
  Screen shown_;
  bool full_redraw_ = true;
  bool too_small_ = false;
  bool suspended_ = false;
  Screen last_;
  bool have_last_ = false;
};

}  // namespace ui
