// The help procedure.
#include "ui/help.h"

#include "platform/files.h"
#include "platform/path.h"
#include "ui/boxes.h"
#include "ui/toolkit/command_processor.h"
#include "ui/toolkit/toolkit.h"

namespace ui {
namespace {

std::string& PathStore() {
  static std::string path;
  return path;
}

}  // namespace

std::string LocateHelpFile(platform::Env& env, const std::string& home_directory) {
  std::string found = platform::FindProgramFile(env, home_directory, kHelpFileName);
  if (!found.empty()) return found;
  return platform::AddTrailingSeparator(home_directory) + kHelpFileName;
}

void SetHelpFilePath(const std::string& path) { PathStore() = path; }

const std::string& HelpFilePath() { return PathStore(); }

std::unique_ptr<HelpWindow> OpenHelpWindow() {
  const std::string& path = HelpFilePath();
  if (!TkEnv().FileExists(path)) {
    MessageBox(" Error! ", "Unable to locate file " + path + ".");
    return nullptr;
  }
  HelpFile file;
  platform::Status s = LoadHelpFile(TkEnv(), path, &file);
  if (!s.ok()) {
    MessageBox(" Error! ", "Could not initialize help window.  Error=" + std::to_string(s.code()));
    return nullptr;
  }
  return std::make_unique<HelpWindow>(std::move(file));
}

bool HelpProcedure(int help_index) {
  std::unique_ptr<HelpWindow> help = OpenHelpWindow();
  if (!help) return false;
  if (!help->ShowTopic(help_index)) {
    MessageBox(" Error! ", "There is no help topic " + std::to_string(help_index) + ".");
    help->ShowIndex();
  }
  help->Run();
  return true;
}

int MenuHelpTopic(int item_code) {
  switch (item_code) {
    case 1: return 10;  // Copy Disk To File
    case 2: return 11;  // Copy File To Disk
    case 3: return 13;  // Format A Diskette
    case 5: return 14;  // Database Management
    case 6: return 15;  // Upgrade Program
    case 8: return 16;  // Configuration Options
    case 9: return 17;  // Defaults
    default: return kMainMenuTopic;
  }
}

void AttachHelp() {
  AttachHelp(CommandProcessor::HelpProc([](int help_index) { HelpProcedure(help_index); }));
  Processor(ProcessorKind::kMenu).SetHelpProc([](int item_code) {
    HelpProcedure(MenuHelpTopic(item_code));
  });
}

}  // namespace ui
