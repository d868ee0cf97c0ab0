// The settings record and the text rules of the settings file.
//
// Settings holds the values of TARVOLIN.INI for the whole run. This file keeps the pure part of the
// file's handling: the built-in defaults, how one line of a hand-edited file is understood, the
// integer rule for the two delay values and the one canonical text the program writes. File access
// and the messages around it live in settings_file.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace config {

// Values of NetworkType.
inline constexpr uint8_t kNoNet = 0;
inline constexpr uint8_t kNovell = 1;
inline constexpr uint8_t kMsNet = 2;

// Values of DefaultDiskSize (the disk classes).
inline constexpr uint8_t kFloppy360 = 0;
inline constexpr uint8_t kFloppy720 = 1;
inline constexpr uint8_t kFloppy12 = 2;
inline constexpr uint8_t kFloppy144 = 3;

// Longest line (and longest DefaultPath) the file reader keeps.
inline constexpr size_t kMaxLineLength = 255;

// The user's settings. The field names are the keys of the settings file. Two records are equal
// only when every field is; the settings dialogs rely on that to tell whether anything changed.
struct Settings {
  bool BeepWhenDone = true;
  bool DefaultCompression = true;
  uint8_t DefaultDiskSize = kFloppy144;  // a disk class; other values only from a hand-edited file
  char DefaultDrive = 'A';               // whatever character the file held
  std::string DefaultPath;               // at most 255 characters; upper case when read from the file
  uint8_t NetworkType = kNoNet;          // other values only from a hand-edited file
  uint16_t RefreshDelay = 5;             // seconds; never 0 after reading
  uint16_t ExplodeDelay = 3;             // milliseconds per growth step of an exploding window
  bool UseSaveMode = true;

  bool operator==(const Settings&) const = default;
};

// Puts the built-in defaults into *settings; DefaultPath becomes home_directory (which ends in a
// separator).
void SetDefaultSettings(const std::string& home_directory, Settings* settings);

// The integer rule of the delay values. Trailing blanks are dropped and leading blanks skipped;
// "…H" (more than one character), "0X…" (more than two) and "$…" are hexadecimal, anything else
// decimal with an optional sign. The number is read as a signed 32-bit value and its low 16 bits
// returned ("-1" gives 65535, "70000" gives 4464). Text that is not a number gives the 1-based
// position of its first offending character, counted in the text as rewritten for reading: a
// hexadecimal value is rewritten as "$" followed by its digits, so "1GH" gives 3 (the "G" in
// "$1G"), and a number cut short gives the position just past its end ("$" gives 2).
uint16_t ParseWordValue(const std::string& text);

// Applies one line of the settings file (without its line end) to *settings: the line is cut to
// 255 characters and stripped of leading and trailing characters of code 32 or less; when it then
// begins with one of the keys (exact case, "=" included) the rest is upper-cased and interpreted
// for that key. Any other line is ignored. Never fails: a malformed value is interpreted by the
// rules of its key.
void ApplySettingsLine(const std::string& line, Settings* settings);

// Splits the text of a settings file into lines: a line ends at CR LF, LF or a lone CR, and the
// text ends at the first Ctrl-Z, as in DOS text files.
void SplitTextLines(const std::string& text, std::vector<std::string>* lines);

// The value of the version line ("INIVersion=…", exact case, not case-converted) found in the
// lines of a settings file, each cut and trimmed as ApplySettingsLine does; empty when there is
// none.
std::string FindIniVersion(const std::vector<std::string>& lines);

// The whole canonical file text for settings: twelve lines, each ended by CR LF, the first being
// "INIVersion=" + version_number.
std::string FormatSettings(const Settings& settings, const std::string& version_number);

}  // namespace config
