// Reading and writing TARVOLIN.INI, the file that keeps the settings between runs.
//
// The file is read at start-up and before each settings dialog, and written back whole in one
// canonical form after an accepted dialog and at every orderly exit. Problems are told to the user
// in boxes where they are found; an open, read or write failure ends the program through the
// run-time error report.
#pragma once

#include <string>

#include "config/settings.h"
#include "platform/env.h"

namespace config {

// Name of the settings file in the home directory.
inline constexpr char kSettingsFileName[] = "TARVOLIN.INI";

// Where the settings file lives and what its version line says.
struct SettingsFile {
  platform::Env* env = nullptr;
  std::string path;            // HomeDirectory + "TARVOLIN.INI"
  std::string home_directory;  // HomeDirectory, ending in a separator: the default DefaultPath
  std::string version_number;  // VersionNumber, written on the INIVersion line
};

// The settings file of a home directory (which ends in a separator).
SettingsFile SettingsFileIn(platform::Env* env, const std::string& home_directory,
                            const std::string& version_number);

// Sets the defaults, then reads the file over them. A missing file is announced in the
// " Information " box and written with the defaults. An open or read failure ends the program
// through the run-time error report; a failed close shows " Error! " and keeps what was read.
void LoadSettings(const SettingsFile& file, Settings* settings);

// Rewrites the file from settings in the canonical form. The new text goes to a file beside the
// old one, which is then renamed into place (a read-only old file included), so a crash or a full
// disk leaves the old file or the new one, never neither. A file that cannot be created or renamed
// into place is reported in " Error! " boxes and the old file stays; a write failure ends the
// program through the run-time error report. settings is never changed.
void SaveSettings(const SettingsFile& file, const Settings& settings);

// Reads the value of the file's "INIVersion=" line into *version (empty when the line is missing
// or has no value). False, with an empty version, when the file does not exist; false too when
// closing it failed (after the " Error! " box). An open or read failure ends the program through
// the run-time error report.
bool ReadIniVersion(const SettingsFile& file, std::string* version);

}  // namespace config
