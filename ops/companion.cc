// Locating, starting and judging the companion compressor.
#include "ops/companion.h"

#include <vector>

#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/path.h"
#include "ui/boxes.h"
#include "ui/toolkit/toolkit.h"

namespace ops {

namespace {

// The host's own form of a program path, kept in code page 437 so that the child receives it
// exactly as the host names it (existing directories in their real case).
std::string ResolvedPath(platform::Env& env, const std::string& path) {
  return platform::HostPathToCp437(env.HostPath(path));
}

// Gives the terminal to the child for the lifetime of the object and takes it back after.
class TerminalHandover {
 public:
  TerminalHandover() : terminal_(ui::Tk().terminal) {
    if (terminal_ != nullptr) terminal_->Suspend();
  }
  ~TerminalHandover() {
    if (terminal_ == nullptr) return;
    terminal_->Resume();
    ui::Refresh();
  }
  TerminalHandover(const TerminalHandover&) = delete;
  TerminalHandover& operator=(const TerminalHandover&) = delete;

 private:
  ui::Terminal* terminal_;
};

}  // namespace

std::string LocateCompanion(platform::Env& env, const std::string& home_directory) {
  return platform::FindProgramFile(env, home_directory, kCompanionName);
}

bool RunCompanion(platform::Env& env, const std::string& home_directory, int mode,
                  const std::string& archive, const std::string& image) {
  if (mode != kCompanionCompress && mode != kCompanionUncompress) return false;
  std::string companion = LocateCompanion(env, home_directory);
  if (companion.empty()) {
    ui::MessageBox(" Error! ", "The file " + platform::AddTrailingSeparator(home_directory) +
                                   kCompanionName +
                                   " could not be found!  This file is necessary to " +
                                   " compress and/or decompress image files!");
    return false;
  }

  std::vector<std::string> argv = {companion};
  if (mode == kCompanionCompress) {
    argv.insert(argv.end(), {"-Z", ResolvedPath(env, archive), ResolvedPath(env, image)});
  } else {
    argv.insert(argv.end(), {"-U", ResolvedPath(env, archive)});
  }
  std::string command_line = companion;
  for (size_t i = 1; i < argv.size(); ++i) command_line += " " + argv[i];

  int start_error = 0;
  int exit_status = 0;
  {
    TerminalHandover handover;
    start_error = env.RunProcess(companion, argv, &exit_status);
  }
  // The child may have changed directories; the program's own files are found from home.
  platform::Status back_home = env.SetCurrentDirectory(home_directory);
  (void)back_home;

  if (start_error != 0) {
    ui::MessageBox(" Execution Error! ",
                   "An error occurred while attempting to execute the file " + command_line);
    return false;
  }
  if (exit_status != 0) {
    ui::MessageBox(" Error! ",
                   "An error occurred while attempting to compress and/or decompress the image "
                   "file.");
    return false;
  }
  return true;
}

}  // namespace ops
