// Keys as the PC BIOS reports them: scan code in the high byte, character code in the low byte
// (0 for keys without a character, such as arrows, function keys and Alt combinations).
#pragma once

#include <cstdint>

namespace ui {

using Key = uint16_t;

inline constexpr Key kKeyNone = 0xFFFF;
inline constexpr Key kKeyCtrlBreak = 0x0000;
inline constexpr Key kKeyEscape = 0x011B;
inline constexpr Key kKeyBackspace = 0x0E08;
inline constexpr Key kKeyTab = 0x0F09;
inline constexpr Key kKeyShiftTab = 0x0F00;
inline constexpr Key kKeyEnter = 0x1C0D;
inline constexpr Key kKeySpace = 0x3920;
inline constexpr Key kKeyF1 = 0x3B00;
inline constexpr Key kKeyF2 = 0x3C00;
inline constexpr Key kKeyF3 = 0x3D00;
inline constexpr Key kKeyF4 = 0x3E00;
inline constexpr Key kKeyF5 = 0x3F00;
inline constexpr Key kKeyF6 = 0x4000;
inline constexpr Key kKeyF7 = 0x4100;
inline constexpr Key kKeyF8 = 0x4200;
inline constexpr Key kKeyF9 = 0x4300;
inline constexpr Key kKeyF10 = 0x4400;
inline constexpr Key kKeyHome = 0x4700;
inline constexpr Key kKeyUp = 0x4800;
inline constexpr Key kKeyPgUp = 0x4900;
inline constexpr Key kKeyLeft = 0x4B00;
inline constexpr Key kKeyRight = 0x4D00;
inline constexpr Key kKeyEnd = 0x4F00;
inline constexpr Key kKeyDown = 0x5000;
inline constexpr Key kKeyPgDn = 0x5100;
inline constexpr Key kKeyIns = 0x5200;
inline constexpr Key kKeyDel = 0x5300;
inline constexpr Key kKeyCtrlLeft = 0x7300;
inline constexpr Key kKeyCtrlRight = 0x7400;
inline constexpr Key kKeyCtrlEnd = 0x7500;
inline constexpr Key kKeyCtrlPgDn = 0x7600;
inline constexpr Key kKeyCtrlHome = 0x7700;
inline constexpr Key kKeyCtrlPgUp = 0x8400;

// The key a character types (letters, digits, punctuation, and 128-255): its BIOS scan code
// with the character.
Key KeyForChar(uint8_t c);
// Alt with a letter or digit (no character code).
Key AltKey(char letter);
// Ctrl with a letter: character code 1-26.
Key CtrlKey(char letter);
// The character of a key (0 for keys without one).
inline uint8_t KeyChar(Key k) { return static_cast<uint8_t>(k & 0xFF); }
inline uint8_t KeyScan(Key k) { return static_cast<uint8_t>(k >> 8); }
// The letter (upper case) or digit of an Alt key, or 0.
char AltLetter(Key k);

}  // namespace ui
