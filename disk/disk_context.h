// What the imaging operations work with: the host, the drives and the user.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "disk/disk_drive.h"
#include "disk/interaction.h"
#include "platform/env.h"

namespace disk {

struct DiskContext {
  platform::Env& env;
  DiskDrives& drives;
  Interaction& ui;
  // The largest block the program's memory pool could still give, when the host limits it that
  // way; unset on hosts where memory is not counted in such a pool (the check is then skipped).
  std::function<uint64_t()> largest_free_block;
};

// Shows " Error! " with the reason when the drive cannot be used at all (its device mounted or
// held elsewhere, no permission); true when it can.
inline bool DriveUsable(DiskContext& ctx, DiskDrive& drive) {
  std::string reason = drive.UnusableReason();
  if (reason.empty()) return true;
  ctx.ui.MessageBox(" Error! ", reason);
  return false;
}

}  // namespace disk
