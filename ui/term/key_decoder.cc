// Terminal input decoding.
#include "ui/term/key_decoder.h"

#include <vector>

#include "platform/cp437.h"

namespace ui {
namespace {

Key TildeKey(int code, int modifier) {
  bool ctrl = modifier == 5;
  switch (code) {
    case 1: case 7: return ctrl ? kKeyCtrlHome : kKeyHome;
    case 2: return kKeyIns;
    case 3: return kKeyDel;
    case 4: case 8: return ctrl ? kKeyCtrlEnd : kKeyEnd;
    case 5: return ctrl ? kKeyCtrlPgUp : kKeyPgUp;
    case 6: return ctrl ? kKeyCtrlPgDn : kKeyPgDn;
    case 11: return kKeyF1;
    case 12: return kKeyF2;
    case 13: return kKeyF3;
    case 14: return kKeyF4;
    case 15: return kKeyF5;
    case 17: return kKeyF6;
    case 18: return kKeyF7;
    case 19: return kKeyF8;
    case 20: return kKeyF9;
    case 21: return kKeyF10;
    default: return kKeyNone;
  }
}

Key LetterKey(char final_char, int modifier) {
  bool ctrl = modifier == 5;
  switch (final_char) {
    case 'A': return kKeyUp;
    case 'B': return kKeyDown;
    case 'C': return ctrl ? kKeyCtrlRight : kKeyRight;
    case 'D': return ctrl ? kKeyCtrlLeft : kKeyLeft;
    case 'H': return ctrl ? kKeyCtrlHome : kKeyHome;
    case 'F': return ctrl ? kKeyCtrlEnd : kKeyEnd;
    case 'P': return kKeyF1;
    case 'Q': return kKeyF2;
    case 'R': return kKeyF3;
    case 'S': return kKeyF4;
    case 'Z': return kKeyShiftTab;
    default: return kKeyNone;
  }
}

Key ControlKey(uint8_t c) {
  switch (c) {
    case 0x0D: case 0x0A: return kKeyEnter;
    case 0x09: return kKeyTab;
    case 0x08: case 0x7F: return kKeyBackspace;
    case 0x03: return kKeyCtrlBreak;  // Ctrl-C breaks, as Ctrl-Break does
    default:
      if (c >= 1 && c <= 26) return CtrlKey(static_cast<char>('a' + c - 1));
      return kKeyNone;
  }
}

}  // namespace

void KeyDecoder::Feed(const std::string& bytes) { buffer_ += bytes; }

bool KeyDecoder::Next(Event* event) {
  if (!ready_.empty()) {
    *event = ready_.front();
    ready_.pop_front();
    return true;
  }
  while (!buffer_.empty()) {
    bool produced = false;
    size_t used = DecodeOne(event, &produced);
    if (used == 0) return false;
    buffer_.erase(0, used);
    if (produced) return true;
  }
  return false;
}

void KeyDecoder::Flush() {
  if (buffer_ == "\x1b") ready_.push_back(Event::KeyEvent(kKeyEscape));
  buffer_.clear();
}

size_t KeyDecoder::DecodeOne(Event* event, bool* produced) {
  uint8_t c = static_cast<uint8_t>(buffer_[0]);
  if (c == 0x1B) return DecodeEscape(event, produced);
  if (c < 0x20 || c == 0x7F) {
    Key k = ControlKey(c);
    if (k != kKeyNone) {
      *event = Event::KeyEvent(k);
      *produced = true;
    }
    return 1;
  }
  if (c < 0x80) {
    *event = Event::KeyEvent(KeyForChar(c));
    *produced = true;
    return 1;
  }
  size_t len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
  if (buffer_.size() < len) return 0;
  std::string cp437;
  if (platform::Utf8ToCp437(buffer_.substr(0, len), &cp437) && cp437.size() == 1) {
    *event = Event::KeyEvent(KeyForChar(static_cast<uint8_t>(cp437[0])));
    *produced = true;
  }
  return len;
}

size_t KeyDecoder::DecodeEscape(Event* event, bool* produced) {
  if (buffer_.size() < 2) return 0;
  uint8_t c = static_cast<uint8_t>(buffer_[1]);
  if (c == 0x1B) {
    // Escape pressed on its own (an Escape followed by another Escape, or flushed).
    *event = Event::KeyEvent(kKeyEscape);
    *produced = true;
    return 1;
  }
  if (c == '[') return DecodeCsi(event, produced);
  if (c == 'O') {
    if (buffer_.size() < 3) return 0;
    Key k = LetterKey(buffer_[2], 1);
    if (k != kKeyNone) {
      *event = Event::KeyEvent(k);
      *produced = true;
    }
    return 3;
  }
  Key k = AltKey(static_cast<char>(c));
  if (k != kKeyNone) {
    *event = Event::KeyEvent(k);
    *produced = true;
  }
  return 2;
}

size_t KeyDecoder::DecodeCsi(Event* event, bool* produced) {
  // ESC [ params final; SGR mouse is ESC [ < b ; x ; y (M|m).
  size_t i = 2;
  bool mouse = i < buffer_.size() && buffer_[i] == '<';
  if (mouse) ++i;
  std::vector<int> params;
  int value = -1;
  for (; i < buffer_.size(); ++i) {
    char ch = buffer_[i];
    if (ch >= '0' && ch <= '9') {
      value = (value < 0 ? 0 : value) * 10 + (ch - '0');
      continue;
    }
    if (ch == ';') {
      params.push_back(value < 0 ? 1 : value);
      value = -1;
      continue;
    }
    if (value >= 0) params.push_back(value);
    if (mouse) {
      if ((ch == 'M' || ch == 'm') && params.size() == 3) {
        int b = params[0];
        Event::Mouse kind = ch == 'm'        ? Event::Mouse::kRelease
                            : (b & 32)       ? Event::Mouse::kDrag
                            : (b & 3) == 0   ? Event::Mouse::kPress
                            : (b & 3) == 1   ? Event::Mouse::kMiddlePress
                            : (b & 3) == 2   ? Event::Mouse::kRightPress
                                             : Event::Mouse::kRelease;
        if ((b & 64) == 0) {
          *event = Event::MouseEvent(kind, params[1], params[2]);
          *produced = true;
        }
      }
      return i + 1;
    }
    int modifier = params.size() >= 2 ? params[1] : 1;
    Key k = ch == '~' ? TildeKey(params.empty() ? 0 : params[0], modifier) : LetterKey(ch, modifier);
    if (k != kKeyNone) {
      *event = Event::KeyEvent(k);
      *produced = true;
    }
    return i + 1;
  }
  return 0;
}

}  // namespace ui
