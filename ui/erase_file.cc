// Erasing a file with a report of failure.
#include "ui/erase_file.h"

#include "ui/boxes.h"

namespace ui {

void EraseFileReporting(platform::Env& env, const std::string& name) {
  if (name.empty() || !env.FileExists(name)) return;
  // A file whose attributes cannot be cleared may still be deletable; the deletion decides.
  platform::Status cleared = env.SetAttributes(name, 0);
  (void)cleared;
  if (!env.DeleteFile(name).ok()) {
    ui::MessageBox(" Error! ", "Could not erase the file " + name + ".");
  }
}

}  // namespace ui
