// The predecessor's catalog and settings files, moved over to Tarvolin's names.
#pragma once

#include <array>
#include <string>

#include "platform/env.h"

namespace upgrade {

// One file to take over: the predecessor's file and the name it gets.
struct DataFileMove {
  std::string source;
  std::string target;
};

// The four moves, in the order they are made: TARVOLA.DAT, .IX, .DIA and .INI in old_path to
// TARVOLIN.DAT, .IX, .DIA and .INI in new_path (a backslash is added to a path without a trailing
// separator).
std::array<DataFileMove, 4> PlanDataFileMoves(const std::string& old_path,
                                              const std::string& new_path);

// Why the moves cannot all be made, in a sentence for the user, or "" when they can: a source
// missing ("One or more of the data files could not be found."), a target directory missing, a
// directory in a target's place, or a directory the files cannot be taken from or put in. Checked
// before the first move, so that a refused move does not leave a catalog of mixed files.
std::string WhyDataFilesCannotMove(platform::Env& env, const std::array<DataFileMove, 4>& moves);

// Puts the file source in the place of target. Within one file system this is a rename, which
// replaces an existing target in one step; across file systems source is copied to a temporary
// file beside target, synced and renamed over it, and then deleted. On failure target is as it
// was (an old target whole, or none) and source is kept.
platform::Status MoveDataFile(platform::Env& env, const std::string& source,
                              const std::string& target);

}  // namespace upgrade
