// The start-up batch file and the predecessor's environment line in it.
//
// On this host the start-up batch file is the file the environment variable TARVOLIN_AUTOEXEC
// names (the AUTOEXEC.BAT of a DOS emulator's drive C:, say); when the variable is unset there is
// none. The backup of the last change sits beside it under its name with the extension BAK.
#pragma once

#include <string>

#include "platform/env.h"

namespace upgrade {

inline constexpr char kAutoexecVariable[] = "TARVOLIN_AUTOEXEC";

// The start-up batch file's text without the lines that set the TARVOLA variable: each line
// (ended by CR LF, LF or CR; the text ends at a Ctrl-Z) is cut to 255 characters and trimmed of
// leading and trailing characters of code 32 or less; a line whose upper-case form begins with
// "SET TARVOLA=" is dropped, every other one is written followed by CR LF. Other bytes (code page
// 437 text included) pass unchanged.
std::string WithoutOldSetStatement(const std::string& text);

// The backup name of the start-up batch file at path: the same directory and base name, extension
// BAK.
std::string BackupNameOf(const std::string& path);

// Takes the line that sets TARVOLA out of the start-up batch file. Nothing happens when there is
// no such file. The new text is written to a temporary file beside the file and synced, the old
// text is kept as the backup, and only then does the new file take the old one's place, so the
// start-up file is whole at every moment. A read or write failure ends the program with the
// run-time error report; the start-up file is then as it was.
void RemoveOldSetStatement(platform::Env& env);

}  // namespace upgrade
