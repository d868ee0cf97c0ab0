// Turns the bytes a terminal sends (xterm-style escape sequences, SGR mouse reports, UTF-8) into
// the toolkit's key and mouse events.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "ui/toolkit/terminal.h"

namespace ui {

class KeyDecoder {
 public:
  // Adds bytes read from the terminal.
  void Feed(const std::string& bytes);
  // The next complete event, if any. A lone Escape (or an unfinished sequence) waits for more
  // bytes until Flush.
  bool Next(Event* event);
  // No more bytes came for a while: a pending lone Escape is the Escape key; Alt-prefix and
  // unfinished sequences are dropped.
  void Flush();
  bool pending() const { return !buffer_.empty() || !ready_.empty(); }

 private:
  // Decodes one event from the front of buffer_; returns the bytes used, 0 when incomplete.
  size_t DecodeOne(Event* event, bool* produced);
  size_t DecodeEscape(Event* event, bool* produced);
  size_t DecodeCsi(Event* event, bool* produced);

  std::string buffer_;
  std::deque<Event> ready_;
};

}  // namespace ui
