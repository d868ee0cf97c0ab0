// Code page 437: the character set of everything the program stores and draws.
//
// Text stays in code page 437 bytes inside the program; it is turned into UTF-8 only where it
// crosses to the host (terminal output, host file names, command-line text) and back on the way in.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// The Unicode code point of a code page 437 byte (0x00-0x1F as the glyphs a PC screen shows).
char32_t Cp437ToUnicode(uint8_t c);
// The code page 437 byte for a code point; false when it has none. ASCII control characters map to
// themselves.
bool UnicodeToCp437(char32_t cp, uint8_t* out);

// Code page 437 text to UTF-8. Bytes below 0x20 are kept as the control characters they are.
std::string Cp437ToUtf8(const std::string& text);
// UTF-8 to code page 437; false (and *out unchanged) when a character has no code page 437 form
// or the UTF-8 is malformed.
bool Utf8ToCp437(const std::string& utf8, std::string* out);

// Upper-casing as the toolkit does it: a-z, and 128-165 through the code page 437 case map.
uint8_t UpCaseChar(uint8_t c);
std::string UpCase(const std::string& text);

}  // namespace platform
