// The home directory: where the program keeps its settings, help and catalog files.
#pragma once

#include <string>

#include "platform/env.h"

namespace shell {

// The directory named by the environment variable TARVOLIN when it is set, not empty and names an
// existing directory; otherwise the current directory. A relative name is taken from the current
// directory. The result always ends in exactly one separator ("/" stays "/"); nothing is shown to
// the user when TARVOLIN names a directory that does not exist.
std::string FindHomeDirectory(platform::Env& env);

}  // namespace shell
