// The two dialogs that edit the settings: Configuration Options (the catalog's save mode, the
// network type, the browse refresh delay and the window explode delay) and Tarvolin Defaults (the
// values the imaging operations start from).
//
// Both reread the settings file before they open, so a dialog always starts from the file's
// contents, and both edit a copy of the settings: O&k stores the copy and writes the file (also
// when nothing changed); Cancel, Escape and the close symbol ask " Warning " / "Save changes?"
// only when the copy differs from the settings; the toolkit's restore command leaves without
// saving or asking. A saved value takes effect where it is next read: the explode delay in the
// next window opened, the refresh delay in the next browse list, the network type and save mode
// when catalog files are next opened, the four defaults at the next start of the program (or the
// Clear button of Copy Disk To File), the beep when the next imaging operation ends.
#pragma once

#include "config/settings.h"
#include "config/settings_file.h"

namespace config {

// Help topics of the two dialogs.
inline constexpr int kHelpConfigurationOptions = 16;
inline constexpr int kHelpDefaults = 17;

// Rereads *settings from the file (LoadSettings), then runs the Configuration Options dialog to
// its end. *settings and the file change only on O&k or a "&Yes" to "Save changes?".
void RunConfigurationOptions(const SettingsFile& file, Settings* settings);

// Rereads *settings from the file (LoadSettings), then runs the Tarvolin Defaults dialog to its
// end. *settings and the file change only on O&k or a "&Yes" to "Save changes?".
void RunDefaultsDialog(const SettingsFile& file, Settings* settings);

}  // namespace config
