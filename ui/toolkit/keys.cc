// Scan codes of the PC keyboard for the keys the program types.
#include "ui/toolkit/keys.h"

#include <cctype>
#include <cstring>

namespace ui {
namespace {

// Scan codes of the letters a-z.
constexpr uint8_t kLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                     0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                     0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
// Scan codes of the digits 1-9, 0 on the top row.
constexpr uint8_t kDigitScan[10] = {0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A};

uint8_t PunctScan(uint8_t c) {
  switch (c) {
    case ' ': return 0x39;
    case '-': case '_': return 0x0C;
    case '=': case '+': return 0x0D;
    case '[': case '{': return 0x1A;
    case ']': case '}': return 0x1B;
    case ';': case ':': return 0x27;
    case '\'': case '"': return 0x28;
    case '`': case '~': return 0x29;
    case '\\': case '|': return 0x2B;
    case ',': case '<': return 0x33;
    case '.': case '>': return 0x34;
    case '/': case '?': return 0x35;
    case '!': return 0x02;
    case '@': return 0x03;
    case '#': return 0x04;
    case '$': return 0x05;
    case '%': return 0x06;
    case '^': return 0x07;
    case '&': return 0x08;
    case '*': return 0x09;
    case '(': return 0x0A;
    case ')': return 0x0B;
    default: return 0;
  }
}

}  // namespace

Key KeyForChar(uint8_t c) {
  if (c == 27) return kKeyEscape;
  if (c == 13) return kKeyEnter;
  if (c == 9) return kKeyTab;
  if (c == 8) return kKeyBackspace;
  uint8_t scan = 0;
  if (std::isalpha(c)) {
    scan = kLetterScan[std::tolower(c) - 'a'];
  } else if (std::isdigit(c)) {
    scan = kDigitScan[c - '0'];
  } else if (c < 128) {
    scan = PunctScan(c);
  }
  return static_cast<Key>(scan << 8 | c);
}

Key AltKey(char letter) {
  uint8_t c = static_cast<uint8_t>(std::tolower(static_cast<unsigned char>(letter)));
  if (c >= 'a' && c <= 'z') return static_cast<Key>(kLetterScan[c - 'a'] << 8);
  if (c >= '0' && c <= '9') return static_cast<Key>((kDigitScan[c - '0'] + 0x76) << 8);
  return kKeyNone;
}

Key CtrlKey(char letter) {
  uint8_t c = static_cast<uint8_t>(std::tolower(static_cast<unsigned char>(letter)));
  if (c < 'a' || c > 'z') return kKeyNone;
  return static_cast<Key>(kLetterScan[c - 'a'] << 8 | (c - 'a' + 1));
}

char AltLetter(Key k) {
  if (KeyChar(k) != 0) return 0;
  uint8_t scan = KeyScan(k);
  for (int i = 0; i < 26; ++i) {
    if (kLetterScan[i] == scan) return static_cast<char>('A' + i);
  }
  // Alt with a digit: scan codes 78h-80h for 1-9, 81h for 0.
  if (scan >= 0x78 && scan <= 0x80) return static_cast<char>('1' + (scan - 0x78));
  if (scan == 0x81) return '0';
  return 0;
}

}  // namespace ui
