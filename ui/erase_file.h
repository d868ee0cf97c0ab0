// Erasing a file and telling the user when that fails.
#pragma once

#include <string>

#include "platform/env.h"

namespace ui {

// Erases the file when name is not empty and the file exists: clears its attributes (so a
// read-only file goes too) and deletes it. A failed deletion is shown in " Error! " as
// "Could not erase the file " + name + ".". Nothing is returned: callers go on either way.
void EraseFileReporting(platform::Env& env, const std::string& name);

}  // namespace ui
