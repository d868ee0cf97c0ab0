// Finding the home directory.
#include "shell/home_directory.h"

#include "platform/path.h"

namespace shell {

std::string FindHomeDirectory(platform::Env& env) {
  std::string current = env.GetCurrentDirectory();
  std::string wanted = env.GetEnvironment("TARVOLIN");
  std::string home = current;
  if (!wanted.empty()) {
    std::string full = platform::FullPath(wanted, current);
    if (env.DirectoryExists(full)) home = full;
  }
  return platform::AddTrailingSeparator(home);
}

}  // namespace shell
