// The host's own spelling of a directory.
#include "platform/host_spelling.h"

#include "platform/cp437.h"
#include "platform/path.h"

namespace platform {

std::string HostSpelling(Env& env, const std::string& directory) {
  return AddTrailingSeparator(HostPathToCp437(env.HostPath(directory)));
}

}  // namespace platform
