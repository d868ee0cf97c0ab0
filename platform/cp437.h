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

// Host paths. A path the host gives (an environment variable, the current directory, a
// directory's entries, a command-line argument) may hold characters with no code page 437 form;
// they are kept as their host bytes, each byte written as kHostByteMark and two upper-case hex
// digits, so the path reaches the same file again and never another one. Characters that would
// come out as code page 437 control codes are kept the same way. Upper-casing leaves the marks
// and digits as they are.
inline constexpr char kHostByteMark = '\x01';
std::string HostPathToCp437(const std::string& host);
// The host's bytes for a program path: kept bytes as they were, the rest as UTF-8.
std::string Cp437PathToHost(const std::string& path);
// True when the path holds kept host bytes: it cannot be stored or shown in code page 437.
bool HasHostBytes(const std::string& path);
// The path for a message: one "?" for each character kept as host bytes.
std::string PathForDisplay(const std::string& path);

// Text from outside (a name in a message) made safe to show: each control character (0x00-0x1F,
// 0x7F) in caret notation, "^[" for Escape and "^J" for a line feed, so it can neither act on a
// terminal nor break a message's lines.
std::string ShowControlCharacters(const std::string& text);

// Upper-casing as the toolkit does it: a-z, and 128-165 through the code page 437 case map.
uint8_t UpCaseChar(uint8_t c);
std::string UpCase(const std::string& text);

}  // namespace platform
