// The host's own spelling of a directory: the one form under which the program stores and shows a
// directory, whatever case it was typed in.
#pragma once

#include <string>

#include "platform/env.h"

namespace platform {

// The host's own spelling of a directory, in the program's code page and ending in a separator:
// each existing component as the host names it, whatever case it was typed in, so one directory
// always reads the same and names a path that works without case folding. Components that do not
// exist stay as given; "\" becomes the host's separator; an empty directory stays empty.
std::string HostSpelling(Env& env, const std::string& directory);

}  // namespace platform
