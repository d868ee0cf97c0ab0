// Help on request: the help procedure the command processors call with the current help index,
// and the help window it opens over TARVOLIN.HLP.
//
// Help indexes of the program: 0 boxes and the About box, 10 Copy Disk To File, 11 Copy File To
// Disk, 13 Disk Formatting Options, 14 Database Management with its Search For Record and Change
// Location dialogs, 15 Upgrade Program, 16 Configuration Options, 17 Defaults. The main menu's
// entries carry no help index of their own: the menu passes its item code, which MenuHelpTopic
// turns into the topic of the dialog the entry opens, or the main menu's topic.
#pragma once

#include <memory>
#include <string>

#include "platform/env.h"
#include "ui/help_window.h"

namespace ui {

inline constexpr char kHelpFileName[] = "TARVOLIN.HLP";

// Where the help file is: TARVOLIN.HLP in the home directory when it is there, else beside the
// running program when it is there (an installed copy), else the home directory's path, which
// the missing-file message then names.
std::string LocateHelpFile(platform::Env& env, const std::string& home_directory);

// The full path of the help file (HomeDirectory + "TARVOLIN.HLP"); the program sets it at start-up.
void SetHelpFilePath(const std::string& path);
const std::string& HelpFilePath();

// A new help window over the help file, not yet drawn, or nothing: a missing file shows
// " Error! " / "Unable to locate file " + path + "."; a file that cannot be read or parsed shows
// " Error! " / "Could not initialize help window.  Error=" + the status code.
std::unique_ptr<HelpWindow> OpenHelpWindow();

// Opens a help window on topic help_index (a topic the file lacks is reported and the topic index
// shown instead), runs it until the user ends help, then erases and disposes of it. False when no
// window could be opened.
bool HelpProcedure(int help_index);

// The main menu's topic.
inline constexpr int kMainMenuTopic = 1;
// The help topic for a main menu entry's item code.
int MenuHelpTopic(int item_code);

// Attaches HelpProcedure to the seven command processors (the menu processor through
// MenuHelpTopic).
void AttachHelp();

}  // namespace ui
